/*
 * Implements buffered file archives over an owned IFileHandle. The reader keeps a logical position
 * and a 64 KiB window starting at BufferBase, refills when Pos leaves it, and sends large reads
 * straight through. The writer gathers small writes and flushes before any write that would
 * overflow, and on seek, size query, flush and close. Failures set the archive's error flag and
 * log.
 */
#include "HAL/ArchiveFileGeneric.h"

#include "HAL/FileManager.h"
#include "HAL/PlatformMisc.h"

#include <algorithm>
#include <cstring>

namespace
{
	/** Large enough that the many small reads of a serializer rarely reach the system. */
	constexpr int64 FileBufferSize = 64 * 1024;
}

FArchiveFileReaderGeneric::FArchiveFileReaderGeneric(IFileHandle* InHandle, const TCHAR* InFilename, int64 InSize)
	: Handle(InHandle)
	, Filename(InFilename)
	, Size(InSize)
{
	SetIsLoading(true);
	SetIsPersistent(true);
}

bool FArchiveFileReaderGeneric::FillBuffer()
{
	// Near the end the window shrinks: Size 70000 at Pos 65536 reads 4464 bytes. The handle seek
	// is needed because the archive's Seek only moves Pos.
	const int64 Count = std::min(FileBufferSize, Size - Pos);
	Buffer.SetNumUninitialized(static_cast<int32>(Count), EAllowShrinking::No);
	BufferBase = Pos;
	if (!Handle->Seek(Pos) || !Handle->Read(Buffer.GetData(), Count))
	{
		// Emptying the window makes the next read refill instead of serving stale bytes.
		Buffer.Reset();
		return false;
	}
	return true;
}

void FArchiveFileReaderGeneric::Serialize(void* Data, int64 Num)
{
	if (Num <= 0)
	{
		return;
	}
	// Checked up front, so an overrun never reads part: Size 10, Pos 8, Num 4 zeroes all four
	// bytes and leaves Pos at 8. After an error every read yields zeros without further logging.
	if (IsError() || Num > Size - Pos)
	{
		if (!IsError())
		{
			UE_LOG(LogFileManager, Error, TEXT("ReadFile beyond EOF %lld+%lld/%lld for file %s"), Pos, Num, Size, *Filename);
		}
		SetError();
		std::memset(Data, 0, static_cast<size_t>(Num));
		return;
	}
	uint8* Destination = static_cast<uint8*>(Data);
	while (Num > 0)
	{
		if (Pos < BufferBase || Pos >= BufferBase + Buffer.Num())
		{
			if (Num >= FileBufferSize)
			{
				// A large read goes straight into the caller's memory.
				if (!Handle->Seek(Pos) || !Handle->Read(Destination, Num))
				{
					break;
				}
				Pos += Num;
				return;
			}
			if (!FillBuffer())
			{
				break;
			}
		}
		const int64 Offset = Pos - BufferBase;
		// A read crossing the window's end copies what is left and loops: with a window of
		// 0..65536, Pos 65534 and Num 4, it copies 2 bytes, then refills.
		const int64 Count = std::min(Num, Buffer.Num() - Offset);
		std::memcpy(Destination, Buffer.GetData() + Offset, static_cast<size_t>(Count));
		Destination += Count;
		Pos += Count;
		Num -= Count;
	}
	if (Num > 0)
	{
		UE_LOG(LogFileManager, Error, TEXT("ReadFile failed at %lld for file %s"), Pos, *Filename);
		SetError();
		std::memset(Destination, 0, static_cast<size_t>(Num));
	}
}

void FArchiveFileReaderGeneric::Seek(int64 InPos)
{
	// Seeking to Size itself is allowed; outside the file, Pos is left unchanged.
	if (InPos < 0 || InPos > Size)
	{
		UE_LOG(LogFileManager, Error, TEXT("Seek to %lld outside of file %s (size %lld)"), InPos, *Filename, Size);
		SetError();
		return;
	}
	Pos = InPos;
}

bool FArchiveFileReaderGeneric::Close()
{
	Handle.Reset();
	return !IsError();
}

FArchiveFileWriterGeneric::FArchiveFileWriterGeneric(IFileHandle* InHandle, const TCHAR* InFilename, int64 InPos)
	: Handle(InHandle)
	, Filename(InFilename)
	, Pos(InPos)
{
	SetIsSaving(true);
	SetIsPersistent(true);
}

FArchiveFileWriterGeneric::~FArchiveFileWriterGeneric()
{
	Close();
}

void FArchiveFileWriterGeneric::LogWriteError()
{
	TCHAR Reason[256];
	FPlatformMisc::GetSystemErrorMessage(Reason, UE_ARRAY_COUNT(Reason), 0);
	UE_LOG(LogFileManager, Error, TEXT("WriteFile failed for file %s: %s"), *Filename, Reason);
	SetError();
}

bool FArchiveFileWriterGeneric::FlushBuffer()
{
	if (Buffer.IsEmpty() || !Handle)
	{
		return true;
	}
	const bool bWritten = Handle->Write(Buffer.GetData(), Buffer.Num());
	Buffer.Reset();
	if (!bWritten)
	{
		LogWriteError();
	}
	return bWritten;
}

void FArchiveFileWriterGeneric::Serialize(void* Data, int64 Num)
{
	if (Num <= 0 || !Handle)
	{
		return;
	}
	// Pos counts bytes taken, including those still buffered.
	Pos += Num;
	// With 60000 bytes buffered, 10000 more flush the buffer first and are then buffered; 70000
	// bytes at once are written directly.
	if (Buffer.Num() + Num > FileBufferSize)
	{
		FlushBuffer();
		if (Num >= FileBufferSize)
		{
			if (!Handle->Write(static_cast<const uint8*>(Data), Num))
			{
				LogWriteError();
			}
			return;
		}
	}
	Buffer.Append(static_cast<const uint8*>(Data), static_cast<int32>(Num));
}

int64 FArchiveFileWriterGeneric::TotalSize()
{
	FlushBuffer();
	return Handle ? Handle->Size() : static_cast<int64>(INDEX_NONE);
}

void FArchiveFileWriterGeneric::Seek(int64 InPos)
{
	// Flushed first so buffered bytes land at the old position; Pos moves only if the handle's
	// seek succeeds.
	FlushBuffer();
	if (!Handle || !Handle->Seek(InPos))
	{
		UE_LOG(LogFileManager, Error, TEXT("Seek to %lld failed for file %s"), InPos, *Filename);
		SetError();
		return;
	}
	Pos = InPos;
}

void FArchiveFileWriterGeneric::Flush()
{
	FlushBuffer();
	if (Handle)
	{
		Handle->Flush();
	}
}

bool FArchiveFileWriterGeneric::Close()
{
	FlushBuffer();
	Handle.Reset();
	return !IsError();
}
