#pragma once

#include "CoreMinimal.h"
#include "Delegates/Delegate.h"

namespace UE::AssetTools
{
	struct FPackageMigrationContext;

	/** Called at every step of a package migration with the migration's context. */
	DECLARE_MULTICAST_DELEGATE_OneParam(FOnPackageMigration, FPackageMigrationContext&);
} // namespace UE::AssetTools

/** How a migration runs. */
struct FMigrationOptions
{
	/** Ask before overwriting; the headless editor has no one to ask and overwrites. */
	bool bPrompt = false;
};

/** The editor's asset operations; here, migrating packages to another project's content folder. Game thread. */
class ASSETTOOLS_API IAssetTools
{
public:
	/** The asset tools of the "AssetTools" module, which is loaded if needed. */
	static IAssetTools& Get();

	virtual ~IAssetTools() = default;

	/** Broadcast at every step of every migration, in step order. */
	virtual UE::AssetTools::FOnPackageMigration& GetOnPackageMigration() = 0;

	/**
	 * Copies the saved packages named (and their bulk-data sidecars) into DestinationPath, the Content
	 * folder of another project or of a plug-in, at the same place under its root, broadcasting each
	 * migration step. What went wrong, and what listeners report, goes to the migration's report,
	 * which is also logged.
	 */
	virtual void MigratePackages(const TArray<FName>& PackageNamesToMigrate, const FString& DestinationPath,
		const FMigrationOptions& Options = FMigrationOptions()) const = 0;
};
