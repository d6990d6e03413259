#pragma once

#include "CoreTypes.h"

/**
 * A growable block of bytes addressed with 64-bit offsets and sizes, for streams that may pass
 * 2 GiB (a TArray counts its elements in int32). Owns its memory; cannot be copied.
 */
class CORE_API FLargeMemoryData
{
public:
	explicit FLargeMemoryData(int64 PreAllocateBytes = 0);
	~FLargeMemoryData();
	FLargeMemoryData(const FLargeMemoryData&) = delete;
	FLargeMemoryData& operator=(const FLargeMemoryData&) = delete;

	/**
	 * Copies InNum bytes from InData to InOffset, growing the block to InOffset + InNum when it is
	 * shorter; bytes between the old end and InOffset are left undefined. False, with nothing
	 * changed, for a negative offset or size, or when the memory cannot be had.
	 */
	bool Write(const void* InData, int64 InOffset, int64 InNum);

	/** Copies InNum bytes at InOffset into OutData; false, copying nothing, when they are not all inside the block. */
	bool Read(void* OutData, int64 InOffset, int64 InNum) const;

	/** Makes room for NewMax bytes without changing the size; false when the memory cannot be had. */
	bool Reserve(int64 NewMax);

	/**
	 * Makes the block exactly NewSize bytes, keeping those below it; bytes past the old size are
	 * undefined. False, with nothing changed, for a negative size or when the memory cannot be had.
	 */
	bool SetSize(int64 NewSize);

	/** Frees the memory: the block is empty. */
	void Empty();

	int64 GetSize() const { return NumBytes; }
	uint8* GetData() { return Data; }
	const uint8* GetData() const { return Data; }

	/** Hands the block to the caller (free it with FMemory::Free) and leaves this one empty. */
	uint8* ReleaseOwnership();

private:
	uint8* Data = nullptr;
	int64 NumBytes = 0;
	int64 MaxBytes = 0;
};
