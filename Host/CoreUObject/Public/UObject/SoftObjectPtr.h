/*
 * Soft references keep an object's path and resolve it when asked. FSoftObjectPtr holds the path
 * plus a weak pointer used as a cache of the resolved object. TSoftObjectPtr<T> wraps exactly one
 * FSoftObjectPtr and casts what it resolves to T. Equality and hashing go by path alone, so two
 * pointers naming the same path are equal whether or not either has resolved.
 */
#pragma once

#include "CoreMinimal.h"
#include "Templates/Casts.h"
#include "UObject/SoftObjectPath.h"
#include "UObject/WeakObjectPtr.h"

/** A soft reference: the path, plus a weak cache of the object once resolved. */
struct COREUOBJECT_API FSoftObjectPtr
{
	FSoftObjectPtr() = default;
	FSoftObjectPtr(const FSoftObjectPath& InPath)
		: ObjectPath(InPath) {}
	FSoftObjectPtr(const UObject* Object);

	UObject* Get() const;
	UObject* LoadSynchronous() const;
	const FSoftObjectPath& GetUniqueID() const { return ObjectPath; }
	const FSoftObjectPath& ToSoftObjectPath() const { return ObjectPath; }
	bool IsNull() const { return ObjectPath.IsNull(); }
	bool IsValid() const { return Get() != nullptr; }
	bool IsPending() const { return !IsNull() && !IsValid(); }
	void Reset()
	{
		ObjectPath.Reset();
		Cache.Reset();
	}
	bool operator==(const FSoftObjectPtr& Other) const { return ObjectPath == Other.ObjectPath; }

private:
	FSoftObjectPath ObjectPath;
	/* Mutable so const Get and LoadSynchronous can fill it; being weak it does not hold the object
	   in memory. */
	mutable FWeakObjectPtr Cache;
};

template <typename T>
class TSoftObjectPtr
{
public:
	TSoftObjectPtr() = default;
	TSoftObjectPtr(std::nullptr_t) {}
	TSoftObjectPtr(const T* Object)
		: Soft(reinterpret_cast<const UObject*>(Object)) {}
	explicit TSoftObjectPtr(const FSoftObjectPath& Path)
		: Soft(Path) {}

	/** The object the path names when it is a T; a saved path may name an object of any class. */
	T* Get() const { return Cast<T>(Soft.Get()); }
	T* LoadSynchronous() const { return Cast<T>(Soft.LoadSynchronous()); }
	bool IsNull() const { return Soft.IsNull(); }
	/* Typed IsValid also fails when the object exists but is not a T, while IsPending asks the
	   untyped pointer, so an object of another class under this path counts as neither valid nor
	   pending. */
	bool IsValid() const { return Get() != nullptr; }
	bool IsPending() const { return Soft.IsPending(); }
	void Reset() { Soft.Reset(); }
	FSoftObjectPath ToSoftObjectPath() const { return Soft.ToSoftObjectPath(); }
	FString ToString() const { return Soft.ToSoftObjectPath().ToString(); }
	FString GetAssetName() const { return Soft.ToSoftObjectPath().GetAssetName(); }
	TSoftObjectPtr& operator=(const T* Object)
	{
		Soft = FSoftObjectPtr(reinterpret_cast<const UObject*>(Object));
		return *this;
	}
	bool operator==(const TSoftObjectPtr& Other) const { return Soft == Other.Soft; }
	friend uint32 GetTypeHash(const TSoftObjectPtr& Ptr) { return GetTypeHash(Ptr.Soft.ToSoftObjectPath()); }

private:
	FSoftObjectPtr Soft;
};

static_assert(sizeof(TSoftObjectPtr<UObject>) == sizeof(FSoftObjectPtr), "reflected code treats TSoftObjectPtr as FSoftObjectPtr");
