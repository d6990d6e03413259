/*
 * Holds an object reference as the two integers named in the struct comment, so a handle can
 * outlive its object without keeping it alive. TWeakObjectPtr<T> wraps one FWeakObjectPtr,
 * forwards every query to it and casts the returned UObject back to T. Equality and hashing use
 * only the stored integers, so handles can be compared and used as keys without looking up the
 * object.
 */
#pragma once

#include "CoreMinimal.h"

class UObject;

/** Refers to an object by slot and serial number: null once the object has been collected. */
struct COREUOBJECT_API FWeakObjectPtr
{
	FWeakObjectPtr() = default;
	FWeakObjectPtr(const UObject* Object) { *this = Object; }
	FWeakObjectPtr& operator=(const UObject* Object);

	UObject* Get() const;
	/** Also returns objects marked as garbage that have not been collected yet. */
	UObject* GetEvenIfUnreachable() const;
	bool IsValid() const { return Get() != nullptr; }
	bool IsStale() const;
	/* Only the index is checked, so a handle whose object has been collected still has an index
	   and is not explicitly null, though it is no longer valid. */
	bool IsExplicitlyNull() const { return ObjectIndex == INDEX_NONE; }
	void Reset()
	{
		ObjectIndex = INDEX_NONE;
		ObjectSerialNumber = 0;
	}
	/* Two handles to the same collected object still compare equal here, since no object is looked
	   up. */
	bool operator==(const FWeakObjectPtr& Other) const { return ObjectIndex == Other.ObjectIndex && ObjectSerialNumber == Other.ObjectSerialNumber; }
	friend uint32 GetTypeHash(const FWeakObjectPtr& Ptr) { return HashCombine(GetTypeHash(Ptr.ObjectIndex), GetTypeHash(Ptr.ObjectSerialNumber)); }

private:
	int32 ObjectIndex = INDEX_NONE;
	int32 ObjectSerialNumber = 0;
};

template <typename T>
class TWeakObjectPtr
{
public:
	TWeakObjectPtr() = default;
	/* Leaves the default INDEX_NONE state, so the result is explicitly null. */
	TWeakObjectPtr(std::nullptr_t) {}
	TWeakObjectPtr(const T* Object)
		: Weak(reinterpret_cast<const UObject*>(Object)) {}
	/* This overload exists only when U* converts to T*. It copies the underlying handle directly
	   instead of resolving and re-storing the object. */
	template <typename U, typename = std::enable_if_t<std::is_convertible_v<U*, T*>>>
	TWeakObjectPtr(const TWeakObjectPtr<U>& Other)
		: Weak(Other.GetWeakPtr()) {}

	TWeakObjectPtr& operator=(const T* Object)
	{
		Weak = reinterpret_cast<const UObject*>(Object);
		return *this;
	}
	T* Get() const { return reinterpret_cast<T*>(Weak.Get()); }
	T* GetEvenIfUnreachable() const { return reinterpret_cast<T*>(Weak.GetEvenIfUnreachable()); }
	T* operator->() const { return Get(); }
	T& operator*() const { return *Get(); }
	bool IsValid() const { return Weak.IsValid(); }
	bool IsStale() const { return Weak.IsStale(); }
	explicit operator bool() const { return IsValid(); }
	void Reset() { Weak.Reset(); }
	const FWeakObjectPtr& GetWeakPtr() const { return Weak; }
	bool operator==(const TWeakObjectPtr& Other) const { return Weak == Other.Weak; }
	/* Unlike the handle comparison above, this resolves the object first, so a handle to a
	   collected object compares equal to nullptr. */
	bool operator==(const T* Other) const { return Get() == Other; }
	friend uint32 GetTypeHash(const TWeakObjectPtr& Ptr) { return GetTypeHash(Ptr.Weak); }

private:
	FWeakObjectPtr Weak;
};

template <typename T>
TWeakObjectPtr<T> MakeWeakObjectPtr(T* Object)
{
	/* T is deduced from the argument. */
	return TWeakObjectPtr<T>(Object);
}
