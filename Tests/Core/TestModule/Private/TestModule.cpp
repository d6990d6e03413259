#include "CoreMinimal.h"
#include "Modules/ModuleManager.h"

DEFINE_LOG_CATEGORY_STATIC(LogCoreTestModule, Log, All)

/** Announces its start and shutdown in the log, which the loading tests read. */
class FCoreTestModule : public IModuleInterface
{
public:
	virtual void StartupModule() override
	{
		UE_LOG(LogCoreTestModule, Log, TEXT("CoreTestModule started"));
	}

	virtual void ShutdownModule() override
	{
		UE_LOG(LogCoreTestModule, Log, TEXT("CoreTestModule shut down"));
	}
};

IMPLEMENT_MODULE(FCoreTestModule, CoreTestModule)
