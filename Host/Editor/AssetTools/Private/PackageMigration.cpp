#include "AssetToolsImpl.h"

#include "HAL/FileManager.h"
#include "Misc/PackageName.h"
#include "Misc/Paths.h"
#include "PackageMigrationContext.h"
#include "Tests/AssetToolsTestControl.h"
#include "UObject/Linker.h"
#include "UObject/Package.h"
#include "UObject/SavePackage.h"
#include "UObject/UObjectGlobals.h"

#define LOCTEXT_NAMESPACE "AssetTools"

DEFINE_LOG_CATEGORY_STATIC(LogAssetTools, Log, All)

namespace
{
	using UE::AssetTools::FPackageMigrationContext;
	using EPackageMigrationStep = FPackageMigrationContext::EPackageMigrationStep;
	using FMigrationMessage = FPackageMigrationContext::FMigrationMessage;

	const TCHAR* const ContentFolderName = TEXT("Content");

	/** The report of the last migration, kept for the tests' control. */
	TArray<FMigrationMessage>& LastMigrationMessages()
	{
		static TArray<FMigrationMessage> Messages;
		return Messages;
	}

	/**
	 * The root a destination content folder is mounted under while packages migrate into it: the plug-in's
	 * name when a plug-in descriptor lies beside the folder, "/Game/" for a project. Empty when the folder
	 * is not named Content. ContentDir is full, without a trailing '/'.
	 */
	FString FindDestinationRoot(const FString& ContentDir)
	{
		if (!FPaths::GetCleanFilename(ContentDir).Equals(ContentFolderName, ESearchCase::CaseSensitive))
		{
			return FString();
		}
		TArray<FString> Descriptors;
		IFileManager::Get().FindFiles(Descriptors, *(FPaths::GetPath(ContentDir) / TEXT("*.uplugin")), true, false);
		if (!Descriptors.IsEmpty())
		{
			return FString::Printf(TEXT("/%s/"), *FPaths::GetBaseFilename(Descriptors[0]));
		}
		return FString(TEXT("/Game/"));
	}

	/**
	 * Copies a package file and the bulk-data sidecar it names, the sidecar first; a sidecar left at
	 * the destination by an earlier copy (the one the replaced file named, or one under the name
	 * older builds used) goes, so it never pairs with the new file.
	 */
	bool CopyPackageFiles(const FString& SourceFile, const FString& DestFile)
	{
		IFileManager& FileManager = IFileManager::Get();
		if (!FileManager.MakeDirectory(*FPaths::GetPath(DestFile), true))
		{
			return false;
		}
		const FString SourceSidecar = FLinker::FindSidecarFilename(SourceFile);
		const FString DestSidecar = SourceSidecar.IsEmpty() ? FString() : FPaths::GetPath(DestFile) / FPaths::GetCleanFilename(SourceSidecar);
		const FString ReplacedSidecars[] = {FLinker::FindSidecarFilename(DestFile), FPaths::ChangeExtension(DestFile, TEXT(".ubulk"))};
		if (FileManager.FileExists(*SourceSidecar) && FileManager.Copy(*DestSidecar, *SourceSidecar, true, true) != COPY_OK)
		{
			return false;
		}
		if (FileManager.Copy(*DestFile, *SourceFile, true, true) != COPY_OK)
		{
			return false;
		}
		for (const FString& Replaced : ReplacedSidecars)
		{
			if (!Replaced.IsEmpty() && Replaced != DestSidecar && !FileManager.Delete(*Replaced, false, true, true))
			{
				return false;
			}
		}
		return true;
	}

	/** Ends a migration: the report is kept for the tests and written to the log, line by line. */
	void PublishReport(const TArray<FMigrationMessage>& Messages)
	{
		for (const FMigrationMessage& Message : Messages)
		{
			switch (Message.Kind)
			{
			case FPackageMigrationContext::EMessageKind::Success:
				UE_LOG(LogAssetTools, Display, TEXT("Migration: %s"), *Message.Text.ToString());
				break;
			case FPackageMigrationContext::EMessageKind::Warning:
				UE_LOG(LogAssetTools, Warning, TEXT("Migration: %s"), *Message.Text.ToString());
				break;
			case FPackageMigrationContext::EMessageKind::Error:
				UE_LOG(LogAssetTools, Error, TEXT("Migration: %s"), *Message.Text.ToString());
				break;
			}
		}
		LastMigrationMessages() = Messages;
	}

	/** An unusable destination ends the migration before its first step, with the reason as its report. */
	void RefuseMigration(const FText& Reason)
	{
		PublishReport({{FPackageMigrationContext::EMessageKind::Error, Reason}});
	}
} // namespace

void FAssetToolsImpl::MigratePackages(const TArray<FName>& PackageNamesToMigrate, const FString& DestinationPath, const FMigrationOptions& Options) const
{
	check(IsInGameThread());
	(void)Options;
	FString ContentDir = FPaths::ConvertRelativePathToFull(DestinationPath);
	FPaths::NormalizeDirectoryName(ContentDir);
	if (!IFileManager::Get().DirectoryExists(*ContentDir))
	{
		RefuseMigration(FText::Format(LOCTEXT("DestinationMissing", "The destination folder '{0}' does not exist."), FText::FromString(ContentDir)));
		return;
	}
	const FString RootPath = FindDestinationRoot(ContentDir);
	if (RootPath.IsEmpty())
	{
		RefuseMigration(FText::Format(LOCTEXT("DestinationNotContent", "Packages migrate into the Content folder of a project or a plugin, not into '{0}'."),
			FText::FromString(ContentDir)));
		return;
	}
	FString ProjectContentDir = FPaths::ConvertRelativePathToFull(FPaths::ProjectContentDir());
	FPaths::NormalizeDirectoryName(ProjectContentDir);
	if (ContentDir.Equals(ProjectContentDir, ESearchCase::CaseSensitive))
	{
		RefuseMigration(LOCTEXT("DestinationIsSource", "The destination is this project's own Content folder."));
		return;
	}

	FPackageMigrationContext Context(FPackageMigrationContext::FScopedMountPoint(RootPath, ContentDir));
	const auto Advance = [this, &Context](EPackageMigrationStep Step) {
		Context.SetCurrentStep(Step);
		OnPackageMigration.Broadcast(Context);
	};
	Advance(EPackageMigrationStep::BeginMigration);

	TArray<FString> SourceFiles;
	for (const FName& Name : PackageNamesToMigrate)
	{
		const FString PackageName = Name.ToString();
		const bool bAlreadyListed = Context.GetMigrationPackagesData().ContainsByPredicate(
			[&PackageName](const FPackageMigrationContext::FMigrationPackageData& Data) { return Data.GetOriginalPackageName().Equals(PackageName, ESearchCase::IgnoreCase); });
		if (bAlreadyListed)
		{
			continue;
		}
		FString SourceFile;
		FString Root;
		FString Path;
		FString ShortName;
		if (!FPackageName::DoesPackageExist(PackageName, &SourceFile) || !FPackageName::SplitLongPackageName(PackageName, Root, Path, ShortName))
		{
			Context.AddErrorMigrationMessage(
				FText::Format(LOCTEXT("PackageNotSaved", "'{0}' is not a saved package, so it was not migrated."), FText::FromString(PackageName)));
			continue;
		}
		const FString DestFile = ContentDir + TEXT("/") + Path + ShortName + FPaths::GetExtension(SourceFile, true);
		Context.AddMigrationPackageData(FPackageMigrationContext::FMigrationPackageData(PackageName, PackageName, DestFile));
		SourceFiles.Add(SourceFile);
	}
	Advance(EPackageMigrationStep::PostAssetMigrationPackageDataCreated);
	Advance(EPackageMigrationStep::PostExternalMigrationPackageDataCreated);
	Advance(EPackageMigrationStep::PostExcludedDependenciesCreated);
	Advance(EPackageMigrationStep::InTheWayPackagesMoved);
	Advance(EPackageMigrationStep::InstancedPackagesCreated);

	TArray<FPackageMigrationContext::FMigrationPackageData>& Packages = Context.GetMigrationPackagesData();
	for (FPackageMigrationContext::FMigrationPackageData& Data : Packages)
	{
		Data.SetInstancedPackage(LoadPackage(nullptr, *Data.GetOriginalPackageName(), LOAD_None));
	}
	Advance(EPackageMigrationStep::InstancedPackagesLoaded);

	// Listeners of the saved step see only the packages that really arrived at the destination.
	for (int32 Index = Packages.Num() - 1; Index >= 0; --Index)
	{
		const FPackageMigrationContext::FMigrationPackageData& Data = Packages[Index];
		if (!Data.GetInstancedPackage() || !CopyPackageFiles(SourceFiles[Index], Data.GetDestinationFilename()))
		{
			Context.AddErrorMigrationMessage(FText::Format(LOCTEXT("PackageNotWritten", "Could not migrate '{0}' to '{1}'."),
				FText::FromString(Data.GetOriginalPackageName()), FText::FromString(Data.GetDestinationFilename())));
			Packages.RemoveAt(Index);
			SourceFiles.RemoveAt(Index);
		}
	}
	Advance(EPackageMigrationStep::InstancedPackagesSaved);

	for (FPackageMigrationContext::FMigrationPackageData& Data : Packages)
	{
		Data.SetInstancedPackage(nullptr);
	}
	Advance(EPackageMigrationStep::PostCleaningInstancedPackages);
	Advance(EPackageMigrationStep::InTheWayPackagesRestored);
	Advance(EPackageMigrationStep::EndMigration);
	PublishReport(Context.GetMigrationMessages());
}

const TArray<FMigrationMessage>& FAssetToolsTestControl::GetLastMigrationMessages()
{
	return LastMigrationMessages();
}

#undef LOCTEXT_NAMESPACE
