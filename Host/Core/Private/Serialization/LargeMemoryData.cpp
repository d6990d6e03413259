#include "Serialization/LargeMemoryData.h"

#include "HAL/UnrealMemory.h"

#include <algorithm>
#include <limits>

FLargeMemoryData::FLargeMemoryData(int64 PreAllocateBytes)
{
	Reserve(PreAllocateBytes);
}

FLargeMemoryData::~FLargeMemoryData()
{
	FMemory::Free(Data);
}

bool FLargeMemoryData::Reserve(int64 NewMax)
{
	if (NewMax <= MaxBytes)
	{
		return true;
	}
	uint8* Grown = static_cast<uint8*>(FMemory::Realloc(Data, static_cast<SIZE_T>(NewMax)));
	if (!Grown)
	{
		return false;
	}
	Data = Grown;
	MaxBytes = NewMax;
	return true;
}

bool FLargeMemoryData::Write(const void* InData, int64 InOffset, int64 InNum)
{
	// Compared without adding, so that an offset near the int64 limit cannot wrap.
	if (InOffset < 0 || InNum < 0 || InOffset > std::numeric_limits<int64>::max() - InNum)
	{
		return false;
	}
	const int64 End = InOffset + InNum;
	if (End > MaxBytes)
	{
		// Half again as much as needed, so that a stream written in small pieces grows in few steps.
		const int64 Slack = std::min(End / 2, std::numeric_limits<int64>::max() - End);
		if (!Reserve(End + Slack) && !Reserve(End))
		{
			return false;
		}
	}
	FMemory::Memcpy(Data + InOffset, InData, static_cast<SIZE_T>(InNum));
	NumBytes = std::max(NumBytes, End);
	return true;
}

bool FLargeMemoryData::Read(void* OutData, int64 InOffset, int64 InNum) const
{
	if (InOffset < 0 || InNum < 0 || InOffset > NumBytes - InNum)
	{
		return false;
	}
	FMemory::Memcpy(OutData, Data + InOffset, static_cast<SIZE_T>(InNum));
	return true;
}

bool FLargeMemoryData::SetSize(int64 NewSize)
{
	if (NewSize < 0)
	{
		return false;
	}
	// Grown to the size asked and no more: a block set whole is not written in small pieces.
	if (NewSize > MaxBytes && !Reserve(NewSize))
	{
		return false;
	}
	NumBytes = NewSize;
	return true;
}

void FLargeMemoryData::Empty()
{
	FMemory::Free(ReleaseOwnership());
}

uint8* FLargeMemoryData::ReleaseOwnership()
{
	uint8* Released = Data;
	Data = nullptr;
	NumBytes = 0;
	MaxBytes = 0;
	return Released;
}
