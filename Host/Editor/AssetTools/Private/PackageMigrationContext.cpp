/*
 * Builds the migration context's parts. The mount point stores its content folder as a full path
 * ending in '/', and package data keeps its three names as given. Each Add…MigrationMessage
 * appends one report line of its kind, so the report keeps the order the lines were added in.
 */
#include "PackageMigrationContext.h"

#include "Misc/Paths.h"

namespace UE::AssetTools
{
	FPackageMigrationContext::FScopedMountPoint::FScopedMountPoint(const FString& InRootPath, const FString& InContentPath)
		: RootPath(InRootPath)
	{
		// Normalizing strips any trailing '/', so exactly one is appended: "Dest/Content" and
		// "Dest/Content/" both end as ".../Dest/Content/".
		FString Content = FPaths::ConvertRelativePathToFull(InContentPath);
		FPaths::NormalizeDirectoryName(Content);
		ContentPath = Content + TEXT("/");
	}

	FPackageMigrationContext::FMigrationPackageData::FMigrationPackageData(
		const FString& InInstancedPackageName, const FString& InOriginalPackageName, const FString& InDestinationFilename)
		: InstancedPackageName(InInstancedPackageName)
		, OriginalPackageName(InOriginalPackageName)
		, DestinationFilename(InDestinationFilename)
	{
	}

	FPackageMigrationContext::FPackageMigrationContext(FScopedMountPoint&& InMountPoint)
		: DestinationMountPoint(MoveTemp(InMountPoint))
	{
	}

	void FPackageMigrationContext::AddSucessfullMigrationMessage(const FText& InMessage)
	{
		Messages.Add({EMessageKind::Success, InMessage});
	}

	void FPackageMigrationContext::AddWarningMigrationMessage(const FText& InMessage)
	{
		Messages.Add({EMessageKind::Warning, InMessage});
	}

	void FPackageMigrationContext::AddErrorMigrationMessage(const FText& InMessage)
	{
		Messages.Add({EMessageKind::Error, InMessage});
	}
} // namespace UE::AssetTools
