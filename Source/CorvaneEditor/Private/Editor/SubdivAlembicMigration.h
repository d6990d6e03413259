#pragma once

#include "CoreMinimal.h"
#include "CorvaneEditorTesting.h"

namespace UE::AssetTools
{
	struct FPackageMigrationContext;
}

/** A migrated asset cooked from an Alembic cache. */
struct FMigratedAlembicAsset
{
	/** The asset's long package name in this project. */
	FString PackageName;
	/** The asset's SourceAlembicPath as stored; never empty. */
	FString StoredPath;
};

/** One cache file to copy into the destination project. */
struct FAlembicMigrationCopy
{
	/** The cache's full path in this project. */
	FString SourcePath;
	/** Where it goes: the destination project folder joined with the stored path, normalised; always inside that folder. */
	FString DestPath;
	/** The stored relative path, as messages name the cache. */
	FString StoredPath;
};

/** Binds the migration handler to the asset tools' migration event, replacing an earlier binding of it. Editor module start-up. */
CORVANEEDITOR_TESTING_API void RegisterAlembicMigrationHook();

/** Removes the binding while the "AssetTools" module is loaded; forgets it either way. Editor module shut-down. */
CORVANEEDITOR_TESTING_API void UnregisterAlembicMigrationHook();

/**
 * Carries the Alembic caches of migrated assets into the destination project, at the step where the
 * packages are loaded and written; every outcome goes to the migration's report. Game thread.
 */
CORVANEEDITOR_TESTING_API void HandleAlembicPackageMigration(UE::AssetTools::FPackageMigrationContext& Context);

/** Appends each migrated package whose main asset is a USubdivInfo with a stored cache path, in package order. */
CORVANEEDITOR_TESTING_API void CollectMigratedAlembicAssets(const UE::AssetTools::FPackageMigrationContext& Context, TArray<FMigratedAlembicAsset>& OutAssets);

/** The destination project's Content folder (ending with '/'), told by the first package whose file name gives it; empty when none does. */
CORVANEEDITOR_TESTING_API FString FindDestinationContentDir(const UE::AssetTools::FPackageMigrationContext& Context);

/** The project folder that holds a Content folder: full, without a trailing '/'; empty when the Content folder has no parent. */
CORVANEEDITOR_TESTING_API FString GetDestinationProjectDir(const FString& DestContentDir);

/**
 * Plans one copy per distinct cache file (by destination, exact case) for assets with a relative stored
 * path that stays inside the destination project. Assets that store an absolute path, a path leading out
 * of the project, or any path when there is no project folder, are listed by package name in OutSkipped.
 * Path arithmetic only; no file is touched.
 */
CORVANEEDITOR_TESTING_API void PlanAlembicMigration(
	const TArray<FMigratedAlembicAsset>& Assets, const FString& DestContentDir, TArray<FAlembicMigrationCopy>& OutCopies, TArray<FString>& OutSkipped);

/**
 * Copies one cache, asking what to do with a different file at the destination unless bReplaceAll or
 * bKeepAll already answers it; both flags last for one migration. Reports the outcome into Context. Game thread.
 */
CORVANEEDITOR_TESTING_API void MigrateAlembicCache(
	const FAlembicMigrationCopy& Copy, UE::AssetTools::FPackageMigrationContext& Context, bool& bReplaceAll, bool& bKeepAll);
