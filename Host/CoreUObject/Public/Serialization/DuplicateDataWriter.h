#pragma once

#include "CoreMinimal.h"
#include "Serialization/LargeMemoryWriter.h"
#include "UObject/SoftObjectPath.h"
#include "UObject/WeakObjectPtr.h"

class UObject;

/**
 * Writes an object's state for DuplicateObject, in memory with 64-bit offsets: an object's stream
 * may pass 2 GiB. A reference to an object being duplicated is written as its duplicate.
 */
class COREUOBJECT_API FDuplicateDataWriter : public FLargeMemoryWriter
{
public:
	/** DuplicateOf maps each object being duplicated to its duplicate; it must outlive the writer. */
	explicit FDuplicateDataWriter(const TMap<const UObject*, UObject*>& InDuplicateOf);

	using FLargeMemoryWriter::operator<<;
	virtual FArchive& operator<<(UObject*& Value) override;
	virtual FArchive& operator<<(FSoftObjectPath& Value) override;
	virtual FArchive& operator<<(FWeakObjectPtr& Value) override;
	virtual FString GetArchiveName() const override { return FString(TEXT("FDuplicateDataWriter")); }

private:
	const TMap<const UObject*, UObject*>& DuplicateOf;
};
