/*
 * Tests the migration hook that carries Alembic caches along with migrated subdivision assets.
 * There are three levels of coverage: the pure planner PlanAlembicMigration and the
 * destination-folder helpers, HandleAlembicPackageMigration called directly on a hand-built
 * context, and full IAssetTools::MigratePackages runs. The fixture builds a source project and a
 * destination project under a pid-named temporary folder. It points the project directory at the
 * source, starts Slate and the main frame, and binds the hook. Conflict dialogs are answered by
 * modal handlers queued in advance, which record each dialog's widget tree and are consumed in
 * order. Reports are compared as vectors of "kind: text" lines.
 */
#include "Editor/SubdivAlembicMigration.h"

#include "Framework/Application/SlateApplication.h"
#include "HAL/FileManager.h"
#include "IAssetTools.h"
#include "Interfaces/IMainFrameModule.h"
#include "Misc/App.h"
#include "Misc/FileHelper.h"
#include "Misc/PackageName.h"
#include "Misc/Paths.h"
#include "PackageMigrationContext.h"
#include "SubdivAlembicPath.h"
#include "SubdivInfo.h"
#include "Tests/AssetToolsTestControl.h"
#include "Tests/FileManagerTestControl.h"
#include "Tests/PathsTestControl.h"
#include "Tests/SlateApplicationTestControl.h"
#include "Tests/SlateTestDriver.h"
#include "UObject/GarbageCollection.h"
#include "UObject/Package.h"
#include "UObject/UObjectGlobals.h"
#include "Widgets/SWindow.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

namespace
{
	using UE::AssetTools::FPackageMigrationContext;
	using EStep = FPackageMigrationContext::EPackageMigrationStep;

	// This cache path is stored relative to a project folder. It serves as the stored value in
	// most tests and also as the cache's path relative to the destination project.
	const TCHAR* const SharedStored = TEXT("AlembicSource/Shots/S50.abc");

	/** The report as "kind: text" lines, so a mismatch prints whole. */
	std::vector<std::string> DescribeReport(const TArray<FPackageMigrationContext::FMigrationMessage>& Messages)
	{
		std::vector<std::string> Lines;
		for (const FPackageMigrationContext::FMigrationMessage& Message : Messages)
		{
			// Any kind other than Success or Warning is printed as "error".
			const char* Kind = Message.Kind == FPackageMigrationContext::EMessageKind::Success ? "success"
				: Message.Kind == FPackageMigrationContext::EMessageKind::Warning              ? "warning"
																							   : "error";
			Lines.push_back(std::string(Kind) + ": " + ToUTF8(Message.Text.ToString()));
		}
		return Lines;
	}

	// Expected report line for a successful copy: the stored path as written in the asset,
	// followed by the full destination path.
	std::string Copied(const FString& Stored, const FString& DestPath)
	{
		return ToUTF8(FString::Printf(TEXT("success: Copied Alembic cache '%s' to '%s'."), *Stored, *DestPath));
	}

	// Expected warning for an asset that stores an absolute cache path. The stored path appears
	// twice in the text.
	std::string SkippedAbsolute(const FString& PackageName, const FString& Stored)
	{
		return ToUTF8(FString::Printf(
			TEXT("warning: '%s' stores its Alembic cache as an absolute path ('%s'), so Migrate cannot carry it to the destination project. Most assets in this state were cooked before this project supported portable relative paths, and their cache may already live inside this project -- just not stored that way. Re-cook the asset in the source project to make the path portable; otherwise the destination machine must be able to reach '%s' itself."),
			*PackageName, *Stored, *Stored));
	}

	// Expected warning for an unattended run that kept an existing destination file. It names only
	// the file's leaf, for example S10.abc.
	std::string UnattendedKeep(const FString& FileName)
	{
		return ToUTF8(FString::Printf(
			TEXT("warning: Unattended migration: kept the existing '%s' at the destination instead of replacing it with the source cache."), *FileName));
	}

	/**
	 * Two projects on disk, the migration hook bound, Slate and the main frame up:
	 *
	 *   <Root>/Source/               this project (FPaths::ProjectDir), Content/ mounted as /Game/
	 *   <Root>/Target/Dest/          the destination project: Dest.uproject, Content/
	 *   <Root>/Target/Plug/          a plug-in: Plug.uplugin, Content/
	 */
	class SubdivAlembicMigrationTest : public ::testing::Test
	{
	protected:
		virtual void SetUp() override
		{
			const std::filesystem::path Root = std::filesystem::temp_directory_path() / ("SubdivAlembicMigrationTest-" + std::to_string(getpid()));
			std::filesystem::remove_all(Root);
			RootDir = UTF8_TO_TCHAR(Root.string().c_str());
			// The trailing slash lets SourceProjectDir + stored path form a full path by plain
			// concatenation, which the missing-cache test relies on.
			SourceProjectDir = RootDir / TEXT("Source/");
			DestProjectDir = RootDir / TEXT("Target/Dest");
			DestContentDir = DestProjectDir / TEXT("Content");
			ASSERT_TRUE(IFileManager::Get().MakeDirectory(*(SourceProjectDir / TEXT("Content")), true));
			ASSERT_TRUE(IFileManager::Get().MakeDirectory(*DestContentDir, true));
			// An empty Dest.uproject marks Target/Dest as a project folder. The plug-in test uses
			// a .uplugin file instead and gets a different report.
			ASSERT_TRUE(FFileHelper::SaveStringToFile(TEXT("{}"), *(DestProjectDir / TEXT("Dest.uproject"))));
			// The project directory is set before the hook is bound, so relative stored paths
			// resolve under Source rather than under the test binary's own directory.
			FPathsTestControl::SetProjectDir(SourceProjectDir);
			FSlateApplication::Create();
			IMainFrameModule::Get().CreateDefaultMainFrame(false, false);
			RegisterAlembicMigrationHook();
		}

		virtual void TearDown() override
		{
			UnregisterAlembicMigrationHook();
			// Every handler queued with AnswerWith must have been used by a dialog. A handler
			// still queued here fails the test.
			EXPECT_EQ(FSlateApplicationTestControl::GetNumQueuedModalHandlers(), 0) << "a dialog the test expected never opened";
			FSlateApplicationTestControl::ClearModalHandlers();
			FSlateApplication::Shutdown();
			FApp::SetUnattended(false);
			FFileManagerTestControl::Reset();
			// SaveAsset creates assets with RF_Standalone. That flag must be cleared before
			// CollectGarbage, or the assets would survive collection into the next test.
			for (USubdivInfo* Asset : Assets)
			{
				Asset->ClearFlags(RF_Standalone);
			}
			Assets.Reset();
			CollectGarbage();
			// The project directory is reset to empty so that the override set in SetUp does not
			// carry into later tests.
			FPathsTestControl::SetProjectDir(FString());
			IFileManager::Get().DeleteDirectory(*RootDir, false, true);
		}

		/** An asset of this project cooked from StoredPath (empty: not from Alembic), saved under /Game/. */
		USubdivInfo* SaveAsset(const FString& PackageName, const FString& StoredPath)
		{
			// The object is named after the package's short name, for example ShotA for
			// /Game/Shots/ShotA. It is saved to the file that /Game maps to, which lies under
			// Source/Content.
			UPackage* Package = CreatePackage(*PackageName);
			USubdivInfo* Info = NewObject<USubdivInfo>(Package, FName(*FPackageName::GetShortName(PackageName)), RF_Public | RF_Standalone);
			Info->SourceAlembicPath = StoredPath;
			FSavePackageArgs Args;
			// EXPECT is used instead of ASSERT because a fatal assertion cannot return from a
			// function that must return a value.
			EXPECT_TRUE(UPackage::SavePackage(Package, Info, *FPackageName::LongPackageNameToFilename(PackageName, TEXT(".uasset")), Args));
			Assets.Add(Info);
			return Info;
		}

		/** A cache of this project at Relative, holding Text. */
		FString WriteSourceCache(const FString& Relative, const FString& Text)
		{
			const FString Path = SourceProjectDir / Relative;
			EXPECT_TRUE(FFileHelper::SaveStringToFile(Text, *Path));
			return Path;
		}

		FString WriteDestFile(const FString& Relative, const FString& Text, const FDateTime& Time)
		{
			const FString Path = DestProjectDir / Relative;
			EXPECT_TRUE(FFileHelper::SaveStringToFile(Text, *Path));
			// A fixed timestamp gives the conflict dialog a known modified time to show. It also
			// lets a test prove the file was not rewritten.
			EXPECT_TRUE(IFileManager::Get().SetTimeStamp(*Path, Time));
			return Path;
		}

		/** Migrates the packages into ContentDir (the destination project's by default) and gives the report. */
		std::vector<std::string> Migrate(const TArray<FString>& PackageNames, const FString& ContentDir = FString())
		{
			TArray<FName> Names;
			for (const FString& Name : PackageNames)
			{
				Names.Add(FName(*Name));
			}
			// An empty ContentDir selects the destination project's Content folder. The report is
			// then read from the test control's record of the last migration.
			IAssetTools::Get().MigratePackages(Names, ContentDir.IsEmpty() ? DestContentDir : ContentDir);
			return DescribeReport(FAssetToolsTestControl::GetLastMigrationMessages());
		}

		/** Answers the next conflict dialog with the button labelled Label, keeping the dialog's tree. */
		void AnswerWith(const FString& Label)
		{
			// Each call queues one handler, and dialogs take handlers in the order they were
			// queued. Handlers queued first therefore answer the first dialogs to open.
			FSlateApplicationTestControl::QueueModalHandler([this, Label](const TSharedRef<SWindow>& Window) {
				DialogTrees.Add(FSlateTestDriver::DescribeWidgetTree(Window));
				const TSharedPtr<SWidget> Button = FSlateTestDriver::FindByText(Window, Label);
				// A failed ASSERT inside the lambda returns only from the lambda. The test is
				// marked failed and the button is not clicked.
				ASSERT_TRUE(Button.IsValid());
				EXPECT_TRUE(FSlateTestDriver::Click(Button.ToSharedRef()));
			});
		}

		static FString ReadText(const FString& Path)
		{
			FString Text;
			FFileHelper::LoadFileToString(Text, *Path);
			return Text;
		}

		/** Every file under Directory, relative to it, sorted. */
		static std::vector<std::string> ListFiles(const FString& Directory)
		{
			std::vector<std::string> Files;
			const std::filesystem::path Base(ToUTF8(Directory));
			// A missing directory yields an empty list instead of an exception from the directory
			// iterator.
			if (std::filesystem::exists(Base))
			{
				for (const std::filesystem::directory_entry& Entry : std::filesystem::recursive_directory_iterator(Base))
				{
					if (Entry.is_regular_file())
					{
						Files.push_back(std::filesystem::relative(Entry.path(), Base).generic_string());
					}
				}
			}
			// Sorting makes the comparison independent of the order in which the directory
			// iterator returns entries.
			std::sort(Files.begin(), Files.end());
			return Files;
		}

		FString RootDir;
		FString SourceProjectDir;
		FString DestProjectDir;
		FString DestContentDir;
		// One widget-tree description per answered dialog, in the order the dialogs opened.
		TArray<FString> DialogTrees;
		// Every asset made by SaveAsset, kept so TearDown can clear RF_Standalone on each one.
		TArray<USubdivInfo*> Assets;
	};
} // namespace

TEST(SubdivAlembicMigrationPlan, SharedCacheIsCopiedOnceAndAnAbsoluteOneIsSkipped)
{
	// This test uses no fixture, so it makes and removes its own pid-named folder. The folder
	// gives a real destination tree on local disk.
	const std::filesystem::path Root = std::filesystem::temp_directory_path() / ("SubdivAlembicMigrationPlan-" + std::to_string(getpid()));
	std::filesystem::create_directories(Root / "Proj" / "Dest" / "Content");
	const FString RootDir = UTF8_TO_TCHAR(Root.string().c_str());
	const TArray<FMigratedAlembicAsset> Assets = {
		{TEXT("/Game/Shots/ShotA"), SharedStored},
		{TEXT("/Game/Shots/ShotB"), SharedStored},
		{TEXT("/Game/Shots/ShotC"), SharedStored},
		{TEXT("/Game/Shots/ShotD"), TEXT("D:/Exports/S50.abc")},
	};
	// Four spellings of the destination are tried: local or W: drive, each with and without a
	// trailing slash. Every spelling must plan the same copy into the folder above Content.
	for (const FString& ContentDir : {RootDir / TEXT("Proj/Dest/Content/"), RootDir / TEXT("Proj/Dest/Content"), FString(TEXT("W:/Proj/Dest/Content/")),
			 FString(TEXT("W:/Proj/Dest/Content"))})
	{
		SCOPED_TRACE(ToUTF8(ContentDir));
		const FString ProjectDir = ContentDir.StartsWith(TEXT("W:")) ? FString(TEXT("W:/Proj/Dest")) : RootDir / TEXT("Proj/Dest");
		// The outputs start with stale entries to show that the planner replaces their contents
		// instead of appending to them.
		TArray<FAlembicMigrationCopy> Copies = {{TEXT("stale"), TEXT("stale"), TEXT("stale")}};
		TArray<FString> Skipped = {TEXT("stale")};
		PlanAlembicMigration(Assets, ContentDir, Copies, Skipped);
		ASSERT_EQ(Copies.Num(), 1);
		// The source is the stored path appended to the full form of this project's directory.
		EXPECT_EQ(ToUTF8(Copies[0].SourcePath), ToUTF8(FPaths::ConvertRelativePathToFull(FPaths::ProjectDir()) + SharedStored));
		// Three assets share one stored path, and they must produce a single copy. The absolute
		// path of ShotD is listed as skipped and produces no copy.
		EXPECT_EQ(ToUTF8(Copies[0].DestPath), ToUTF8(ProjectDir + TEXT("/AlembicSource/Shots/S50.abc")));
		EXPECT_EQ(ToUTF8(Copies[0].StoredPath), ToUTF8(SharedStored));
		ASSERT_EQ(Skipped.Num(), 1);
		EXPECT_EQ(ToUTF8(Skipped[0]), "/Game/Shots/ShotD");
	}
	std::filesystem::remove_all(Root);
}

// Stored paths are compared after normalization but case-sensitively. A, C (with "." and ".."
// segments) and D (with backslashes) all normalize to the same path, so they give one copy. B
// differs only in case and gives a second copy. E has an empty stored path, meaning it was not
// cooked from Alembic, so it is neither copied nor skipped.
TEST(SubdivAlembicMigrationPlan, CachesThatDifferOnlyInCaseAreTwoAndSpellingsOfOnePathAreOne)
{
	const TArray<FMigratedAlembicAsset> Assets = {
		{TEXT("/Game/A"), TEXT("AlembicSource/Shots/S50.abc")},
		{TEXT("/Game/B"), TEXT("AlembicSource/Shots/s50.abc")},
		{TEXT("/Game/C"), TEXT("AlembicSource/./Takes/../Shots/S50.abc")},
		{TEXT("/Game/D"), TEXT("AlembicSource\\Shots\\S50.abc")},
		{TEXT("/Game/E"), FString()},
	};
	TArray<FAlembicMigrationCopy> Copies;
	TArray<FString> Skipped;
	PlanAlembicMigration(Assets, TEXT("W:/Proj/Dest/Content"), Copies, Skipped);
	ASSERT_EQ(Copies.Num(), 2);
	// Copies follow the order in which each distinct path first appears. The second copy keeps B's
	// own lowercase stored path.
	EXPECT_EQ(ToUTF8(Copies[0].DestPath), "W:/Proj/Dest/AlembicSource/Shots/S50.abc");
	EXPECT_EQ(ToUTF8(Copies[1].DestPath), "W:/Proj/Dest/AlembicSource/Shots/s50.abc");
	EXPECT_EQ(ToUTF8(Copies[1].StoredPath), "AlembicSource/Shots/s50.abc");
	EXPECT_TRUE(Skipped.IsEmpty());
}

TEST(SubdivAlembicMigrationPlan, StoredPathsThatLeaveTheDestinationProjectAreSkipped)
{
	// Every entry here resolves to a location that is not a file inside the project. Some climb
	// above the root, such as "../Shared/S50.abc". Others, such as "AlembicSource/.." and ".",
	// resolve to the project folder itself.
	const TCHAR* const Escaping[] = {
		TEXT("../Shared/S50.abc"),
		TEXT("AlembicSource/../../Shared/S50.abc"),
		TEXT("AlembicSource/../../../../../../S50.abc"),
		TEXT(".."),
		TEXT("AlembicSource/.."),
		TEXT("."),
	};
	for (const TCHAR* Stored : Escaping)
	{
		SCOPED_TRACE(ToUTF8(Stored));
		TArray<FAlembicMigrationCopy> Copies;
		TArray<FString> Skipped;
		PlanAlembicMigration({{TEXT("/Game/Escaping"), Stored}}, TEXT("W:/Proj/Dest/Content/"), Copies, Skipped);
		EXPECT_TRUE(Copies.IsEmpty()) << (Copies.IsEmpty() ? std::string() : ToUTF8(Copies[0].DestPath));
		ASSERT_EQ(Skipped.Num(), 1);
		EXPECT_EQ(ToUTF8(Skipped[0]), "/Game/Escaping");
	}
}

TEST(SubdivAlembicMigrationPlan, ADestinationOnANetworkShareKeepsItsLeadingDoubleSlash)
{
	struct FCase
	{
		const TCHAR* ContentDir;
		const TCHAR* Stored;
		const char* DestPath;
	};
	// With a UNC destination, a backslash spelling is turned into forward slashes and a doubled
	// slash inside the stored path collapses. The leading "//" must survive. A null DestPath marks
	// a case that must be skipped instead of copied.
	const FCase Cases[] = {
		{TEXT("//server/share/Proj/Content/"), SharedStored, "//server/share/Proj/AlembicSource/Shots/S50.abc"},
		{TEXT("\\\\server\\share\\Proj\\Content"), SharedStored, "//server/share/Proj/AlembicSource/Shots/S50.abc"},
		{TEXT("//server/share/Proj/Content/"), TEXT("AlembicSource//Shots/./S50.abc"), "//server/share/Proj/AlembicSource/Shots/S50.abc"},
		{TEXT("//server/share/Proj/Content/"), TEXT("../Other/S50.abc"), nullptr},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(ToUTF8(FString(Case.ContentDir) + TEXT(" + ") + Case.Stored));
		TArray<FAlembicMigrationCopy> Copies;
		TArray<FString> Skipped;
		PlanAlembicMigration({{TEXT("/Game/Shots/ShotA"), Case.Stored}}, Case.ContentDir, Copies, Skipped);
		if (!Case.DestPath)
		{
			EXPECT_TRUE(Copies.IsEmpty()) << (Copies.IsEmpty() ? std::string() : ToUTF8(Copies[0].DestPath));
			EXPECT_EQ(Skipped.Num(), 1);
			continue;
		}
		ASSERT_EQ(Copies.Num(), 1) << "skipped: " << (Skipped.IsEmpty() ? std::string() : ToUTF8(Skipped[0]));
		EXPECT_EQ(ToUTF8(Copies[0].DestPath), Case.DestPath);
		EXPECT_TRUE(Skipped.IsEmpty());
	}
}

TEST(SubdivAlembicMigrationPlan, AContentFolderWithoutAProjectFolderPlansNothing)
{
	// Each of these content folders has no parent folder that could be a project. The helper must
	// therefore return an empty project directory.
	for (const TCHAR* ContentDir : {TEXT("/Content/"), TEXT("/Content"), TEXT("")})
	{
		SCOPED_TRACE(ToUTF8(ContentDir));
		EXPECT_TRUE(GetDestinationProjectDir(ContentDir).IsEmpty());
		TArray<FAlembicMigrationCopy> Copies;
		TArray<FString> Skipped;
		PlanAlembicMigration({{TEXT("/Game/A"), SharedStored}, {TEXT("/Game/B"), TEXT("/mnt/Exports/S50.abc")}, {TEXT("/Game/C"), FString()}}, ContentDir, Copies, Skipped);
		EXPECT_TRUE(Copies.IsEmpty());
		// With no project folder, the relative path and the absolute path are both skipped, in
		// input order. The empty stored path is still ignored.
		ASSERT_EQ(Skipped.Num(), 2);
		EXPECT_EQ(ToUTF8(Skipped[0]), "/Game/A");
		EXPECT_EQ(ToUTF8(Skipped[1]), "/Game/B");
	}
}

TEST(SubdivAlembicMigrationContentDir, IsCutFromTheFirstDestinationFileThatEndsWithItsPackagePath)
{
	struct FCase
	{
		const char* Name;
		TArray<TPair<FString, FString>> Entries;
		FString Expected;
	};
	// The content folder is what remains of the destination file after its package path below the
	// mount point is removed. For example, /Game/Meshes/Rock with
	// D:/Other/Content/Meshes/Rock.uasset leaves D:/Other/Content/, and the extension (.umap too)
	// is ignored. The first entry that fits wins. A package outside the mount point is passed
	// over, and the match must start at a path segment. A file name with nothing before it, or no
	// entries at all, gives an empty result.
	const FCase Cases[] = {
		{"Nested", {{TEXT("/Game/Meshes/Rock"), TEXT("D:/Other/Content/Meshes/Rock.uasset")}}, TEXT("D:/Other/Content/")},
		{"AtTheRoot", {{TEXT("/Game/Rock"), TEXT("D:/Other/Content/Rock.umap")}}, TEXT("D:/Other/Content/")},
		{"UnsplittablePassedOver",
			{{TEXT("/Unmounted/Rock"), TEXT("D:/Wrong/Rock.uasset")}, {TEXT("/Game/Meshes/Rock"), TEXT("D:/Other/Content/Meshes/Rock.uasset")}},
			TEXT("D:/Other/Content/")},
		{"OnlyAtASegmentStart", {{TEXT("/Game/Rock"), TEXT("D:/Other/Content/BigRock.uasset")}}, FString()},
		{"NotItsOwnPath", {{TEXT("/Game/Meshes/Rock"), TEXT("D:/Other/Content/Props/Rock.uasset")}}, FString()},
		{"WholeNameIsNotEnough", {{TEXT("/Game/Rock"), TEXT("Rock.uasset")}}, FString()},
		{"None", {}, FString()},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		// A fresh context per case mounts /Game/ at D:/Other/Content for that case only. Each
		// entry uses the same name as both its source and its destination package name.
		FPackageMigrationContext Context(FPackageMigrationContext::FScopedMountPoint(TEXT("/Game/"), TEXT("D:/Other/Content")));
		for (const TPair<FString, FString>& Entry : Case.Entries)
		{
			Context.AddMigrationPackageData(FPackageMigrationContext::FMigrationPackageData(Entry.Key, Entry.Key, Entry.Value));
		}
		EXPECT_EQ(ToUTF8(FindDestinationContentDir(Context)), ToUTF8(Case.Expected));
	}
}

TEST_F(SubdivAlembicMigrationTest, CarriesASharedCacheOnceAndReportsTheAbsoluteOne)
{
	WriteSourceCache(SharedStored, TEXT("shot fifty"));
	for (const TCHAR* Name : {TEXT("/Game/Shots/ShotA"), TEXT("/Game/Shots/ShotB"), TEXT("/Game/Shots/ShotC")})
	{
		SaveAsset(Name, SharedStored);
	}
	const FString Absolute = RootDir / TEXT("Exports/S50.abc");
	SaveAsset(TEXT("/Game/Shots/ShotD"), Absolute);

	const FString DestPath = DestProjectDir / SharedStored;
	// The warning for the absolute path comes first in the report, ahead of the copy, even though
	// ShotD is the last package migrated.
	const std::vector<std::string> Expected = {SkippedAbsolute(TEXT("/Game/Shots/ShotD"), Absolute), Copied(SharedStored, DestPath)};
	EXPECT_EQ(Migrate({TEXT("/Game/Shots/ShotA"), TEXT("/Game/Shots/ShotB"), TEXT("/Game/Shots/ShotC"), TEXT("/Game/Shots/ShotD")}), Expected);
	EXPECT_EQ(ReadText(DestPath), TEXT("shot fifty"));
	const std::vector<std::string> DestFiles = {"AlembicSource/Shots/S50.abc", "Content/Shots/ShotA.uasset", "Content/Shots/ShotB.uasset",
		"Content/Shots/ShotC.uasset", "Content/Shots/ShotD.uasset", "Dest.uproject"};
	// The file list shows one cache copy beside the four packages and nothing else in the
	// destination project.
	EXPECT_EQ(ListFiles(DestProjectDir), DestFiles);
}

TEST_F(SubdivAlembicMigrationTest, APluginDestinationCarriesNoCache)
{
	WriteSourceCache(SharedStored, TEXT("shot fifty"));
	SaveAsset(TEXT("/Game/Shots/ShotA"), SharedStored);
	const FString PluginDir = RootDir / TEXT("Target/Plug");
	ASSERT_TRUE(IFileManager::Get().MakeDirectory(*(PluginDir / TEXT("Content")), true));
	ASSERT_TRUE(FFileHelper::SaveStringToFile(TEXT("{}"), *(PluginDir / TEXT("Plug.uplugin"))));

	const std::vector<std::string> Expected = {
		"warning: The destination is not a project Content folder (it looks like a plugin folder), so no Alembic cache was carried along by this migration -- copy it there by hand."};
	// The package itself still migrates into the plug-in. The cache goes nowhere: neither the
	// plug-in nor the destination project receives an AlembicSource folder.
	EXPECT_EQ(Migrate({TEXT("/Game/Shots/ShotA")}, PluginDir / TEXT("Content")), Expected);
	const std::vector<std::string> PluginFiles = {"Content/Shots/ShotA.uasset", "Plug.uplugin"};
	EXPECT_EQ(ListFiles(PluginDir), PluginFiles);
	EXPECT_EQ(ListFiles(DestProjectDir), std::vector<std::string>{"Dest.uproject"});
}

TEST_F(SubdivAlembicMigrationTest, MigrationWithoutAlembicAssetsAddsNoMessage)
{
	SaveAsset(TEXT("/Game/Meshes/FromFbx"), FString());
	// With no Alembic-cooked asset, the report is empty and the package still arrives.
	EXPECT_TRUE(Migrate({TEXT("/Game/Meshes/FromFbx")}).empty());
	EXPECT_TRUE(IFileManager::Get().FileExists(*(DestContentDir / TEXT("Meshes/FromFbx.uasset"))));
}

TEST_F(SubdivAlembicMigrationTest, AnIdenticalFileAtTheDestinationIsLeftAloneSilently)
{
	WriteSourceCache(SharedStored, TEXT("shot fifty"));
	SaveAsset(TEXT("/Game/Shots/ShotA"), SharedStored);
	const FDateTime OldTime(2020, 1, 2, 3, 4, 5);
	// The destination already holds a copy with the same bytes as the source. No dialog opens, no
	// message is added, and the old timestamp shows the file was not rewritten.
	const FString DestPath = WriteDestFile(SharedStored, TEXT("shot fifty"), OldTime);
	EXPECT_TRUE(Migrate({TEXT("/Game/Shots/ShotA")}).empty());
	EXPECT_EQ(IFileManager::Get().GetTimeStamp(*DestPath), OldTime);
	EXPECT_TRUE(DialogTrees.IsEmpty());
}

TEST_F(SubdivAlembicMigrationTest, EachDifferentFileIsAskedAboutOnce)
{
	WriteSourceCache(TEXT("AlembicSource/S50.abc"), TEXT("fifty, new"));
	WriteSourceCache(TEXT("AlembicSource/S60.abc"), TEXT("sixty, new"));
	SaveAsset(TEXT("/Game/Shots/Fifty"), TEXT("AlembicSource/S50.abc"));
	SaveAsset(TEXT("/Game/Shots/FiftyAgain"), TEXT("AlembicSource/S50.abc"));
	SaveAsset(TEXT("/Game/Shots/Sixty"), TEXT("AlembicSource/S60.abc"));
	// Same size as the source, different bytes: the digest tells them apart.
	const FString Fifty = WriteDestFile(TEXT("AlembicSource/S50.abc"), TEXT("fifty, old"), FDateTime(2020, 1, 1));
	const FString Sixty = WriteDestFile(TEXT("AlembicSource/S60.abc"), TEXT("sixty, older"), FDateTime(2020, 1, 1));
	// Fifty and FiftyAgain share S50, so only two dialogs open. Replace answers S50 and Keep
	// existing answers S60, and a kept file adds no report line.
	AnswerWith(TEXT("Replace"));
	AnswerWith(TEXT("Keep existing"));

	const std::vector<std::string> Expected = {Copied(TEXT("AlembicSource/S50.abc"), Fifty)};
	EXPECT_EQ(Migrate({TEXT("/Game/Shots/Fifty"), TEXT("/Game/Shots/FiftyAgain"), TEXT("/Game/Shots/Sixty")}), Expected);
	EXPECT_EQ(ReadText(Fifty), TEXT("fifty, new"));
	EXPECT_EQ(ReadText(Sixty), TEXT("sixty, older"));
	ASSERT_EQ(DialogTrees.Num(), 2);
	EXPECT_TRUE(DialogTrees[0].Contains(TEXT("a file named \"S50.abc\""))) << ToUTF8(DialogTrees[0]);
	// The source file's modified time was not fixed, so only the line up to "modified " is
	// checked.
	EXPECT_TRUE(DialogTrees[0].Contains(SourceProjectDir / TEXT("AlembicSource/S50.abc\n10 B, modified "))) << ToUTF8(DialogTrees[0]);
	EXPECT_TRUE(DialogTrees[0].Contains(Fifty + TEXT("\n10 B, modified 2020-01-01 00:00:00"))) << ToUTF8(DialogTrees[0]);
	EXPECT_TRUE(DialogTrees[1].Contains(TEXT("a file named \"S60.abc\""))) << ToUTF8(DialogTrees[1]);
	EXPECT_TRUE(DialogTrees[1].Contains(Sixty + TEXT("\n12 B, modified 2020-01-01 00:00:00"))) << ToUTF8(DialogTrees[1]);
}

TEST_F(SubdivAlembicMigrationTest, ReplaceAllAndKeepAllHoldForOneMigrationOnly)
{
	const TArray<FString> Names = {TEXT("S10"), TEXT("S20"), TEXT("S30")};
	TArray<FString> Packages;
	TArray<FString> DestPaths;
	for (const FString& Name : Names)
	{
		const FString Stored = FString::Printf(TEXT("AlembicSource/%s.abc"), *Name);
		WriteSourceCache(Stored, Name + TEXT(" new"));
		Packages.Add(TEXT("/Game/Shots/") + Name);
		SaveAsset(Packages.Last(), Stored);
		DestPaths.Add(DestProjectDir / Stored);
	}
	// The stale copies are rewritten before each migration that needs a clash, because a replacing
	// migration overwrites them.
	const auto WriteOldCopies = [&] {
		for (const TCHAR* Stored : {TEXT("AlembicSource/S10.abc"), TEXT("AlembicSource/S20.abc"), TEXT("AlembicSource/S30.abc")})
		{
			WriteDestFile(Stored, TEXT("old"), FDateTime(2020, 1, 1));
		}
	};

	WriteOldCopies();
	// One "Replace all" answer covers all three clashes, so only one dialog opens and all three
	// files are copied.
	AnswerWith(TEXT("Replace all"));
	const std::vector<std::string> AllCopied = {
		Copied(TEXT("AlembicSource/S10.abc"), DestPaths[0]), Copied(TEXT("AlembicSource/S20.abc"), DestPaths[1]), Copied(TEXT("AlembicSource/S30.abc"), DestPaths[2])};
	EXPECT_EQ(Migrate(Packages), AllCopied);
	EXPECT_EQ(DialogTrees.Num(), 1);
	for (int32 Index = 0; Index < Names.Num(); ++Index)
	{
		EXPECT_EQ(ReadText(DestPaths[Index]), Names[Index] + TEXT(" new"));
	}

	// The next migration asks again: "Keep all" now keeps every clash silently.
	WriteOldCopies();
	// The choice from the previous migration does not carry over. This run asks again, and "Keep
	// all" keeps every file with no report lines.
	AnswerWith(TEXT("Keep all"));
	EXPECT_TRUE(Migrate(Packages).empty());
	EXPECT_EQ(DialogTrees.Num(), 2);
	for (const FString& DestPath : DestPaths)
	{
		EXPECT_EQ(ReadText(DestPath), TEXT("old"));
	}

	// And the one after asks again too.
	AnswerWith(TEXT("Replace"));
	AnswerWith(TEXT("Keep existing"));
	AnswerWith(TEXT("Keep existing"));
	// The third run needs one dialog per clash, which brings the total number of answered dialogs
	// to 5.
	EXPECT_EQ(Migrate(Packages), std::vector<std::string>{Copied(TEXT("AlembicSource/S10.abc"), DestPaths[0])});
	EXPECT_EQ(DialogTrees.Num(), 5);
}

TEST_F(SubdivAlembicMigrationTest, UnattendedKeepsEveryClashWithOneWarningAndStillCopiesTheRest)
{
	for (const TCHAR* Stored : {TEXT("AlembicSource/S10.abc"), TEXT("AlembicSource/S20.abc"), TEXT("AlembicSource/S30.abc")})
	{
		WriteSourceCache(Stored, TEXT("new cache"));
		SaveAsset(TEXT("/Game/Shots/") + FPaths::GetBaseFilename(Stored), Stored);
	}
	const FString First = WriteDestFile(TEXT("AlembicSource/S10.abc"), TEXT("old"), FDateTime(2020, 1, 1));
	const FString Third = WriteDestFile(TEXT("AlembicSource/S30.abc"), TEXT("old"), FDateTime(2020, 1, 1));
	// In an unattended run no handler is queued, and none may be left over for TearDown. S10 and
	// S30 are both kept, yet the report has a single warning naming the first clash. S20 has no
	// clash and is still copied.
	FApp::SetUnattended(true);

	const std::vector<std::string> Expected = {UnattendedKeep(TEXT("S10.abc")), Copied(TEXT("AlembicSource/S20.abc"), DestProjectDir / TEXT("AlembicSource/S20.abc"))};
	EXPECT_EQ(Migrate({TEXT("/Game/Shots/S10"), TEXT("/Game/Shots/S20"), TEXT("/Game/Shots/S30")}), Expected);
	EXPECT_EQ(ReadText(First), TEXT("old"));
	EXPECT_EQ(ReadText(Third), TEXT("old"));
	EXPECT_EQ(ReadText(DestProjectDir / TEXT("AlembicSource/S20.abc")), TEXT("new cache"));
}

TEST_F(SubdivAlembicMigrationTest, FolderAndCopyFailuresAreErrors)
{
	WriteSourceCache(SharedStored, TEXT("shot fifty"));
	SaveAsset(TEXT("/Game/Shots/ShotA"), SharedStored);
	const FString DestPath = DestProjectDir / SharedStored;

	// A failure to create the folder is reported as an error, and no AlembicSource folder is left
	// behind.
	FFileManagerTestControl::FailMakeDirectoriesUnder(DestProjectDir / TEXT("AlembicSource"));
	EXPECT_EQ(Migrate({TEXT("/Game/Shots/ShotA")}),
		std::vector<std::string>{"error: Could not create the destination folder for Alembic cache 'AlembicSource/Shots/S50.abc'."});
	EXPECT_FALSE(IFileManager::Get().DirectoryExists(*(DestProjectDir / TEXT("AlembicSource"))));
	// The injected failure is cleared before the second half of the test, so that half starts
	// without it.
	FFileManagerTestControl::Reset();

	// A failed copy over a different file keeps that file whole and leaves nothing beside it.
	WriteDestFile(SharedStored, TEXT("earlier"), FDateTime(2020, 1, 1));
	AnswerWith(TEXT("Replace"));
	FFileManagerTestControl::FailCopiesUnder(DestProjectDir / TEXT("AlembicSource"));
	EXPECT_EQ(Migrate({TEXT("/Game/Shots/ShotA")}), std::vector<std::string>{"error: Could not copy Alembic cache 'AlembicSource/Shots/S50.abc' to the destination."});
	EXPECT_EQ(ReadText(DestPath), TEXT("earlier"));
	// After the failed copy, the destination file still holds "earlier". The listing also shows
	// that no extra file was left beside it.
	EXPECT_EQ(ListFiles(DestProjectDir / TEXT("AlembicSource")), std::vector<std::string>{"Shots/S50.abc"});
}

TEST_F(SubdivAlembicMigrationTest, AMissingSourceCacheIsAWarning)
{
	SaveAsset(TEXT("/Game/Shots/ShotA"), SharedStored);
	const FString Expected = FString::Printf(
		TEXT("warning: Alembic cache '%s' was not found (%s) -- the migrated asset will draw nothing until it is recooked or the cache is copied to the destination by hand."),
		SharedStored, *(SourceProjectDir + SharedStored));
	EXPECT_EQ(Migrate({TEXT("/Game/Shots/ShotA")}), std::vector<std::string>{ToUTF8(Expected)});
	EXPECT_FALSE(IFileManager::Get().DirectoryExists(*(DestProjectDir / TEXT("AlembicSource"))));
}

TEST_F(SubdivAlembicMigrationTest, AStoredPathThatEscapesTheProjectIsRefusedAndNothingIsWrittenOutside)
{
	// Resolved in this project the cache exists: <Root>/Shared/S50.abc. In the destination it would land in <Root>/Target/Shared.
	const FString Stored = TEXT("../Shared/S50.abc");
	// The escaping cache does exist in the source tree. The refusal therefore comes from the
	// stored path itself, not from a missing file.
	ASSERT_TRUE(FFileHelper::SaveStringToFile(TEXT("shared"), *(RootDir / TEXT("Shared/S50.abc"))));
	SaveAsset(TEXT("/Game/Shots/Escaping"), Stored);
	const FString Expected = FString::Printf(
		TEXT("warning: '/Game/Shots/Escaping' stores its Alembic cache as '%s', which leads out of the project folder, so Migrate did not copy it: nothing is written outside the destination project. Re-cook the asset from a cache inside the project, or copy the cache to the destination by hand."),
		*Stored);
	EXPECT_EQ(Migrate({TEXT("/Game/Shots/Escaping")}), std::vector<std::string>{ToUTF8(Expected)});
	// Target must contain only the migrated package and the project file, so nothing was written
	// to Target/Shared.
	EXPECT_EQ(ListFiles(RootDir / TEXT("Target")), (std::vector<std::string>{"Dest/Content/Shots/Escaping.uasset", "Dest/Dest.uproject"}));
}

TEST_F(SubdivAlembicMigrationTest, CachesThatDifferOnlyInCaseAreMigratedAsTwo)
{
	WriteSourceCache(TEXT("AlembicSource/Shots/S50.abc"), TEXT("upper case"));
	// Two source files that differ only in case must both exist. Each one must arrive at the
	// destination with its own contents.
	WriteSourceCache(TEXT("AlembicSource/Shots/s50.abc"), TEXT("lower case"));
	SaveAsset(TEXT("/Game/Shots/Upper"), TEXT("AlembicSource/Shots/S50.abc"));
	SaveAsset(TEXT("/Game/Shots/Lower"), TEXT("AlembicSource/Shots/s50.abc"));
	const FString Upper = DestProjectDir / TEXT("AlembicSource/Shots/S50.abc");
	const FString Lower = DestProjectDir / TEXT("AlembicSource/Shots/s50.abc");
	const std::vector<std::string> Expected = {Copied(TEXT("AlembicSource/Shots/S50.abc"), Upper), Copied(TEXT("AlembicSource/Shots/s50.abc"), Lower)};
	EXPECT_EQ(Migrate({TEXT("/Game/Shots/Upper"), TEXT("/Game/Shots/Lower")}), Expected);
	EXPECT_EQ(ReadText(Upper), TEXT("upper case"));
	EXPECT_EQ(ReadText(Lower), TEXT("lower case"));
}

TEST_F(SubdivAlembicMigrationTest, ActsOnlyAtTheStepWherePackagesAreSaved)
{
	WriteSourceCache(SharedStored, TEXT("shot fifty"));
	USubdivInfo* Info = SaveAsset(TEXT("/Game/Shots/ShotA"), SharedStored);
	// Every migration step from 0 through EndMigration is tried, each on a fresh context built
	// directly. SetInstancedPackage gives the hook the loaded asset whose stored path it reads.
	for (uint8 Step = 0; Step <= static_cast<uint8>(EStep::EndMigration); ++Step)
	{
		SCOPED_TRACE(Step);
		FPackageMigrationContext Context(FPackageMigrationContext::FScopedMountPoint(TEXT("/Game/"), DestContentDir));
		FPackageMigrationContext::FMigrationPackageData Data(TEXT("/Game/Shots/ShotA"), TEXT("/Game/Shots/ShotA"), DestContentDir / TEXT("Shots/ShotA.uasset"));
		Data.SetInstancedPackage(Info->GetPackage());
		Context.AddMigrationPackageData(MoveTemp(Data));
		Context.SetCurrentStep(static_cast<EStep>(Step));
		HandleAlembicPackageMigration(Context);
		// Only index 7 adds a message. The copy it makes stays on disk, so the file check is true
		// for that step and every later one.
		EXPECT_EQ(Context.GetMigrationMessages().Num(), Step == 7 ? 1 : 0);
		// The copy made at the seventh step stays; no step before it copies anything.
		EXPECT_EQ(IFileManager::Get().FileExists(*(DestProjectDir / SharedStored)), Step >= 7);
	}
}

TEST_F(SubdivAlembicMigrationTest, RelativeCachesWithoutADestinationProjectFolderSayWhatHappened)
{
	// A destination file at the top of the disk: its Content folder has no project folder around it.
	USubdivInfo* Relative = SaveAsset(TEXT("/Game/Shots/Relative"), SharedStored);
	USubdivInfo* Absolute = SaveAsset(TEXT("/Game/Shots/Absolute"), TEXT("/mnt/Exports/S50.abc"));
	// The content folder /Content sits at the top of the disk, so the destination has no project
	// folder.
	FPackageMigrationContext Context(FPackageMigrationContext::FScopedMountPoint(TEXT("/Game/"), TEXT("/Content")));
	for (USubdivInfo* Info : {Relative, Absolute})
	{
		const FString Name = Info->GetPackage()->GetName();
		FPackageMigrationContext::FMigrationPackageData Data(Name, Name, TEXT("/Content/Shots/") + Info->GetName() + TEXT(".uasset"));
		Data.SetInstancedPackage(Info->GetPackage());
		Context.AddMigrationPackageData(MoveTemp(Data));
	}
	Context.SetCurrentStep(EStep::InstancedPackagesSaved);
	HandleAlembicPackageMigration(Context);
	// The relative path gets its own warning and the absolute path gets the usual one, in input
	// order. Nothing is created at /AlembicSource.
	const std::vector<std::string> Expected = {
		ToUTF8(FString::Printf(
			TEXT("warning: '/Game/Shots/Relative' stores its Alembic cache relative to its project ('%s'), but the destination Content folder lies in no project folder, so Migrate cannot place the cache -- copy it to the destination by hand."),
			SharedStored)),
		SkippedAbsolute(TEXT("/Game/Shots/Absolute"), TEXT("/mnt/Exports/S50.abc"))};
	EXPECT_EQ(DescribeReport(Context.GetMigrationMessages()), Expected);
	EXPECT_FALSE(IFileManager::Get().DirectoryExists(TEXT("/AlembicSource")));
}

TEST_F(SubdivAlembicMigrationTest, AContentFolderThatCannotBeFoundIsAWarning)
{
	USubdivInfo* Info = SaveAsset(TEXT("/Game/Shots/ShotA"), SharedStored);
	// The lowercase mount point "/game/" and the file under Elsewhere leave no entry from which a
	// content folder can be cut. This yields the single NoContentDir warning, whose text,
	// localization namespace and key are all checked.
	FPackageMigrationContext Context(FPackageMigrationContext::FScopedMountPoint(TEXT("/game/"), DestContentDir));
	FPackageMigrationContext::FMigrationPackageData Data(TEXT("/Game/Shots/ShotA"), TEXT("/Game/Shots/ShotA"), DestContentDir / TEXT("Elsewhere/ShotA.uasset"));
	Data.SetInstancedPackage(Info->GetPackage());
	Context.AddMigrationPackageData(MoveTemp(Data));
	Context.SetCurrentStep(EStep::InstancedPackagesSaved);
	HandleAlembicPackageMigration(Context);
	ASSERT_EQ(Context.GetMigrationMessages().Num(), 1);
	const FText& Message = Context.GetMigrationMessages()[0].Text;
	EXPECT_EQ(ToUTF8(Message.ToString()), "Could not determine the destination Content folder, so no Alembic cache was carried along by this migration.");
	EXPECT_EQ(ToUTF8(Message.GetNamespace()), "Corvane.AlembicMigration");
	EXPECT_EQ(ToUTF8(Message.GetKey()), "NoContentDir");
}

TEST_F(SubdivAlembicMigrationTest, RegisteringAgainBindsTheHookOnce)
{
	WriteSourceCache(SharedStored, TEXT("shot fifty"));
	SaveAsset(TEXT("/Game/Shots/ShotA"), SharedStored);
	// The hook is registered a second time on top of SetUp's registration. The single copy message
	// shows it still runs once.
	RegisterAlembicMigrationHook();
	EXPECT_EQ(Migrate({TEXT("/Game/Shots/ShotA")}), std::vector<std::string>{Copied(SharedStored, DestProjectDir / SharedStored)});
	UnregisterAlembicMigrationHook();
	// One unregister leaves the delegate unbound, so the hook was bound only once.
	EXPECT_FALSE(IAssetTools::Get().GetOnPackageMigration().IsBound());
	IFileManager::Get().Delete(*(DestProjectDir / SharedStored));
	// The earlier copy is deleted first. With the hook unbound, the next migration adds no message
	// and writes no cache.
	EXPECT_TRUE(Migrate({TEXT("/Game/Shots/ShotA")}).empty());
	EXPECT_FALSE(IFileManager::Get().FileExists(*(DestProjectDir / SharedStored)));
}
