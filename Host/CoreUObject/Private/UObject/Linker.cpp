/*
 * Holds a package's load or save state: its file name, its sidecar file and its file version.
 * During a save, bulk-data payloads are appended to the sidecar and recorded. CommitSavedPayloads
 * then writes the sidecar name, offset, hash and version into each payload in one pass.
 */
#include "UObject/Linker.h"

#include "HAL/FileManager.h"
#include "PackageFormat.h"
#include "PackageSidecarWriter.h"
#include "Serialization/BulkData.h"
#include "Templates/UniquePtr.h"

FLinker::FLinker(UPackage* InPackage, const FString& InFilename)
	: Package(InPackage)
	, Filename(InFilename)
	, SidecarFilename(UE::CoreUObject::Private::LegacySidecarFilenameOf(InFilename))
	, PackageFileVersion(UE::CoreUObject::Private::PackageFileVersion)
{
}

int64 FLinker::AppendToSidecar(const void* Bytes, int64 Size, FString& OutError)
{
	checkf(SidecarWriter, TEXT("payloads go to a sidecar only while a package is saved"));
	return SidecarWriter->Append(Bytes, Size, OutError);
}

void FLinker::AddSavedPayload(FBulkData& Payload, int64 Offset, uint64 Hash)
{
	// Only a pointer is kept, so each payload must outlive the commit.
	SavedPayloads.Add({&Payload, Offset, Hash});
}

void FLinker::CommitSavedPayloads(const FString& InSidecarFilename)
{
	for (const FSavedPayload& Saved : SavedPayloads)
	{
		Saved.Payload->SidecarFilename = InSidecarFilename;
		Saved.Payload->OffsetInSidecar = Saved.Offset;
		Saved.Payload->PayloadHash = Saved.Hash;
		Saved.Payload->PackageFileVersion = PackageFileVersion;
	}
	// Emptied so that a second commit does not touch the same payloads again.
	SavedPayloads.Empty();
}

void FLinker::SetSaveError(const FString& InError)
{
	// Later errors are dropped, so the first cause is the one reported.
	if (SaveError.IsEmpty())
	{
		SaveError = InError;
	}
}

FString FLinker::FindSidecarFilename(const FString& PackageFilename)
{
	using namespace UE::CoreUObject::Private;
	TUniquePtr<FArchive> Reader(IFileManager::Get().CreateFileReader(*PackageFilename, FILEREAD_Silent));
	if (!Reader)
	{
		return FString();
	}
	FPackageSummary Summary;
	FString Error;
	// An unreadable file and a damaged summary both give an empty string.
	return SerializeSummary(*Reader, Summary, Error) ? SidecarFilenameOf(PackageFilename, Summary) : FString();
}
