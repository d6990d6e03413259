/*
 * Ties each object's lifetime to the global object table and the name hash. Construction takes
 * identity from an active FObjectInitializer, claims a slot and hashes the object if it is named.
 * Destruction undoes both. DeferredRegister names and hashes an object that was still unnamed.
 */
#include "UObject/UObjectBase.h"

#include "ObjectHash.h"
#include "UObject/Class.h"
#include "UObject/UObjectArray.h"

UObjectBase::UObjectBase()
{
	if (FObjectInitializer::IsConstructing())
	{
		const FObjectInitializer& Initializer = FObjectInitializer::Get();
		// The initializer must describe this very memory.
		checkf(static_cast<const void*>(Initializer.GetObj()) == static_cast<const void*>(this),
			TEXT("Engine objects are made with NewObject, not on the stack or with new"));
		ObjectFlags = Initializer.GetFlags();
		ClassPrivate = Initializer.GetClass();
		NamePrivate = Initializer.GetName();
		OuterPrivate = Initializer.GetOuter();
	}
	InternalIndex = GUObjectArray.AllocateIndex(reinterpret_cast<UObject*>(this));
	if (!NamePrivate.IsNone())
	{
		UE::CoreUObject::Private::HashObject(reinterpret_cast<UObject*>(this));
	}
}

UObjectBase::~UObjectBase()
{
	if (!NamePrivate.IsNone())
	{
		UE::CoreUObject::Private::UnhashObject(reinterpret_cast<UObject*>(this));
	}
	GUObjectArray.FreeIndex(InternalIndex);
}

void UObjectBase::DeferredRegister(UClass* InClass, UObject* InOuter, FName InName)
{
	check(NamePrivate.IsNone());
	ClassPrivate = InClass;
	OuterPrivate = InOuter;
	NamePrivate = InName;
	UE::CoreUObject::Private::HashObject(reinterpret_cast<UObject*>(this));
}
