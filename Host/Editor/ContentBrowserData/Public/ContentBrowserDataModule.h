#pragma once

#include "CoreMinimal.h"
#include "Modules/ModuleInterface.h"

class UContentBrowserDataSubsystem;

/** The module "ContentBrowserData": owns the content browser's data subsystem. */
class CONTENTBROWSERDATA_API IContentBrowserDataModule : public IModuleInterface
{
public:
	/** The module, loading it if needed. */
	static IContentBrowserDataModule& Get();

	//~ Begin IModuleInterface Interface
	virtual void StartupModule() override;
	virtual void ShutdownModule() override;
	//~ End IModuleInterface Interface

	/** The subsystem; null when it is not up. */
	UContentBrowserDataSubsystem* GetSubsystem() const;

private:
	/** Rooted while the module is loaded. */
	mutable UContentBrowserDataSubsystem* Subsystem = nullptr;
};
