#pragma once

#include "CoreMinimal.h"
#include "UObject/SoftObjectPath.h"
#include "UObject/WeakObjectPtr.h"

class UObject;

/**
 * Writes an object's properties to memory for use in the same process (duplication, undo):
 * object references are stored as pointers.
 */
class COREUOBJECT_API FObjectWriter : public FMemoryWriter
{
public:
	FObjectWriter(UObject* Object, TArray<uint8>& InBytes, bool bIgnoreTransient = true, bool bDuplicating = false);
	explicit FObjectWriter(TArray<uint8>& InBytes)
		: FMemoryWriter(InBytes) {}

	using FMemoryWriter::operator<<;
	virtual FArchive& operator<<(UObject*& Value) override;
	virtual FArchive& operator<<(FSoftObjectPath& Value) override;
	virtual FArchive& operator<<(FWeakObjectPtr& Value) override;
	virtual FString GetArchiveName() const override { return FString(TEXT("FObjectWriter")); }
};

/** Reads what FObjectWriter wrote; ReplaceObject may redirect each reference (duplication). */
class COREUOBJECT_API FObjectReader : public FMemoryReader
{
public:
	FObjectReader(UObject* Object, const TArray<uint8>& InBytes, bool bIgnoreTransient = true, bool bDuplicating = false);
	explicit FObjectReader(const TArray<uint8>& InBytes)
		: FMemoryReader(InBytes) {}

	using FMemoryReader::operator<<;
	virtual FArchive& operator<<(UObject*& Value) override;
	virtual FArchive& operator<<(FSoftObjectPath& Value) override;
	virtual FArchive& operator<<(FWeakObjectPtr& Value) override;
	virtual FString GetArchiveName() const override { return FString(TEXT("FObjectReader")); }

	TFunction<UObject*(UObject*)> ReplaceObject;
};
