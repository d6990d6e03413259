#include "HostBoot.h"

#include "HAL/PlatformMisc.h"
#include "Interfaces/IPluginManager.h"
#include "Modules/ModuleManager.h"
#include "UObject/GarbageCollection.h"

namespace
{
	const ELoadingPhase::Type PluginLoadingPhases[] = {
		ELoadingPhase::EarliestPossible,
		ELoadingPhase::PostConfigInit,
		ELoadingPhase::PostSplashScreen,
		ELoadingPhase::PreEarlyLoadingScreen,
		ELoadingPhase::PreLoadingScreen,
		ELoadingPhase::PreDefault,
		ELoadingPhase::Default,
		ELoadingPhase::PostDefault,
		ELoadingPhase::PostEngineInit,
	};
}

bool BootHost(const FString& ProjectDir)
{
	FPlatformMisc::SetGameThread();
	GIsEditor = true;
	if (!ProjectDir.IsEmpty())
	{
		FPlatformMisc::SetOverrideProjectDir(ProjectDir);
	}
	IPluginManager& PluginManager = IPluginManager::Get();
	FText FailReason;
	if (!PluginManager.AddToPluginsList(FString(TEXT(CORVANE_PLUGIN_DIR)) / TEXT("Corvane.uplugin"), &FailReason))
	{
		UE_LOG(LogTemp, Error, TEXT("corvane: cannot read the plug-in descriptor: %s"), *FailReason.ToString());
		return false;
	}
	// A sanitizer build keeps its plug-in binaries apart from the normal build's.
	PluginManager.SetPluginBinariesDirectory(TEXT("Corvane"), TEXT(CORVANE_BINARIES_DIR));
	for (ELoadingPhase::Type Phase : PluginLoadingPhases)
	{
		if (!PluginManager.LoadModulesForEnabledPlugins(Phase))
		{
			return false;
		}
	}
	return true;
}

void ShutdownHost()
{
	FModuleManager::Get().UnloadModulesAtShutdown();
	StaticExit();
}
