#pragma once

#include "CoreMinimal.h"
#include "Modules/ModuleInterface.h"
#include "Templates/UniquePtr.h"

class IAssetTools;

/** The module "AssetTools": owns the editor's asset tools. Game thread. */
class ASSETTOOLS_API FAssetToolsModule : public IModuleInterface
{
public:
	/** The module, loaded if needed. */
	static FAssetToolsModule& GetModule();

	/** The asset tools this module owns, alive while it is loaded. */
	IAssetTools& Get() const;

	//~ Begin IModuleInterface Interface
	virtual void StartupModule() override;
	virtual void ShutdownModule() override;
	//~ End IModuleInterface Interface

private:
	TUniquePtr<IAssetTools> AssetTools;
};
