#pragma once

#include "Serialization/Archive.h"
#include "Serialization/LargeMemoryData.h"

/** Writes into memory of its own with 64-bit offsets: for streams that may pass 2 GiB, which FMemoryWriter refuses. */
class CORE_API FLargeMemoryWriter : public FMemoryArchive
{
public:
	explicit FLargeMemoryWriter(int64 PreAllocateBytes = 0, bool bInIsPersistent = false);

	/** Sets the error flag, writing nothing, when the memory cannot be had. */
	virtual void Serialize(void* Data, int64 Num) override;
	virtual int64 TotalSize() override { return Bytes.GetSize(); }
	virtual FString GetArchiveName() const override { return FString(TEXT("FLargeMemoryWriter")); }

	/** The bytes written so far, TotalSize() of them; valid until the next write. */
	uint8* GetData() { return Bytes.GetData(); }
	/** Hands the bytes to the caller (free them with FMemory::Free); the writer is empty afterwards. */
	uint8* ReleaseOwnership();

private:
	FLargeMemoryData Bytes;
};
