/*
 * Checks the paths and package names a user gives before a command does its work. Each failing
 * check prints "corvane <command>: ..." on stderr and returns false. MakeUserPathAbsolute resolves
 * file paths with std::filesystem. The package checks follow the engine's long-package-name rules.
 * The write checks test the disk by making a real file and deleting it. CanSavePackage joins the
 * two: it maps a package to its file name and tests that file's folder with CanWriteInto.
 */
#include "CommandPaths.h"

#include "HAL/FileManager.h"
#include "Misc/FileHelper.h"
#include "Misc/PackageName.h"
#include "Misc/Paths.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

bool MakeUserPathAbsolute(const FString& Path, FString& OutPath)
{
	if (Path.IsEmpty())
	{
		return false;
	}
	// A relative path is the user's, so it is taken against the working directory, not the engine's base.
	std::error_code Error;
	// The error_code overload reports a failure through Error instead of throwing.
	const std::filesystem::path Absolute = std::filesystem::absolute(std::string(TCHAR_TO_UTF8(*Path)), Error);
	if (Error)
	{
		return false;
	}
	// lexically_normal drops "." and ".." as text, without touching the disk or following links:
	// "out/../a.png" under /work becomes /work/a.png.
	OutPath = FString(UTF8_TO_TCHAR(Absolute.lexically_normal().string().c_str()));
	return true;
}

bool IsProjectPackageName(const FString& PackageName)
{
	// Mount points match their roots whatever the case, so "/game/" is the project's too.
	return PackageName.StartsWith(TEXT("/Game/"), ESearchCase::IgnoreCase);
}

bool IsAssetPathTextOrSay(const FString& ObjectPath, const char* Command)
{
	FString PackageName = ObjectPath;
	// Split looks for the first dot. With no dot it returns false and leaves PackageName as the
	// whole text, so both "/Game/A/B" and "/Game/A/B.B" check "/Game/A/B".
	ObjectPath.Split(TEXT("."), &PackageName, nullptr);
	FText Reason;
	// Only the package part is checked; the object name after the dot is not.
	if (!FPackageName::IsValidTextForLongPackageName(PackageName, &Reason))
	{
		std::fprintf(stderr, "corvane %s: '%s' is not an asset path: %s\n", Command, TCHAR_TO_UTF8(*ObjectPath), TCHAR_TO_UTF8(*Reason.ToString()));
		return false;
	}
	return true;
}

bool IsProjectAssetPathOrSay(const FString& PackageName, const char* Command)
{
	FText Reason;
	if (!FPackageName::IsValidTextForLongPackageName(PackageName, &Reason))
	{
		std::fprintf(stderr, "corvane %s: '%s' is not an asset path: %s\n", Command, TCHAR_TO_UTF8(*PackageName), TCHAR_TO_UTF8(*Reason.ToString()));
		return false;
	}
	if (!IsProjectPackageName(PackageName))
	{
		std::fprintf(stderr, "corvane %s: '%s' is not an asset path in the project: the project's assets are saved under /Game/\n", Command, TCHAR_TO_UTF8(*PackageName));
		return false;
	}
	return true;
}

bool CanWriteInto(const FString& Dir, const char* Command)
{
	IFileManager& FileManager = IFileManager::Get();
	if (FileManager.FileExists(*Dir))
	{
		std::fprintf(stderr, "corvane %s: cannot write into %s: it is a file, not a folder\n", Command, TCHAR_TO_UTF8(*Dir));
		return false;
	}
	FString Existing = Dir;
	// Climbs to the nearest folder that exists, because Dir may only be made at save time. With
	// only /p/Content present, /p/Content/A/B is tested in /p/Content.
	while (!FileManager.DirectoryExists(*Existing))
	{
		const FString Parent = FPaths::GetPath(Existing);
		// Stops at the top of the path, where GetPath gives nothing new, or at an ancestor that is
		// a file.
		if (Parent.IsEmpty() || Parent == Existing || FileManager.FileExists(*Parent))
		{
			std::fprintf(stderr, "corvane %s: cannot write into %s: %s is a file, not a folder\n", Command, TCHAR_TO_UTF8(*Dir), TCHAR_TO_UTF8(*Parent));
			return false;
		}
		Existing = Parent;
	}
	const FString Probe = Existing / TEXT(".corvane-write-probe");
	// Writing an empty file is the test itself; the folder's permissions are never read.
	if (!FFileHelper::SaveStringToFile(FString(), *Probe))
	{
		const FString Where = Existing == Dir ? FString(TEXT("there")) : FString::Printf(TEXT("in %s"), *Existing);
		std::fprintf(stderr, "corvane %s: cannot write into %s: files cannot be made %s\n", Command, TCHAR_TO_UTF8(*Dir), TCHAR_TO_UTF8(*Where));
		return false;
	}
	FileManager.Delete(*Probe);
	return true;
}

bool CanSavePackage(const FString& PackageName, const char* Command)
{
	FString Filename;
	// This fails for a package whose root is not mounted. The file name takes the asset package
	// extension.
	if (!FPackageName::TryConvertLongPackageNameToFilename(PackageName, Filename, FPackageName::GetAssetPackageExtension()))
	{
		std::fprintf(stderr, "corvane %s: %s is not under a mounted root and cannot be saved\n", Command, TCHAR_TO_UTF8(*PackageName));
		return false;
	}
	// Only the folder part of the package's file name is tested.
	return CanWriteInto(FPaths::GetPath(Filename), Command);
}

bool IsNotAFolderOrSay(const FString& Path, const char* Command)
{
	// A path that does not exist passes; only an existing folder is refused.
	if (IFileManager::Get().DirectoryExists(*Path))
	{
		std::fprintf(stderr, "corvane %s: %s is a folder, not a file\n", Command, TCHAR_TO_UTF8(*Path));
		return false;
	}
	return true;
}
