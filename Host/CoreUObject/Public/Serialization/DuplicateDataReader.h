#pragma once

#include "CoreMinimal.h"
#include "Serialization/LargeMemoryReader.h"
#include "UObject/SoftObjectPath.h"
#include "UObject/WeakObjectPtr.h"

/** Reads what FDuplicateDataWriter wrote into the duplicate; the caller keeps the bytes alive. */
class COREUOBJECT_API FDuplicateDataReader : public FLargeMemoryReader
{
public:
	FDuplicateDataReader(const uint8* InData, int64 InNum);

	using FLargeMemoryReader::operator<<;
	virtual FArchive& operator<<(UObject*& Value) override;
	virtual FArchive& operator<<(FSoftObjectPath& Value) override;
	virtual FArchive& operator<<(FWeakObjectPtr& Value) override;
	virtual FString GetArchiveName() const override { return FString(TEXT("FDuplicateDataReader")); }
};
