#pragma once

#include "CoreMinimal.h"

class FBulkData;
class FPackageSidecarWriter;
class UPackage;

/**
 * What an archive working on a package file knows of it: the file, its bulk-data sidecar and,
 * while saving, where the sidecar's bytes go. GetLinker() is non-null only for package saves and loads.
 */
class COREUOBJECT_API FLinker
{
public:
	FLinker(UPackage* InPackage, const FString& InFilename);
	virtual ~FLinker() = default;

	UPackage* GetLinkerRoot() const { return Package; }
	const FString& GetFilename() const { return Filename; }
	/** While loading: the sidecar the package file names (empty when none). While saving: unused. */
	const FString& GetSidecarFilename() const { return SidecarFilename; }
	void SetSidecarFilename(const FString& InSidecarFilename) { SidecarFilename = InSidecarFilename; }

	/**
	 * Format version of the package file: the one a load read from its header, or the one a save
	 * writes. Payload descriptors are read and written in its form.
	 */
	int32 GetPackageFileVersion() const { return PackageFileVersion; }
	void SetPackageFileVersion(int32 InVersion) { PackageFileVersion = InVersion; }

	/** While saving: where AppendToSidecar writes. The save owns the writer and sets it before the exports are written. */
	void SetSidecarWriter(FPackageSidecarWriter* InWriter) { SidecarWriter = InWriter; }

	/**
	 * While saving: appends Size bytes to the sidecar and returns their offset there, or INDEX_NONE
	 * with OutError when they cannot be written.
	 */
	int64 AppendToSidecar(const void* Bytes, int64 Size, FString& OutError);

	/**
	 * While saving: Payload went to the sidecar at Offset with Hash. Once the save has put the files
	 * in place, CommitSavedPayloads points each such payload at the new sidecar so it can be reloaded
	 * from there; the payloads are members of the exports, which outlive the save.
	 */
	void AddSavedPayload(FBulkData& Payload, int64 Offset, uint64 Hash);
	void CommitSavedPayloads(const FString& InSidecarFilename);

	/**
	 * While saving: why data an export serializes could not be written. The first reason is kept; the
	 * save reports it once, with the export, when it fails.
	 */
	void SetSaveError(const FString& InError);
	const FString& GetSaveError() const { return SaveError; }

	/**
	 * The sidecar the package file on disk keeps its payloads in: the one its header names, or
	 * "<file without extension>.ubulk" for format versions 1 and 2. Empty when the package names no
	 * sidecar or the file cannot be read as a package.
	 */
	static FString FindSidecarFilename(const FString& PackageFilename);

private:
	struct FSavedPayload
	{
		FBulkData* Payload;
		int64 Offset;
		uint64 Hash;
	};

	UPackage* Package;
	FString Filename;
	FString SidecarFilename;
	FPackageSidecarWriter* SidecarWriter = nullptr;
	TArray<FSavedPayload> SavedPayloads;
	FString SaveError;
	int32 PackageFileVersion;
};
