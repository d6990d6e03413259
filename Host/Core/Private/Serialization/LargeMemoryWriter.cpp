/*
 * Saving archive that writes at Offset into a growable FLargeMemoryData and advances Offset by the
 * amount written.
 */
#include "Serialization/LargeMemoryWriter.h"

FLargeMemoryWriter::FLargeMemoryWriter(int64 PreAllocateBytes, bool bInIsPersistent)
	: Bytes(PreAllocateBytes)
{
	SetIsSaving(true);
	SetIsPersistent(bInIsPersistent);
}

void FLargeMemoryWriter::Serialize(void* Data, int64 Num)
{
	if (Num <= 0)
	{
		return;
	}
	// On failure the error is set and Offset stays where it was.
	if (!Bytes.Write(Data, Offset, Num))
	{
		SetError();
		return;
	}
	Offset += Num;
}

uint8* FLargeMemoryWriter::ReleaseOwnership()
{
	// The position is reset, and the caller takes the block, which was allocated through FMemory
	// and is freed with FMemory::Free.
	Offset = 0;
	return Bytes.ReleaseOwnership();
}
