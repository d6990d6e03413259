#include "HAL/TemporaryFiles.h"

#include "GenericPlatform/GenericPlatformFile.h"
#include "HAL/FileManager.h"
#include "HAL/PlatformFileManager.h"
#include "HAL/PlatformMisc.h"
#include "HAL/PlatformProcess.h"
#include "HAL/TemporaryFilesPrivate.h"
#include "Misc/Paths.h"
#include "Templates/UniquePtr.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>
#include <mutex>
#include <string>

#include <unistd.h>

namespace
{
	/** Room for every save and image a process writes at once, with threads to spare. */
	constexpr int32 MaxTemporariesInProgress = 64;

	enum ESlotState : int32
	{
		Free,
		/** Being filled or emptied: the handler leaves it alone. */
		Claimed,
		/** Holds the full path of a file being written. */
		Armed,
	};

	/**
	 * A fixed table in static memory, so that a signal handler reads it without locks or allocation: a
	 * slot's path is written only while Claimed and published by the release store of Armed.
	 */
	struct FTemporarySlot
	{
		std::atomic<int32> State{Free};
		char Path[PATH_MAX] = {};
	};
	static_assert(std::atomic<int32>::is_always_lock_free, "the signal handler reads slot states");

	FTemporarySlot GTemporaries[MaxTemporariesInProgress];
	/** Serialises adding and removing; the handler takes no lock. */
	std::mutex GTemporariesMutex;
	std::atomic<uint32> GNextTemporaryNumber{0};

	std::string FullSystemPath(const FString& Filename)
	{
		return ToUTF8(FPaths::ConvertRelativePathToFull(Filename));
	}

	/** The calling thread's last system error, or Fallback when a failure left none. */
	uint32 LastErrorOr(const uint32 Fallback)
	{
		const uint32 Error = FPlatformMisc::GetLastError();
		return Error != 0 ? Error : Fallback;
	}

	/** Writes Bytes to a new file at Filename and flushes them to the disk; 0, or the system's error code. */
	uint32 WriteFlushedFile(const FString& Filename, const TArray<uint8>& Bytes)
	{
		TUniquePtr<IFileHandle> Handle(FPlatformFileManager::Get().GetPlatformFile().OpenWrite(*Filename));
		// On the disk before it replaces anything: a power cut or a write-back error leaves the old file.
		const bool bWritten = Handle && Handle->Write(Bytes.GetData(), Bytes.Num()) && Handle->Flush(true);
		return bWritten ? 0 : LastErrorOr(EIO);
	}

	void DeleteTemporary(const FString& Temporary)
	{
		IFileManager::Get().Delete(*Temporary, false, true, true);
		UE::FileManager::RemoveTemporaryInProgress(Temporary);
	}
}

namespace UE::FileManager
{
	FString MakeTemporaryFilename(const FString& FinalFilename)
	{
		return FString::Printf(TEXT("%s.%u-%u.tmp"), *FinalFilename, FPlatformProcess::GetCurrentProcessId(), GNextTemporaryNumber.fetch_add(1) + 1);
	}

	bool AddTemporaryInProgress(const FString& Filename)
	{
		const std::string Path = FullSystemPath(Filename);
		if (Path.size() >= PATH_MAX)
		{
			return false;
		}
		std::lock_guard Lock(GTemporariesMutex);
		for (FTemporarySlot& Slot : GTemporaries)
		{
			if (Slot.State.load(std::memory_order_relaxed) == Free)
			{
				Slot.State.store(Claimed, std::memory_order_relaxed);
				std::memcpy(Slot.Path, Path.c_str(), Path.size() + 1);
				Slot.State.store(Armed, std::memory_order_release);
				return true;
			}
		}
		return false;
	}

	void RemoveTemporaryInProgress(const FString& Filename)
	{
		const std::string Path = FullSystemPath(Filename);
		std::lock_guard Lock(GTemporariesMutex);
		for (FTemporarySlot& Slot : GTemporaries)
		{
			if (Slot.State.load(std::memory_order_relaxed) == Armed && Path == Slot.Path)
			{
				Slot.State.store(Free, std::memory_order_release);
				return;
			}
		}
	}

	FString WriteTemporaryFile(const FString& FinalFilename, const TArray<uint8>& Bytes, FString& OutError)
	{
		const FString Temporary = MakeTemporaryFilename(FinalFilename);
		AddTemporaryInProgress(Temporary);
		if (const uint32 Error = WriteFlushedFile(Temporary, Bytes))
		{
			TCHAR Reason[256];
			OutError = FString::Printf(TEXT("cannot write %s: %s"), *Temporary, FPlatformMisc::GetSystemErrorMessage(Reason, UE_ARRAY_COUNT(Reason), Error));
			DeleteTemporary(Temporary);
			return FString();
		}
		return Temporary;
	}

	bool WriteFileWhole(const FString& Filename, const TArray<uint8>& Bytes, FString& OutError)
	{
		const FString Temporary = MakeTemporaryFilename(Filename);
		AddTemporaryInProgress(Temporary);
		uint32 Error = WriteFlushedFile(Temporary, Bytes);
		if (Error == 0 && !IFileManager::Get().Move(*Filename, *Temporary, true, false, false, true))
		{
			// A read-only file refuses to be replaced as it refuses a writer.
			Error = IFileManager::Get().IsReadOnly(*Filename) ? EACCES : LastErrorOr(EIO);
		}
		if (Error != 0)
		{
			TCHAR Reason[256];
			OutError = FPlatformMisc::GetSystemErrorMessage(Reason, UE_ARRAY_COUNT(Reason), Error);
			DeleteTemporary(Temporary);
			return false;
		}
		RemoveTemporaryInProgress(Temporary);
		return true;
	}
}

void UE::FileManager::Private::DeleteTemporariesInProgress()
{
	for (FTemporarySlot& Slot : GTemporaries)
	{
		if (Slot.State.load(std::memory_order_acquire) == Armed)
		{
			unlink(Slot.Path);
		}
	}
}
