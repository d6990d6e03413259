#include "SubdivRuntimeModule.h"

#include "CoreMinimal.h"
#include "HAL/IConsoleManager.h"
#include "HAL/PlatformMisc.h"
#include "Interfaces/IPluginManager.h"
#include "Misc/CoreDelegates.h"
#include "Misc/Paths.h"
#include "Modules/ModuleManager.h"
#include "RenderingThread.h"
#include "RHI.h"
#include "SceneViewExtension.h"
#include "ShaderCore.h"
#include "SubdivBufferPool.h"
#include "SubdivLevelResidency.h"
#include "SubdivViewExtension.h"
#include "Tests/LogCapture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>

namespace
{
	using FExtensionWeakPtr = TWeakPtr<FSubdivViewExtension, ESPMode::ThreadSafe>;

	const FName CorvaneModuleName(TEXT("Corvane"));
	const TCHAR* const ResidencyVariable = TEXT("r.RayTracing.UseReferenceBasedResidency");
	const TCHAR* const WarningsVariable = TEXT("r.RayTracing.ShowOnScreenWarnings");

	std::string Exact(const FString& Text)
	{
		return ToUTF8(Text);
	}

	FString GetPluginDescriptorFile()
	{
		FString SourceDir = FPlatformMisc::GetEnvironmentVariable(TEXT("CORVANE_SOURCE_DIR"));
		if (SourceDir.IsEmpty())
		{
			// Run outside ctest: this file lives in Tests/Corvane below the plug-in's folder.
			SourceDir = FPaths::GetPath(FPaths::GetPath(FPaths::GetPath(FString(UTF8_TO_TCHAR(__FILE__)))));
		}
		return FPaths::Combine(SourceDir, TEXT("Corvane.uplugin"));
	}

	/** How a parked set's last buffer reference went: where, in which command, and with the extension still alive or not. */
	struct FReleaseObservation
	{
		std::atomic<bool> bReleased{false};
		bool bOnRenderingThread = false;
		FString CommandName;
		bool bExtensionAlive = false;
	};

	/**
	 * A buffer object with no GPU memory behind it. Without an RHI device the last reference deletes it
	 * at once, so its destructor runs exactly where the owning set is released.
	 */
	class FObservedBuffer : public FRHIBuffer
	{
	public:
		FObservedBuffer(FReleaseObservation& InObservation, const FExtensionWeakPtr& InExtension)
			: FRHIBuffer(4, 4, BUF_None, ERHIAccess::Unknown, FString(TEXT("ObservedBuffer")))
			, Observation(InObservation)
			, Extension(InExtension)
		{
		}

		virtual ~FObservedBuffer() override
		{
			Observation.bOnRenderingThread = IsInActualRenderingThread();
			const TCHAR* CommandName = GetCurrentRenderCommandName();
			Observation.CommandName = CommandName ? CommandName : TEXT("");
			Observation.bExtensionAlive = Extension.IsValid();
			Observation.bReleased.store(true);
		}

	private:
		FReleaseObservation& Observation;
		FExtensionWeakPtr Extension;
	};

	/** Parks, on the render thread, a set whose release the observation records. */
	void ParkObservedSet(FReleaseObservation& Observation, const FExtensionWeakPtr& Extension)
	{
		ENQUEUE_RENDER_COMMAND(ParkObservedSet)([&Observation, Extension](FRHICommandListImmediate&) {
			TUniquePtr<FSubdivRenderBuffers> Buffers = MakeUnique<FSubdivRenderBuffers>();
			Buffers->WeldedPosBuffer = new FObservedBuffer(Observation, Extension);
			GetSubdivBufferPool().Put(FSubdivBufferPoolKey{7, 0, 0, 1, FGuid()}, MoveTemp(Buffers), 0.0);
		});
		FlushRenderingCommands();
	}

	int32 CountParkedSetsOnRenderThread()
	{
		int32 Count = -1;
		ENQUEUE_RENDER_COMMAND(CountParkedSets)([&Count](FRHICommandListImmediate&) {
			Count = GetSubdivBufferPool().Num();
		});
		FlushRenderingCommands();
		return Count;
	}

	/** How many of the engine's live view extensions are Extension. */
	int32 CountActiveExtensions(const FSubdivViewExtension* Extension)
	{
		int32 Count = 0;
		for (const TSharedRef<ISceneViewExtension, ESPMode::ThreadSafe>& Active : FSceneViewExtensions::GatherActiveExtensions())
		{
			if (&Active.Get() == static_cast<const ISceneViewExtension*>(Extension))
			{
				++Count;
			}
		}
		return Count;
	}

	FSubdivRuntimeModule* FindCorvaneModule()
	{
		return FModuleManager::GetModulePtr<FSubdivRuntimeModule>(CorvaneModuleName);
	}

	/**
	 * The runtime module, loaded by the tests through the module manager with the plug-in listed, as
	 * the engine does. The library stays linked, so its console variables live for the whole process.
	 */
	class SubdivRuntimeModuleTest : public testing::Test
	{
	protected:
		virtual void SetUp() override
		{
			FText FailReason;
			ASSERT_TRUE(IPluginManager::Get().AddToPluginsList(GetPluginDescriptorFile(), &FailReason)) << Exact(FailReason.ToString());
			const TSharedPtr<IPlugin> Plugin = IPluginManager::Get().FindPlugin(TEXT("Corvane"));
			ASSERT_TRUE(Plugin.IsValid());
			PluginBaseDir = Plugin->GetBaseDir();
			ASSERT_FALSE(FModuleManager::Get().IsModuleLoaded(CorvaneModuleName));
			ExtensionsBefore = FSceneViewExtensions::GatherActiveExtensions().Num();
		}

		virtual void TearDown() override
		{
			UnloadCorvane();
			StopRenderingThread();
			for (const TCHAR* Name : EngineVariables)
			{
				IConsoleManager::Get().UnregisterConsoleObject(Name, false);
			}
		}

		FSubdivRuntimeModule* LoadCorvane()
		{
			FSubdivRuntimeModule* Module = static_cast<FSubdivRuntimeModule*>(FModuleManager::Get().LoadModule(CorvaneModuleName));
			LoadedModule = Module;
			return Module;
		}

		void UnloadCorvane()
		{
			FModuleManager::Get().UnloadModule(CorvaneModuleName);
			LoadedModule = nullptr;
		}

		/** An engine setting as the running engine would define it, removed again at tear-down. */
		IConsoleVariable* RegisterEngineVariable(const TCHAR* Name, int32 Value)
		{
			EngineVariables.Add(Name);
			return IConsoleManager::Get().RegisterConsoleVariable(Name, Value, TEXT("Engine setting."), ECVF_Default);
		}

		/**
		 * How many live view extensions were made since the test began, whichever module object made them:
		 * the runtime module is the only maker in these tests.
		 */
		int32 CountActiveSubdivExtensions() const
		{
			return FSceneViewExtensions::GatherActiveExtensions().Num() - ExtensionsBefore;
		}

		FString PluginBaseDir;
		int32 ExtensionsBefore = 0;
		FSubdivRuntimeModule* LoadedModule = nullptr;
		TArray<const TCHAR*> EngineVariables;
	};
}

TEST_F(SubdivRuntimeModuleTest, StartupMapsTheShaderFolderAndWaitsForTheEngine)
{
	FSubdivRuntimeModule* Module = LoadCorvane();
	ASSERT_NE(Module, nullptr);
	EXPECT_EQ(FindCorvaneModule(), Module);

	const FString* Mapped = AllShaderSourceDirectoryMappings().Find(FString(TEXT("/Plugin/Corvane")));
	ASSERT_NE(Mapped, nullptr);
	EXPECT_EQ(Exact(*Mapped), Exact(FPaths::Combine(PluginBaseDir, TEXT("Shaders"))));
	// The compute shaders are reachable under the plug-in's virtual folder.
	FString RealFile;
	ASSERT_TRUE(ResolveVirtualShaderPath(TEXT("/Plugin/Corvane/Private/EvalStencil.usf"), RealFile));
	EXPECT_TRUE(FPaths::FileExists(RealFile)) << Exact(RealFile);

	EXPECT_FALSE(Module->ViewExtension.IsValid());
	EXPECT_TRUE(Module->SupportsDynamicReloading());
	EXPECT_TRUE(Module->SupportsAutomaticShutdown());
	EXPECT_FALSE(Module->IsGameModule());
}

TEST_F(SubdivRuntimeModuleTest, PluginDescriptorLoadsTheModuleInItsPhase)
{
	EXPECT_TRUE(IPluginManager::Get().LoadModulesForEnabledPlugins(ELoadingPhase::PostConfigInit));
	LoadedModule = FindCorvaneModule();
	ASSERT_NE(LoadedModule, nullptr);
	EXPECT_TRUE(AllShaderSourceDirectoryMappings().Contains(FString(TEXT("/Plugin/Corvane"))));
}

TEST_F(SubdivRuntimeModuleTest, EngineInitCreatesOneRegisteredExtension)
{
	FSubdivRuntimeModule* Module = LoadCorvane();
	ASSERT_NE(Module, nullptr);
	FCoreDelegates::GetOnPostEngineInit().Broadcast();

	ASSERT_TRUE(Module->ViewExtension.IsValid());
	EXPECT_EQ(Module->ViewExtension.GetSharedReferenceCount(), 1) << "the engine holds the extension weakly";
	EXPECT_EQ(CountActiveExtensions(Module->ViewExtension.Get()), 1);
	EXPECT_EQ(CountActiveSubdivExtensions(), 1);
}

TEST_F(SubdivRuntimeModuleTest, EngineInitAgainReleasesThePreviousExtension)
{
	FSubdivRuntimeModule* Module = LoadCorvane();
	ASSERT_NE(Module, nullptr);
	FCoreDelegates::GetOnPostEngineInit().Broadcast();
	const FExtensionWeakPtr First = Module->ViewExtension;

	FCoreDelegates::GetOnPostEngineInit().Broadcast();
	EXPECT_FALSE(First.IsValid());
	ASSERT_TRUE(Module->ViewExtension.IsValid());
	EXPECT_EQ(CountActiveExtensions(Module->ViewExtension.Get()), 1);
	EXPECT_EQ(CountActiveSubdivExtensions(), 1);
}

TEST_F(SubdivRuntimeModuleTest, EngineInitSwitchesOffTheRayTracingSettingsThatExist)
{
	struct FCase
	{
		const char* Name;
		bool bHasResidency;
		bool bHasWarnings;
		/** Set from the console before the engine initialised: a higher priority than the module's. */
		bool bUserSetResidency;
	};
	const FCase Cases[] = {
		{"both defined", true, true, false},
		{"only residency defined", true, false, false},
		{"only warnings defined", false, true, false},
		{"neither defined", false, false, false},
		{"residency set by the user", true, true, true},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		IConsoleVariable* Residency = Case.bHasResidency ? RegisterEngineVariable(ResidencyVariable, 1) : nullptr;
		IConsoleVariable* Warnings = Case.bHasWarnings ? RegisterEngineVariable(WarningsVariable, 1) : nullptr;
		if (Case.bUserSetResidency)
		{
			Residency->Set(TEXT("1"), ECVF_SetByConsole);
		}
		FSubdivRuntimeModule* Module = LoadCorvane();
		ASSERT_NE(Module, nullptr);

		FLogCapture Capture;
		FCoreDelegates::GetOnPostEngineInit().Broadcast();

		EXPECT_TRUE(Module->ViewExtension.IsValid());
		if (Residency)
		{
			EXPECT_EQ(Residency->GetInt(), Case.bUserSetResidency ? 1 : 0);
			EXPECT_EQ(uint32(Residency->GetFlags()) & ECVF_SetByMask,
				uint32(Case.bUserSetResidency ? ECVF_SetByConsole : ECVF_SetBySystemSettingsIni));
		}
		if (Warnings)
		{
			EXPECT_EQ(Warnings->GetInt(), 0);
			EXPECT_EQ(uint32(Warnings->GetFlags()) & ECVF_SetByMask, uint32(ECVF_SetBySystemSettingsIni));
		}
		// A setting the engine does not define is skipped without a word.
		EXPECT_EQ(Exact(Capture.Messages(ELogVerbosity::Warning)), "");
		EXPECT_EQ(Exact(Capture.Messages(ELogVerbosity::Error)), "");

		UnloadCorvane();
		for (const TCHAR* Name : EngineVariables)
		{
			IConsoleManager::Get().UnregisterConsoleObject(Name, false);
		}
		EngineVariables.Empty();
	}
}

TEST_F(SubdivRuntimeModuleTest, ShutdownClearsThePoolOnTheRenderThreadBeforeTheExtensionGoes)
{
	// With a device, released buffers are deleted later and the release could not be observed; nothing in
	// this program creates one.
	ASSERT_FALSE(IsRHIInitialized()) << "an RHI device is live in this process";
	StartRenderingThread();
	for (const bool bEngineInitialised : {true, false})
	{
		SCOPED_TRACE(bEngineInitialised ? "after engine init" : "before engine init");
		FSubdivRuntimeModule* Module = LoadCorvane();
		ASSERT_NE(Module, nullptr);
		if (bEngineInitialised)
		{
			FCoreDelegates::GetOnPostEngineInit().Broadcast();
		}
		const FExtensionWeakPtr Extension = Module->ViewExtension;
		EXPECT_EQ(Extension.IsValid(), bEngineInitialised);

		FReleaseObservation Observation;
		ParkObservedSet(Observation, Extension);
		ASSERT_FALSE(Observation.bReleased.load());

		UnloadCorvane();

		// Released inside the module's render command, before its flush returned and while the
		// extension still lived.
		ASSERT_TRUE(Observation.bReleased.load());
		EXPECT_TRUE(Observation.bOnRenderingThread);
		EXPECT_EQ(Exact(Observation.CommandName), "SubdivBufferPoolClear");
		EXPECT_EQ(Observation.bExtensionAlive, bEngineInitialised);

		EXPECT_FALSE(Extension.IsValid());
		EXPECT_EQ(CountActiveSubdivExtensions(), 0);
		EXPECT_EQ(CountParkedSetsOnRenderThread(), 0);
		EXPECT_EQ(FindCorvaneModule(), nullptr);
	}
}

TEST_F(SubdivRuntimeModuleTest, AfterShutdownLookupsFindNoExtension)
{
	FSubdivRuntimeModule* Module = LoadCorvane();
	ASSERT_NE(Module, nullptr);
	FCoreDelegates::GetOnPostEngineInit().Broadcast();
	ASSERT_TRUE(Module->ViewExtension.IsValid());

	// Shut down but not yet deleted: found, without an extension.
	Module->ShutdownModule();
	FSubdivRuntimeModule* Found = FindCorvaneModule();
	ASSERT_EQ(Found, Module);
	EXPECT_FALSE(Found->ViewExtension.IsValid());
	EXPECT_EQ(CountActiveSubdivExtensions(), 0);

	UnloadCorvane();
	EXPECT_EQ(FindCorvaneModule(), nullptr);
	EXPECT_EQ(FModuleManager::GetModulePtr<IModuleInterface>(CorvaneModuleName), nullptr);
}

TEST_F(SubdivRuntimeModuleTest, ShutdownEndsThePendingSweepAndRefusesLaterRequests)
{
	const bool bWasEditor = GIsEditor;
	GIsEditor = true;
	FSubdivLevelResidency::ResetForTests();
	for (const bool bEngineInitialised : {true, false})
	{
		SCOPED_TRACE(bEngineInitialised ? "after engine init" : "before engine init");
		FSubdivRuntimeModule* Module = LoadCorvane();
		ASSERT_NE(Module, nullptr);
		if (bEngineInitialised)
		{
			FCoreDelegates::GetOnPostEngineInit().Broadcast();
		}
		FSubdivLevelResidency::RequestSweep();
		ASSERT_TRUE(FSubdivLevelResidency::IsSweepPending());
		UnloadCorvane();
		EXPECT_FALSE(FSubdivLevelResidency::IsSweepPending());
		FSubdivLevelResidency::RequestSweep();
		EXPECT_FALSE(FSubdivLevelResidency::IsSweepPending());
		FSubdivLevelResidency::ResetForTests();
	}
	GIsEditor = bWasEditor;
}

TEST_F(SubdivRuntimeModuleTest, RestartInTheSameProcessKeepsTheShaderFolderWithoutComplaint)
{
	ASSERT_NE(LoadCorvane(), nullptr);
	UnloadCorvane();

	FLogCapture Capture;
	const int32 EnsuresBefore = FDebug::GetEnsureFailureCount();
	FSubdivRuntimeModule* Module = LoadCorvane();
	ASSERT_NE(Module, nullptr);
	EXPECT_EQ(FDebug::GetEnsureFailureCount(), EnsuresBefore);
	EXPECT_EQ(Exact(Capture.Messages(ELogVerbosity::Error)), "");
	const FString* Mapped = AllShaderSourceDirectoryMappings().Find(FString(TEXT("/Plugin/Corvane")));
	ASSERT_NE(Mapped, nullptr);
	EXPECT_EQ(Exact(*Mapped), Exact(FPaths::Combine(PluginBaseDir, TEXT("Shaders"))));

	// The new module object answers the engine's event; the old one no longer does.
	FCoreDelegates::GetOnPostEngineInit().Broadcast();
	EXPECT_TRUE(Module->ViewExtension.IsValid());
	EXPECT_EQ(CountActiveSubdivExtensions(), 1);
}

TEST_F(SubdivRuntimeModuleTest, ShaderFolderMappedElsewhereIsACollision)
{
	ResetAllShaderSourceDirectoryMappings();
	AddShaderSourceDirectoryMapping(TEXT("/Plugin/Corvane"), TEXT("/elsewhere/Shaders"));

	FLogCapture Capture;
	const int32 EnsuresBefore = FDebug::GetEnsureFailureCount();
	ASSERT_NE(LoadCorvane(), nullptr);
	EXPECT_EQ(FDebug::GetEnsureFailureCount(), EnsuresBefore + 1);
	EXPECT_EQ(Exact(AllShaderSourceDirectoryMappings().FindRef(FString(TEXT("/Plugin/Corvane")))), "/elsewhere/Shaders");
	ResetAllShaderSourceDirectoryMappings();
}

TEST_F(SubdivRuntimeModuleTest, EngineInitAfterUnloadReachesNoModule)
{
	ASSERT_NE(LoadCorvane(), nullptr);
	UnloadCorvane();

	// Under the sanitizers a binding left behind would be a use after free; here it would also
	// create an extension nobody owns.
	FCoreDelegates::GetOnPostEngineInit().Broadcast();
	EXPECT_EQ(CountActiveSubdivExtensions(), 0);
	EXPECT_EQ(FindCorvaneModule(), nullptr);
}
