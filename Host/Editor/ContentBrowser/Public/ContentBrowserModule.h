#pragma once

#include "CoreMinimal.h"
#include "IContentBrowserSingleton.h"
#include "Modules/ModuleInterface.h"

/** The module "ContentBrowser": owns the content browser. */
class CONTENTBROWSER_API FContentBrowserModule : public IModuleInterface
{
public:
	//~ Begin IModuleInterface Interface
	virtual void StartupModule() override;
	virtual void ShutdownModule() override;
	//~ End IModuleInterface Interface

	/** The content browser; valid while the module is loaded. */
	IContentBrowserSingleton& Get() const;

private:
	TUniquePtr<IContentBrowserSingleton> ContentBrowserSingleton;
};
