#pragma once

#include "CoreMinimal.h"
#include "UObject/SoftObjectPath.h"

class UObject;

namespace UE::CoreUObject::Private
{
	// Archives whose bytes never leave the process (undo, duplication) store an object reference as
	// the object's address and a soft path as its text.

	void WriteObjectAddress(FArchive& Ar, UObject* Object);
	UObject* ReadObjectAddress(FArchive& Ar);
	/** Writes or reads Path as its text, in the archive's direction. */
	void SerializeSoftPathAsText(FArchive& Ar, FSoftObjectPath& Path);
} // namespace UE::CoreUObject::Private
