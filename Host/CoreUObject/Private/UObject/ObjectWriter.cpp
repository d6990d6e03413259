#include "UObject/ObjectWriter.h"

#include "UObject/Object.h"

namespace
{
	uint32 PersistenceFlags(bool bDuplicating)
	{
		return bDuplicating ? PPF_Duplicate : PPF_None;
	}
}

FObjectWriter::FObjectWriter(UObject* Object, TArray<uint8>& InBytes, bool bIgnoreTransient, bool bDuplicating)
	: FMemoryWriter(InBytes)
{
	SetIsPersistent(bIgnoreTransient);
	SetPortFlags(PersistenceFlags(bDuplicating));
	Object->Serialize(*this);
}

FArchive& FObjectWriter::operator<<(UObject*& Value)
{
	UPTRINT Bits = reinterpret_cast<UPTRINT>(Value);
	*this << Bits;
	return *this;
}

FArchive& FObjectWriter::operator<<(FSoftObjectPath& Value)
{
	FString Path = Value.ToString();
	*this << Path;
	return *this;
}

FArchive& FObjectWriter::operator<<(FWeakObjectPtr& Value)
{
	UObject* Object = Value.Get();
	return *this << Object;
}

FObjectReader::FObjectReader(UObject* Object, const TArray<uint8>& InBytes, bool bIgnoreTransient, bool bDuplicating)
	: FMemoryReader(InBytes)
{
	SetIsPersistent(bIgnoreTransient);
	SetPortFlags(PersistenceFlags(bDuplicating));
	Object->Serialize(*this);
}

FArchive& FObjectReader::operator<<(UObject*& Value)
{
	UPTRINT Bits = 0;
	*this << Bits;
	Value = reinterpret_cast<UObject*>(Bits);
	if (ReplaceObject)
	{
		Value = ReplaceObject(Value);
	}
	return *this;
}

FArchive& FObjectReader::operator<<(FSoftObjectPath& Value)
{
	FString Path;
	*this << Path;
	Value.SetPath(Path);
	return *this;
}

FArchive& FObjectReader::operator<<(FWeakObjectPtr& Value)
{
	UObject* Object = nullptr;
	*this << Object;
	Value = Object;
	return *this;
}
