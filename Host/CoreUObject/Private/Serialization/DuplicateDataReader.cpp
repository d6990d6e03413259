/*
 * Reads memory written by the duplicate writer with PPF_Duplicate set. Object references come back
 * as addresses, soft paths as text, and weak pointers through the object overload, matching how
 * the writer stores them.
 */
#include "Serialization/DuplicateDataReader.h"

#include "UObject/ObjectMacros.h"

#include "UObject/ObjectAddressSerialization.h"

using namespace UE::CoreUObject::Private;

FDuplicateDataReader::FDuplicateDataReader(const uint8* InData, int64 InNum)
	: FLargeMemoryReader(InData, InNum, /*bInIsPersistent=*/true)
{
	SetPortFlags(PPF_Duplicate);
}

FArchive& FDuplicateDataReader::operator<<(UObject*& Value)
{
	Value = ReadObjectAddress(*this);
	return *this;
}

FArchive& FDuplicateDataReader::operator<<(FSoftObjectPath& Value)
{
	SerializeSoftPathAsText(*this, Value);
	return *this;
}

FArchive& FDuplicateDataReader::operator<<(FWeakObjectPtr& Value)
{
	// Read as a plain object reference because the writer stores a weak pointer that way.
	UObject* Object = nullptr;
	*this << Object;
	Value = Object;
	return *this;
}
