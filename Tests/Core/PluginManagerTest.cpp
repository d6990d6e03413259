/*
 * Covers plug-in descriptors, module descriptors and the plug-in manager. FPluginDescriptor::Read
 * turns JSON into fields and modules in file order, or fails with a reason and leaves the object
 * unchanged. The manager tests write one .uplugin per plug-in under a temporary root for each
 * test, add it with AddToPluginsList, and then load modules phase by phase. Test modules
 * registered here record their starts and shutdowns in a shared list, so the tests can check the
 * order. A scoped guard switches the process kind, because a module's type decides where it loads.
 * Two tests load a real library from CORE_TEST_PLUGIN_BINARIES_DIR and check that its code is what
 * runs and that unloading closes it.
 */
#include "CoreMinimal.h"
#include "Interfaces/IPluginManager.h"
#include "Misc/PackageName.h"
#include "ModuleDescriptor.h"
#include "Modules/ModuleManager.h"
#include "PluginDescriptor.h"
#include "TestResources.h"
#include "Tests/LogCapture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <dlfcn.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace
{
	namespace fs = std::filesystem;

	// Event list for this file, built on first use. The fixture's SetUp empties it, and the
	// descriptor tests do not touch it.
	TArray<FString>& Events()
	{
		static TArray<FString> Log;
		return Log;
	}

	/** Statically linked modules that plug-in descriptors name; each records its start and shutdown. */
	template <int32 Id>
	class TPluginTestModule : public IModuleInterface
	{
	public:
		virtual void StartupModule() override { Events().Add(FString::Printf(TEXT("start %d"), Id)); }
		virtual void ShutdownModule() override { Events().Add(FString::Printf(TEXT("shutdown %d"), Id)); }
	};

	// Joining the events with ", " gives one string, so each expected order is checked in a single
	// comparison.
	FString JoinedEvents()
	{
		return FString::Join(Events(), TEXT(", "));
	}

	/** Sets GIsEditor and the commandlet flag for one scope. */
	class FScopedProcessKind
	{
	public:
		// Both flags are saved before they are overwritten, so the destructor restores them even
		// when an ASSERT leaves the scope early.
		FScopedProcessKind(bool bEditor, bool bCommandlet)
			: bSavedEditor(GIsEditor)
			, bSavedCommandlet(PRIVATE_GIsRunningCommandlet)
		{
			GIsEditor = bEditor;
			PRIVATE_GIsRunningCommandlet = bCommandlet;
		}
		~FScopedProcessKind()
		{
			GIsEditor = bSavedEditor;
			PRIVATE_GIsRunningCommandlet = bSavedCommandlet;
		}

	private:
		bool bSavedEditor;
		bool bSavedCommandlet;
	};

	/**
	 * A directory per test holding <PluginName>/<PluginName>.uplugin. Plug-ins stay listed in the
	 * manager for the life of the process, so each test uses its own names and loading phases.
	 */
	class PluginManagerTest : public testing::Test
	{
	protected:
		virtual void SetUp() override
		{
			const testing::TestInfo* Info = testing::UnitTest::GetInstance()->current_test_info();
			// The process id and test name make the root unique among tests and among runs side by
			// side. Anything left there by an earlier run is removed first.
			Root = fs::temp_directory_path() / ("corvane_plugins_" + std::to_string(getpid()) + "_" + Info->name());
			fs::remove_all(Root);
			fs::create_directories(Root);
			Events().Empty();
		}

		virtual void TearDown() override
		{
			fs::remove_all(Root);
		}

		// Writes the JSON to Root/<name>/<name>.uplugin and returns that path. A name containing a
		// slash nests the file deeper, which one test uses to place a second descriptor with the
		// same plug-in name elsewhere.
		FString WriteDescriptor(const std::string& PluginName, const std::string& Json) const
		{
			const fs::path File = Root / PluginName / (PluginName + ".uplugin");
			fs::create_directories(File.parent_path());
			// The temporary stream is flushed and closed at the end of this statement, before the
			// path is returned for reading.
			std::ofstream(File) << Json;
			return FromUTF8(File.string());
		}

		fs::path Root;
	};

	std::string DescriptorWithModules(const std::string& ModulesJson)
	{
		// Wraps the given module entries in a minimal version-3 descriptor.
		return R"({ "FileVersion": 3, "Version": 1, "FriendlyName": "Test", "Modules": [ )" + ModulesJson + " ] }";
	}
}

// Ids 1 to 6 appear in events as "start N": 1 RuntimeEarly, 2 EditorEarly, 3 RuntimeLate, 4
// EditorLate, 5 BeforeFailure, 6 AfterFailure.
IMPLEMENT_MODULE(TPluginTestModule<1>, PluginTestRuntimeEarly)
IMPLEMENT_MODULE(TPluginTestModule<2>, PluginTestEditorEarly)
IMPLEMENT_MODULE(TPluginTestModule<3>, PluginTestRuntimeLate)
IMPLEMENT_MODULE(TPluginTestModule<4>, PluginTestEditorLate)
IMPLEMENT_MODULE(TPluginTestModule<5>, PluginTestBeforeFailure)
IMPLEMENT_MODULE(TPluginTestModule<6>, PluginTestAfterFailure)

TEST(PluginDescriptor, ReadsEveryFieldAndModulesInOrder)
{
	// The modules are listed Second then First, so the checks show that Read keeps file order and
	// does not sort.
	const FString Json = FromUTF8(R"({
		"FileVersion": 3,
		"Version": 7,
		"VersionName": "1.2",
		"FriendlyName": "Friendly",
		"Description": "Does things",
		"Category": "Rendering",
		"CreatedBy": "Someone",
		"EnabledByDefault": false,
		"CanContainContent": true,
		"IsBetaVersion": true,
		"Modules": [
			{ "Name": "Second", "Type": "Editor", "LoadingPhase": "PostEngineInit" },
			{ "Name": "First", "Type": "RuntimeNoCommandlet" }
		]
	})");
	FPluginDescriptor Descriptor;
	FText Reason;
	ASSERT_TRUE(Descriptor.Read(Json, &Reason)) << ToUTF8(Reason.ToString());
	EXPECT_EQ(Descriptor.FileVersion, 3);
	EXPECT_EQ(Descriptor.Version, 7);
	EXPECT_EQ(Descriptor.VersionName, FString(TEXT("1.2")));
	EXPECT_EQ(Descriptor.FriendlyName, FString(TEXT("Friendly")));
	EXPECT_EQ(Descriptor.Description, FString(TEXT("Does things")));
	EXPECT_EQ(Descriptor.Category, FString(TEXT("Rendering")));
	EXPECT_EQ(Descriptor.CreatedBy, FString(TEXT("Someone")));
	// EnabledByDefault false maps to the enum value Disabled. bInstalled has no field in this JSON
	// and stays false.
	EXPECT_EQ(Descriptor.EnabledByDefault, EPluginEnabledByDefault::Disabled);
	EXPECT_TRUE(Descriptor.bCanContainContent);
	EXPECT_TRUE(Descriptor.bIsBetaVersion);
	EXPECT_FALSE(Descriptor.bInstalled);
	ASSERT_EQ(Descriptor.Modules.Num(), 2);
	EXPECT_EQ(Descriptor.Modules[0].Name, FName(TEXT("Second")));
	EXPECT_EQ(Descriptor.Modules[0].Type, EHostType::Editor);
	EXPECT_EQ(Descriptor.Modules[0].LoadingPhase, ELoadingPhase::PostEngineInit);
	EXPECT_EQ(Descriptor.Modules[1].Name, FName(TEXT("First")));
	EXPECT_EQ(Descriptor.Modules[1].Type, EHostType::RuntimeNoCommandlet);
	EXPECT_EQ(Descriptor.Modules[1].LoadingPhase, ELoadingPhase::Default) << "a module without a phase loads in Default";

	FPluginDescriptor Legacy;
	// An old descriptor with only "PluginFileVersion" is accepted. Its value becomes FileVersion,
	// and the module list is empty.
	EXPECT_TRUE(Legacy.Read(TEXT(R"({ "PluginFileVersion": 1 })")));
	EXPECT_EQ(Legacy.FileVersion, 1);
	EXPECT_TRUE(Legacy.Modules.IsEmpty());
}

TEST(PluginDescriptor, RefusesMalformedDescriptorsWithTheReasonAndChangesNothing)
{
	struct FCase
	{
		const char* Name;
		const char* Json;
		const TCHAR* ExpectedReason;
	};
	// Each reason must begin with the expected text, so parser detail after "not valid JSON: " may
	// vary. Type names must match case exactly, a numeric phase is quoted as '2', and an empty
	// module name counts as missing.
	const FCase Cases[] = {
		{"bad json", R"({ "FileVersion": 3, )", TEXT("The plug-in descriptor is not valid JSON: ")},
		{"not an object", R"([ 1, 2 ])", TEXT("The plug-in descriptor must be a JSON object.")},
		{"no file version", R"({ "Version": 1 })", TEXT("The plug-in descriptor has no 'FileVersion' field.")},
		{"file version text", R"({ "FileVersion": "3" })", TEXT("The 'FileVersion' field must be an integer.")},
		{"file version too new", R"({ "FileVersion": 4 })", TEXT("The plug-in descriptor's file version 4 is not one this program reads (1 to 3).")},
		{"file version zero", R"({ "FileVersion": 0 })", TEXT("The plug-in descriptor's file version 0 is not one this program reads (1 to 3).")},
		{"content flag text", R"({ "FileVersion": 3, "CanContainContent": "yes" })", TEXT("The 'CanContainContent' field must be true or false.")},
		{"modules not an array", R"({ "FileVersion": 3, "Modules": {} })", TEXT("The 'Modules' field must be an array.")},
		{"module not an object", R"({ "FileVersion": 3, "Modules": [ "Corvane" ] })", TEXT("Each entry of 'Modules' must be an object.")},
		{"module without name", R"({ "FileVersion": 3, "Modules": [ { "Type": "Runtime" } ] })", TEXT("A module entry has no 'Name' field.")},
		{"module with empty name", R"({ "FileVersion": 3, "Modules": [ { "Name": "", "Type": "Runtime" } ] })", TEXT("A module entry has no 'Name' field.")},
		{"module without type", R"({ "FileVersion": 3, "Modules": [ { "Name": "M" } ] })", TEXT("Module 'M' has no 'Type' field.")},
		{"module type in wrong case", R"({ "FileVersion": 3, "Modules": [ { "Name": "M", "Type": "runtime" } ] })", TEXT("Module 'M' has an unknown 'Type' 'runtime'.")},
		{"unknown loading phase", R"({ "FileVersion": 3, "Modules": [ { "Name": "M", "Type": "Runtime", "LoadingPhase": "Later" } ] })",
			TEXT("Module 'M' has an unknown 'LoadingPhase' 'Later'.")},
		{"numeric loading phase", R"({ "FileVersion": 3, "Modules": [ { "Name": "M", "Type": "Runtime", "LoadingPhase": 2 } ] })",
			TEXT("Module 'M' has an unknown 'LoadingPhase' '2'.")},
		{"second module bad", R"({ "FileVersion": 3, "Modules": [ { "Name": "A", "Type": "Runtime" }, { "Name": "B", "Type": "Game" } ] })",
			TEXT("Module 'B' has an unknown 'Type' 'Game'.")},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		FPluginDescriptor Descriptor;
		Descriptor.FriendlyName = TEXT("Before");
		Descriptor.Modules.Add(FModuleDescriptor(TEXT("Kept")));
		FText Reason;
		EXPECT_FALSE(Descriptor.Read(FromUTF8(Case.Json), &Reason));
		EXPECT_TRUE(Reason.ToString().StartsWith(FString(Case.ExpectedReason), ESearchCase::CaseSensitive)) << ToUTF8(Reason.ToString());
		// Even when an earlier module parsed, as in the "second module bad" row, the old name and
		// module list remain. Read therefore changes the object only after the whole descriptor
		// succeeds.
		EXPECT_EQ(Descriptor.FriendlyName, FString(TEXT("Before")));
		ASSERT_EQ(Descriptor.Modules.Num(), 1);
		EXPECT_EQ(Descriptor.Modules[0].Name, FName(TEXT("Kept")));
		EXPECT_FALSE(Descriptor.Read(FromUTF8(Case.Json))) << "a null reason is allowed";
	}
}

TEST(PluginDescriptor, ReadsTheCorvaneDescriptor)
{
	FPluginDescriptor Descriptor;
	FText Reason;
	// Reads the plug-in's real descriptor from the test source directory. It must list the runtime
	// module before the editor module.
	ASSERT_TRUE(Descriptor.Load(FromUTF8((GetTestSourceDirectory() / "Corvane.uplugin").string()), &Reason)) << ToUTF8(Reason.ToString());
	EXPECT_TRUE(Descriptor.bCanContainContent);
	ASSERT_EQ(Descriptor.Modules.Num(), 2);
	EXPECT_EQ(Descriptor.Modules[0].Name, FName(TEXT("Corvane")));
	EXPECT_EQ(Descriptor.Modules[0].Type, EHostType::Runtime);
	EXPECT_EQ(Descriptor.Modules[1].Name, FName(TEXT("CorvaneEditor")));
	EXPECT_EQ(Descriptor.Modules[1].Type, EHostType::Editor);
}

TEST(ModuleDescriptor, NamesOfTypesAndPhasesRoundTrip)
{
	// Every value below Max must survive ToString followed by FromString. FromString returns Max
	// for an unknown or wrongly cased name.
	for (int32 Value = 0; Value < EHostType::Max; ++Value)
	{
		const EHostType::Type Type = static_cast<EHostType::Type>(Value);
		EXPECT_EQ(EHostType::FromString(EHostType::ToString(Type)), Type) << Value;
	}
	for (int32 Value = 0; Value < ELoadingPhase::Max; ++Value)
	{
		const ELoadingPhase::Type Phase = static_cast<ELoadingPhase::Type>(Value);
		EXPECT_EQ(ELoadingPhase::FromString(ELoadingPhase::ToString(Phase)), Phase) << Value;
	}
	EXPECT_EQ(EHostType::FromString(TEXT("Game")), EHostType::Max);
	EXPECT_EQ(ELoadingPhase::FromString(TEXT("default")), ELoadingPhase::Max);
	EXPECT_EQ(FString(ELoadingPhase::ToString(ELoadingPhase::PostConfigInit)), FString(TEXT("PostConfigInit")));
}

TEST(ModuleDescriptor, LoadsOnlyWhereItsTypeFitsTheProcess)
{
	struct FCase
	{
		EHostType::Type Type;
		bool bInGame;
		bool bInEditor;
		bool bInEditorCommandlet;
	};
	// The columns are game, editor, and editor commandlet. The NoCommandlet types drop only the
	// commandlet, the Editor types need GIsEditor, and CookedOnly and Program load in none of the
	// three.
	const FCase Cases[] = {
		{EHostType::Runtime, true, true, true},
		{EHostType::RuntimeNoCommandlet, true, true, false},
		{EHostType::RuntimeAndProgram, true, true, true},
		{EHostType::CookedOnly, false, false, false},
		{EHostType::UncookedOnly, true, true, true},
		{EHostType::Developer, true, true, true},
		{EHostType::DeveloperTool, true, true, true},
		{EHostType::Editor, false, true, true},
		{EHostType::EditorNoCommandlet, false, true, false},
		{EHostType::EditorAndProgram, false, true, true},
		{EHostType::Program, false, false, false},
		{EHostType::ServerOnly, true, true, true},
		{EHostType::ClientOnly, true, true, true},
		{EHostType::ClientOnlyNoCommandlet, true, true, false},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(ToUTF8(EHostType::ToString(Case.Type)));
		const FModuleDescriptor Module(TEXT("M"), Case.Type);
		{
			FScopedProcessKind Game(false, false);
			EXPECT_EQ(Module.IsLoadedInCurrentConfiguration(), Case.bInGame);
		}
		{
			FScopedProcessKind Editor(true, false);
			EXPECT_EQ(Module.IsLoadedInCurrentConfiguration(), Case.bInEditor);
		}
		{
			FScopedProcessKind Commandlet(true, true);
			EXPECT_EQ(Module.IsLoadedInCurrentConfiguration(), Case.bInEditorCommandlet);
		}
	}
}

TEST_F(PluginManagerTest, AddListsThePluginWithItsPaths)
{
	const FString File = WriteDescriptor("ListedTestPlugin", R"({ "FileVersion": 3, "CanContainContent": true })");
	IPluginManager& Manager = IPluginManager::Get();
	FText Reason;
	// The first add must succeed. Adding the same file again returns true and does not report a
	// duplicate.
	ASSERT_TRUE(Manager.AddToPluginsList(File, &Reason)) << ToUTF8(Reason.ToString());
	EXPECT_TRUE(Manager.AddToPluginsList(File)) << "adding the same file again is harmless";

	// Plug-in lookup ignores case.
	const TSharedPtr<IPlugin> Plugin = Manager.FindPlugin(TEXT("listedtestplugin"));
	ASSERT_TRUE(Plugin);
	const FString BaseDir = FromUTF8((Root / "ListedTestPlugin").string());
	auto ExpectPath = [](const FString& Actual, const FString& Expected) {
		EXPECT_TRUE(Actual.Equals(Expected, ESearchCase::CaseSensitive)) << ToUTF8(Actual) << " != " << ToUTF8(Expected);
	};
	ExpectPath(Plugin->GetName(), TEXT("ListedTestPlugin"));
	// With no FriendlyName field in the descriptor, the friendly name falls back to the plug-in
	// name.
	ExpectPath(Plugin->GetFriendlyName(), TEXT("ListedTestPlugin"));
	ExpectPath(Plugin->GetDescriptorFileName(), File);
	ExpectPath(Plugin->GetBaseDir(), BaseDir);
	// These paths derive from the descriptor's directory: Content under it, Binaries/Linux for
	// libraries, and "/<Name>/" as the mounted asset path.
	ExpectPath(Plugin->GetContentDir(), BaseDir + TEXT("/Content"));
	ExpectPath(Plugin->GetMountedAssetPath(), TEXT("/ListedTestPlugin/"));
	ExpectPath(Manager.GetPluginBinariesDirectory(*Plugin), BaseDir + TEXT("/Binaries/Linux"));
	EXPECT_TRUE(Plugin->IsEnabled());
	EXPECT_TRUE(Plugin->CanContainContent());
	EXPECT_EQ(Plugin->GetDescriptor().FileVersion, 3);

	// Counting shows the plug-in appears once among the enabled plug-ins despite the second add.
	int32 Listed = 0;
	for (const TSharedRef<IPlugin>& Enabled : Manager.GetEnabledPlugins())
	{
		Listed += Enabled->GetName() == TEXT("ListedTestPlugin") ? 1 : 0;
	}
	EXPECT_EQ(Listed, 1);
	EXPECT_FALSE(Manager.FindPlugin(TEXT("NoSuchTestPlugin")));

	// Another descriptor with the same name elsewhere is refused.
	const FString Other = WriteDescriptor("Elsewhere/ListedTestPlugin", R"({ "FileVersion": 3 })");
	FLogCapture Capture;
	// The name clash is refused with a reason and logged as an error naming the new file. The
	// first descriptor stays registered.
	EXPECT_FALSE(Manager.AddToPluginsList(Other, &Reason));
	EXPECT_TRUE(Reason.ToString().Contains(TEXT("already listed"))) << ToUTF8(Reason.ToString());
	EXPECT_TRUE(Capture.Contains(ELogVerbosity::Error, Other));
	ExpectPath(Manager.FindPlugin(TEXT("ListedTestPlugin"))->GetDescriptorFileName(), File);
}

TEST_F(PluginManagerTest, APluginThatCanContainContentMountsItsContentDirectory)
{
	const FString WithContent = WriteDescriptor("ContentMountTestPlugin", R"({ "FileVersion": 3, "CanContainContent": true })");
	const FString WithoutContent = WriteDescriptor("CodeOnlyTestPlugin", R"({ "FileVersion": 3, "CanContainContent": false })");
	ASSERT_TRUE(IPluginManager::Get().AddToPluginsList(WithContent));
	ASSERT_TRUE(IPluginManager::Get().AddToPluginsList(WithoutContent));

	// The expected content path ends with "/", because the mount is compared as a directory.
	const FString ContentDir = FromUTF8((Root / "ContentMountTestPlugin" / "Content").string()) + TEXT("/");
	FString MountedOn;
	ASSERT_TRUE(FPackageName::TryGetContentPathForPackageRoot(TEXT("/ContentMountTestPlugin/"), MountedOn));
	EXPECT_EQ(ToUTF8(MountedOn), ToUTF8(ContentDir));
	// A long package name under the mount maps onto the content directory with the asset extension
	// appended.
	EXPECT_EQ(ToUTF8(FPackageName::LongPackageNameToFilename(TEXT("/ContentMountTestPlugin/Meshes/Cage"), FPackageName::GetAssetPackageExtension())),
		ToUTF8(ContentDir + TEXT("Meshes/Cage.uasset")));
	// A plug-in with CanContainContent false gets no mount point.
	EXPECT_FALSE(FPackageName::MountPointExists(TEXT("/CodeOnlyTestPlugin/")));
}

TEST_F(PluginManagerTest, AddRefusesMissingOrMalformedDescriptorsAndLogsWhy)
{
	struct FCase
	{
		const char* PluginName;
		const char* Json;
		const TCHAR* ExpectedReason;
	};
	// A null Json writes no file, which gives the case where the descriptor cannot be opened.
	const FCase Cases[] = {
		{"BrokenJsonTestPlugin", "{ nope", TEXT("not valid JSON")},
		{"NoVersionTestPlugin", R"({ "Modules": [] })", TEXT("no 'FileVersion' field")},
		{"BadModuleTestPlugin", R"({ "FileVersion": 3, "Modules": [ { "Name": "X", "Type": "Runtime", "LoadingPhase": "Soon" } ] })",
			TEXT("unknown 'LoadingPhase' 'Soon'")},
		{"MissingTestPlugin", nullptr, TEXT("Failed to open descriptor file")},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.PluginName);
		const FString File = Case.Json
			? WriteDescriptor(Case.PluginName, Case.Json)
			: FromUTF8((Root / Case.PluginName / (std::string(Case.PluginName) + ".uplugin")).string());
		FLogCapture Capture;
		FText Reason;
		EXPECT_FALSE(IPluginManager::Get().AddToPluginsList(File, &Reason));
		EXPECT_TRUE(Reason.ToString().Contains(FString(Case.ExpectedReason), ESearchCase::CaseSensitive)) << ToUTF8(Reason.ToString());
		// The error log names the file and repeats the same reason text that was returned to the
		// caller.
		EXPECT_TRUE(Capture.Contains(ELogVerbosity::Error, File)) << ToUTF8(Capture.Messages(ELogVerbosity::Error));
		EXPECT_TRUE(Capture.Contains(ELogVerbosity::Error, Reason.ToString()));
		// A refused plug-in cannot be found afterwards.
		EXPECT_FALSE(IPluginManager::Get().FindPlugin(FromUTF8(Case.PluginName)));
	}
}

TEST_F(PluginManagerTest, LoadsOnlyModulesOfThePhaseThatFitThisProcessInDescriptorOrder)
{
	// Descriptor order is EditorLate (4), RuntimeEarly (1), EditorEarly (2), RuntimeLate (3),
	// split across two phases.
	const FString File = WriteDescriptor("PhaseTestPlugin", DescriptorWithModules(R"(
		{ "Name": "PluginTestEditorLate", "Type": "Editor", "LoadingPhase": "PreDefault" },
		{ "Name": "PluginTestRuntimeEarly", "Type": "Runtime", "LoadingPhase": "PostConfigInit" },
		{ "Name": "PluginTestEditorEarly", "Type": "Editor", "LoadingPhase": "PostConfigInit" },
		{ "Name": "PluginTestRuntimeLate", "Type": "Runtime", "LoadingPhase": "PreDefault" })"));
	IPluginManager& Manager = IPluginManager::Get();
	ASSERT_TRUE(Manager.AddToPluginsList(File));
	FModuleManager& Modules = FModuleManager::Get();
	{
		FScopedProcessKind Game(false, false);
		// As a game process, PostConfigInit loads only the Runtime module, 1. The Editor module of
		// the same phase is skipped.
		EXPECT_TRUE(Manager.LoadModulesForEnabledPlugins(ELoadingPhase::PostConfigInit));
		EXPECT_EQ(ToUTF8(JoinedEvents()), "start 1");
		EXPECT_FALSE(Modules.IsModuleLoaded(TEXT("PluginTestEditorEarly")));
	}
	{
		FScopedProcessKind Editor(true, false);
		// In the editor, PreDefault loads both of its modules in descriptor order, 4 and then 3.
		// The repeated call starts nothing new.
		EXPECT_TRUE(Manager.LoadModulesForEnabledPlugins(ELoadingPhase::PreDefault));
		EXPECT_TRUE(Manager.LoadModulesForEnabledPlugins(ELoadingPhase::PreDefault)) << "a second pass finds them loaded";
		EXPECT_GE(Manager.GetLastCompletedLoadingPhase(), ELoadingPhase::PreDefault) << "other tests may have loaded later phases";
	}
	// 4 comes before 3 because that is descriptor order, and the second pass added no repeated
	// start.
	EXPECT_EQ(ToUTF8(JoinedEvents()), "start 1, start 4, start 3");
	EXPECT_FALSE(Modules.IsModuleLoaded(TEXT("PluginTestEditorEarly"))) << "its phase has passed";

	// The module manager is shared by the whole process, so this test unloads the modules it
	// loaded to keep them out of later tests.
	for (const TCHAR* Name : {TEXT("PluginTestRuntimeEarly"), TEXT("PluginTestEditorLate"), TEXT("PluginTestRuntimeLate")})
	{
		EXPECT_TRUE(Modules.UnloadModule(Name)) << ToUTF8(Name);
	}
}

TEST_F(PluginManagerTest, AModuleThatFailsFailsThePhaseButTheOthersStillLoad)
{
	// The middle entry names a module that has neither a registration nor a library.
	const FString File = WriteDescriptor("FailingTestPlugin", DescriptorWithModules(R"(
		{ "Name": "PluginTestBeforeFailure", "Type": "Runtime", "LoadingPhase": "PostEngineInit" },
		{ "Name": "PluginTestNoSuchModule", "Type": "Runtime", "LoadingPhase": "PostEngineInit" },
		{ "Name": "PluginTestAfterFailure", "Type": "Runtime", "LoadingPhase": "PostEngineInit" })"));
	ASSERT_TRUE(IPluginManager::Get().AddToPluginsList(File));
	FLogCapture Capture;
	// The phase reports false, yet the modules before and after the missing one still start, 5 and
	// then 6.
	EXPECT_FALSE(IPluginManager::Get().LoadModulesForEnabledPlugins(ELoadingPhase::PostEngineInit));
	EXPECT_EQ(ToUTF8(JoinedEvents()), "start 5, start 6");
	// The error names the plug-in, the module and the reason, here a library that was not found.
	EXPECT_TRUE(Capture.Contains(ELogVerbosity::Error,
		TEXT("Plug-in 'FailingTestPlugin' failed to load because module 'PluginTestNoSuchModule' could not be loaded (its library was not found).")))
		<< ToUTF8(Capture.Messages(ELogVerbosity::Error));
	FModuleManager::Get().UnloadModule(TEXT("PluginTestBeforeFailure"));
	FModuleManager::Get().UnloadModule(TEXT("PluginTestAfterFailure"));
}

TEST_F(PluginManagerTest, LoadsAModuleLibraryFromThePluginBinariesDirectory)
{
	const FString File = WriteDescriptor("CoreTestPlugin", DescriptorWithModules(R"(
		{ "Name": "CoreTestModule", "Type": "Runtime", "LoadingPhase": "PreLoadingScreen" })"));
	IPluginManager& Manager = IPluginManager::Get();
	ASSERT_TRUE(Manager.AddToPluginsList(File));
	// Setting a binaries directory needs a listed plug-in, so an unknown name returns false.
	EXPECT_FALSE(Manager.SetPluginBinariesDirectory(TEXT("NoSuchTestPlugin"), TEXT(CORE_TEST_PLUGIN_BINARIES_DIR)));
	ASSERT_TRUE(Manager.SetPluginBinariesDirectory(TEXT("CoreTestPlugin"), TEXT(CORE_TEST_PLUGIN_BINARIES_DIR)));

	FLogCapture Capture;
	// If loading fails, the warnings are printed, since the loader's reason is logged at that
	// level.
	ASSERT_TRUE(Manager.LoadModulesForEnabledPlugins(ELoadingPhase::PreLoadingScreen)) << ToUTF8(Capture.Messages(ELogVerbosity::Warning));
	IModuleInterface* Module = FModuleManager::Get().GetModule(TEXT("CoreTestModule"));
	ASSERT_NE(Module, nullptr);
	// The module in the library logs its own start and shutdown lines, and each must appear
	// exactly once.
	EXPECT_EQ(Capture.Count(ELogVerbosity::Log, TEXT("CoreTestModule started")), 1);

	// The module's code lives in the library on disk, not in this executable.
	Dl_info Info{};
	// Under the usual C++ ABI, the first pointer-sized word of a polymorphic object is its vtable
	// pointer. dladdr maps that address to the file of the library that holds the vtable.
	ASSERT_NE(dladdr(*reinterpret_cast<void**>(Module), &Info), 0);
	EXPECT_EQ(fs::path(Info.dli_fname), fs::path(CORE_TEST_PLUGIN_BINARIES_DIR) / "UnrealEditor-CoreTestModule.so");

	EXPECT_TRUE(FModuleManager::Get().UnloadModule(TEXT("CoreTestModule")));
	EXPECT_EQ(Capture.Count(ELogVerbosity::Log, TEXT("CoreTestModule shut down")), 1);
}

TEST(ModuleManagerLibrary, LoadsFromABinariesDirectoryAndClosesTheLibraryOnUnload)
{
	const std::string LibraryPath = std::string(CORE_TEST_PLUGIN_BINARIES_DIR) + "/UnrealEditor-CoreTestModule.so";
	FModuleManager& Manager = FModuleManager::Get();
	// The same directory is given to the module manager directly, without a plug-in.
	Manager.AddBinariesDirectory(TEXT(CORE_TEST_PLUGIN_BINARIES_DIR));
	EXPECT_TRUE(Manager.ModuleExists(TEXT("CoreTestModule")));

	FLogCapture Capture;
	// Two rounds show that a module can load again after an unload, with each log count growing by
	// one per round.
	for (int32 Round = 1; Round <= 2; ++Round)
	{
		SCOPED_TRACE(Round);
		EModuleLoadResult Result = EModuleLoadResult::FileNotFound;
		ASSERT_NE(Manager.LoadModuleWithFailureReason(TEXT("CoreTestModule"), Result), nullptr) << ToUTF8(Capture.Messages(ELogVerbosity::Warning));
		EXPECT_EQ(Result, EModuleLoadResult::Success);
		EXPECT_TRUE(Manager.IsModuleLoaded(TEXT("CoreTestModule")));
		EXPECT_EQ(Capture.Count(ELogVerbosity::Log, TEXT("CoreTestModule started")), Round);

		EXPECT_TRUE(Manager.UnloadModule(TEXT("CoreTestModule")));
		EXPECT_EQ(Capture.Count(ELogVerbosity::Log, TEXT("CoreTestModule shut down")), Round);
		// RTLD_NOLOAD only finds a library that is still open.
		void* StillOpen = dlopen(LibraryPath.c_str(), RTLD_NOW | RTLD_NOLOAD);
		EXPECT_EQ(StillOpen, nullptr);
		// If the library is still open, this releases the extra reference just taken, so it does
		// not hold the library open into the next round.
		if (StillOpen)
		{
			dlclose(StillOpen);
		}
	}
}
