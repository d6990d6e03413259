#pragma once

#include "CoreTypes.h"

#include <atomic>

/** A 32-bit counter safe to change from any thread. */
class FThreadSafeCounter
{
public:
	FThreadSafeCounter() = default;
	explicit FThreadSafeCounter(int32 Value)
		: Counter(Value) {}
	FThreadSafeCounter(const FThreadSafeCounter& Other)
		: Counter(Other.GetValue()) {}
	FThreadSafeCounter& operator=(const FThreadSafeCounter&) = delete;

	/** Returns the new value. */
	int32 Increment() { return Counter.fetch_add(1) + 1; }
	int32 Decrement() { return Counter.fetch_sub(1) - 1; }

	/** Returns the old value. */
	int32 Add(int32 Amount) { return Counter.fetch_add(Amount); }
	int32 Subtract(int32 Amount) { return Counter.fetch_sub(Amount); }
	int32 Set(int32 Value) { return Counter.exchange(Value); }
	int32 Reset() { return Counter.exchange(0); }

	int32 GetValue() const { return Counter.load(); }

private:
	std::atomic<int32> Counter{0};
};

/** A boolean safe to change from any thread. */
class FThreadSafeBool
{
public:
	explicit FThreadSafeBool(bool bValue = false)
		: bFlag(bValue) {}
	operator bool() const { return bFlag.load(); }
	FThreadSafeBool& operator=(bool bValue)
	{
		bFlag.store(bValue);
		return *this;
	}
	/** Sets the value and returns the old one. */
	bool AtomicSet(bool bValue) { return bFlag.exchange(bValue); }

private:
	std::atomic<bool> bFlag;
};
