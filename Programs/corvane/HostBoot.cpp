#include "HostBoot.h"

#include "HAL/PlatformMisc.h"
#include "Interfaces/IPluginManager.h"
#include "Misc/CoreDelegates.h"
#include "Modules/ModuleManager.h"
#include "RHI.h"
#include "RenderingThread.h"
#include "Framework/Application/SlateApplication.h"
#include "Tests/EditorEngineTestControl.h"
#include "Tests/SlateApplicationTestControl.h"
#include "Tests/SlateTestDriver.h"
#include "Widgets/SWindow.h"
#include "Tests/ToolMenusTestControl.h"
#include "UObject/GarbageCollection.h"

#include <cstdio>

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

	/**
	 * The RHI and the render thread exist before any plug-in module starts, as in the engine. Without a
	 * device the render thread still runs: render commands that touch no GPU resource work as before.
	 */
	void StartRendering()
	{
		if (!RHIInit())
		{
			std::fprintf(stderr, "corvane: GPU work unavailable: %s\n", TCHAR_TO_UTF8(*GetRHIInitError()));
		}
		StartRenderingThread();
	}

	bool StartPluginModules()
	{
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
}

bool BootHost(const FString& ProjectDir, bool bEditorInterface)
{
	FPlatformMisc::PlatformInit();
	FPlatformMisc::SetGameThread();
	GIsEditor = true;
	if (!ProjectDir.IsEmpty())
	{
		FPlatformMisc::SetOverrideProjectDir(ProjectDir);
	}
	StartRendering();
	if (bEditorInterface)
	{
		// The editor's own modules and engine exist before any plug-in module starts.
		FSlateApplication::Create();
		// Every window prints its widget tree as it opens: there is no screen to show it on.
		FSlateApplicationTestControl::SetWindowOpenedObserver([](const TSharedRef<SWindow>& Window) {
			std::fprintf(stdout, "window opened%s\n%s", Window->IsModalWindow() ? " (modal)" : "",
				TCHAR_TO_UTF8(*FSlateTestDriver::DescribeWidgetTree(Window)));
		});
		FModuleManager::Get().LoadModule(TEXT("ToolMenus"));
		FModuleManager::Get().LoadModule(TEXT("PropertyEditor"));
		FModuleManager::Get().LoadModule(TEXT("DetailCustomizations"));
		FEditorEngineTestControl::Create();
	}
	if (!StartPluginModules())
	{
		return false;
	}
	// The engine is up once every phase has loaded; modules finish their start-up on this event.
	FCoreDelegates::GetOnPostEngineInit().Broadcast();
	GIsRunning = true;
	if (bEditorInterface)
	{
		// Menus come up with the editor's interface, after the engine.
		FToolMenusTestControl::RunStartupCallbacks();
	}
	return true;
}

void ShutdownHost()
{
	// Modules release their render resources through render commands, so both must still run here.
	FModuleManager::Get().UnloadModulesAtShutdown();
	FEditorEngineTestControl::Destroy();
	if (FSlateApplication::IsInitialized())
	{
		FSlateApplicationTestControl::SetWindowOpenedObserver(nullptr);
		FSlateApplication::Shutdown();
	}
	StaticExit();
	StopRenderingThread();
	if (IsRHIInitialized())
	{
		RHIExit();
	}
}
