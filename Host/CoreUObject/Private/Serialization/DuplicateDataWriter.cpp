/*
 * Writes an object's data into a growing memory buffer with PPF_Duplicate set, for
 * FDuplicateDataReader to read back. Each object reference is swapped for its entry in DuplicateOf
 * when it has one, and is otherwise written unchanged.
 */
#include "Serialization/DuplicateDataWriter.h"

#include "UObject/ObjectMacros.h"

#include "UObject/ObjectAddressSerialization.h"

using namespace UE::CoreUObject::Private;

FDuplicateDataWriter::FDuplicateDataWriter(const TMap<const UObject*, UObject*>& InDuplicateOf)
	: FLargeMemoryWriter(0, /*bInIsPersistent=*/true)
	, DuplicateOf(InDuplicateOf)
{
	SetPortFlags(PPF_Duplicate);
}

FArchive& FDuplicateDataWriter::operator<<(UObject*& Value)
{
	// A reference to an object outside the map stays pointed at the original, not at a copy.
	UObject* const* Duplicate = DuplicateOf.Find(Value);
	WriteObjectAddress(*this, Duplicate ? *Duplicate : Value);
	return *this;
}

FArchive& FDuplicateDataWriter::operator<<(FSoftObjectPath& Value)
{
	SerializeSoftPathAsText(*this, Value);
	return *this;
}

FArchive& FDuplicateDataWriter::operator<<(FWeakObjectPtr& Value)
{
	// Resolved to a strong pointer first so that it takes the same mapping path and byte layout as
	// any object reference.
	UObject* Object = Value.Get();
	return *this << Object;
}
