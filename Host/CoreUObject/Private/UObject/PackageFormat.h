#pragma once

#include "CoreMinimal.h"
#include "UObject/ObjectMacros.h"

/**
 * Our package file: a header (magic, format version, package name, custom versions, names,
 * imports, exports), then each export's data: its tagged properties and its own Serialize data.
 * Names inside export data are indices into the name table; object references are 0 for null,
 * k > 0 for export k - 1 and k < 0 for import -k - 1.
 */
namespace UE::CoreUObject::Private
{
	constexpr uint32 PackageFileMagic = 0x4B505643; // "CVPK"

	/**
	 * What the header's version says of the file. 1: sidecar payloads are checked with FNV-1a (64
	 * bits). 2: with XXH3 (64 bits). Files of either are read; files are written at the newest.
	 */
	constexpr int32 PackageFileVersion = 2;
	constexpr int32 FirstPackageFileVersionWithXXH3 = 2;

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
		FCustomVersionContainer CustomVersions;
		TArray<FString> Names;
		TArray<FPackageImport> Imports;
		TArray<FPackageExport> Exports;
	};

	/** Reads or writes the header; false (archive error set) when it is not a package this build reads. */
	bool SerializeSummary(FArchive& Ar, FPackageSummary& Summary, FString& OutError);
}
