/*
 * End-to-end tests of IAssetTools::MigratePackages on a temporary disk layout. The fixture builds
 * a source project, a second project and a plug-in folder, sets the project directory to the
 * source, and records every broadcast of the package-migration event into Steps. Each test saves
 * static-mesh packages, migrates them, then checks the recorded steps, the messages kept by the
 * asset-tools test control, and the files at the destination. TearDown reverses SetUp: it
 * unsubscribes, resets file-manager failures, lets garbage collection take the meshes, clears the
 * project directory and deletes the tree.
 */
#include "IAssetTools.h"

#include "Engine/StaticMesh.h"
#include "HAL/FileManager.h"
#include "Misc/FileHelper.h"
#include "Misc/PackageName.h"
#include "Misc/Paths.h"
#include "PackageMigrationContext.h"
#include "Tests/AssetToolsTestControl.h"
#include "Tests/FileManagerTestControl.h"
#include "Tests/PackageTestControl.h"
#include "Tests/PathsTestControl.h"
#include "UObject/GarbageCollection.h"
#include "UObject/Linker.h"
#include "UObject/Package.h"
#include "UObject/UObjectGlobals.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

namespace
{
	using UE::AssetTools::FPackageMigrationContext;
	using EStep = FPackageMigrationContext::EPackageMigrationStep;

	/** What a listener saw at one step. */
	struct FSeenStep
	{
		// NumInstanced counts packages that already had an instanced package when the step was
		// broadcast; NumFilesAtDestination counts destination files already on disk at that
		// moment.
		EStep Step = EStep::BeginMigration;
		FString RootPath;
		TArray<FString> Packages;
		int32 NumInstanced = 0;
		int32 NumFilesAtDestination = 0;
	};

	/**
	 * This project and two destinations on disk, and a listener on the migration event:
	 *
	 *   <Root>/Source/Content/       this project's /Game/
	 *   <Root>/Dest/Content/         another project
	 *   <Root>/Plug/Plug.uplugin     a plug-in with its Content/
	 */
	class AssetToolsMigrationTest : public ::testing::Test
	{
	protected:
		virtual void SetUp() override
		{
			// The process id keeps concurrent test processes apart; remove_all clears any tree
			// left under the same name.
			const std::filesystem::path Root = std::filesystem::temp_directory_path() / ("AssetToolsMigrationTest-" + std::to_string(getpid()));
			std::filesystem::remove_all(Root);
			RootDir = UTF8_TO_TCHAR(Root.string().c_str());
			ASSERT_TRUE(IFileManager::Get().MakeDirectory(*(RootDir / TEXT("Source/Content")), true));
			ASSERT_TRUE(IFileManager::Get().MakeDirectory(*(RootDir / TEXT("Dest/Content")), true));
			ASSERT_TRUE(IFileManager::Get().MakeDirectory(*(RootDir / TEXT("Plug/Content")), true));
			// A .uplugin file beside Content lets the migration mount Plug/Content under /Plug/;
			// its content is just an empty JSON object.
			ASSERT_TRUE(FFileHelper::SaveStringToFile(TEXT("{}"), *(RootDir / TEXT("Plug/Plug.uplugin"))));
			// The trailing slash matters; the same directory is reset to empty in TearDown.
			FPathsTestControl::SetProjectDir(RootDir / TEXT("Source/"));
			// The lambda captures this, so it must be removed in TearDown before the fixture is
			// destroyed.
			Handle = IAssetTools::Get().GetOnPackageMigration().AddLambda([this](FPackageMigrationContext& Context) {
				FSeenStep Seen;
				Seen.Step = Context.GetCurrentStep();
				Seen.RootPath = Context.GetDestinationMountPoint().GetRootPath();
				for (const FPackageMigrationContext::FMigrationPackageData& Data : Context.GetMigrationPackagesData())
				{
					Seen.Packages.Add(Data.GetOriginalPackageName() + TEXT(" -> ") + Data.GetDestinationFilename());
					Seen.NumInstanced += Data.GetInstancedPackage() ? 1 : 0;
					// File existence is checked at broadcast time, which shows the step at which
					// files first appear.
					Seen.NumFilesAtDestination += IFileManager::Get().FileExists(*Data.GetDestinationFilename()) ? 1 : 0;
				}
				Steps.Add(Seen);
			});
		}

		virtual void TearDown() override
		{
			IAssetTools::Get().GetOnPackageMigration().Remove(Handle);
			FFileManagerTestControl::Reset();
			for (UStaticMesh* Mesh : Meshes)
			{
				// Without RF_Standalone the meshes can be reclaimed by the next CollectGarbage.
				Mesh->ClearFlags(RF_Standalone);
			}
			CollectGarbage();
			FPathsTestControl::SetProjectDir(FString());
			IFileManager::Get().DeleteDirectory(*RootDir, false, true);
		}

		// When SaveOlderLayout is given, it writes the package in place of UPackage::SavePackage;
		// either way the file lands at the package's own path, e.g. /Game/Tree becomes
		// <Root>/Source/Content/Tree.uasset.
		FString SaveMesh(const FString& PackageName, bool (*SaveOlderLayout)(UPackage*, const TCHAR*) = nullptr)
		{
			UPackage* Package = CreatePackage(*PackageName);
			UStaticMesh* Mesh = NewObject<UStaticMesh>(Package, FName(*FPackageName::GetShortName(PackageName)), RF_Public | RF_Standalone);
			Meshes.Add(Mesh);
			const FString Filename = FPackageName::LongPackageNameToFilename(PackageName, FPackageName::GetAssetPackageExtension());
			FSavePackageArgs Args;
			EXPECT_TRUE(SaveOlderLayout ? SaveOlderLayout(Package, *Filename) : UPackage::SavePackage(Package, Mesh, *Filename, Args));
			return Filename;
		}

		std::vector<std::string> Migrate(const TArray<FName>& PackageNames, const FString& Destination)
		{
			IAssetTools::Get().MigratePackages(PackageNames, Destination);
			std::vector<std::string> Lines;
			// Each message becomes a plain line prefixed "error: " or "other: ", so an empty
			// vector means the migration reported nothing.
			for (const FPackageMigrationContext::FMigrationMessage& Message : FAssetToolsTestControl::GetLastMigrationMessages())
			{
				Lines.push_back(std::string(Message.Kind == FPackageMigrationContext::EMessageKind::Error ? "error: " : "other: ") + ToUTF8(Message.Text.ToString()));
			}
			return Lines;
		}

		static std::string ReadFile(const FString& Path)
		{
			FString Text;
			FFileHelper::LoadFileToString(Text, *Path);
			return ToUTF8(Text);
		}

		FString RootDir;
		FDelegateHandle Handle;
		TArray<FSeenStep> Steps;
		TArray<UStaticMesh*> Meshes;
	};
} // namespace

TEST_F(AssetToolsMigrationTest, CopiesPackagesAndTheirSidecarsBroadcastingEveryStepInOrder)
{
	// Saved as builds before named sidecars did, so its sidecar is "Rock.ubulk" whether it has payloads or not.
	const FString Rock = SaveMesh(TEXT("/Game/Meshes/Rock"), &FPackageTestControl::SaveUnnamedSidecarPackage);
	ASSERT_TRUE(FFileHelper::SaveStringToFile(TEXT("payloads"), *FLinker::FindSidecarFilename(Rock)));
	const FString Tree = SaveMesh(TEXT("/Game/Tree"));
	// A sidecar left by an earlier migration of a package that has none now must not stay beside it.
	const FString DestContent = RootDir / TEXT("Dest/Content");
	ASSERT_TRUE(FFileHelper::SaveStringToFile(TEXT("stale"), *(DestContent / TEXT("Tree.ubulk"))));

	// The lowercase duplicate of Rock must be merged, since only two packages appear in every step
	// after the first.
	EXPECT_TRUE(Migrate({TEXT("/Game/Meshes/Rock"), TEXT("/game/meshes/rock"), TEXT("/Game/Tree")}, DestContent + TEXT("/")).empty());

	// Eleven steps, each broadcast once and in enum order, so the step value equals its index.
	ASSERT_EQ(Steps.Num(), 11);
	const TArray<FString> Packages = {
		TEXT("/Game/Meshes/Rock -> ") + DestContent + TEXT("/Meshes/Rock.uasset"), TEXT("/Game/Tree -> ") + DestContent + TEXT("/Tree.uasset")};
	for (int32 Index = 0; Index < Steps.Num(); ++Index)
	{
		SCOPED_TRACE(Index);
		const FSeenStep& Seen = Steps[Index];
		EXPECT_EQ(static_cast<int32>(Seen.Step), Index);
		EXPECT_EQ(ToUTF8(Seen.RootPath), "/Game/");
		// BeginMigration, at index 0, is broadcast before any package is listed.
		EXPECT_EQ(Seen.Packages.Num(), Index == 0 ? 0 : 2);
		if (Index > 0)
		{
			EXPECT_EQ(ToUTF8(Seen.Packages[0]), ToUTF8(Packages[0]));
			EXPECT_EQ(ToUTF8(Seen.Packages[1]), ToUTF8(Packages[1]));
		}
		// Instanced packages exist only in the loaded and saved steps.
		const bool bLoaded = Seen.Step == EStep::InstancedPackagesLoaded || Seen.Step == EStep::InstancedPackagesSaved;
		EXPECT_EQ(Seen.NumInstanced, bLoaded ? 2 : 0);
		// Files appear at the destination from InstancedPackagesSaved onward, never earlier.
		EXPECT_EQ(Seen.NumFilesAtDestination, Index >= static_cast<int32>(EStep::InstancedPackagesSaved) ? 2 : 0);
	}
	EXPECT_EQ(ReadFile(DestContent / TEXT("Meshes/Rock.ubulk")), "payloads");
	EXPECT_EQ(IFileManager::Get().FileSize(*(DestContent / TEXT("Meshes/Rock.uasset"))), IFileManager::Get().FileSize(*Rock));
	EXPECT_EQ(IFileManager::Get().FileSize(*(DestContent / TEXT("Tree.uasset"))), IFileManager::Get().FileSize(*Tree));
	// The stale Tree.ubulk must be removed, since Tree was saved without a sidecar.
	EXPECT_FALSE(IFileManager::Get().FileExists(*(DestContent / TEXT("Tree.ubulk"))));
}

TEST_F(AssetToolsMigrationTest, APluginContentFolderIsMountedUnderThePluginsName)
{
	SaveMesh(TEXT("/Game/Rock"));
	EXPECT_TRUE(Migrate({TEXT("/Game/Rock")}, RootDir / TEXT("Plug/Content")).empty());
	ASSERT_FALSE(Steps.IsEmpty());
	// Plug/Content is mounted under the plug-in's name taken from the .uplugin file, not under
	// /Game/.
	EXPECT_EQ(ToUTF8(Steps[0].RootPath), "/Plug/");
	EXPECT_TRUE(IFileManager::Get().FileExists(*(RootDir / TEXT("Plug/Content/Rock.uasset"))));
}

TEST_F(AssetToolsMigrationTest, UnusableDestinationsAreRefusedBeforeAnyStep)
{
	SaveMesh(TEXT("/Game/Rock"));
	const FString Missing = RootDir / TEXT("Missing/Content");
	const FString NotContent = RootDir / TEXT("Dest");
	const FString Own = RootDir / TEXT("Source/Content/");
	// Each refusal gives exactly one error, and Steps stays empty for all three.
	EXPECT_EQ(Migrate({TEXT("/Game/Rock")}, Missing), std::vector<std::string>{"error: The destination folder '" + ToUTF8(Missing) + "' does not exist."});
	EXPECT_EQ(Migrate({TEXT("/Game/Rock")}, NotContent),
		std::vector<std::string>{"error: Packages migrate into the Content folder of a project or a plugin, not into '" + ToUTF8(NotContent) + "'."});
	// The project's own Content folder is refused even when given with a trailing slash.
	EXPECT_EQ(Migrate({TEXT("/Game/Rock")}, Own), std::vector<std::string>{"error: The destination is this project's own Content folder."});
	EXPECT_TRUE(Steps.IsEmpty());
	EXPECT_FALSE(IFileManager::Get().FileExists(*(NotContent / TEXT("Rock.uasset"))));
}

TEST_F(AssetToolsMigrationTest, PackagesThatCannotBeMigratedAreReportedAndLeftOutOfTheSavedStep)
{
	SaveMesh(TEXT("/Game/Rock"));
	SaveMesh(TEXT("/Game/Blocked/Tree"));
	const FString DestContent = RootDir / TEXT("Dest/Content");
	// Copies into Blocked fail, so Tree fails while Rock succeeds.
	FFileManagerTestControl::FailCopiesUnder(DestContent / TEXT("Blocked"));
	const std::vector<std::string> Expected = {"error: '/Game/Unsaved' is not a saved package, so it was not migrated.",
		"error: Could not migrate '/Game/Blocked/Tree' to '" + ToUTF8(DestContent) + "/Blocked/Tree.uasset'."};
	EXPECT_EQ(Migrate({TEXT("/Game/Rock"), TEXT("/Game/Unsaved"), TEXT("/Game/Blocked/Tree")}, DestContent), Expected);
	const FSeenStep* Saved = Steps.FindByPredicate([](const FSeenStep& Seen) { return Seen.Step == EStep::InstancedPackagesSaved; });
	ASSERT_NE(Saved, nullptr);
	// Only Rock reaches the saved step: Unsaved has no file and Tree's copy failed.
	ASSERT_EQ(Saved->Packages.Num(), 1);
	EXPECT_EQ(ToUTF8(Saved->Packages[0]), "/Game/Rock -> " + ToUTF8(DestContent) + "/Rock.uasset");
	EXPECT_TRUE(IFileManager::Get().FileExists(*(DestContent / TEXT("Rock.uasset"))));
}
