/*
 * Wraps std::shared_ptr, std::weak_ptr and std::enable_shared_from_this under the engine's
 * shared-pointer names. TSharedPtr may be empty, TSharedRef checks on construction that it holds
 * an object, and TWeakPtr observes either one without owning it. All three convert into one
 * another through ToStd, which exposes the wrapped standard pointer, so every conversion shares
 * one count. MakeShared builds the object and its count in a single std::make_shared allocation.
 * MakeShareable delays adopting a raw pointer until its result is converted. The cast helpers wrap
 * the standard pointer casts, so each result shares the source's count. No code here reads the
 * Mode argument beyond naming the type.
 */
#pragma once

#include "CoreTypes.h"
#include "Containers/UnrealString.h"
#include "Misc/AssertionMacros.h"
#include "Templates/TypeHash.h"
#include "Templates/UnrealTemplate.h"

#include <memory>

enum class ESPMode : uint8
{
	NotThreadSafe,
	ThreadSafe,
};

template <typename ObjectType, ESPMode Mode = ESPMode::ThreadSafe> class TSharedRef;
template <typename ObjectType, ESPMode Mode = ESPMode::ThreadSafe> class TSharedPtr;
template <typename ObjectType, ESPMode Mode = ESPMode::ThreadSafe> class TWeakPtr;

/** Reference-counted pointer; the count is atomic in both modes. */
template <typename ObjectType, ESPMode Mode>
class TSharedPtr
{
public:
	TSharedPtr() = default;
	TSharedPtr(std::nullptr_t) {}
	/* Adopts Object into a new owning count, so a pointer that another owner already manages ends
	   up with two independent counts. */
	template <typename OtherType>
	explicit TSharedPtr(OtherType* Object)
		: Pointer(Object) {}
	template <typename OtherType>
	TSharedPtr(const TSharedPtr<OtherType, Mode>& Other)
		: Pointer(Other.ToStd()) {}
	/* Moving leaves Other empty, so the count is handed over without being raised and lowered. */
	template <typename OtherType>
	TSharedPtr(TSharedPtr<OtherType, Mode>&& Other)
		: Pointer(MoveTemp(Other.ToStdMutable())) {}
	template <typename OtherType>
	TSharedPtr(const TSharedRef<OtherType, Mode>& Other)
		: Pointer(Other.ToStd()) {}
	explicit TSharedPtr(std::shared_ptr<ObjectType> InPointer)
		: Pointer(MoveTemp(InPointer)) {}

	ObjectType* Get() const { return Pointer.get(); }
	bool IsValid() const { return Pointer != nullptr; }
	explicit operator bool() const { return IsValid(); }
	/* Dereferencing an empty pointer fails the check instead of reading through null. */
	ObjectType* operator->() const
	{
		check(IsValid());
		return Pointer.get();
	}
	ObjectType& operator*() const
	{
		check(IsValid());
		return *Pointer;
	}
	void Reset() { Pointer.reset(); }
	/* This is the standard use_count: 0 when empty, and only a snapshot while other threads copy
	   or release the pointer. */
	int32 GetSharedReferenceCount() const { return static_cast<int32>(Pointer.use_count()); }
	bool IsUnique() const { return Pointer.use_count() == 1; }
	/* Fails the check when empty; the TSharedRef constructor then checks a second time. */
	TSharedRef<ObjectType, Mode> ToSharedRef() const
	{
		check(IsValid());
		return TSharedRef<ObjectType, Mode>(Pointer);
	}

	const std::shared_ptr<ObjectType>& ToStd() const { return Pointer; }
	std::shared_ptr<ObjectType>& ToStdMutable() { return Pointer; }

	/* Compares addresses, so pointers of different types that hold the same object are equal.
	   GetTypeHash hashes that same address, so equal pointers hash alike. */
	template <typename OtherType>
	bool operator==(const TSharedPtr<OtherType, Mode>& Other) const { return Get() == Other.Get(); }
	bool operator==(std::nullptr_t) const { return !IsValid(); }
	friend uint32 GetTypeHash(const TSharedPtr& Shared) { return GetTypeHash(Shared.Get()); }

private:
	std::shared_ptr<ObjectType> Pointer;
};

/** Shared pointer that is never null. */
template <typename ObjectType, ESPMode Mode>
class TSharedRef
{
public:
	/* The check runs after Pointer has already adopted Object, so a null argument fails there. */
	template <typename OtherType>
	explicit TSharedRef(OtherType* Object)
		: Pointer(Object) { check(Object != nullptr); }
	template <typename OtherType>
	TSharedRef(const TSharedRef<OtherType, Mode>& Other)
		: Pointer(Other.ToStd()) {}
	explicit TSharedRef(std::shared_ptr<ObjectType> InPointer)
		: Pointer(MoveTemp(InPointer)) { check(Pointer != nullptr); }

	ObjectType* operator->() const { return Pointer.get(); }
	ObjectType& operator*() const { return *Pointer; }
	ObjectType& Get() const { return *Pointer; }
	bool IsValid() const { return true; }
	TSharedPtr<ObjectType, Mode> ToSharedPtr() const { return TSharedPtr<ObjectType, Mode>(Pointer); }
	int32 GetSharedReferenceCount() const { return static_cast<int32>(Pointer.use_count()); }
	const std::shared_ptr<ObjectType>& ToStd() const { return Pointer; }

	template <typename OtherType>
	bool operator==(const TSharedRef<OtherType, Mode>& Other) const { return &Get() == &Other.Get(); }
	friend uint32 GetTypeHash(const TSharedRef& Shared) { return GetTypeHash(&Shared.Get()); }

private:
	std::shared_ptr<ObjectType> Pointer;
};

/** Non-owning observer of a shared object; Pin() gives a strong pointer while it lives. */
template <typename ObjectType, ESPMode Mode>
class TWeakPtr
{
public:
	TWeakPtr() = default;
	TWeakPtr(std::nullptr_t) {}
	template <typename OtherType>
	TWeakPtr(const TSharedPtr<OtherType, Mode>& Shared)
		: Pointer(Shared.ToStd()) {}
	template <typename OtherType>
	TWeakPtr(const TSharedRef<OtherType, Mode>& Shared)
		: Pointer(Shared.ToStd()) {}
	template <typename OtherType>
	TWeakPtr(const TWeakPtr<OtherType, Mode>& Other)
		: Pointer(Other.ToStd()) {}

	/* lock() yields an empty pointer once the last owner is gone, so the result must be tested
	   before use. While it is held, the object stays alive. */
	TSharedPtr<ObjectType, Mode> Pin() const { return TSharedPtr<ObjectType, Mode>(Pointer.lock()); }
	bool IsValid() const { return !Pointer.expired(); }
	bool IsStale() const { return Pointer.expired(); }
	void Reset() { Pointer.reset(); }
	/* Pins the object to read its address, so once the object is gone this matches only a null
	   Other. */
	bool HasSameObject(const void* Other) const { return Pin().Get() == Other; }
	const std::weak_ptr<ObjectType>& ToStd() const { return Pointer; }

private:
	std::weak_ptr<ObjectType> Pointer;
};

/** Lets an object hand out shared pointers to itself. */
template <typename ObjectType, ESPMode Mode = ESPMode::ThreadSafe>
class TSharedFromThis : public std::enable_shared_from_this<ObjectType>
{
public:
	/* shared_from_this requires that a shared pointer already owns the object, for example one
	   made by MakeShared; otherwise the standard library throws std::bad_weak_ptr. */
	TSharedRef<ObjectType, Mode> AsShared() { return TSharedRef<ObjectType, Mode>(this->shared_from_this()); }
	TSharedRef<const ObjectType, Mode> AsShared() const { return TSharedRef<const ObjectType, Mode>(this->shared_from_this()); }
	TWeakPtr<ObjectType, Mode> AsWeak() { return TWeakPtr<ObjectType, Mode>(AsShared()); }
	/* True from the moment a shared pointer owns this object until its last owner releases it. */
	bool DoesSharedInstanceExist() const { return !this->weak_from_this().expired(); }
};

template <typename ObjectType, ESPMode Mode = ESPMode::ThreadSafe, typename... ArgTypes>
TSharedRef<ObjectType, Mode> MakeShared(ArgTypes&&... Args)
{
	return TSharedRef<ObjectType, Mode>(std::make_shared<ObjectType>(Forward<ArgTypes>(Args)...));
}

/* Holds Object without owning it. Each conversion to TSharedPtr or TSharedRef starts a separate
   owning count, so the result of MakeShareable is converted exactly once. */
template <typename ObjectType>
struct TRawPtrForShareable
{
	ObjectType* Object;
	template <typename OtherType, ESPMode Mode>
	operator TSharedPtr<OtherType, Mode>() const { return TSharedPtr<OtherType, Mode>(Object); }
	template <typename OtherType, ESPMode Mode>
	operator TSharedRef<OtherType, Mode>() const { return TSharedRef<OtherType, Mode>(Object); }
};

template <typename ObjectType>
TRawPtrForShareable<ObjectType> MakeShareable(ObjectType* Object)
{
	return {Object};
}

/* The result shares the count of Shared, so the object lives until both are released. The cast is
   unchecked, as static_cast is. */
template <typename To, typename From, ESPMode Mode>
TSharedPtr<To, Mode> StaticCastSharedPtr(const TSharedPtr<From, Mode>& Shared)
{
	return TSharedPtr<To, Mode>(std::static_pointer_cast<To>(Shared.ToStd()));
}

template <typename To, typename From, ESPMode Mode>
TSharedRef<To, Mode> StaticCastSharedRef(const TSharedRef<From, Mode>& Shared)
{
	return TSharedRef<To, Mode>(std::static_pointer_cast<To>(Shared.ToStd()));
}

/* Adds or removes const while keeping the shared count. */
template <typename To, typename From, ESPMode Mode>
TSharedPtr<To, Mode> ConstCastSharedPtr(const TSharedPtr<From, Mode>& Shared)
{
	return TSharedPtr<To, Mode>(std::const_pointer_cast<To>(Shared.ToStd()));
}
