/*
 * Implements the platform file interface for Linux with POSIX calls. Paths are made absolute and
 * encoded as UTF-8 before reaching the system, and a null or empty path turns into an empty string
 * that the stat-based checks and opens treat as failure. Opening a file yields an FFileHandleUnix
 * that owns the descriptor and closes it when destroyed, and directory locks work the same way
 * with flock. Deletes, moves, opens and directory creation first ask the test control whether to
 * fail and set errno as a real failure would, and files opened for writing can carry a test byte
 * cap and a failing full flush.
 */
#include "HAL/PlatformFileManager.h"

#include "GenericPlatform/GenericPlatformFile.h"
#include "HAL/FileManagerTestControlPrivate.h"
#include "Misc/DateTime.h"
#include "Misc/Paths.h"

#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
	using UE::FileManager::Private::EForcedFailure;
	using UE::FileManager::Private::ShouldForceFailure;

	// Null or empty input gives an empty string, which StatSystemPath and the callers that check
	// for it treat as failure instead of asking the system about it.
	std::string ToSystemPath(const TCHAR* Path)
	{
		if (!Path || !*Path)
		{
			return std::string();
		}
		return ToUTF8(FPaths::ConvertRelativePathToFull(FString(Path)));
	}

	// stat follows symbolic links, so each check built on this sees the link's target.
	bool StatSystemPath(const std::string& Path, struct stat& OutStat)
	{
		return !Path.empty() && stat(Path.c_str(), &OutStat) == 0;
	}

	class FFileHandleUnix final : public IFileHandle
	{
	public:
		FFileHandleUnix(int InDescriptor, int64 InMaxSize = -1, bool bInFailFullFlush = false)
			: Descriptor(InDescriptor), MaxSize(InMaxSize), bFailFullFlush(bInFailFullFlush) {}
		virtual ~FFileHandleUnix() override { close(Descriptor); }

		// Returns -1 when lseek fails.
		virtual int64 Tell() override
		{
			return lseek(Descriptor, 0, SEEK_CUR);
		}

		virtual bool Seek(int64 NewPosition) override
		{
			return NewPosition >= 0 && lseek(Descriptor, NewPosition, SEEK_SET) == NewPosition;
		}

		virtual bool SeekFromEnd(int64 NewPositionRelativeToEnd) override
		{
			// Only offsets at or before the end are accepted: 0 is the end itself and -4 points at
			// the last four bytes.
			return NewPositionRelativeToEnd <= 0 && lseek(Descriptor, NewPositionRelativeToEnd, SEEK_END) >= 0;
		}

		// Returns false when the file ends before BytesToRead bytes arrive; the bytes already read
		// stay in Destination, and the position has moved past them.
		virtual bool Read(uint8* Destination, int64 BytesToRead) override
		{
			// The system may return fewer bytes than asked; only end of file or an error stops the loop.
			while (BytesToRead > 0)
			{
				const ssize_t Done = read(Descriptor, Destination, static_cast<size_t>(BytesToRead));
				if (Done < 0 && errno == EINTR)
				{
					continue;
				}
				if (Done <= 0)
				{
					return false;
				}
				Destination += Done;
				BytesToRead -= Done;
			}
			return true;
		}

		// With MaxSize 10 and position 8, a 5-byte write stores 2 bytes and returns false with
		// errno ENOSPC. At or past the cap, Room is 0 and nothing is written.
		virtual bool Write(const uint8* Source, int64 BytesToWrite) override
		{
			// A test limit stops the file where a full disk would: what fits is written, then the write fails.
			bool bBeyondLimit = false;
			if (MaxSize >= 0)
			{
				const int64 Room = std::max<int64>(MaxSize - Tell(), 0);
				bBeyondLimit = BytesToWrite > Room;
				BytesToWrite = std::min(BytesToWrite, Room);
			}
			while (BytesToWrite > 0)
			{
				const ssize_t Done = write(Descriptor, Source, static_cast<size_t>(BytesToWrite));
				if (Done < 0 && errno == EINTR)
				{
					continue;
				}
				if (Done <= 0)
				{
					return false;
				}
				Source += Done;
				BytesToWrite -= Done;
			}
			if (bBeyondLimit)
			{
				errno = ENOSPC;
				return false;
			}
			return true;
		}

		virtual bool Flush(const bool bFullFlush) override
		{
			// Writes are unbuffered here, so only a full flush has work to do.
			if (bFullFlush && bFailFullFlush)
			{
				errno = EIO;
				return false;
			}
			// fsync pushes the file's data to the device, and a full flush fails if fsync does.
			return !bFullFlush || fsync(Descriptor) == 0;
		}

		virtual bool Truncate(int64 NewSize) override
		{
			// Negative sizes are refused without calling ftruncate.
			return NewSize >= 0 && ftruncate(Descriptor, NewSize) == 0;
		}

		virtual int64 Size() override
		{
			struct stat Stat;
			return fstat(Descriptor, &Stat) == 0 ? static_cast<int64>(Stat.st_size) : -1;
		}

	private:
		int Descriptor;
		/** Bytes the file may hold under a test's write limit; negative when unlimited. */
		int64 MaxSize;
		/** A test's stand-in for a disk that refuses the data at write-back. */
		bool bFailFullFlush;
	};

	// Holds the locked directory's descriptor. Closing it in the destructor releases the flock
	// lock, so the lock lasts exactly as long as this object.
	class FDirectoryLockUnix final : public IFileLock
	{
	public:
		explicit FDirectoryLockUnix(int InDescriptor)
			: Descriptor(InDescriptor) {}
		virtual ~FDirectoryLockUnix() override { close(Descriptor); }

	private:
		int Descriptor;
	};

	/** The Linux file system through POSIX calls. */
	class FUnixPlatformFile final : public IPlatformFile
	{
	public:
		virtual const TCHAR* GetName() const override { return TEXT("PhysicalFile"); }

		// Only regular files count; a directory, or a link to one, gives false.
		virtual bool FileExists(const TCHAR* Filename) override
		{
			struct stat Stat;
			return StatSystemPath(ToSystemPath(Filename), Stat) && S_ISREG(Stat.st_mode);
		}

		// Returns -1 for a missing path or for anything that is not a regular file.
		virtual int64 FileSize(const TCHAR* Filename) override
		{
			struct stat Stat;
			if (!StatSystemPath(ToSystemPath(Filename), Stat) || !S_ISREG(Stat.st_mode))
			{
				return -1;
			}
			return static_cast<int64>(Stat.st_size);
		}

		// Removes only regular files; directories are refused before unlink is tried.
		virtual bool DeleteFile(const TCHAR* Filename) override
		{
			if (ShouldForceFailure(EForcedFailure::Delete, Filename))
			{
				errno = EACCES;
				return false;
			}
			const std::string Path = ToSystemPath(Filename);
			struct stat Stat;
			return StatSystemPath(Path, Stat) && S_ISREG(Stat.st_mode) && unlink(Path.c_str()) == 0;
		}

		virtual bool IsReadOnly(const TCHAR* Filename) override
		{
			// Decided by the permission bits, not access(): root may write anything, yet a file
			// without its write bit is still read-only to the engine.
			struct stat Stat;
			// Only the owner's write bit decides the result: mode 0444 is read-only and 0644 is
			// not. A path that cannot be stat'ed is not read-only.
			return StatSystemPath(ToSystemPath(Filename), Stat) && (Stat.st_mode & S_IWUSR) == 0;
		}

		// The test switch is checked against both the source and the destination. On a rename
		// error other than EXDEV the move fails, and errno is left as rename set it.
		virtual bool MoveFile(const TCHAR* To, const TCHAR* From) override
		{
			if (ShouldForceFailure(EForcedFailure::Move, From, To))
			{
				errno = EACCES;
				return false;
			}
			const std::string FromPath = ToSystemPath(From);
			const std::string ToPath = ToSystemPath(To);
			if (FromPath.empty() || ToPath.empty())
			{
				return false;
			}
			if (rename(FromPath.c_str(), ToPath.c_str()) == 0)
			{
				return true;
			}
			// Across file systems a move is a copy followed by a delete.
			return errno == EXDEV && CopyFile(To, From) && unlink(FromPath.c_str()) == 0;
		}

		virtual bool SetReadOnly(const TCHAR* Filename, bool bNewReadOnlyValue) override
		{
			const std::string Path = ToSystemPath(Filename);
			struct stat Stat;
			if (!StatSystemPath(Path, Stat))
			{
				return false;
			}
			const mode_t WriteBits = S_IWUSR | S_IWGRP | S_IWOTH;
			// Setting read-only removes the write bit for owner, group and others, while clearing
			// it adds back only the owner's, so 0664 becomes 0444 and 0444 becomes 0644.
			const mode_t Mode = bNewReadOnlyValue ? (Stat.st_mode & ~WriteBits) : (Stat.st_mode | S_IWUSR);
			// Masking with 07777 drops the file-type bits of st_mode, keeping only what chmod
			// accepts.
			return chmod(Path.c_str(), Mode & 07777) == 0;
		}

		// Returns MinValue when the path cannot be stat'ed. Otherwise the modification time
		// becomes ticks by adding whole seconds times TicksPerSecond and nanoseconds divided by
		// 100 to the Unix epoch's tick count.
		virtual FDateTime GetTimeStamp(const TCHAR* Filename) override
		{
			struct stat Stat;
			if (!StatSystemPath(ToSystemPath(Filename), Stat))
			{
				return FDateTime::MinValue();
			}
			return FDateTime(FDateTime::UnixEpochTicks + static_cast<int64>(Stat.st_mtim.tv_sec) * FDateTime::TicksPerSecond
				+ static_cast<int64>(Stat.st_mtim.tv_nsec) / 100);
		}

		virtual void SetTimeStamp(const TCHAR* Filename, FDateTime DateTime) override
		{
			const int64 SinceEpoch = DateTime.GetTicks() - FDateTime::UnixEpochTicks;
			int64 Seconds = SinceEpoch / FDateTime::TicksPerSecond;
			int64 Remainder = SinceEpoch % FDateTime::TicksPerSecond;
			// C++ division truncates toward zero, so times before the Unix epoch leave a negative
			// remainder; one second is borrowed to bring it back into range. Example: 5 ticks
			// before the epoch gives 0 and -5, corrected to -1 second and TicksPerSecond - 5
			// ticks.
			if (Remainder < 0)
			{
				Seconds -= 1;
				Remainder += FDateTime::TicksPerSecond;
			}
			// The access time is left unchanged through UTIME_OMIT, and only the modification time
			// is set, with ticks times 100 as nanoseconds. The result of utimensat is not
			// reported, so a caller learns whether it worked only by reading the time back.
			const struct timespec Times[2] = {
				{0, UTIME_OMIT},
				{static_cast<time_t>(Seconds), static_cast<long>(Remainder * 100)},
			};
			utimensat(AT_FDCWD, ToSystemPath(Filename).c_str(), Times, 0);
		}

		// Non-regular files are refused before open, so a directory never yields a handle. With
		// bAllowWrite the file opens read-write, but the handle carries no test limits.
		virtual IFileHandle* OpenRead(const TCHAR* Filename, bool bAllowWrite) override
		{
			if (ShouldForceFailure(EForcedFailure::OpenForRead, Filename))
			{
				errno = EACCES;
				return nullptr;
			}
			const std::string Path = ToSystemPath(Filename);
			struct stat Stat;
			if (!StatSystemPath(Path, Stat) || !S_ISREG(Stat.st_mode))
			{
				return nullptr;
			}
			const int Descriptor = open(Path.c_str(), (bAllowWrite ? O_RDWR : O_RDONLY) | O_CLOEXEC);
			return Descriptor < 0 ? nullptr : new FFileHandleUnix(Descriptor);
		}

		virtual IFileHandle* OpenWrite(const TCHAR* Filename, bool bAppend, bool bAllowRead) override
		{
			if (ShouldForceFailure(EForcedFailure::Write, Filename))
			{
				errno = EACCES;
				return nullptr;
			}
			const std::string Path = ToSystemPath(Filename);
			if (Path.empty())
			{
				errno = ENOENT;
				return nullptr;
			}
			// A read-only file is refused up front, so even a process running as root cannot write
			// a file whose owner write bit is clear.
			if (IsReadOnly(Filename))
			{
				errno = EACCES;
				return nullptr;
			}
			// Without append the file is truncated. New files get mode 0666 as reduced by the
			// process umask.
			const int Flags = O_CREAT | O_CLOEXEC | (bAllowRead ? O_RDWR : O_WRONLY) | (bAppend ? 0 : O_TRUNC);
			const int Descriptor = open(Path.c_str(), Flags, 0666);
			if (Descriptor < 0)
			{
				return nullptr;
			}
			// Appending starts at the end but, unlike O_APPEND, still lets the caller seek back.
			if (bAppend && lseek(Descriptor, 0, SEEK_END) < 0)
			{
				close(Descriptor);
				return nullptr;
			}
			using namespace UE::FileManager::Private;
			// Both test queries run on every successful open, and each may use up a count of its
			// own switch; the Write switch was already counted above.
			return new FFileHandleUnix(Descriptor, GetForcedWriteLimit(Filename), ShouldForceFailure(EForcedFailure::FullFlush, Filename));
		}

		// Blocks until the exclusive lock is granted, retrying when a signal interrupts the wait.
		// Returns null if the directory cannot be opened or locked.
		virtual IFileLock* LockDirectory(const TCHAR* Directory) override
		{
			const std::string Path = ToSystemPath(Directory);
			const int Descriptor = Path.empty() ? -1 : open(Path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
			if (Descriptor < 0)
			{
				return nullptr;
			}
			// Each lock opens the directory anew, so threads of one process exclude each other as processes do.
			int Result = 0;
			while ((Result = flock(Descriptor, LOCK_EX)) != 0 && errno == EINTR)
			{
			}
			if (Result != 0)
			{
				close(Descriptor);
				return nullptr;
			}
			return new FDirectoryLockUnix(Descriptor);
		}

		virtual bool DirectoryExists(const TCHAR* Directory) override
		{
			struct stat Stat;
			return StatSystemPath(ToSystemPath(Directory), Stat) && S_ISDIR(Stat.st_mode);
		}

		virtual bool CreateDirectory(const TCHAR* Directory) override
		{
			if (ShouldForceFailure(EForcedFailure::MakeDirectory, Directory))
			{
				errno = EACCES;
				return false;
			}
			const std::string Path = ToSystemPath(Directory);
			// An existing directory counts as success, but an existing file with the same name
			// does not.
			return !Path.empty() && (mkdir(Path.c_str(), 0777) == 0 || (errno == EEXIST && DirectoryExists(Directory)));
		}

		virtual bool DeleteDirectory(const TCHAR* Directory) override
		{
			const std::string Path = ToSystemPath(Directory);
			// rmdir removes only an empty directory, so this fails for one with contents.
			return !Path.empty() && rmdir(Path.c_str()) == 0;
		}

		// Visits the entries directly inside Directory in the order readdir yields them, skipping
		// "." and "..", with absolute child paths built from the normalized directory name.
		// Returns false when the directory cannot be opened or the visitor asks to stop.
		virtual bool IterateDirectory(const TCHAR* Directory, FDirectoryVisitor& Visitor) override
		{
			const std::string Path = ToSystemPath(Directory);
			DIR* Handle = Path.empty() ? nullptr : opendir(Path.c_str());
			if (!Handle)
			{
				return false;
			}
			FString Base = FPaths::ConvertRelativePathToFull(FString(Directory));
			FPaths::NormalizeDirectoryName(Base);
			bool bResult = true;
			while (const dirent* Entry = readdir(Handle))
			{
				const std::string_view Name(Entry->d_name);
				if (Name == "." || Name == "..")
				{
					continue;
				}
				const FString Child = FPaths::Combine(Base, FromUTF8(Name));
				bool bIsDirectory = Entry->d_type == DT_DIR;
				// Some file systems report DT_UNKNOWN instead of the entry's type, so those
				// entries and links fall back to stat.
				if (Entry->d_type == DT_UNKNOWN || Entry->d_type == DT_LNK)
				{
					// Links count as what they point to, as the engine's stat-based visitor sees them.
					struct stat Stat;
					bIsDirectory = StatSystemPath(Path + "/" + std::string(Name), Stat) && S_ISDIR(Stat.st_mode);
				}
				if (!Visitor.Visit(*Child, bIsDirectory))
				{
					bResult = false;
					break;
				}
			}
			closedir(Handle);
			return bResult;
		}
	};
}

FPlatformFileManager& FPlatformFileManager::Get()
{
	static FPlatformFileManager Singleton;
	return Singleton;
}

IPlatformFile& FPlatformFileManager::GetPlatformFile()
{
	// Never destroyed: files are still closed and deleted by static destructors at exit.
	static IPlatformFile* PhysicalFile = new FUnixPlatformFile();
	return *PhysicalFile;
}
