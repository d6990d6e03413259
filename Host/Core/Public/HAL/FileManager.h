#pragma once

#include "CoreTypes.h"
#include "Containers/Array.h"
#include "Containers/UnrealString.h"
#include "GenericPlatform/GenericPlatformFile.h"
#include "Logging/LogMacros.h"
#include "Misc/DateTime.h"

class FArchive;

CORE_API DECLARE_LOG_CATEGORY_EXTERN(LogFileManager, Log, All)

enum EFileWrite
{
	FILEWRITE_None = 0x00,
	/** A failure to open is fatal. */
	FILEWRITE_NoFail = 0x01,
	/** Refuse to open when the file already exists. */
	FILEWRITE_NoReplaceExisting = 0x02,
	/** Clear the read-only flag of an existing file first. */
	FILEWRITE_EvenIfReadOnly = 0x04,
	FILEWRITE_Append = 0x08,
	FILEWRITE_AllowRead = 0x10,
	/** No log line when the file cannot be opened. */
	FILEWRITE_Silent = 0x20,
};

enum EFileRead
{
	FILEREAD_None = 0x00,
	/** A failure to open is fatal. */
	FILEREAD_NoFail = 0x01,
	/** No log line when the file cannot be opened. */
	FILEREAD_Silent = 0x02,
	FILEREAD_AllowWrite = 0x04,
};

enum ECopyResult
{
	COPY_OK = 0x00,
	COPY_Fail = 0x01,
	COPY_Canceled = 0x02,
};

/** Told how far a copy has got; returning false cancels it. */
class FCopyProgress
{
public:
	virtual ~FCopyProgress() = default;
	/** Fraction is 0 to 1. */
	virtual bool Poll(float Fraction) = 0;
};

/**
 * The engine's file manager over the platform file. Paths use '/' and are relative to
 * FPlatformProcess::BaseDir() unless absolute. Writers and moves create the missing directories
 * of their destination; the platform file below them does not.
 */
class CORE_API IFileManager
{
public:
	static IFileManager& Get();

	virtual ~IFileManager() = default;

	/** An archive reading the file (IsLoading), or null when it cannot be opened. The caller deletes it. */
	virtual FArchive* CreateFileReader(const TCHAR* Filename, uint32 ReadFlags = FILEREAD_None) = 0;
	/** An archive writing the file (IsSaving), or null when it cannot be created. The caller deletes it; deleting closes it. */
	virtual FArchive* CreateFileWriter(const TCHAR* Filename, uint32 WriteFlags = FILEWRITE_None) = 0;

	/** True when the file is gone afterwards; a missing file counts as success unless RequireExists. */
	virtual bool Delete(const TCHAR* Filename, bool RequireExists = false, bool EvenReadOnly = false, bool Quiet = false) = 0;
	/** COPY_OK, or COPY_Fail when the source is missing, Dest exists and !Replace, or Dest is read-only and !EvenIfReadOnly. */
	virtual uint32 Copy(const TCHAR* Dest, const TCHAR* Src, bool Replace = true, bool EvenIfReadOnly = false, bool Attributes = false,
		FCopyProgress* Progress = nullptr, EFileRead ReadFlags = FILEREAD_None, EFileWrite WriteFlags = FILEWRITE_None) = 0;
	/**
	 * Renames Src to Dest; false when Src is missing, Dest exists and !Replace, or Dest is read-only and !EvenIfReadOnly.
	 * On one file system an existing Dest is replaced atomically: a reader sees the old file or the new one, never a
	 * missing or partial Dest. On failure neither file changes, so callers may rename a finished copy over a file
	 * they must not lose. Across file systems the move is a copy followed by deleting Src.
	 */
	virtual bool Move(const TCHAR* Dest, const TCHAR* Src, bool Replace = true, bool EvenIfReadOnly = false, bool Attributes = false,
		bool bDoNotRetryOrError = false) = 0;

	virtual bool FileExists(const TCHAR* Filename) = 0;
	virtual bool DirectoryExists(const TCHAR* InDirectory) = 0;
	/** Creates the directory (and with Tree, each missing parent); true when it exists afterwards. */
	virtual bool MakeDirectory(const TCHAR* Path, bool Tree = false) = 0;
	/** Removes an empty directory, or with Tree everything under it; a missing one counts as success unless RequireExists. */
	virtual bool DeleteDirectory(const TCHAR* Path, bool RequireExists = false, bool Tree = false) = 0;

	/**
	 * Appends the names (without directory) of the entries matching Filename, a path whose last part
	 * may hold '*' and '?' wildcards, matched ignoring case, such as "Dir/" followed by "*.uasset"; sorted by name.
	 */
	virtual void FindFiles(TArray<FString>& FileNames, const TCHAR* Filename, bool Files, bool Directories) = 0;
	/** Appends the names (without directory) of the files in Directory with that extension ("png", ".png" or "*.png"; null: all). */
	void FindFiles(TArray<FString>& FoundFiles, const TCHAR* Directory, const TCHAR* FileExtension = nullptr);
	/** Full paths of the entries matching the wildcard Filename in StartDirectory and below. */
	virtual void FindFilesRecursive(TArray<FString>& FileNames, const TCHAR* StartDirectory, const TCHAR* Filename, bool Files,
		bool Directories, bool bClearFileNames = true) = 0;
	virtual bool IterateDirectory(const TCHAR* Directory, IPlatformFile::FDirectoryVisitor& Visitor) = 0;
	virtual bool IterateDirectoryRecursively(const TCHAR* Directory, IPlatformFile::FDirectoryVisitor& Visitor) = 0;
	bool IterateDirectory(const TCHAR* Directory, IPlatformFile::FDirectoryVisitorFunc Visitor);
	bool IterateDirectoryRecursively(const TCHAR* Directory, IPlatformFile::FDirectoryVisitorFunc Visitor);

	/** Bytes in the file, or -1 when it does not exist. */
	virtual int64 FileSize(const TCHAR* Filename) = 0;
	/** Last modification time in UTC, or FDateTime::MinValue() when the file does not exist. */
	virtual FDateTime GetTimeStamp(const TCHAR* Path) = 0;
	virtual bool SetTimeStamp(const TCHAR* Path, FDateTime TimeStamp) = 0;
	virtual bool IsReadOnly(const TCHAR* Filename) = 0;

	/** The absolute path another program would open. */
	virtual FString ConvertToAbsolutePathForExternalAppForRead(const TCHAR* Filename) = 0;
	virtual FString ConvertToAbsolutePathForExternalAppForWrite(const TCHAR* Filename) = 0;
};
