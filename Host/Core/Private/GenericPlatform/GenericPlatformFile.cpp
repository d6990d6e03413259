/*
 * Implements IPlatformFile's generic directory walks, recursive delete, directory-tree creation,
 * chunked copy and extension search, built only from the interface's own primitives. Recursive
 * work first snapshots one level through ListDirectory and then acts on that list. Callable
 * visitors are wrapped in FFunctionVisitor, so both overloads share the visitor-object path.
 */
#include "GenericPlatform/GenericPlatformFile.h"

#include "HAL/FileManagerTestControlPrivate.h"
#include "Misc/Paths.h"
#include "Templates/UniquePtr.h"

#include <vector>

namespace
{
	class FFunctionVisitor final : public IPlatformFile::FDirectoryVisitor
	{
	public:
		explicit FFunctionVisitor(IPlatformFile::FDirectoryVisitorFunc InFunction)
			: Function(InFunction) {}
		virtual bool Visit(const TCHAR* FilenameOrDirectory, bool bIsDirectory) override { return Function(FilenameOrDirectory, bIsDirectory); }

	private:
		IPlatformFile::FDirectoryVisitorFunc Function;
	};

	struct FEntry
	{
		FString Path;
		bool bIsDirectory;
	};

	// Lists one level only, in IterateDirectory's order; the callback never stops the listing.
	std::vector<FEntry> ListDirectory(IPlatformFile& PlatformFile, const TCHAR* Directory)
	{
		std::vector<FEntry> Entries;
		PlatformFile.IterateDirectory(Directory, [&Entries](const TCHAR* Path, bool bIsDirectory) {
			Entries.push_back({FString(Path), bIsDirectory});
			return true;
		});
		return Entries;
	}

	/** Copies this many bytes at a time so that a large file never sits in memory whole. */
	constexpr int64 CopyChunkSize = 1024 * 1024;
}

bool IPlatformFile::IterateDirectory(const TCHAR* Directory, FDirectoryVisitorFunc Visitor)
{
	FFunctionVisitor Adapter(Visitor);
	return IterateDirectory(Directory, Adapter);
}

bool IPlatformFile::IterateDirectoryRecursively(const TCHAR* Directory, FDirectoryVisitor& Visitor)
{
	// Listed before visiting, so a visitor may create or delete entries without disturbing the walk.
	for (const FEntry& Entry : ListDirectory(*this, Directory))
	{
		// Pre-order: a directory is visited before its contents, and false from the visitor ends
		// the walk at every level.
		if (!Visitor.Visit(*Entry.Path, Entry.bIsDirectory))
		{
			return false;
		}
		if (Entry.bIsDirectory && !IterateDirectoryRecursively(*Entry.Path, Visitor))
		{
			return false;
		}
	}
	// If nothing stopped the walk, the result is whether Directory exists, so a missing directory
	// gives false and an empty one gives true.
	return DirectoryExists(Directory);
}

bool IPlatformFile::IterateDirectoryRecursively(const TCHAR* Directory, FDirectoryVisitorFunc Visitor)
{
	FFunctionVisitor Adapter(Visitor);
	return IterateDirectoryRecursively(Directory, Adapter);
}

bool IPlatformFile::DeleteDirectoryRecursively(const TCHAR* Directory)
{
	// Children go first so that DeleteDirectory meets an empty directory. Single results are
	// ignored and the final existence test decides, so a directory that never existed also returns
	// true.
	for (const FEntry& Entry : ListDirectory(*this, Directory))
	{
		if (Entry.bIsDirectory)
		{
			DeleteDirectoryRecursively(*Entry.Path);
		}
		else
		{
			// Cleared so that read-only files can be deleted too.
			SetReadOnly(*Entry.Path, false);
			DeleteFile(*Entry.Path);
		}
	}
	DeleteDirectory(Directory);
	return !DirectoryExists(Directory);
}

bool IPlatformFile::CreateDirectoryTree(const TCHAR* Directory)
{
	FString Full = FPaths::ConvertRelativePathToFull(FString(Directory));
	FPaths::NormalizeDirectoryName(Full);
	if (DirectoryExists(*Full))
	{
		return true;
	}
	// Walk down from the root, creating each level that is missing.
	int32 Slash = Full.Find(TEXT("/"), ESearchCase::CaseSensitive, ESearchDir::FromStart, 1);
	// The search starts at index 1 to skip a leading slash: "/a/b/c" creates "/a", then "/a/b",
	// and the last level after the loop.
	while (Slash != INDEX_NONE)
	{
		const FString Prefix = Full.Left(Slash);
		if (!DirectoryExists(*Prefix) && !CreateDirectory(*Prefix))
		{
			return false;
		}
		Slash = Full.Find(TEXT("/"), ESearchCase::CaseSensitive, ESearchDir::FromStart, Slash + 1);
	}
	return CreateDirectory(*Full);
}

bool IPlatformFile::CopyFile(const TCHAR* To, const TCHAR* From)
{
	using namespace UE::FileManager::Private;
	if (ShouldForceFailure(EForcedFailure::Copy, From, To))
	{
		return false;
	}
	TUniquePtr<IFileHandle> Source(OpenRead(From));
	if (!Source)
	{
		return false;
	}
	const int64 Size = Source->Size();
	// Opened only after the source, so a missing source leaves the destination untouched.
	TUniquePtr<IFileHandle> Destination(OpenWrite(To));
	if (!Destination)
	{
		return false;
	}
	TArray<uint8> Buffer;
	// Never larger than the file: a 300-byte file gets 300 bytes, and 5 MiB reuses 1 MiB five
	// times. An empty file skips the loop and still returns true.
	Buffer.SetNumUninitialized(static_cast<int32>(Size < CopyChunkSize ? Size : CopyChunkSize));
	for (int64 Remaining = Size; Remaining > 0;)
	{
		const int64 Chunk = Remaining < CopyChunkSize ? Remaining : CopyChunkSize;
		if (!Source->Read(Buffer.GetData(), Chunk) || !Destination->Write(Buffer.GetData(), Chunk))
		{
			return false;
		}
		Remaining -= Chunk;
	}
	return true;
}

void IPlatformFile::FindFiles(TArray<FString>& FoundFiles, const TCHAR* Directory, const TCHAR* FileExtension)
{
	const FString Extension(FileExtension);
	IterateDirectory(Directory, [&](const TCHAR* Path, bool bIsDirectory) {
		// A case-insensitive suffix match, so ".TXT" finds "a.txt". An empty extension takes every
		// file, and FoundFiles is appended to, not cleared.
		if (!bIsDirectory && (Extension.IsEmpty() || FString(Path).EndsWith(Extension, ESearchCase::IgnoreCase)))
		{
			FoundFiles.Add(FString(Path));
		}
		return true;
	});
}

void IPlatformFile::FindFilesRecursively(TArray<FString>& FoundFiles, const TCHAR* Directory, const TCHAR* FileExtension)
{
	const FString Extension(FileExtension);
	IterateDirectoryRecursively(Directory, [&](const TCHAR* Path, bool bIsDirectory) {
		if (!bIsDirectory && (Extension.IsEmpty() || FString(Path).EndsWith(Extension, ESearchCase::IgnoreCase)))
		{
			FoundFiles.Add(FString(Path));
		}
		return true;
	});
}

FString IPlatformFile::ConvertToAbsolutePathForExternalAppForRead(const TCHAR* Filename)
{
	return FPaths::ConvertRelativePathToFull(FString(Filename));
}

FString IPlatformFile::ConvertToAbsolutePathForExternalAppForWrite(const TCHAR* Filename)
{
	return FPaths::ConvertRelativePathToFull(FString(Filename));
}
