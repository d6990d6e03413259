#pragma once

#include "CoreMinimal.h"
#include "UObject/ObjectMacros.h"

/**
 * Our package file: a header (magic, format version, package name, from version 3 the leaf name of
 * its sidecar, custom versions, names, imports, exports), then each export's data: its tagged properties and its own Serialize data.
 * Names inside export data are indices into the name table; object references are 0 for null,
 * k > 0 for export k - 1 and k < 0 for import -k - 1.
 */
namespace UE::CoreUObject::Private
{
	constexpr uint32 PackageFileMagic = 0x4B505643; // "CVPK"

	/**
	 * What the header's version says of the file. 1: sidecar payloads are checked with FNV-1a (64
	 * bits), and live in "<Name>.ubulk". 2: with XXH3 (64 bits). 3: the header names the sidecar,
	 * a file of the same folder (none when empty). Files of each are read; files are written at the newest.
	 */
	constexpr int32 PackageFileVersion = 3;
	constexpr int32 FirstPackageFileVersionWithXXH3 = 2;
	constexpr int32 FirstPackageFileVersionWithNamedSidecar = 3;

	/**
	 * The largest package file: a load reads it whole into memory counted in 32 bits. Payloads go to
	 * the sidecar, which has no such limit.
	 */
	constexpr int64 MaxPackageFileBytes = 0x7fffffff;

	/** The object flags a package stores for each export; a load takes no others from the file. */
	constexpr uint32 SavedExportObjectFlags = RF_Public | RF_Standalone | RF_Transactional;

	struct FPackageImport
	{
		FString ClassPath;
		FString ObjectPath;
	};

	struct FPackageExport
	{
		FString ClassPath;
		FString ObjectName;
		int32 OuterIndex = 0;
		uint32 ObjectFlags = 0;
		int64 SerialOffset = 0;
		int64 SerialSize = 0;
	};

	struct FPackageSummary
	{
		/** Written as given; on loading, the version the file was written at. */
		int32 FileVersion = PackageFileVersion;
		FString PackageName;
		/** The sidecar's leaf name, as version 3 stores it; empty when the package has no sidecar. */
		FString SidecarName;
		FCustomVersionContainer CustomVersions;
		TArray<FString> Names;
		TArray<FPackageImport> Imports;
		TArray<FPackageExport> Exports;
	};

	/** Reads or writes the header; false (archive error set) when it is not a package this build reads. */
	bool SerializeSummary(FArchive& Ar, FPackageSummary& Summary, FString& OutError);

	/** The sidecar a package file with this header keeps its payloads in: a full path, or empty when it names none. */
	FString SidecarFilenameOf(const FString& PackageFilename, const FPackageSummary& Summary);

	/** The sidecar file name versions 1 and 2 use: "<package file without extension>.ubulk". */
	FString LegacySidecarFilenameOf(const FString& PackageFilename);
}
