/*
 * Reads or writes a package header through one routine that follows the archive's direction. It
 * checks the magic, the version range, the sidecar name and the table counts before the header is
 * used. It also works out the full path of a package's sidecar from that header. Versions 1 and 2
 * store no sidecar name, so they fall back to the legacy name.
 */
#include "PackageFormat.h"

#include "Misc/Paths.h"

namespace UE::CoreUObject::Private
{
	namespace
	{
		bool HasControlCharacter(const FString& Name)
		{
			for (int32 Index = 0; Index < Name.Len(); ++Index)
			{
				// Codes 0 to 31 count as control characters.
				if (Name[Index] < TEXT(' '))
				{
					return true;
				}
			}
			return false;
		}

		// An empty name is accepted because it means no sidecar. Dots alone, slashes, backslashes
		// and colons are rejected, so the name cannot leave the package's folder.
		bool IsSidecarLeafName(const FString& Name)
		{
			// Control characters would be cut or misread where the system takes the name.
			return Name.IsEmpty() || (Name != TEXT(".") && Name != TEXT("..") && !Name.Contains(TEXT("/")) && !Name.Contains(TEXT("\\")) && !Name.Contains(TEXT(":")) && !HasControlCharacter(Name));
		}
	}

	bool SerializeSummary(FArchive& Ar, FPackageSummary& Summary, FString& OutError)
	{
		// Set before the call so that saving writes the magic, while loading overwrites it.
		uint32 Magic = PackageFileMagic;
		Ar << Magic;
		// The error check catches a file too short to hold the magic.
		if (Ar.IsError() || Magic != PackageFileMagic)
		{
			OutError = TEXT("not a package file");
			Ar.SetError();
			return false;
		}
		Ar << Summary.FileVersion;
		// Applies when saving too. For example, version 0 or 4 fails with a range of 1 to 3.
		if (Summary.FileVersion < 1 || Summary.FileVersion > PackageFileVersion)
		{
			OutError = FString::Printf(TEXT("package format version %d is not one this build reads (1 to %d)"), Summary.FileVersion, PackageFileVersion);
			Ar.SetError();
			return false;
		}
		Ar << Summary.PackageName;
		// Older files have no such field, so none is read from them.
		if (Summary.FileVersion >= FirstPackageFileVersionWithNamedSidecar)
		{
			Ar << Summary.SidecarName;
			// Only a file beside the package: a path would let a package file reach anywhere on disk.
			if (!Ar.IsError() && !IsSidecarLeafName(Summary.SidecarName))
			{
				OutError = TEXT("the sidecar name in the package header is damaged");
				Ar.SetError();
				return false;
			}
		}
		Summary.CustomVersions.Serialize(Ar);
		Ar << Summary.Names;
		int32 NumImports = Summary.Imports.Num();
		Ar << NumImports;
		// The count comes from the file, so it is checked against the remaining data before SetNum
		// allocates it.
		if (Ar.IsLoading() && !Ar.CanHoldElements(NumImports, 8))
		{
			OutError = TEXT("the import table is damaged");
			return false;
		}
		// When saving, the count equals Num, so nothing changes.
		Summary.Imports.SetNum(NumImports);
		for (FPackageImport& Import : Summary.Imports)
		{
			Ar << Import.ClassPath << Import.ObjectPath;
		}
		int32 NumExports = Summary.Exports.Num();
		Ar << NumExports;
		if (Ar.IsLoading() && !Ar.CanHoldElements(NumExports, 32))
		{
			OutError = TEXT("the export table is damaged");
			return false;
		}
		Summary.Exports.SetNum(NumExports);
		for (FPackageExport& Export : Summary.Exports)
		{
			Ar << Export.ClassPath << Export.ObjectName << Export.OuterIndex << Export.ObjectFlags << Export.SerialOffset << Export.SerialSize;
		}
		// The element loops check nothing, so a read past the end only shows up here.
		if (Ar.IsError())
		{
			OutError = TEXT("the package header is truncated");
			return false;
		}
		return true;
	}

	FString SidecarFilenameOf(const FString& PackageFilename, const FPackageSummary& Summary)
	{
		if (Summary.FileVersion < FirstPackageFileVersionWithNamedSidecar)
		{
			return LegacySidecarFilenameOf(PackageFilename);
		}
		// An empty name gives an empty path, meaning no sidecar.
		return Summary.SidecarName.IsEmpty() ? FString() : FPaths::GetPath(PackageFilename) / Summary.SidecarName;
	}

	FString LegacySidecarFilenameOf(const FString& PackageFilename)
	{
		// For example, "/G/Maps/A.umap" becomes "/G/Maps/A.ubulk".
		return FPaths::ChangeExtension(PackageFilename, TEXT(".ubulk"));
	}
}
