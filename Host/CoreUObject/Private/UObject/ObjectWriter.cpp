/*
 * Copies an object's serialized state into a byte array and back again inside one process; each
 * constructor runs the object's Serialize immediately. Object references are stored as raw
 * addresses, weak pointers as the object they resolve to, and soft paths as text. Read-back bytes
 * only mean something while the same objects still live at the same addresses.
 */
#include "UObject/ObjectWriter.h"

#include "UObject/Object.h"

#include "ObjectAddressSerialization.h"

namespace UE::CoreUObject::Private
{
	void WriteObjectAddress(FArchive& Ar, UObject* Object)
	{
		// A pointer-sized integer, so the bytes only suit a process with the same pointer width.
		UPTRINT Bits = reinterpret_cast<UPTRINT>(Object);
		Ar << Bits;
	}

	UObject* ReadObjectAddress(FArchive& Ar)
	{
		UPTRINT Bits = 0;
		Ar << Bits;
		return reinterpret_cast<UObject*>(Bits);
	}

	void SerializeSoftPathAsText(FArchive& Ar, FSoftObjectPath& Path)
	{
		// Saving writes the path's text, and loading starts empty and fills it from the archive.
		FString Text = Ar.IsSaving() ? Path.ToString() : FString();
		Ar << Text;
		if (Ar.IsLoading())
		{
			Path.SetPath(Text);
		}
	}
} // namespace UE::CoreUObject::Private

using namespace UE::CoreUObject::Private;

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
	// A persistent archive skips transient properties.
	SetIsPersistent(bIgnoreTransient);
	SetPortFlags(PersistenceFlags(bDuplicating));
	Object->Serialize(*this);
}

FArchive& FObjectWriter::operator<<(UObject*& Value)
{
	WriteObjectAddress(*this, Value);
	return *this;
}

FArchive& FObjectWriter::operator<<(FSoftObjectPath& Value)
{
	SerializeSoftPathAsText(*this, Value);
	return *this;
}

FArchive& FObjectWriter::operator<<(FWeakObjectPtr& Value)
{
	// A weak pointer to a destroyed object resolves to null and is written as null.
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
	Value = ReadObjectAddress(*this);
	// When set, every pointer read, null included, is passed through ReplaceObject.
	if (ReplaceObject)
	{
		Value = ReplaceObject(Value);
	}
	return *this;
}

FArchive& FObjectReader::operator<<(FSoftObjectPath& Value)
{
	SerializeSoftPathAsText(*this, Value);
	return *this;
}

FArchive& FObjectReader::operator<<(FWeakObjectPtr& Value)
{
	UObject* Object = nullptr;
	*this << Object;
	Value = Object;
	return *this;
}
