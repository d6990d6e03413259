#pragma once

#include "CoreMinimal.h"
#include "IDesktopPlatform.h"
#include "Modules/ModuleInterface.h"

/** The module "DesktopPlatform": owns the desktop platform of the running system. */
class DESKTOPPLATFORM_API FDesktopPlatformModule : public IModuleInterface
{
public:
	/** The desktop platform, loading the module if needed; null on a system without one. Game thread. */
	static IDesktopPlatform* Get();

	/** The module's desktop platform, or null on a system without one. */
	IDesktopPlatform* GetSingleton() const;

	//~ Begin IModuleInterface Interface
	virtual void StartupModule() override;
	virtual void ShutdownModule() override;
	//~ End IModuleInterface Interface

private:
	TUniquePtr<IDesktopPlatform> DesktopPlatform;
};
