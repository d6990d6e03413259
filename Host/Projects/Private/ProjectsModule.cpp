#include "CoreMinimal.h"
#include "Modules/ModuleManager.h"

/** The Projects module has nothing to start: the plug-in manager is made on first use. */
class FProjectsModule : public FDefaultModuleImpl
{
};

IMPLEMENT_MODULE(FProjectsModule, Projects)
