#pragma once

#include "CoreMinimal.h"
#include "IAssetTools.h"

/** The asset tools the module owns: the migration event and the migration that broadcasts it. Game thread. */
class FAssetToolsImpl : public IAssetTools
{
public:
	//~ Begin IAssetTools Interface
	virtual UE::AssetTools::FOnPackageMigration& GetOnPackageMigration() override { return OnPackageMigration; }
	virtual void MigratePackages(const TArray<FName>& PackageNamesToMigrate, const FString& DestinationPath,
		const FMigrationOptions& Options = FMigrationOptions()) const override;
	//~ End IAssetTools Interface

private:
	UE::AssetTools::FOnPackageMigration OnPackageMigration;
};
