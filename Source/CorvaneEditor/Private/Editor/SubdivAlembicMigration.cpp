/*
 * Hooks the asset tools' package-migration event so that migrating assets cooked from Alembic
 * caches also carries their cache files into the destination project. At the step where every
 * migrated package has been written, the handler collects migrated Subdiv Info assets that store a
 * cache path. It derives the destination Content folder from one package's destination file name
 * and plans one copy per distinct destination for relative paths that stay inside that project.
 * Each planned copy is then made, and when a different file already sits at the destination a
 * dialog decides; its "all" answers are kept in flags shared by every copy of one migration. Skips
 * and failures go to the migration's report as warnings or errors. Registration keeps one delegate
 * handle at file scope so that start-up and shut-down pair up.
 */
#include "Editor/SubdivAlembicMigration.h"

#include "Editor/SubdivAlembicCacheCopy.h"
#include "Editor/SubdivAlembicConflictDialog.h"
#include "HAL/FileManager.h"
#include "IAssetTools.h"
#include "Misc/Paths.h"
#include "Misc/PackageName.h"
#include "Misc/SecureHash.h"
#include "Modules/ModuleManager.h"
#include "PackageMigrationContext.h"
#include "SubdivAlembicPath.h"
#include "SubdivInfo.h"
#include "Templates/Casts.h"
#include "UObject/Package.h"

#define LOCTEXT_NAMESPACE "Corvane.AlembicMigration"

using UE::AssetTools::FPackageMigrationContext;

namespace
{
	/** The step at which every migrated package is loaded and written at the destination, so its file name is final. */
	constexpr FPackageMigrationContext::EPackageMigrationStep CacheCopyStep = FPackageMigrationContext::EPackageMigrationStep::InstancedPackagesSaved;
	// If the engine ever renumbers this step, the build stops here instead of quietly copying at a
	// different step.
	static_assert(static_cast<uint8>(CacheCopyStep) == 7, "caches are carried at the seventh migration step");

	const TCHAR* const AssetToolsModuleName = TEXT("AssetTools");
	// Only a destination mounted at this root, compared case-insensitively, counts as a project
	// Content folder.
	const TCHAR* const GameRootPath = TEXT("/Game/");

	/** The binding to the migration event between start-up and shut-down. */
	FDelegateHandle MigrationHookHandle;

	/**
	 * The normalised destination of a stored relative path under ProjectDir, or empty when it leads out of the
	 * project: a ".." may climb inside the stored path, but the result must lie strictly inside ProjectDir.
	 */
	FString MakeDestinationInsideProject(const FString& ProjectDir, const FString& StoredPath)
	{
		// For example, with ProjectDir "D:/Proj", "Content/../Caches/a.abc" collapses to
		// "D:/Proj/Caches/a.abc" and is kept. "../Other/a.abc" becomes "D:/Other/a.abc" and is
		// refused.
		FString Dest = FPaths::Combine(ProjectDir, StoredPath);
		FPaths::NormalizeFilename(Dest);
		// A network share ("//server/share/Proj") keeps its leading "//"; only the doubled slashes after it go.
		const bool bNetworkPath = Dest.StartsWith(TEXT("//"), ESearchCase::CaseSensitive);
		FPaths::RemoveDuplicateSlashes(Dest);
		if (bNetworkPath)
		{
			Dest = TEXT("/") + Dest;
		}
		// Collapsing fails when a ".." climbs above the path's root, and that path is refused.
		if (!FPaths::CollapseRelativeDirectories(Dest))
		{
			return FString();
		}
		// The trailing slash keeps a sibling such as "D:/ProjOld/a.abc" from passing as inside
		// "D:/Proj". The length test refuses the project folder itself.
		const FString ProjectPrefix = ProjectDir + TEXT("/");
		if (!Dest.StartsWith(ProjectPrefix, ESearchCase::CaseSensitive) || Dest.Len() == ProjectPrefix.Len())
		{
			return FString();
		}
		return Dest;
	}

	/** True when both files have the same bytes: equal sizes first, then equal MD5 digests of both. */
	bool AreSameFiles(const FString& PathA, const FString& PathB)
	{
		IFileManager& FileManager = IFileManager::Get();
		const int64 SizeA = FileManager.FileSize(*PathA);
		const int64 SizeB = FileManager.FileSize(*PathB);
		// A missing file gives a negative size, and files of different sizes are never hashed.
		if (SizeA < 0 || SizeB < 0 || SizeA != SizeB)
		{
			return false;
		}
		// A file that cannot be read is never taken as the same: two failed hashes compare equal.
		const FMD5Hash HashA = FMD5Hash::HashFile(*PathA);
		const FMD5Hash HashB = FMD5Hash::HashFile(*PathB);
		return HashA.IsValid() && HashB.IsValid() && HashA == HashB;
	}

	/** The warning for one asset whose cache was not planned, by why it was not. */
	FText DescribeSkippedAsset(const FString& PackageName, const FString& StoredPath, const FString& ProjectDir)
	{
		const FText Package = FText::FromString(PackageName);
		const FText Stored = FText::FromString(StoredPath);
		// The branches follow the reasons PlanAlembicMigration skips an asset. A relative path
		// with no project folder gets one message. Any other relative path must have led out of
		// the project. Everything else gets the absolute-path message.
		if (!StoredPath.IsEmpty() && FPaths::IsRelative(StoredPath))
		{
			if (ProjectDir.IsEmpty())
			{
				return FText::Format(LOCTEXT("SkippedNoProjectDir",
										 "'{0}' stores its Alembic cache relative to its project ('{1}'), but the destination Content folder lies in no project folder, so Migrate cannot place the cache -- copy it to the destination by hand."),
					Package, Stored);
			}
			return FText::Format(LOCTEXT("SkippedOutsideProject",
									 "'{0}' stores its Alembic cache as '{1}', which leads out of the project folder, so Migrate did not copy it: nothing is written outside the destination project. Re-cook the asset from a cache inside the project, or copy the cache to the destination by hand."),
				Package, Stored);
		}
		return FText::Format(LOCTEXT("SkippedAbsolute",
								 "'{0}' stores its Alembic cache as an absolute path ('{1}'), so Migrate cannot carry it to the destination project. Most assets in this state were cooked before this project supported portable relative paths, and their cache may already live inside this project -- just not stored that way. Re-cook the asset in the source project to make the path portable; otherwise the destination machine must be able to reach '{1}' itself."),
			Package, Stored);
	}
} // namespace

void RegisterAlembicMigrationHook()
{
	UE::AssetTools::FOnPackageMigration& Event = IAssetTools::Get().GetOnPackageMigration();
	// A second start-up without a shut-down between must not carry every cache twice.
	Event.Remove(MigrationHookHandle);
	MigrationHookHandle = Event.AddStatic(&HandleAlembicPackageMigration);
}

void UnregisterAlembicMigrationHook()
{
	if (FModuleManager::Get().IsModuleLoaded(AssetToolsModuleName))
	{
		IAssetTools::Get().GetOnPackageMigration().Remove(MigrationHookHandle);
	}
	// The handle is cleared even when the module is already unloaded, so no stale binding is
	// carried into a later registration.
	MigrationHookHandle.Reset();
}

void HandleAlembicPackageMigration(FPackageMigrationContext& Context)
{
	check(IsInGameThread());
	// The event fires for every migration step; acting on one step only means each cache is
	// handled once per migration.
	if (Context.GetCurrentStep() != CacheCopyStep)
	{
		return;
	}
	TArray<FMigratedAlembicAsset> Assets;
	CollectMigratedAlembicAssets(Context, Assets);
	if (Assets.IsEmpty())
	{
		return;
	}
	// A plugin destination, with a root such as "/SomePlugin/", has no project folder to place
	// caches relative to.
	if (!Context.GetDestinationMountPoint().GetRootPath().Equals(GameRootPath, ESearchCase::IgnoreCase))
	{
		Context.AddWarningMigrationMessage(LOCTEXT("NotGameContentDir",
			"The destination is not a project Content folder (it looks like a plugin folder), so no Alembic cache was carried along by this migration -- copy it there by hand."));
		return;
	}
	const FString ContentDir = FindDestinationContentDir(Context);
	if (ContentDir.IsEmpty())
	{
		Context.AddWarningMigrationMessage(
			LOCTEXT("NoContentDir", "Could not determine the destination Content folder, so no Alembic cache was carried along by this migration."));
		return;
	}

	TArray<FAlembicMigrationCopy> Copies;
	TArray<FString> Skipped;
	PlanAlembicMigration(Assets, ContentDir, Copies, Skipped);
	// For example, a Content folder "D:/Dest/Content/" gives "D:/Dest". Each message then names
	// the stored path of the skipped package, found by a case-insensitive name match.
	const FString ProjectDir = GetDestinationProjectDir(ContentDir);
	for (const FString& PackageName : Skipped)
	{
		const FMigratedAlembicAsset* Asset =
			Assets.FindByPredicate([&PackageName](const FMigratedAlembicAsset& Candidate) { return Candidate.PackageName.Equals(PackageName, ESearchCase::IgnoreCase); });
		Context.AddWarningMigrationMessage(DescribeSkippedAsset(PackageName, Asset ? Asset->StoredPath : FString(), ProjectDir));
	}

	// Both flags start false for each migration and are shared by every copy below, so "Replace
	// all" or "Keep all" answers the conflicts that come after it.
	bool bReplaceAll = false;
	bool bKeepAll = false;
	for (const FAlembicMigrationCopy& Copy : Copies)
	{
		MigrateAlembicCache(Copy, Context, bReplaceAll, bKeepAll);
	}
}

void CollectMigratedAlembicAssets(const FPackageMigrationContext& Context, TArray<FMigratedAlembicAsset>& OutAssets)
{
	for (const FPackageMigrationContext::FMigrationPackageData& Data : Context.GetMigrationPackagesData())
	{
		// Packages with no instanced package are passed over.
		UPackage* Package = Data.GetInstancedPackage();
		if (!Package)
		{
			continue;
		}
		const USubdivInfo* Info = Cast<USubdivInfo>(Package->FindAssetInPackage());
		if (Info && !Info->SourceAlembicPath.IsEmpty())
		{
			OutAssets.Add({Data.GetOriginalPackageName(), Info->SourceAlembicPath});
		}
	}
}

FString FindDestinationContentDir(const FPackageMigrationContext& Context)
{
	for (const FPackageMigrationContext::FMigrationPackageData& Data : Context.GetMigrationPackagesData())
	{
		FString Root;
		FString Path;
		FString Name;
		// For example, "/Game/Props/Rock" splits into root "/Game/", path "Props/" and name
		// "Rock". With a destination of "D:/Dest/Content/Props/Rock.uasset", RelativeFile is
		// "Props/Rock.uasset", and the part cut off is "D:/Dest/Content/".
		if (!FPackageName::SplitLongPackageName(Data.GetOriginalPackageName(), Root, Path, Name))
		{
			continue;
		}
		const FString& DestinationFile = Data.GetDestinationFilename();
		const FString RelativeFile = Path + Name + FPaths::GetExtension(DestinationFile, true);
		const int32 CutAt = DestinationFile.Len() - RelativeFile.Len();
		// The ending must start a path segment: "Rock.uasset" does not make "BigRock.uasset" a file in "Content/Big".
		if (CutAt > 0 && DestinationFile.EndsWith(RelativeFile, ESearchCase::IgnoreCase) && DestinationFile[CutAt - 1] == u'/')
		{
			return DestinationFile.Left(CutAt);
		}
	}
	return FString();
}

FString GetDestinationProjectDir(const FString& DestContentDir)
{
	if (DestContentDir.IsEmpty())
	{
		return FString();
	}
	FString ContentDir = FPaths::ConvertRelativePathToFull(DestContentDir);
	// The trailing slash is stripped first; otherwise GetPath would return the Content folder
	// itself, not its parent.
	FPaths::NormalizeDirectoryName(ContentDir);
	return FPaths::GetPath(ContentDir);
}

void PlanAlembicMigration(
	const TArray<FMigratedAlembicAsset>& Assets, const FString& DestContentDir, TArray<FAlembicMigrationCopy>& OutCopies, TArray<FString>& OutSkipped)
{
	OutCopies.Reset();
	OutSkipped.Reset();
	const FString ProjectDir = GetDestinationProjectDir(DestContentDir);
	for (const FMigratedAlembicAsset& Asset : Assets)
	{
		if (Asset.StoredPath.IsEmpty())
		{
			continue;
		}
		// Absolute stored paths, and every path when there is no project folder, leave DestPath
		// empty and so are skipped.
		const FString DestPath = !ProjectDir.IsEmpty() && FPaths::IsRelative(Asset.StoredPath) ? MakeDestinationInsideProject(ProjectDir, Asset.StoredPath) : FString();
		if (DestPath.IsEmpty())
		{
			OutSkipped.Add(Asset.PackageName);
			continue;
		}
		// Two stored paths that differ only in case are two files on a case-sensitive disk.
		const bool bPlanned = OutCopies.ContainsByPredicate([&DestPath](const FAlembicMigrationCopy& Copy) { return Copy.DestPath.Equals(DestPath, ESearchCase::CaseSensitive); });
		if (!bPlanned)
		{
			// The source is resolved against this project. When several assets share one
			// destination, only the first asset's stored path names it in messages.
			OutCopies.Add({SubdivAlembicPath::Resolve(Asset.StoredPath), DestPath, Asset.StoredPath});
		}
	}
}

void MigrateAlembicCache(const FAlembicMigrationCopy& Copy, FPackageMigrationContext& Context, bool& bReplaceAll, bool& bKeepAll)
{
	check(IsInGameThread());
	IFileManager& FileManager = IFileManager::Get();
	const FText Stored = FText::FromString(Copy.StoredPath);
	// A missing source is reported as a warning and nothing is copied.
	if (!FileManager.FileExists(*Copy.SourcePath))
	{
		Context.AddWarningMigrationMessage(FText::Format(LOCTEXT("SourceMissing",
															 "Alembic cache '{0}' was not found ({1}) -- the migrated asset will draw nothing until it is recooked or the cache is copied to the destination by hand."),
			Stored, FText::FromString(Copy.SourcePath)));
		return;
	}

	if (FileManager.FileExists(*Copy.DestPath))
	{
		// An identical file already at the destination needs no copy, and no message is reported.
		if (AreSameFiles(Copy.SourcePath, Copy.DestPath))
		{
			return;
		}
		if (!bReplaceAll)
		{
			if (bKeepAll)
			{
				return;
			}
			const FString FileName = FPaths::GetCleanFilename(Copy.DestPath);
			// ShowAlembicConflictDialog answers Keep without showing anything when no one can be
			// asked, so that answer is overridden here. Setting bKeepAll then keeps every later
			// conflict of this migration without another warning.
			const bool bCanAsk = CanPromptUser();
			const EAlembicConflictAnswer Answer = ShowAlembicConflictDialog(FileName, Copy.SourcePath, Copy.DestPath, FileManager.FileSize(*Copy.SourcePath),
				FileManager.FileSize(*Copy.DestPath), FileManager.GetTimeStamp(*Copy.SourcePath), FileManager.GetTimeStamp(*Copy.DestPath));
			if (!bCanAsk)
			{
				Context.AddWarningMigrationMessage(FText::Format(
					LOCTEXT("UnattendedKeep", "Unattended migration: kept the existing '{0}' at the destination instead of replacing it with the source cache."),
					FText::FromString(FileName)));
				bKeepAll = true;
				return;
			}
			// ReplaceAll copies this file and skips the question for every later conflict; Replace
			// copies this file only.
			switch (Answer)
			{
			case EAlembicConflictAnswer::ReplaceAll:
				bReplaceAll = true;
				break;
			case EAlembicConflictAnswer::KeepAll:
				bKeepAll = true;
				return;
			case EAlembicConflictAnswer::Keep:
				return;
			case EAlembicConflictAnswer::Replace:
				break;
			}
		}
	}

	// Parent folders are created as needed; a folder that already exists is not a failure.
	if (!FileManager.MakeDirectory(*FPaths::GetPath(Copy.DestPath), true))
	{
		Context.AddErrorMigrationMessage(FText::Format(LOCTEXT("MkdirFailed", "Could not create the destination folder for Alembic cache '{0}'."), Stored));
		return;
	}
	// A failed copy is reported as an error for this cache only; the remaining copies still run.
	if (!CopyFileOverTarget(Copy.SourcePath, Copy.DestPath))
	{
		Context.AddErrorMigrationMessage(FText::Format(LOCTEXT("CopyFailed", "Could not copy Alembic cache '{0}' to the destination."), Stored));
		return;
	}
	Context.AddSucessfullMigrationMessage(FText::Format(LOCTEXT("Copied", "Copied Alembic cache '{0}' to '{1}'."), Stored, FText::FromString(Copy.DestPath)));
}

#undef LOCTEXT_NAMESPACE
