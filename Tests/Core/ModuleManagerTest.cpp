/*
 * Drives FModuleManager through statically registered test modules and through files in a binaries
 * directory. Each test module writes start, shutdown and delete events into one process-wide list.
 * A test empties that list first and then checks the exact order: loading starts a module once,
 * and unloading shuts it down before its object is destroyed. At exit, modules shut down newest
 * first, including one loaded from inside another module's start-up. The last test adds a
 * directory holding a text file named like a library and checks the failure reason and the
 * loader's message in the log.
 */
#include "CoreMinimal.h"
#include "Modules/ModuleManager.h"
#include "Tests/LogCapture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

namespace
{
	// A function-local static gives every module and test the same list. It is built on first use,
	// so it does not depend on the order in which the module registrations are initialised.
	TArray<FString>& Events()
	{
		static TArray<FString> Log;
		return Log;
	}

	// The template parameter only tags the events, so one class serves several module names with
	// distinct ids.
	template <int32 Id>
	class TRecordingModule : public IModuleInterface
	{
	public:
		virtual void StartupModule() override { Events().Add(FString::Printf(TEXT("start %d"), Id)); }
		virtual void ShutdownModule() override { Events().Add(FString::Printf(TEXT("shutdown %d"), Id)); }
		// Recording in the destructor lets a test see that the object is deleted only after
		// ShutdownModule has run.
		virtual ~TRecordingModule() override { Events().Add(FString::Printf(TEXT("delete %d"), Id)); }
	};

	/** Loads module 2 from its own start-up, as a module that needs another does. */
	class FDependentModule : public IModuleInterface
	{
	public:
		virtual void StartupModule() override
		{
			Events().Add(TEXT("start dependent"));
			// Module 2 finishes loading inside this call, before the dependent module does.
			// Shutdown reverses load order, so module 2 is expected to shut down first.
			FModuleManager::Get().LoadModule(TEXT("CoreTestModuleTwo"));
		}
		virtual void ShutdownModule() override { Events().Add(TEXT("shutdown dependent")); }
	};
}

// IMPLEMENT_MODULE registers each class under the given name, so LoadModule can find these modules
// without a library file.
IMPLEMENT_MODULE(TRecordingModule<1>, CoreTestModuleOne)
IMPLEMENT_MODULE(TRecordingModule<2>, CoreTestModuleTwo)
IMPLEMENT_MODULE(FDependentModule, CoreTestModuleDependent)

TEST(ModuleManager, LoadStartsOnceAndUnloadShutsDownBeforeDeleting)
{
	// The event list is shared by the whole process, so each test empties it before relying on
	// counts.
	Events().Empty();
	FModuleManager& Manager = FModuleManager::Get();
	EXPECT_FALSE(Manager.IsModuleLoaded(TEXT("CoreTestModuleOne")));
	EXPECT_EQ(FModuleManager::GetModulePtr<IModuleInterface>(TEXT("CoreTestModuleOne")), nullptr);

	IModuleInterface* Module = Manager.LoadModule(TEXT("CoreTestModuleOne"));
	ASSERT_NE(Module, nullptr);
	// Names match without regard to case. The lower-case spelling returns the same instance
	// instead of loading the module again.
	EXPECT_EQ(Manager.LoadModule(TEXT("coretestmoduleone")), Module);
	EXPECT_TRUE(Manager.IsModuleLoaded(TEXT("CoreTestModuleOne")));
	EXPECT_EQ(FModuleManager::GetModulePtr<IModuleInterface>(TEXT("CoreTestModuleOne")), Module);

	EXPECT_TRUE(Manager.UnloadModule(TEXT("CoreTestModuleOne")));
	// A second unload of the same module reports false because it is no longer loaded.
	EXPECT_FALSE(Manager.UnloadModule(TEXT("CoreTestModuleOne")));
	EXPECT_FALSE(Manager.IsModuleLoaded(TEXT("CoreTestModuleOne")));
	// Exactly three events means the repeated LoadModule did not start the module a second time.
	ASSERT_EQ(Events().Num(), 3);
	EXPECT_EQ(Events()[0], FString(TEXT("start 1")));
	EXPECT_EQ(Events()[1], FString(TEXT("shutdown 1")));
	EXPECT_EQ(Events()[2], FString(TEXT("delete 1")));
}

TEST(ModuleManager, ShutdownRunsInReverseLoadOrder)
{
	Events().Empty();
	FModuleManager& Manager = FModuleManager::Get();
	ASSERT_NE(Manager.LoadModule(TEXT("CoreTestModuleOne")), nullptr);
	ASSERT_NE(Manager.LoadModule(TEXT("CoreTestModuleDependent")), nullptr);
	// Loading the dependent module pulled in module 2 as a side effect of its start-up.
	EXPECT_TRUE(Manager.IsModuleLoaded(TEXT("CoreTestModuleTwo")));

	Manager.UnloadModulesAtShutdown();
	// FDependentModule records no deletion, so only modules 1 and 2 add delete events. Each
	// module's shutdown comes right before its delete, in newest-loaded-first order.
	const TCHAR* Expected[] = {
		TEXT("start 1"),
		TEXT("start dependent"),
		TEXT("start 2"),
		TEXT("shutdown 2"),
		TEXT("delete 2"),
		TEXT("shutdown dependent"),
		TEXT("shutdown 1"),
		TEXT("delete 1"),
	};
	// If the count is wrong, the whole event list is printed to show what happened.
	ASSERT_EQ(Events().Num(), int32(UE_ARRAY_COUNT(Expected))) << ToUTF8(FString::Join(Events(), TEXT(", ")));
	for (int32 Index = 0; Index < Events().Num(); ++Index)
	{
		EXPECT_EQ(Events()[Index], FString(Expected[Index])) << Index;
	}
	EXPECT_TRUE(Manager.GetLoadedModuleNames().IsEmpty());
}

TEST(ModuleManager, MissingOrBrokenLibraryFailsWithTheReasonLogged)
{
	FLogCapture Capture;
	FModuleManager& Manager = FModuleManager::Get();
	EModuleLoadResult Reason = EModuleLoadResult::Success;
	// A name with no registration and no library yields null with FileNotFound.
	EXPECT_EQ(Manager.LoadModuleWithFailureReason(TEXT("CoreTestNoSuchModule"), Reason), nullptr);
	EXPECT_EQ(Reason, EModuleLoadResult::FileNotFound);
	EXPECT_FALSE(Manager.ModuleExists(TEXT("CoreTestNoSuchModule")));

	const std::filesystem::path Dir = std::filesystem::temp_directory_path() / "corvane_module_test";
	std::filesystem::create_directories(Dir);
	// The file carries the library name that the manager looks for in a binaries directory, but
	// its content is plain text, so the operating system's loader refuses it.
	std::FILE* Handle = std::fopen((Dir / "UnrealEditor-CoreTestBroken.so").c_str(), "w");
	ASSERT_NE(Handle, nullptr);
	std::fputs("not an ELF file", Handle);
	std::fclose(Handle);

	Manager.AddBinariesDirectory(*FromUTF8(Dir.string()));
	// ModuleExists finds the file by name, so it is true even though the library cannot be loaded.
	EXPECT_TRUE(Manager.ModuleExists(TEXT("CoreTestBroken")));
	EXPECT_EQ(Manager.LoadModuleWithFailureReason(TEXT("CoreTestBroken"), Reason), nullptr);
	EXPECT_EQ(Reason, EModuleLoadResult::CouldNotBeLoadedByOS);
	EXPECT_FALSE(Manager.IsModuleLoaded(TEXT("CoreTestBroken")));
	// The loader's own words reach the log.
	EXPECT_TRUE(Capture.Contains(ELogVerbosity::Warning, TEXT("UnrealEditor-CoreTestBroken.so")));
	// Either of two loader messages for a bad file is accepted. On failure the captured warnings
	// are printed.
	EXPECT_TRUE(Capture.Contains(ELogVerbosity::Warning, TEXT("invalid ELF header")) || Capture.Contains(ELogVerbosity::Warning, TEXT("file too short")))
		<< ToUTF8(Capture.Messages(ELogVerbosity::Warning));
	std::filesystem::remove_all(Dir);
}
