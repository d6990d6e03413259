#pragma once

#include "CoreTypes.h"
#include "Containers/UnrealString.h"

#include <initializer_list>

/**
 * Path rules of the engine. Separators are '/' (backslashes are accepted and normalised); a path is
 * absolute when it starts with '/' or '\' or a drive letter and ':' ("D:/x"), on every platform, so
 * stored Windows paths stay absolute here. Directory functions return paths ending with '/'.
 * Comparisons are case-sensitive, as the file system is.
 */
class CORE_API FPaths
{
public:
	/** The project root, ending with '/'. */
	static FString ProjectDir();
	static FString ProjectContentDir();
	static FString ProjectSavedDir();
	static FString ProjectIntermediateDir();
	static FString ProjectConfigDir();
	static FString ProjectPluginsDir();
	static FString ProjectLogDir();
	static FString ProjectUserDir();
	static FString EngineDir();
	static FString EngineContentDir();
	static FString EnginePluginsDir();

	/** InPath made absolute against the base directory, normalised and with "." and ".." collapsed. */
	static FString ConvertRelativePathToFull(const FString& InPath);

	/** InPath made absolute against BasePath when relative, normalised and with "." and ".." collapsed. */
	static FString ConvertRelativePathToFull(const FString& BasePath, const FString& InPath);

	/** Backslashes become '/'. */
	static void NormalizeFilename(FString& InPath);

	/** Backslashes become '/' and one trailing '/' goes, except after a drive ("C:/") or in "//". */
	static void NormalizeDirectoryName(FString& InPath);

	/**
	 * Removes "." segments and each "name/.." pair. Returns false, leaving InPath unchanged, when a ".."
	 * would climb above the start of the path or remove a drive.
	 */
	static bool CollapseRelativeDirectories(FString& InPath);

	/**
	 * Rewrites InPath relative to the directory of InRelativeTo: the part of InRelativeTo after its last '/'
	 * is a file name and ignored, so pass a directory with a trailing '/'. Both are made full first. Returns
	 * false, leaving InPath unchanged, when the two are on different drives.
	 */
	static bool MakePathRelativeTo(FString& InPath, const TCHAR* InRelativeTo);

	static bool IsRelative(const FString& InPath);

	/** "C:", "C:/", "C:\", "/" or "\". */
	static bool IsDrive(const FString& InPath);

	/** Same full path after normalisation and collapsing; case matters. */
	static bool IsSamePath(const FString& PathA, const FString& PathB);

	/** InPath is InDirectory or lies inside it. */
	static bool IsUnderDirectory(const FString& InPath, const FString& InDirectory);

	/** The part after the last separator: "a/b.c" gives "b.c". */
	static FString GetCleanFilename(const FString& InPath);

	/** The file name without its extension; with bRemovePath false the directory part stays. */
	static FString GetBaseFilename(const FString& InPath, bool bRemovePath = true);

	/** The extension of the file name part, without the dot unless bIncludeDot. */
	static FString GetExtension(const FString& InPath, bool bIncludeDot = false);

	/** Everything before the last separator, without it: "a/b/c.d" gives "a/b". */
	static FString GetPath(const FString& InPath);

	/** The last non-empty segment: "a/b/" gives "b". */
	static FString GetPathLeaf(const FString& InPath);

	/** Replaces an existing extension; a path without one is returned unchanged. */
	static FString ChangeExtension(const FString& InPath, const FString& InNewExtension);

	/** Replaces the extension, or adds one when there is none. */
	static FString SetExtension(const FString& InPath, const FString& InNewExtension);

	static void Split(const FString& InPath, FString& PathPart, FString& FilenamePart, FString& ExtensionPart);

	/** Collapses runs of '/' into one. */
	static void RemoveDuplicateSlashes(FString& InPath);

	static bool FileExists(const FString& InPath);
	static bool DirectoryExists(const FString& InPath);

	/** A file name in Path that does not exist yet: Path/Prefix<unique>Extension. */
	static FString CreateTempFilename(const TCHAR* Path, const TCHAR* Prefix = TEXT(""), const TCHAR* Extension = TEXT(".tmp"));

	/** Joins the parts with exactly one '/' between each two; empty parts are skipped. */
	template <typename... PathTypes>
	static FString Combine(PathTypes&&... InPaths)
	{
		const FString Parts[] = {FString(InPaths)...};
		return CombineInternal(Parts, sizeof...(PathTypes));
	}

private:
	static FString CombineInternal(const FString* Parts, int32 NumParts);
};
