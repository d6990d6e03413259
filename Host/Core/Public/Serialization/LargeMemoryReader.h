#pragma once

#include "Serialization/Archive.h"

/**
 * Reads Num bytes at Data, which the caller keeps alive, with 64-bit offsets; reading past the end
 * sets the error flag and yields zeros, as FMemoryReader does.
 */
class CORE_API FLargeMemoryReader : public FMemoryArchive
{
public:
	FLargeMemoryReader(const uint8* InData, int64 InNum, bool bInIsPersistent = false);

	virtual void Serialize(void* Data, int64 Num) override;
	virtual int64 TotalSize() override { return NumBytes; }
	virtual FString GetArchiveName() const override { return FString(TEXT("FLargeMemoryReader")); }

private:
	const uint8* Bytes;
	int64 NumBytes;
};
