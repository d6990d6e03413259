#include "PackageFormat.h"

namespace UE::CoreUObject::Private
{
	bool SerializeSummary(FArchive& Ar, FPackageSummary& Summary, FString& OutError)
	{
		uint32 Magic = PackageFileMagic;
		Ar << Magic;
		if (Ar.IsError() || Magic != PackageFileMagic)
		{
			OutError = TEXT("not a package file");
			Ar.SetError();
			return false;
		}
		Ar << Summary.FileVersion;
		if (Summary.FileVersion < 1 || Summary.FileVersion > PackageFileVersion)
		{
			OutError = FString::Printf(TEXT("package format version %d is not one this build reads (1 to %d)"), Summary.FileVersion, PackageFileVersion);
			Ar.SetError();
			return false;
		}
		Ar << Summary.PackageName;
		Summary.CustomVersions.Serialize(Ar);
		Ar << Summary.Names;
		int32 NumImports = Summary.Imports.Num();
		Ar << NumImports;
		if (Ar.IsLoading() && !Ar.CanHoldElements(NumImports, 8))
		{
			OutError = TEXT("the import table is damaged");
			return false;
		}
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
		if (Ar.IsError())
		{
			OutError = TEXT("the package header is truncated");
			return false;
		}
		return true;
	}
}
