#pragma once

#include "CoreMinimal.h"

class UPackage;

/**
 * What an archive working on a package file knows of it: the file, its bulk-data sidecar and,
 * while saving, the sidecar's bytes. GetLinker() is non-null only for package saves and loads.
 */
class COREUOBJECT_API FLinker
{
public:
	FLinker(UPackage* InPackage, const FString& InFilename);
	virtual ~FLinker() = default;

	UPackage* GetLinkerRoot() const { return Package; }
	const FString& GetFilename() const { return Filename; }
	/** "<package file without extension>.ubulk". */
	const FString& GetSidecarFilename() const { return SidecarFilename; }

	/**
	 * Format version of the package file: the one a load read from its header, or the one a save
	 * writes. Payload descriptors are read and written in its form.
	 */
	int32 GetPackageFileVersion() const { return PackageFileVersion; }
	void SetPackageFileVersion(int32 InVersion) { PackageFileVersion = InVersion; }

	/** While saving: appends a payload to the sidecar and returns its offset there. */
	int64 AppendToSidecar(const void* Bytes, int64 Size);
	const TArray<uint8>& GetSidecarBytes() const { return SidecarBytes; }

	static FString SidecarFilenameFor(const FString& PackageFilename);

private:
	UPackage* Package;
	FString Filename;
	FString SidecarFilename;
	TArray<uint8> SidecarBytes;
	int32 PackageFileVersion;
};
