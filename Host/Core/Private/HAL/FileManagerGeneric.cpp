/*
 * Implements the engine's file manager on top of the platform file layer. Each call reaches the
 * IPlatformFile that FPlatformFileManager returns, and this layer adds the policy around it: it
 * creates parent directories before writes, copies and moves, clears or restores the read-only
 * bit, honors no-fail and silent flags, and wraps open handles in archive readers and writers.
 * Directory searches run a case-insensitive wildcard matcher over the entries the platform layer
 * visits, then sort what they find. Callback-style iteration is turned into visitor objects by a
 * small adapter, and the manager itself is one heap object created on first use and never freed.
 */
#include "HAL/FileManager.h"

#include "HAL/ArchiveFileGeneric.h"
#include "HAL/PlatformFileManager.h"
#include "Misc/CString.h"
#include "Misc/Paths.h"

DEFINE_LOG_CATEGORY(LogFileManager)

namespace
{
	// Adapts a callable to the visitor interface; Visit returns whatever the function returns, so
	// a false from the function stops the iteration.
	class FFunctionVisitor final : public IPlatformFile::FDirectoryVisitor
	{
	public:
		explicit FFunctionVisitor(IPlatformFile::FDirectoryVisitorFunc InFunction)
			: Function(InFunction) {}
		virtual bool Visit(const TCHAR* FilenameOrDirectory, bool bIsDirectory) override { return Function(FilenameOrDirectory, bIsDirectory); }

	private:
		IPlatformFile::FDirectoryVisitorFunc Function;
	};

	/** '*' matches any run, '?' one character; letters compare ignoring case. */
	bool MatchesWildcard(const TCHAR* Name, const TCHAR* Pattern)
	{
		// StarPattern is the pattern just after the most recent '*', and StarName is the name
		// position that star is currently taken to end at; both stay null until a '*' is seen.
		const TCHAR* StarPattern = nullptr;
		const TCHAR* StarName = nullptr;
		while (*Name)
		{
			if (*Pattern == u'*')
			{
				StarPattern = ++Pattern;
				StarName = Name;
			}
			else if (*Pattern == u'?' || FChar::ToLower(*Pattern) == FChar::ToLower(*Name))
			{
				++Pattern;
				++Name;
			}
			else if (StarPattern)
			{
				// On a mismatch after a '*', the star swallows one more name character and the
				// rest of the pattern is retried from just after it. For Name "a.png" and Pattern
				// "*.png", the star records ".png" and "a.png", 'a' fails against '.', and the
				// retry compares ".png" with ".png", which matches.
				Pattern = StarPattern;
				Name = ++StarName;
			}
			else
			{
				// A mismatch with no earlier '*' to widen cannot be recovered.
				return false;
			}
		}
		// Once the name is used up, only trailing stars may remain, since they match an empty run;
		// so "abc" matches "abc*" but not "abc?".
		while (*Pattern == u'*')
		{
			++Pattern;
		}
		return *Pattern == 0;
	}

	class FFileManagerGeneric final : public IFileManager
	{
	public:
		// Returns null when the file cannot be opened, and with FILEREAD_NoFail set that failure
		// trips the checkf assertion instead. The archive takes the handle together with the file
		// size read at open time.
		virtual FArchive* CreateFileReader(const TCHAR* Filename, uint32 ReadFlags) override
		{
			IFileHandle* Handle = GetLowLevel().OpenRead(Filename, (ReadFlags & FILEREAD_AllowWrite) != 0);
			if (!Handle)
			{
				checkf(!(ReadFlags & FILEREAD_NoFail), TEXT("Failed to read file: %s"), Filename);
				return nullptr;
			}
			return new FArchiveFileReaderGeneric(Handle, Filename, Handle->Size());
		}

		virtual FArchive* CreateFileWriter(const TCHAR* Filename, uint32 WriteFlags) override
		{
			// With FILEWRITE_NoReplaceExisting an existing file is left untouched and no archive
			// is returned, without any log line.
			if ((WriteFlags & FILEWRITE_NoReplaceExisting) && GetLowLevel().FileExists(Filename))
			{
				return nullptr;
			}
			// Parent directories are created first so that writing into a new folder works; a
			// failure here is not checked and shows up only as the open failing.
			MakeDirectory(*FPaths::GetPath(FString(Filename)), true);
			if (WriteFlags & FILEWRITE_EvenIfReadOnly)
			{
				GetLowLevel().SetReadOnly(Filename, false);
			}
			IFileHandle* Handle = GetLowLevel().OpenWrite(Filename, (WriteFlags & FILEWRITE_Append) != 0, (WriteFlags & FILEWRITE_AllowRead) != 0);
			if (!Handle)
			{
				checkf(!(WriteFlags & FILEWRITE_NoFail), TEXT("Failed to create file: %s"), Filename);
				if (!(WriteFlags & FILEWRITE_Silent))
				{
					UE_LOG(LogFileManager, Warning, TEXT("Failed to create file: %s"), Filename);
				}
				return nullptr;
			}
			// The writer starts at the handle's current position: 0 after truncation, or the old
			// end of file when FILEWRITE_Append was given.
			return new FArchiveFileWriterGeneric(Handle, Filename, Handle->Tell());
		}

		// A missing file counts as success unless RequireExists is set. A read-only file is
		// deleted only with EvenReadOnly, which clears the flag first; Quiet suppresses the
		// warnings but not the false result.
		virtual bool Delete(const TCHAR* Filename, bool RequireExists, bool EvenReadOnly, bool Quiet) override
		{
			IPlatformFile& Platform = GetLowLevel();
			if (!Platform.FileExists(Filename))
			{
				return !RequireExists;
			}
			if (Platform.IsReadOnly(Filename))
			{
				if (!EvenReadOnly)
				{
					if (!Quiet)
					{
						UE_LOG(LogFileManager, Warning, TEXT("Error deleting file '%s' (read only)"), Filename);
					}
					return false;
				}
				Platform.SetReadOnly(Filename, false);
			}
			if (!Platform.DeleteFile(Filename))
			{
				if (!Quiet)
				{
					UE_LOG(LogFileManager, Warning, TEXT("Error deleting file '%s'"), Filename);
				}
				return false;
			}
			return true;
		}

		// ReadFlags and WriteFlags are not used. Progress is polled at 0 before the copy, the only
		// point where the caller can cancel, and at 1 after it. With Attributes, only the
		// read-only flag is carried over from Src.
		virtual uint32 Copy(const TCHAR* Dest, const TCHAR* Src, bool Replace, bool EvenIfReadOnly, bool Attributes, FCopyProgress* Progress,
			EFileRead ReadFlags, EFileWrite WriteFlags) override
		{
			(void)ReadFlags;
			(void)WriteFlags;
			IPlatformFile& Platform = GetLowLevel();
			if (!Platform.FileExists(Src) || (!Replace && Platform.FileExists(Dest)))
			{
				return COPY_Fail;
			}
			// A read-only destination is made writable before copying, and only when
			// EvenIfReadOnly allows it.
			if (Platform.IsReadOnly(Dest))
			{
				if (!EvenIfReadOnly)
				{
					return COPY_Fail;
				}
				Platform.SetReadOnly(Dest, false);
			}
			if (Progress && !Progress->Poll(0.0f))
			{
				return COPY_Canceled;
			}
			MakeDirectory(*FPaths::GetPath(FString(Dest)), true);
			if (!Platform.CopyFile(Dest, Src))
			{
				return COPY_Fail;
			}
			if (Attributes && Platform.IsReadOnly(Src))
			{
				Platform.SetReadOnly(Dest, true);
			}
			if (Progress)
			{
				Progress->Poll(1.0f);
			}
			return COPY_OK;
		}

		// Attributes is ignored, and bDoNotRetryOrError only silences the warning; no retry is
		// made either way.
		virtual bool Move(const TCHAR* Dest, const TCHAR* Src, bool Replace, bool EvenIfReadOnly, bool Attributes, bool bDoNotRetryOrError) override
		{
			(void)Attributes;
			IPlatformFile& Platform = GetLowLevel();
			if (!Platform.FileExists(Src))
			{
				return false;
			}
			bool bDestWasReadOnly = false;
			if (Platform.FileExists(Dest))
			{
				// An existing Dest needs Replace, and if it is read-only also EvenIfReadOnly. Its
				// read-only state is recorded before being cleared so it can be put back.
				if (!Replace || (Platform.IsReadOnly(Dest) && !EvenIfReadOnly))
				{
					return false;
				}
				bDestWasReadOnly = Platform.IsReadOnly(Dest);
				Platform.SetReadOnly(Dest, false);
			}
			MakeDirectory(*FPaths::GetPath(FString(Dest)), true);
			if (!Platform.MoveFile(Dest, Src))
			{
				// A failed move leaves Dest as it was found.
				if (bDestWasReadOnly)
				{
					Platform.SetReadOnly(Dest, true);
				}
				if (!bDoNotRetryOrError)
				{
					UE_LOG(LogFileManager, Warning, TEXT("Error moving file '%s' to '%s'"), Src, Dest);
				}
				return false;
			}
			return true;
		}

		virtual bool FileExists(const TCHAR* Filename) override
		{
			return GetLowLevel().FileExists(Filename);
		}

		virtual bool DirectoryExists(const TCHAR* InDirectory) override
		{
			return GetLowLevel().DirectoryExists(InDirectory);
		}

		// Tree creates any missing parents as well; without it, only the last path component is
		// made.
		virtual bool MakeDirectory(const TCHAR* Path, bool Tree) override
		{
			return Tree ? GetLowLevel().CreateDirectoryTree(Path) : GetLowLevel().CreateDirectory(Path);
		}

		// A missing directory counts as success unless RequireExists is set. Without Tree, the
		// Unix layer's rmdir removes the directory only when it is empty.
		virtual bool DeleteDirectory(const TCHAR* Path, bool RequireExists, bool Tree) override
		{
			IPlatformFile& Platform = GetLowLevel();
			if (!Platform.DirectoryExists(Path))
			{
				return !RequireExists;
			}
			return Tree ? Platform.DeleteDirectoryRecursively(Path) : Platform.DeleteDirectory(Path);
		}

		virtual void FindFiles(TArray<FString>& FileNames, const TCHAR* Filename, bool Files, bool Directories) override
		{
			const FString Full(Filename);
			FString Pattern = FPaths::GetCleanFilename(Full);
			// "*.*" means every entry, even one without a dot, as on Windows.
			if (Pattern == TEXT("*.*"))
			{
				Pattern = TEXT("*");
			}
			TArray<FString> Found;
			GetLowLevel().IterateDirectory(*FPaths::GetPath(Full), [&](const TCHAR* Path, bool bIsDirectory) {
				const FString Name = FPaths::GetCleanFilename(FString(Path));
				// Files and Directories choose which kinds of entry are kept; with both false,
				// nothing is added.
				if ((bIsDirectory ? Directories : Files) && MatchesWildcard(*Name, *Pattern))
				{
					Found.Add(Name);
				}
				// Returning true keeps the iteration going over every entry.
				return true;
			});
			Found.Sort([](const FString& A, const FString& B) { return A.Compare(B, ESearchCase::CaseSensitive) < 0; });
			FileNames.Append(Found);
		}

		// Unlike FindFiles, results are the full paths the platform layer reports, while the
		// pattern is tested only against each entry's last path component. The found set is sorted
		// as a whole and appended, and old contents are kept unless bClearFileNames is set.
		virtual void FindFilesRecursive(TArray<FString>& FileNames, const TCHAR* StartDirectory, const TCHAR* Filename, bool Files,
			bool Directories, bool bClearFileNames) override
		{
			if (bClearFileNames)
			{
				FileNames.Empty();
			}
			const FString Pattern(Filename);
			TArray<FString> Found;
			GetLowLevel().IterateDirectoryRecursively(StartDirectory, [&](const TCHAR* Path, bool bIsDirectory) {
				if ((bIsDirectory ? Directories : Files) && MatchesWildcard(*FPaths::GetCleanFilename(FString(Path)), *Pattern))
				{
					Found.Add(FString(Path));
				}
				return true;
			});
			Found.Sort([](const FString& A, const FString& B) { return A.Compare(B, ESearchCase::CaseSensitive) < 0; });
			FileNames.Append(Found);
		}

		virtual bool IterateDirectory(const TCHAR* Directory, IPlatformFile::FDirectoryVisitor& Visitor) override
		{
			return GetLowLevel().IterateDirectory(Directory, Visitor);
		}

		virtual bool IterateDirectoryRecursively(const TCHAR* Directory, IPlatformFile::FDirectoryVisitor& Visitor) override
		{
			return GetLowLevel().IterateDirectoryRecursively(Directory, Visitor);
		}

		virtual int64 FileSize(const TCHAR* Filename) override
		{
			return GetLowLevel().FileSize(Filename);
		}

		virtual FDateTime GetTimeStamp(const TCHAR* Path) override
		{
			return GetLowLevel().GetTimeStamp(Path);
		}

		// Success is judged by reading the time back, so a file system that stores coarser times
		// than FDateTime makes an exact request report false even though the time changed.
		virtual bool SetTimeStamp(const TCHAR* Path, FDateTime TimeStamp) override
		{
			IPlatformFile& Platform = GetLowLevel();
			if (!Platform.FileExists(Path) && !Platform.DirectoryExists(Path))
			{
				return false;
			}
			Platform.SetTimeStamp(Path, TimeStamp);
			return Platform.GetTimeStamp(Path) == TimeStamp;
		}

		virtual bool IsReadOnly(const TCHAR* Filename) override
		{
			return GetLowLevel().IsReadOnly(Filename);
		}

		virtual FString ConvertToAbsolutePathForExternalAppForRead(const TCHAR* Filename) override
		{
			return GetLowLevel().ConvertToAbsolutePathForExternalAppForRead(Filename);
		}

		virtual FString ConvertToAbsolutePathForExternalAppForWrite(const TCHAR* Filename) override
		{
			return GetLowLevel().ConvertToAbsolutePathForExternalAppForWrite(Filename);
		}

	private:
		// Looked up through FPlatformFileManager's singleton on every call rather than cached.
		static IPlatformFile& GetLowLevel()
		{
			return FPlatformFileManager::Get().GetPlatformFile();
		}
	};
}

// Created on the first call; function-local static initialization runs that creation only once,
// even with concurrent first callers.
IFileManager& IFileManager::Get()
{
	// Never destroyed: archives may be closed by static destructors at exit.
	static IFileManager* Singleton = new FFileManagerGeneric();
	return *Singleton;
}

// Lists only files, never directories, that sit directly in Directory and whose names match the
// extension. A null or empty Directory yields nothing, and the directory name is normalized before
// the pattern is joined to it.
void IFileManager::FindFiles(TArray<FString>& FoundFiles, const TCHAR* Directory, const TCHAR* FileExtension)
{
	if (!Directory || !*Directory)
	{
		return;
	}
	FString Root(Directory);
	FPaths::NormalizeDirectoryName(Root);
	FString Pattern(FileExtension);
	// A caller may pass "png", ".png", "*.png" or a full wildcard.
	if (!Pattern.Contains(TEXT("*")))
	{
		// An extension with no '*' becomes a wildcard: "png" gives "*.png", ".png" also gives
		// "*.png", and an empty extension matches every file.
		if (Pattern.IsEmpty())
		{
			Pattern = TEXT("*");
		}
		else
		{
			Pattern = Pattern.StartsWith(TEXT(".")) ? FString(TEXT("*")) + Pattern : FString(TEXT("*.")) + Pattern;
		}
	}
	FindFiles(FoundFiles, *(Root / Pattern), true, false);
}

// Wraps the callback so that the visitor-based override does the work; the adapter lives only for
// this call.
bool IFileManager::IterateDirectory(const TCHAR* Directory, IPlatformFile::FDirectoryVisitorFunc Visitor)
{
	FFunctionVisitor Adapter(Visitor);
	return IterateDirectory(Directory, Adapter);
}

bool IFileManager::IterateDirectoryRecursively(const TCHAR* Directory, IPlatformFile::FDirectoryVisitorFunc Visitor)
{
	FFunctionVisitor Adapter(Visitor);
	return IterateDirectoryRecursively(Directory, Adapter);
}
