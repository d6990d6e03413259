#pragma once

#include "CoreMinimal.h"

class UPackage;

/**
 * Long package names ("/Game/Meshes/Cage") and the files behind them. A package root such as
 * "/Game/" is mounted on a content directory; "/Game/" follows FPaths::ProjectContentDir() and
 * "/Engine/" FPaths::EngineContentDir() at the moment of each call, plug-ins mount their own.
 * Roots compare ignoring case, content directories exactly, as the file system does. Where roots
 * nest, the longest match wins. Every function may be called from any thread.
 */
class COREUOBJECT_API FPackageName
{
public:
	static const FString& GetAssetPackageExtension();
	static const FString& GetMapPackageExtension();
	/** True for ".uasset" and ".umap" (the dot is required), ignoring case. */
	static bool IsPackageExtension(const TCHAR* Extension);

	/**
	 * True when InLongPackageName is well formed (starts with '/', no trailing '/', no "//", no
	 * character of \:*?"<>|' ,.&!~@# nor a control character) and starts with a mounted root; the
	 * read-only roots /Script/, /Memory/, /Temp/ and /Config/ count only with bIncludeReadOnlyRoots.
	 * On false, OutReason (may be null) says why.
	 */
	static bool IsValidLongPackageName(const FString& InLongPackageName, bool bIncludeReadOnlyRoots = false, FText* OutReason = nullptr);

	/** True when InLongPackageName is well formed as IsValidLongPackageName says, whatever its root; OutReason (may be null) says why not. */
	static bool IsValidTextForLongPackageName(const FString& InLongPackageName, FText* OutReason = nullptr);

	/** True for "<valid long package name>.<Object>[:<SubObject>]" (read-only roots allowed); OutReason may be null. */
	static bool IsValidObjectPath(const FString& InObjectPath, FText* OutReason = nullptr);

	/** A name without any '/', such as "Cage". */
	static bool IsShortPackageName(const FString& PossiblyLongName);

	/**
	 * The full file name of the package: its root's content directory, the rest of the name and
	 * InExtension (".uasset", or "" for none). False, leaving OutFilename unchanged, when no
	 * mounted root starts the name.
	 */
	static bool TryConvertLongPackageNameToFilename(const FString& InLongPackageName, FString& OutFilename, const FString& InExtension = FString());

	/** As TryConvertLongPackageNameToFilename; a name under no mounted root is a fatal error. */
	static FString LongPackageNameToFilename(const FString& InLongPackageName, const FString& InExtension = FString());

	/**
	 * The long package name of a file inside a mounted content directory. InFilename may be relative
	 * (to FPlatformProcess::BaseDir) or absolute, use '\' or '/', hold "." and ".." segments, and
	 * have any extension or none; a name ending in '/' gives a package path ending in '/'. A valid
	 * long package name is returned as it is. False, with OutFailureReason (may be null) filled and
	 * OutPackageName unchanged, for a file outside every content directory or a result that is not
	 * a valid name.
	 */
	static bool TryConvertFilenameToLongPackageName(const FString& InFilename, FString& OutPackageName, FString* OutFailureReason = nullptr);

	/** As TryConvertFilenameToLongPackageName; a file that does not convert is a fatal error. */
	static FString FilenameToLongPackageName(const FString& InFilename);

	/** Everything before the last '/': "/Game/A/B" from "/Game/A/B/C". A name without '/' comes back unchanged. */
	static FString GetLongPackagePath(const FString& InLongPackageName);

	/**
	 * Splits a long package name into its mounted root as registered ("/Game/", or "Game/" with
	 * bStripRootLeadingSlash), the folders below it ("A/B/", empty for a package at the root) and the
	 * short name ("C" from "/Game/A/B/C"). False, leaving the outputs unchanged, when no mounted root
	 * starts the name or nothing follows the last '/'.
	 */
	static bool SplitLongPackageName(const FString& InLongPackageName, FString& OutPackageRoot, FString& OutPackagePath, FString& OutPackageName,
		const bool bStripRootLeadingSlash = false);

	/** Everything after the last '/': "C" from "/Game/A/B/C". */
	static FString GetShortName(const FString& LongName);
	static FString GetShortName(const TCHAR* LongName);
	static FString GetShortName(const FName& LongName);
	static FString GetShortName(const UPackage* Package);

	/** The name of the asset a package holds by convention: "C" from "/Game/A/B/C". */
	static FString GetLongPackageAssetName(const FString& InLongPackageName);

	/** The package part of an object path: "/Game/A/B" from "/Game/A/B.B" or "/Game/A/B.B:Sub". */
	static FString ObjectPathToPackageName(const FString& InObjectPath);

	/** What follows the first ':', or else the first '.': "B" from "/Game/A/B.B", "Sub" from "/Game/A/B.B:Sub". */
	static FString ObjectPathToObjectName(const FString& InObjectPath);

	/**
	 * True when the package's file is on disk, as a .uasset or else as a .umap. OutFilename (may be
	 * null) receives the file found. False for an invalid name or one under no content directory.
	 */
	static bool DoesPackageExist(const FString& LongPackageName, FString* OutFilename = nullptr);

	/**
	 * Mounts ContentPath (made full, with a trailing '/') under RootPath ("/Name/", a missing trailing
	 * '/' is added). Mounting a root again moves it to the new directory. A root that does not start
	 * with '/' or holds nothing but slashes is refused with an error logged.
	 */
	static void RegisterMountPoint(const FString& RootPath, const FString& ContentPath);

	/** Removes the mount of RootPath when it is on ContentPath; does nothing otherwise. */
	static void UnRegisterMountPoint(const FString& RootPath, const FString& ContentPath);

	/** True when RootPath ("/Name/") is mounted (read-only roots are not mounts). */
	static bool MountPointExists(const FString& RootPath);

	/** The content directory RootPath is mounted on (full, with a trailing '/'); false when it is not mounted. */
	static bool TryGetContentPathForPackageRoot(const FString& RootPath, FString& OutContentPath);

	/** The mounted roots, "/Engine/" and "/Game/" first, then others in the order they were mounted. */
	static void QueryRootContentPaths(TArray<FString>& OutRootContentPaths, bool bIncludeReadOnlyRoots = false,
		bool bWithoutLeadingSlashes = false, bool bWithoutTrailingSlashes = false);
};
