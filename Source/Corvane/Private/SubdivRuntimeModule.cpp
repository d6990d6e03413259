#include "SubdivRuntimeModule.h"

#include "HAL/IConsoleManager.h"
#include "Interfaces/IPluginManager.h"
#include "Misc/CoreDelegates.h"
#include "Misc/Paths.h"
#include "Modules/ModuleManager.h"
#include "RenderingThread.h"
#include "SceneViewExtension.h"
#include "ShaderCore.h"
#include "SubdivBufferPool.h"
#include "SubdivLevelResidency.h"
#include "SubdivViewExtension.h"

namespace
{
	const TCHAR* const CorvaneShaderDirectory = TEXT("/Plugin/Corvane");

	/** Engine ray-tracing settings the subdivision proxies need switched off. */
	const TCHAR* const RayTracingVariablesToDisable[] = {
		TEXT("r.RayTracing.UseReferenceBasedResidency"),
		TEXT("r.RayTracing.ShowOnScreenWarnings"),
	};

	void MapShaderDirectory(const FString& RealDirectory)
	{
		// Mappings live as long as the process; a module started again finds its own folder still
		// mapped. Any other folder under the same name is a collision the shader core refuses.
		FString NormalizedDirectory = RealDirectory;
		FPaths::NormalizeDirectoryName(NormalizedDirectory);
		const FString* Existing = AllShaderSourceDirectoryMappings().Find(FString(CorvaneShaderDirectory));
		if (Existing && Existing->Equals(NormalizedDirectory, ESearchCase::CaseSensitive))
		{
			return;
		}
		AddShaderSourceDirectoryMapping(CorvaneShaderDirectory, RealDirectory);
	}
}

FSubdivRuntimeModule::~FSubdivRuntimeModule() = default;

void FSubdivRuntimeModule::StartupModule()
{
	check(IsInGameThread());
	// This module ships inside the plug-in, so the plug-in is always known while it loads. The folder
	// is not checked on disk: a missing one shows up as shader compile errors.
	const TSharedPtr<IPlugin> Plugin = IPluginManager::Get().FindPlugin(TEXT("Corvane"));
	check(Plugin.IsValid());
	MapShaderDirectory(FPaths::Combine(Plugin->GetBaseDir(), TEXT("Shaders")));

	PostEngineInitHandle = FCoreDelegates::GetOnPostEngineInit().AddRaw(this, &FSubdivRuntimeModule::HandlePostEngineInit);
}

void FSubdivRuntimeModule::HandlePostEngineInit()
{
	check(IsInGameThread());
	ViewExtension = FSceneViewExtensions::NewExtension<FSubdivViewExtension>();

	for (const TCHAR* Name : RayTracingVariablesToDisable)
	{
		// An engine built without the setting simply does not have it.
		if (IConsoleVariable* Variable = IConsoleManager::Get().FindConsoleVariable(Name))
		{
			Variable->Set(TEXT("0"), ECVF_SetBySystemSettingsIni);
		}
	}
}

void FSubdivRuntimeModule::PreUnloadCallback()
{
}

void FSubdivRuntimeModule::PostLoadCallback()
{
}

void FSubdivRuntimeModule::ShutdownModule()
{
	check(IsInGameThread());
	// The pool outlives the module as a process-wide object, but its parked buffers must be released
	// on the render thread while the RHI still exists.
	ENQUEUE_RENDER_COMMAND(SubdivBufferPoolClear)([](FRHICommandListImmediate&) {
		GetSubdivBufferPool().Clear();
	});
	// Once the render thread has caught up, nothing there still uses the pool or the extension.
	FlushRenderingCommands();

	// The engine holds the extension weakly: dropping this reference destroys it.
	ViewExtension.Reset();

	FCoreDelegates::GetOnPostEngineInit().Remove(PostEngineInitHandle);
	PostEngineInitHandle.Reset();

	// No sweep may start once the module is gone; the pending one's ticker goes with it.
	FSubdivLevelResidency::Shutdown();
}

IMPLEMENT_MODULE(FSubdivRuntimeModule, Corvane)
