/*
 * Loading archive that reads a caller's block of a given size through a stored pointer, without
 * copying it, so the block must outlive the reader.
 */
#include "Serialization/LargeMemoryReader.h"

#include "HAL/UnrealMemory.h"
#include "Misc/AssertionMacros.h"

FLargeMemoryReader::FLargeMemoryReader(const uint8* InData, int64 InNum, bool bInIsPersistent)
	: Bytes(InData)
	, NumBytes(InNum)
{
	check(InNum >= 0 && (InData || InNum == 0));
	SetIsLoading(true);
	SetIsPersistent(bInIsPersistent);
}

void FLargeMemoryReader::Serialize(void* Data, int64 Num)
{
	if (Num <= 0)
	{
		return;
	}
	// Compared without adding: Offset may have been sought anywhere.
	if (IsError() || Offset < 0 || Offset > NumBytes - Num)
	{
		// For example, with NumBytes 10, Offset 8 and Num 4, the test 8 > 6 fails; the output is
		// zeroed and the error stays set.
		SetError();
		FMemory::Memzero(Data, static_cast<SIZE_T>(Num));
		return;
	}
	FMemory::Memcpy(Data, Bytes + Offset, static_cast<SIZE_T>(Num));
	Offset += Num;
}
