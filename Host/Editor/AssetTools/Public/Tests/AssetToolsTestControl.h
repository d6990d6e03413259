#pragma once

#include "CoreMinimal.h"
#include "PackageMigrationContext.h"

/** Test control: what the last migration reported, as its report window would list it. Nothing under Source/ includes it. */
struct ASSETTOOLS_API FAssetToolsTestControl
{
	/** Every line of the last migration's report, in order; empty before the first migration. */
	static const TArray<UE::AssetTools::FPackageMigrationContext::FMigrationMessage>& GetLastMigrationMessages();
};
