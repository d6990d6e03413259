/*
 * TObjectIterator takes a snapshot at construction: under the object array's lock it copies every
 * matching object into its own array, then steps through that copy. Objects created or destroyed
 * afterwards do not change what it visits.
 */
#pragma once

#include "UObject/UObjectArray.h"
#include "UObject/Class.h"

/** Walks every live object of class T (and subclasses), skipping class default objects and garbage. */
template <typename T>
class TObjectIterator
{
public:
	explicit TObjectIterator(EObjectFlags AdditionalExclusionFlags = RF_ClassDefaultObject, bool bIncludeDerivedClasses = true)
	{
		GUObjectArray.ForEachObject([&](UObject* Object) {
			/* Passing other exclusion flags replaces the default RF_ClassDefaultObject, so class
			   default objects are then visited unless that flag is included too. */
			if (!Object->HasAnyFlags(AdditionalExclusionFlags) && !Object->IsGarbage() && !Object->IsUnreachable()
				&& (bIncludeDerivedClasses ? Object->IsA(T::StaticClass()) : Object->GetClass() == T::StaticClass()))
			{
				Objects.Add(static_cast<T*>(Object));
			}
			return true;
		});
	}

	explicit operator bool() const { return Index < Objects.Num(); }
	TObjectIterator& operator++()
	{
		++Index;
		return *this;
	}
	T* operator*() const { return Objects[Index]; }
	T* operator->() const { return Objects[Index]; }

private:
	TArray<T*> Objects;
	int32 Index = 0;
};
