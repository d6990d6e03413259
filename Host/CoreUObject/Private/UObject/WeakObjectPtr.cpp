/*
 * Holds an object's index and serial number in GUObjectArray instead of a pointer, so a freed and
 * reused slot stops resolving; Get also drops objects marked garbage or unreachable.
 */
#include "UObject/WeakObjectPtr.h"

#include "UObject/Object.h"
#include "UObject/UObjectArray.h"

FWeakObjectPtr& FWeakObjectPtr::operator=(const UObject* Object)
{
	if (Object)
	{
		ObjectIndex = Object->GetUniqueID();
		ObjectSerialNumber = GUObjectArray.GetSerialNumber(ObjectIndex);
	}
	else
	{
		Reset();
	}
	return *this;
}

UObject* FWeakObjectPtr::Get() const
{
	UObject* Object = GetEvenIfUnreachable();
	return Object && !Object->IsGarbage() && !Object->IsUnreachable() ? Object : nullptr;
}

UObject* FWeakObjectPtr::GetEvenIfUnreachable() const
{
	return ObjectIndex == INDEX_NONE ? nullptr : GUObjectArray.GetObjectIfSerialMatches(ObjectIndex, ObjectSerialNumber);
}

bool FWeakObjectPtr::IsStale() const
{
	// Stale means it was set to an object that no longer resolves; a reset pointer is not stale.
	return ObjectIndex != INDEX_NONE && Get() == nullptr;
}
