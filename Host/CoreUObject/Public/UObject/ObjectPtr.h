#pragma once

#include "CoreMinimal.h"

class UObject;

/** The engine's pointer type for reflected object references; here a plain pointer with its API. */
template <typename T>
class TObjectPtr
{
public:
	TObjectPtr() = default;
	TObjectPtr(std::nullptr_t) {}
	TObjectPtr(T* InObject)
		: Object(InObject) {}
	template <typename U, typename = std::enable_if_t<std::is_convertible_v<U*, T*>>>
	TObjectPtr(const TObjectPtr<U>& Other)
		: Object(Other.Get()) {}

	T* Get() const { return Object; }
	operator T*() const { return Object; }
	T* operator->() const { return Object; }
	T& operator*() const { return *Object; }
	explicit operator bool() const { return Object != nullptr; }
	TObjectPtr& operator=(T* InObject)
	{
		Object = InObject;
		return *this;
	}
	bool operator==(const TObjectPtr& Other) const { return Object == Other.Object; }
	bool operator==(const T* Other) const { return Object == Other; }
	bool operator==(std::nullptr_t) const { return Object == nullptr; }
	friend uint32 GetTypeHash(const TObjectPtr& Ptr) { return GetTypeHash(static_cast<const void*>(Ptr.Object)); }

	/** The slot, for the garbage collector to clear when the object goes. */
	T*& GetRef() { return Object; }

private:
	T* Object = nullptr;
};

static_assert(sizeof(TObjectPtr<UObject>) == sizeof(UObject*), "reflected code treats TObjectPtr as a raw pointer");
