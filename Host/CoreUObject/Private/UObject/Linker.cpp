#include "UObject/Linker.h"

#include "Misc/Paths.h"
#include "PackageFormat.h"

FLinker::FLinker(UPackage* InPackage, const FString& InFilename)
	: Package(InPackage)
	, Filename(InFilename)
	, SidecarFilename(SidecarFilenameFor(InFilename))
	, PackageFileVersion(UE::CoreUObject::Private::PackageFileVersion)
{
}

int64 FLinker::AppendToSidecar(const void* Bytes, int64 Size)
{
	const int64 Offset = SidecarBytes.Num();
	check(Offset + Size <= 0x7fffffff);
	SidecarBytes.Append(static_cast<const uint8*>(Bytes), static_cast<int32>(Size));
	return Offset;
}

FString FLinker::SidecarFilenameFor(const FString& PackageFilename)
{
	return FPaths::ChangeExtension(PackageFilename, TEXT(".ubulk"));
}
