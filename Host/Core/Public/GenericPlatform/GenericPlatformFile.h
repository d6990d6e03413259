#pragma once

#include "CoreTypes.h"
#include "Containers/Array.h"
#include "Containers/UnrealString.h"
#include "Templates/Function.h"

struct FDateTime;

/** An open file. Reads and writes move the position; Size is the current length in bytes. Closed when deleted. */
class CORE_API IFileHandle
{
public:
	virtual ~IFileHandle() = default;

	virtual int64 Tell() = 0;
	/** Moves to NewPosition (0 .. Size); false when the system refuses. */
	virtual bool Seek(int64 NewPosition) = 0;
	/** Moves to Size + NewPositionRelativeToEnd; the offset is zero or negative. */
	virtual bool SeekFromEnd(int64 NewPositionRelativeToEnd = 0) = 0;
	/** Reads exactly BytesToRead bytes into Destination, or returns false. */
	virtual bool Read(uint8* Destination, int64 BytesToRead) = 0;
	/** Writes exactly BytesToWrite bytes, or returns false. */
	virtual bool Write(const uint8* Source, int64 BytesToWrite) = 0;
	virtual bool Flush(const bool bFullFlush = false) = 0;
	virtual bool Truncate(int64 NewSize) = 0;
	virtual int64 Size() = 0;
};

/** An exclusive advisory lock held until deleted; the system drops it when its process ends, however it ends. */
class CORE_API IFileLock
{
public:
	virtual ~IFileLock() = default;
};

/**
 * The platform's file system, one call per system operation. Relative paths are taken against
 * FPlatformProcess::BaseDir(). Nothing here creates missing parent directories unless it says so.
 */
class CORE_API IPlatformFile
{
public:
	/** Called for each entry of a directory; return false to stop the iteration. */
	class CORE_API FDirectoryVisitor
	{
	public:
		virtual ~FDirectoryVisitor() = default;
		/** FilenameOrDirectory is the full path of the entry. */
		virtual bool Visit(const TCHAR* FilenameOrDirectory, bool bIsDirectory) = 0;
	};

	using FDirectoryVisitorFunc = TFunctionRef<bool(const TCHAR*, bool)>;

	virtual ~IPlatformFile() = default;

	virtual const TCHAR* GetName() const = 0;

	virtual bool FileExists(const TCHAR* Filename) = 0;
	/** Bytes in the file, or -1 when it does not exist or is a directory. */
	virtual int64 FileSize(const TCHAR* Filename) = 0;
	virtual bool DeleteFile(const TCHAR* Filename) = 0;
	/** A file without its owner's write permission. */
	virtual bool IsReadOnly(const TCHAR* Filename) = 0;
	/** Renames From to To, replacing an existing To; the directory of To must exist. */
	virtual bool MoveFile(const TCHAR* To, const TCHAR* From) = 0;
	virtual bool SetReadOnly(const TCHAR* Filename, bool bNewReadOnlyValue) = 0;
	/** Last modification time in UTC, or FDateTime::MinValue() when missing. */
	virtual FDateTime GetTimeStamp(const TCHAR* Filename) = 0;
	virtual void SetTimeStamp(const TCHAR* Filename, FDateTime DateTime) = 0;

	/** Null when the file cannot be opened. The caller owns the handle. */
	virtual IFileHandle* OpenRead(const TCHAR* Filename, bool bAllowWrite = false) = 0;
	/**
	 * Creates or truncates the file (or appends to it); null when its directory is missing or it
	 * cannot be written. A read-only file refuses even root, as it refuses every other user.
	 */
	virtual IFileHandle* OpenWrite(const TCHAR* Filename, bool bAppend = false, bool bAllowRead = false) = 0;

	/**
	 * Takes the exclusive advisory lock of Directory, waiting while another holder (a thread or a
	 * process) has it; null when the directory cannot be opened. Only callers that lock agree.
	 * The caller owns the lock.
	 */
	virtual IFileLock* LockDirectory(const TCHAR* Directory) = 0;

	virtual bool DirectoryExists(const TCHAR* Directory) = 0;
	/** Creates one directory; true when it exists afterwards. */
	virtual bool CreateDirectory(const TCHAR* Directory) = 0;
	/** Removes an empty directory. */
	virtual bool DeleteDirectory(const TCHAR* Directory) = 0;

	/** Visits the entries directly inside Directory; false when the directory cannot be read or a visit returned false. */
	virtual bool IterateDirectory(const TCHAR* Directory, FDirectoryVisitor& Visitor) = 0;
	bool IterateDirectory(const TCHAR* Directory, FDirectoryVisitorFunc Visitor);
	/** Visits every entry below Directory, a directory before its contents. */
	virtual bool IterateDirectoryRecursively(const TCHAR* Directory, FDirectoryVisitor& Visitor);
	bool IterateDirectoryRecursively(const TCHAR* Directory, FDirectoryVisitorFunc Visitor);

	/** Removes Directory and everything in it. */
	virtual bool DeleteDirectoryRecursively(const TCHAR* Directory);
	/** Creates Directory and each missing parent. */
	virtual bool CreateDirectoryTree(const TCHAR* Directory);
	/** Copies the bytes of From into To (created or truncated); the directory of To must exist. */
	virtual bool CopyFile(const TCHAR* To, const TCHAR* From);

	/** Full paths of the files directly in Directory whose names end with FileExtension (null or empty: all). */
	virtual void FindFiles(TArray<FString>& FoundFiles, const TCHAR* Directory, const TCHAR* FileExtension);
	/** As FindFiles, through every subdirectory. */
	virtual void FindFilesRecursively(TArray<FString>& FoundFiles, const TCHAR* Directory, const TCHAR* FileExtension);

	virtual FString ConvertToAbsolutePathForExternalAppForRead(const TCHAR* Filename);
	virtual FString ConvertToAbsolutePathForExternalAppForWrite(const TCHAR* Filename);
};
