/*
 * Checks FPackageName against a throwaway project layout. The covered areas are package
 * extensions, validation of long package names and object paths with their reason text, and
 * splitting names. Also covered are two-way conversion between package names and filenames through
 * mount points, and package existence on disk. Mount, unmount, longest-match and root-query
 * behaviour is tested, including concurrent use from several threads. The PackageNameTest fixture
 * makes a fresh temporary tree per test and points the project directory at it. Tests that
 * register roots unregister them at their end, because mounts live in FPackageName's static state
 * rather than in the fixture. TEST cases without the fixture rely only on the default roots.
 */
#include "CoreMinimal.h"
#include "Misc/PackageName.h"
#include "Misc/Paths.h"
#include "Tests/LogCapture.h"
#include "Tests/PathsTestControl.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace
{
	namespace fs = std::filesystem;

	/**
	 * A project made for each test in a temporary directory, with FPaths pointed at it:
	 *
	 *   <Root>/Project/Content/      mounted as /Game/
	 *   <Root>/Elsewhere/            under no mount
	 */
	class PackageNameTest : public testing::Test
	{
	protected:
		virtual void SetUp() override
		{
			const testing::TestInfo* Info = testing::UnitTest::GetInstance()->current_test_info();
			// The pid and test name keep concurrent processes and separate tests from sharing a
			// directory. Removing it first clears leftovers from an earlier run that got the same
			// pid.
			Root = fs::temp_directory_path() / ("corvane_packagename_" + std::to_string(getpid()) + "_" + Info->name());
			fs::remove_all(Root);
			fs::create_directories(Root / "Project" / "Content");
			fs::create_directories(Root / "Elsewhere");
			// Only the project directory is set here. /Game/ then resolves to its Content
			// subdirectory, which is the path ContentDir returns.
			FPathsTestControl::SetProjectDir(Dir("Project"));
		}

		virtual void TearDown() override
		{
			// Some tests also override the base and engine directories, so all three overrides are
			// cleared before the tree is deleted, keeping them from leaking into later tests.
			FPathsTestControl::SetProjectDir(FString());
			FPathsTestControl::SetBaseDir(FString());
			FPathsTestControl::SetEngineDir(FString());
			fs::remove_all(Root);
		}

		/** <Root>/<Relative> as text, with a trailing '/' when Relative ends with one. */
		FString Dir(const std::string& Relative) const
		{
			// std::filesystem's operator/ keeps a trailing separator from Relative, which is how
			// Dir("Project/Content/") keeps its slash.
			return FromUTF8((Root / Relative).string());
		}

		FString ContentDir() const
		{
			return Dir("Project/Content/");
		}

		void WriteFile(const std::string& Relative) const
		{
			const fs::path File = Root / Relative;
			fs::create_directories(File.parent_path());
			// Only the file's existence matters to the tests; its contents are arbitrary.
			std::ofstream(File) << "package";
		}

		// Per-test temporary directory; every path the fixture builds lies under it.
		fs::path Root;
	};

	/** FString's operator== ignores case; paths must match exactly. */
	void ExpectSameText(const FString& Actual, const FString& Expected)
	{
		// Comparing UTF-8 copies makes the check case-sensitive.
		EXPECT_EQ(ToUTF8(Actual), ToUTF8(Expected));
	}

	bool ListsRoot(const TCHAR* RootPath)
	{
		TArray<FString> Roots;
		FPackageName::QueryRootContentPaths(Roots);
		// An explicit case-sensitive comparison, because FString's operator== would also accept a
		// root listed in another case.
		return Roots.ContainsByPredicate([RootPath](const FString& Root) { return Root.Equals(FString(RootPath), ESearchCase::CaseSensitive); });
	}
}

TEST(PackageName, ExtensionsAreTheEnginesPackageExtensions)
{
	ExpectSameText(FPackageName::GetAssetPackageExtension(), TEXT(".uasset"));
	ExpectSameText(FPackageName::GetMapPackageExtension(), TEXT(".umap"));
	struct FCase
	{
		const TCHAR* Extension;
		bool bIsPackage;
	};
	// A package extension must include the leading dot and is matched in any case. Other
	// extensions, such as .ubulk, and the empty string are rejected.
	const FCase Cases[] = {
		{TEXT(".uasset"), true},
		{TEXT(".UMAP"), true},
		{TEXT("uasset"), false},
		{TEXT(".ubulk"), false},
		{TEXT(""), false},
	};
	for (const FCase& Case : Cases)
	{
		EXPECT_EQ(FPackageName::IsPackageExtension(Case.Extension), Case.bIsPackage) << ToUTF8(Case.Extension);
	}
}

TEST_F(PackageNameTest, ValidatesLongPackageNamesAndSaysWhy)
{
	struct FCase
	{
		FString Name;
		bool bIncludeReadOnlyRoots;
		/** Empty when the name is valid; otherwise the start of the reason. */
		FString ExpectedReason;
	};
	// Root matching ignores case, so /game passes. /Script, /Temp, /Memory and /Config are valid
	// only when read-only roots are included, as the two /Script/Engine cases show. A root without
	// its trailing slash, such as /Game or /GameCage, does not match /Game/.
	TArray<FCase> Cases = {
		{TEXT("/Game/Meshes/Cage"), false, TEXT("")},
		{TEXT("/game/Meshes/Cage"), false, TEXT("")},
		{TEXT("/Engine/BasicShapes/Cube"), false, TEXT("")},
		{TEXT("/Game/Cage_01-b"), false, TEXT("")},
		{TEXT("/Script/Engine"), true, TEXT("")},
		{TEXT("/Temp/Untitled_1"), true, TEXT("")},
		{TEXT("/Memory/Transient"), true, TEXT("")},
		{TEXT("/Config/DefaultEngine"), true, TEXT("")},
		{TEXT(""), false, TEXT("Input is empty")},
		{TEXT("Game/Cage"), false, TEXT("Input 'Game/Cage' does not start with a '/'")},
		{TEXT("Cage"), true, TEXT("Input 'Cage' does not start with a '/'")},
		{TEXT("/Game/Cage/"), false, TEXT("Input '/Game/Cage/' ends with a '/'")},
		{TEXT("/Game/"), false, TEXT("Input '/Game/' ends with a '/'")},
		{TEXT("/Game//Cage"), false, TEXT("Input '/Game//Cage' contains '//'")},
		{TEXT("/Game/A\nB"), false, TEXT("Input '/Game/A\nB' contains the invalid character '\\n'")},
		{TEXT("/Game/A\tB"), false, TEXT("Input '/Game/A\tB' contains the invalid character '\\t'")},
		{TEXT("/Game/A\x01") TEXT("B"), false, TEXT("Input '/Game/A\x01") TEXT("B' contains the invalid character '\\x01'")},
		{TEXT("/Nowhere/Cage"), false, TEXT("Input '/Nowhere/Cage' does not start with a valid root. Valid roots are: /Engine/, /Game/")},
		{TEXT("/Game"), false, TEXT("Input '/Game' does not start with a valid root.")},
		{TEXT("/GameCage"), false, TEXT("Input '/GameCage' does not start with a valid root.")},
		{TEXT("/Script/Engine"), false, TEXT("Input '/Script/Engine' does not start with a valid root. Valid roots are: /Engine/, /Game/")},
		{TEXT("/Nowhere/Cage"), true, TEXT("Input '/Nowhere/Cage' does not start with a valid root. Valid roots are: /Engine/, /Game/")},
	};
	// Each punctuation character is placed between A and B, and the reason must quote that
	// character as is. Control characters, by contrast, are shown escaped as \n, \t or \x01.
	for (const TCHAR* Invalid = TEXT("\\:*?\"<>|' ,.&!~@#"); *Invalid; ++Invalid)
	{
		const FString Name = FString(TEXT("/Game/A")) + FString::Chr(*Invalid) + TEXT("B");
		Cases.Add({Name, true, FString(TEXT("Input '")) + Name + TEXT("' contains the invalid character '") + FString::Chr(*Invalid) + TEXT("'")});
	}

	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(ToUTF8(Case.Name) + (Case.bIncludeReadOnlyRoots ? " (with read-only roots)" : ""));
		const bool bExpectValid = Case.ExpectedReason.IsEmpty();
		// Preset to a sentinel so the test can check that a valid name leaves the reason
		// unwritten.
		FText Reason = INVTEXT("untouched");
		EXPECT_EQ(FPackageName::IsValidLongPackageName(Case.Name, Case.bIncludeReadOnlyRoots, &Reason), bExpectValid);
		// The reason pointer is optional; passing none must give the same verdict.
		EXPECT_EQ(FPackageName::IsValidLongPackageName(Case.Name, Case.bIncludeReadOnlyRoots), bExpectValid) << "a null reason is allowed";
		if (bExpectValid)
		{
			ExpectSameText(Reason.ToString(), TEXT("untouched"));
		}
		else
		{
			// Only the start is compared, because invalid-root reasons go on to list the valid
			// roots.
			EXPECT_TRUE(Reason.ToString().StartsWith(Case.ExpectedReason, ESearchCase::CaseSensitive)) << ToUTF8(Reason.ToString());
		}
	}

	FText Reason;
	EXPECT_FALSE(FPackageName::IsValidLongPackageName(TEXT("/Nowhere/Cage"), true, &Reason));
	// With read-only roots included, the listed roots are expected to end with these four, in this
	// order, after the default ones.
	EXPECT_TRUE(Reason.ToString().EndsWith(TEXT(", /Script/, /Memory/, /Temp/, /Config/"), ESearchCase::CaseSensitive)) << ToUTF8(Reason.ToString());
}

TEST_F(PackageNameTest, ValidatesObjectPaths)
{
	struct FCase
	{
		const TCHAR* Path;
		/** Empty when the path is valid; otherwise the start of the reason. */
		const TCHAR* ExpectedReason;
	};
	// An object path needs '.' and an object name after the package, except under /Script, where a
	// bare package is valid. Errors in the package part reuse the long-package-name reasons but
	// quote only the text before the '.'.
	const FCase Cases[] = {
		{TEXT("/Game/Meshes/Cage.Cage"), TEXT("")},
		{TEXT("/Game/Meshes/Cage.Cage:Stencils"), TEXT("")},
		{TEXT("/Script/Engine"), TEXT("")},
		{TEXT("/Script/Engine.Actor"), TEXT("")},
		{TEXT("/Game/Meshes/Cage"), TEXT("Object path '/Game/Meshes/Cage' has no object name after the package name")},
		{TEXT("/Game/Meshes/Cage."), TEXT("Object path '/Game/Meshes/Cage.' may not end with '.'")},
		{TEXT("/Game/Meshes/Cage.Cage:"), TEXT("Object path '/Game/Meshes/Cage.Cage:' may not end with ':'")},
		{TEXT("/Game/Meshes/Cage.:Sub"), TEXT("Object path '/Game/Meshes/Cage.:Sub' has an empty object name")},
		{TEXT("/Nowhere/Cage.Cage"), TEXT("Input '/Nowhere/Cage' does not start with a valid root.")},
		{TEXT("/Game/My Cage.Cage"), TEXT("Input '/Game/My Cage' contains the invalid character ' '")},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(ToUTF8(Case.Path));
		const FString Expected(Case.ExpectedReason);
		FText Reason = INVTEXT("untouched");
		EXPECT_EQ(FPackageName::IsValidObjectPath(Case.Path, &Reason), Expected.IsEmpty());
		EXPECT_EQ(FPackageName::IsValidObjectPath(Case.Path), Expected.IsEmpty()) << "a null reason is allowed";
		EXPECT_TRUE(Reason.ToString().StartsWith(Expected.IsEmpty() ? FString(TEXT("untouched")) : Expected, ESearchCase::CaseSensitive))
			<< ToUTF8(Reason.ToString());
	}
}

TEST(PackageName, SplitsNamesAndObjectPaths)
{
	using FSplit = FString (*)(const FString&);
	struct FCase
	{
		const char* Function;
		FSplit Split;
		const TCHAR* Input;
		const TCHAR* Expected;
	};
	// GetShortName also has an FName overload, called further down. A captureless lambda selects
	// the FString one and converts to FSplit.
	const FSplit ShortName = [](const FString& Name) { return FPackageName::GetShortName(Name); };
	// A GetLongPackagePath input with no '/' comes back unchanged. GetShortName returns the text
	// after the last '/', which is empty for a trailing slash. ObjectPathToObjectName returns the
	// text after the last '.' or ':', so B.B:Sub gives Sub.
	const FCase Cases[] = {
		{"GetLongPackagePath", &FPackageName::GetLongPackagePath, TEXT("/Game/A/B/C"), TEXT("/Game/A/B")},
		{"GetLongPackagePath", &FPackageName::GetLongPackagePath, TEXT("/Game/C"), TEXT("/Game")},
		{"GetLongPackagePath", &FPackageName::GetLongPackagePath, TEXT("Cage"), TEXT("Cage")},
		{"GetShortName", ShortName, TEXT("/Game/A/B/C"), TEXT("C")},
		{"GetShortName", ShortName, TEXT("Cage"), TEXT("Cage")},
		{"GetShortName", ShortName, TEXT("/Game/A/"), TEXT("")},
		{"GetLongPackageAssetName", &FPackageName::GetLongPackageAssetName, TEXT("/Game/Meshes/Cage"), TEXT("Cage")},
		{"ObjectPathToPackageName", &FPackageName::ObjectPathToPackageName, TEXT("/Game/A/B.B"), TEXT("/Game/A/B")},
		{"ObjectPathToPackageName", &FPackageName::ObjectPathToPackageName, TEXT("/Game/A/B.B:Sub"), TEXT("/Game/A/B")},
		{"ObjectPathToPackageName", &FPackageName::ObjectPathToPackageName, TEXT("/Game/A/B"), TEXT("/Game/A/B")},
		{"ObjectPathToObjectName", &FPackageName::ObjectPathToObjectName, TEXT("/Game/A/B.B"), TEXT("B")},
		{"ObjectPathToObjectName", &FPackageName::ObjectPathToObjectName, TEXT("/Game/A/B.B:Sub"), TEXT("Sub")},
		{"ObjectPathToObjectName", &FPackageName::ObjectPathToObjectName, TEXT("Cage"), TEXT("Cage")},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(std::string(Case.Function) + "(" + ToUTF8(Case.Input) + ")");
		ExpectSameText(Case.Split(Case.Input), Case.Expected);
	}
	ExpectSameText(FPackageName::GetShortName(TEXT("/Game/A/Cage")), TEXT("Cage"));
	ExpectSameText(FPackageName::GetShortName(FName(TEXT("/Game/A/Cage"))), TEXT("Cage"));
	EXPECT_TRUE(FPackageName::IsShortPackageName(TEXT("Cage")));
	EXPECT_FALSE(FPackageName::IsShortPackageName(TEXT("/Game/Cage")));
}

TEST_F(PackageNameTest, NamesAndFilenamesRoundTripUnderTheProjectContentDirectory)
{
	struct FCase
	{
		const TCHAR* PackageName;
		const TCHAR* RelativeFile;
	};
	const FCase Cases[] = {
		{TEXT("/Game/Cage"), TEXT("Cage")},
		{TEXT("/Game/Meshes/Cage"), TEXT("Meshes/Cage")},
		{TEXT("/Game/Deep/Er/Still/Cage_01"), TEXT("Deep/Er/Still/Cage_01")},
		{TEXT("/Game/CamelCase/MixedName"), TEXT("CamelCase/MixedName")},
	};
	const TCHAR* Extensions[] = {TEXT(".uasset"), TEXT(".umap"), TEXT("")};
	for (const FCase& Case : Cases)
	{
		for (const TCHAR* Extension : Extensions)
		{
			SCOPED_TRACE(ToUTF8(Case.PackageName) + " " + ToUTF8(Extension));
			// The extension is appended as given, so the empty extension yields a filename with
			// none.
			const FString ExpectedFile = ContentDir() + Case.RelativeFile + Extension;
			FString Filename;
			ASSERT_TRUE(FPackageName::TryConvertLongPackageNameToFilename(Case.PackageName, Filename, Extension));
			ExpectSameText(Filename, ExpectedFile);
			ExpectSameText(FPackageName::LongPackageNameToFilename(Case.PackageName, Extension), ExpectedFile);

			FString PackageName;
			FString Reason;
			// The reverse conversion must strip the extension again and give back exactly the
			// original package name.
			ASSERT_TRUE(FPackageName::TryConvertFilenameToLongPackageName(Filename, PackageName, &Reason)) << ToUTF8(Reason);
			ExpectSameText(PackageName, Case.PackageName);
			ExpectSameText(FPackageName::FilenameToLongPackageName(Filename), Case.PackageName);
		}
	}

	// The root ignores case; the rest of the name keeps its case in the file name.
	ExpectSameText(FPackageName::LongPackageNameToFilename(TEXT("/GAME/Meshes/Cage"), TEXT(".uasset")), ContentDir() + TEXT("Meshes/Cage.uasset"));
	ExpectSameText(FPackageName::LongPackageNameToFilename(TEXT("/Game/meshes/cage")), ContentDir() + TEXT("meshes/cage"));

	FString Untouched(TEXT("untouched"));
	// A failed conversion must leave the output string as it was.
	EXPECT_FALSE(FPackageName::TryConvertLongPackageNameToFilename(TEXT("/Nowhere/Cage"), Untouched));
	ExpectSameText(Untouched, TEXT("untouched"));
}

TEST_F(PackageNameTest, DefaultRootsFollowTheDirectoriesAtEachCall)
{
	// Roots are resolved from the directories at each call, so moving the project directory
	// remounts /Game/ right away. The Other directory need not exist for the conversion.
	FPathsTestControl::SetProjectDir(Dir("Other"));
	ExpectSameText(FPackageName::LongPackageNameToFilename(TEXT("/Game/Cage"), TEXT(".uasset")), Dir("Other/Content/Cage.uasset"));
	ExpectSameText(FPackageName::FilenameToLongPackageName(Dir("Other/Content/Cage.uasset")), TEXT("/Game/Cage"));
	FString PackageName;
	EXPECT_FALSE(FPackageName::TryConvertFilenameToLongPackageName(Dir("Project/Content/Cage.uasset"), PackageName))
		<< "the previous project's content is no longer mounted";

	FPathsTestControl::SetEngineDir(Dir("Engine"));
	ExpectSameText(FPackageName::LongPackageNameToFilename(TEXT("/Engine/BasicShapes/Cube"), TEXT(".uasset")),
		Dir("Engine/Content/BasicShapes/Cube.uasset"));
	ExpectSameText(FPackageName::FilenameToLongPackageName(Dir("Engine/Content/BasicShapes/Cube.uasset")), TEXT("/Engine/BasicShapes/Cube"));
	FString ContentPath;
	// The content path comes back with a trailing slash.
	ASSERT_TRUE(FPackageName::TryGetContentPathForPackageRoot(TEXT("/Engine/"), ContentPath));
	ExpectSameText(ContentPath, Dir("Engine/Content/"));
}

TEST_F(PackageNameTest, FilenamesAreNormalisedBeforeTheyAreMatched)
{
	// Relative filenames resolve against the base directory. For example, ../../Project/Content
	// from <Root>/Elsewhere/Binaries climbs to <Root> and lands in the project content.
	FPathsTestControl::SetBaseDir(Dir("Elsewhere/Binaries"));
	struct FCase
	{
		const char* Name;
		FString Filename;
		const TCHAR* Expected;
	};
	FString Backslashed = Dir("Project/Content/Meshes/Cage.uasset");
	Backslashed.ReplaceInline(TEXT("/"), TEXT("\\"), ESearchCase::CaseSensitive);
	// Paths are normalised before matching: '.' and '..' segments are collapsed and backslashes
	// become '/'. Any extension is then dropped; a directory keeps its trailing slash, and an
	// input that is already a long package name passes through unchanged.
	const FCase Cases[] = {
		{"dot-dot inside the content directory", Dir("Project/Content/Meshes/Old/../Cage.uasset"), TEXT("/Game/Meshes/Cage")},
		{"dot segments", Dir("Project/./Content/./Meshes/Cage.uasset"), TEXT("/Game/Meshes/Cage")},
		{"dot-dot into the content directory", Dir("Elsewhere/../Project/Content/Cage.umap"), TEXT("/Game/Cage")},
		{"backslashes", Backslashed, TEXT("/Game/Meshes/Cage")},
		{"relative to the base directory", TEXT("../../Project/Content/Meshes/Cage.uasset"), TEXT("/Game/Meshes/Cage")},
		{"no extension", Dir("Project/Content/Meshes/Cage"), TEXT("/Game/Meshes/Cage")},
		{"any extension", Dir("Project/Content/Meshes/Cage.txt"), TEXT("/Game/Meshes/Cage")},
		{"a directory", Dir("Project/Content/Meshes/"), TEXT("/Game/Meshes/")},
		{"the content directory", Dir("Project/Content/"), TEXT("/Game/")},
		{"a long package name", TEXT("/Game/Meshes/Cage"), TEXT("/Game/Meshes/Cage")},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		FString PackageName;
		FString Reason;
		EXPECT_TRUE(FPackageName::TryConvertFilenameToLongPackageName(Case.Filename, PackageName, &Reason)) << ToUTF8(Reason);
		ExpectSameText(PackageName, Case.Expected);
	}
}

TEST_F(PackageNameTest, RefusesFilesOutsideEveryContentDirectory)
{
	FPathsTestControl::SetBaseDir(Dir("Elsewhere/Binaries"));
	struct FCase
	{
		const char* Name;
		FString Filename;
		/** Follows "FilenameToLongPackageName failed to convert '<Filename>'. ". */
		FString ExpectedReason;
	};
	const FString NoRoot(TEXT("Path does not map to any roots."));
	// The mount prefix must match up to a '/' boundary and in the exact case, so ContentExtra and
	// content miss. A path that '..' leads out of the content directory misses too. The last two
	// cases map to a root, but the resulting name fails validation, and the reason quotes it.
	const FCase Cases[] = {
		{"another directory", Dir("Elsewhere/Cage.uasset"), NoRoot},
		{"the project directory", Dir("Project/Cage.uasset"), NoRoot},
		{"a sibling sharing the prefix", Dir("Project/ContentExtra/Cage.uasset"), NoRoot},
		{"the content directory in another case", Dir("Project/content/Cage.uasset"), NoRoot},
		{"dot-dot out of the content directory", Dir("Project/Content/../Cage.uasset"), NoRoot},
		{"relative, leaving the content directory", TEXT("../../Project/Content/../../Cage.uasset"), NoRoot},
		{"empty", TEXT(""), NoRoot},
		{"a space in the name", Dir("Project/Content/My Cage.uasset"),
			TEXT("Attempt result was '/Game/My Cage', but Input '/Game/My Cage' contains the invalid character ' '.")},
		{"a dot in the name", Dir("Project/Content/Cage.v2.uasset"),
			TEXT("Attempt result was '/Game/Cage.v2', but Input '/Game/Cage.v2' contains the invalid character '.'.")},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		FString PackageName(TEXT("untouched"));
		FString Reason;
		EXPECT_FALSE(FPackageName::TryConvertFilenameToLongPackageName(Case.Filename, PackageName, &Reason));
		// On failure, the output package name must stay untouched.
		ExpectSameText(PackageName, TEXT("untouched"));
		// The whole reason is compared exactly: the fixed prefix, the filename as passed in, then
		// the case's text.
		ExpectSameText(Reason, FString(TEXT("FilenameToLongPackageName failed to convert '")) + Case.Filename + TEXT("'. ") + Case.ExpectedReason);
		EXPECT_FALSE(FPackageName::TryConvertFilenameToLongPackageName(Case.Filename, PackageName)) << "a null reason is allowed";
	}
}

TEST_F(PackageNameTest, ConversionsThatCannotFailAreFatalWhenTheyDo)
{
	// The variants without Try treat a failed conversion as fatal, and the message carries the
	// same reason the Try variants report.
	EXPECT_DEATH(FPackageName::LongPackageNameToFilename(TEXT("/Nowhere/Cage")),
		"LongPackageNameToFilename failed to convert '/Nowhere/Cage'. Path does not map to any roots.");
	EXPECT_DEATH(FPackageName::FilenameToLongPackageName(Dir("Elsewhere/Cage.uasset")), "Path does not map to any roots.");
}

TEST_F(PackageNameTest, PackageExistsWhenItsAssetOrMapFileIsOnDisk)
{
	WriteFile("Project/Content/Meshes/Cage.uasset");
	WriteFile("Project/Content/Maps/Level.umap");
	WriteFile("Project/Content/Meshes/Sidecar.ubulk");
	struct FCase
	{
		const TCHAR* PackageName;
		/** Empty when the package does not exist. */
		FString ExpectedFile;
	};
	// A package exists when its .uasset or .umap file is present; a .ubulk file alone does not
	// count. The root may be in any case, but the rest of the name must match the file's case, so
	// cage misses. A name that already carries an extension is not found either.
	const FCase Cases[] = {
		{TEXT("/Game/Meshes/Cage"), ContentDir() + TEXT("Meshes/Cage.uasset")},
		{TEXT("/game/Meshes/Cage"), ContentDir() + TEXT("Meshes/Cage.uasset")},
		{TEXT("/Game/Maps/Level"), ContentDir() + TEXT("Maps/Level.umap")},
		{TEXT("/Game/Meshes/cage"), FString()},
		{TEXT("/Game/Meshes/Sidecar"), FString()},
		{TEXT("/Game/Meshes/Missing"), FString()},
		{TEXT("/Game/Meshes/Cage.uasset"), FString()},
		{TEXT("/Nowhere/Meshes/Cage"), FString()},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(ToUTF8(Case.PackageName));
		FString Filename(TEXT("untouched"));
		// On a miss, the filename output must be left untouched.
		EXPECT_EQ(FPackageName::DoesPackageExist(Case.PackageName, &Filename), !Case.ExpectedFile.IsEmpty());
		ExpectSameText(Filename, Case.ExpectedFile.IsEmpty() ? FString(TEXT("untouched")) : Case.ExpectedFile);
		EXPECT_EQ(FPackageName::DoesPackageExist(Case.PackageName), !Case.ExpectedFile.IsEmpty());
	}
}

TEST_F(PackageNameTest, MountsAndUnmountsAPluginRoot)
{
	const FString PluginContent = Dir("Plugins/MountTestPlugin/Content");
	WriteFile("Plugins/MountTestPlugin/Content/Meshes/Cage.uasset");
	ASSERT_FALSE(FPackageName::MountPointExists(TEXT("/MountTestPlugin/")));
	EXPECT_FALSE(FPackageName::IsValidLongPackageName(TEXT("/MountTestPlugin/Meshes/Cage")));

	// Both the root and the content directory are given without trailing slashes. Queries still
	// match with the slash added and in any case, and the content path comes back with a slash.
	FPackageName::RegisterMountPoint(TEXT("/MountTestPlugin"), PluginContent);
	EXPECT_TRUE(FPackageName::MountPointExists(TEXT("/MountTestPlugin/")));
	EXPECT_TRUE(FPackageName::MountPointExists(TEXT("/mounttestplugin/")));
	EXPECT_TRUE(ListsRoot(TEXT("/MountTestPlugin/")));
	FString ContentPath;
	ASSERT_TRUE(FPackageName::TryGetContentPathForPackageRoot(TEXT("/MountTestPlugin/"), ContentPath));
	ExpectSameText(ContentPath, PluginContent + TEXT("/"));
	EXPECT_TRUE(FPackageName::IsValidLongPackageName(TEXT("/MountTestPlugin/Meshes/Cage")));
	ExpectSameText(FPackageName::LongPackageNameToFilename(TEXT("/MountTestPlugin/Meshes/Cage"), TEXT(".uasset")),
		PluginContent + TEXT("/Meshes/Cage.uasset"));
	ExpectSameText(FPackageName::FilenameToLongPackageName(PluginContent + TEXT("/Meshes/Cage.uasset")), TEXT("/MountTestPlugin/Meshes/Cage"));
	EXPECT_TRUE(FPackageName::DoesPackageExist(TEXT("/MountTestPlugin/Meshes/Cage")));

	// Unmounting requires the content directory the root was mounted on; a different one leaves
	// the mount in place.
	FPackageName::UnRegisterMountPoint(TEXT("/MountTestPlugin/"), Dir("Plugins/Other/Content"));
	EXPECT_TRUE(FPackageName::MountPointExists(TEXT("/MountTestPlugin/"))) << "a different content directory unmounts nothing";

	// The trailing slash is added here although the mount was registered without it. The unmount
	// is still expected to work, so the two directories are compared after normalising the slash.
	FPackageName::UnRegisterMountPoint(TEXT("/MountTestPlugin/"), PluginContent + TEXT("/"));
	EXPECT_FALSE(FPackageName::MountPointExists(TEXT("/MountTestPlugin/")));
	EXPECT_FALSE(ListsRoot(TEXT("/MountTestPlugin/")));
	FText Reason;
	EXPECT_FALSE(FPackageName::IsValidLongPackageName(TEXT("/MountTestPlugin/Meshes/Cage"), false, &Reason));
	EXPECT_TRUE(Reason.ToString().Contains(TEXT("does not start with a valid root"))) << ToUTF8(Reason.ToString());
	FString Filename;
	EXPECT_FALSE(FPackageName::TryConvertLongPackageNameToFilename(TEXT("/MountTestPlugin/Meshes/Cage"), Filename));
	FString PackageName;
	EXPECT_FALSE(FPackageName::TryConvertFilenameToLongPackageName(PluginContent + TEXT("/Meshes/Cage.uasset"), PackageName));
	EXPECT_FALSE(FPackageName::DoesPackageExist(TEXT("/MountTestPlugin/Meshes/Cage")));
	EXPECT_TRUE(FPackageName::MountPointExists(TEXT("/Game/"))) << "the default roots stay";
}

TEST_F(PackageNameTest, MountingARootAgainMovesIt)
{
	FPackageName::RegisterMountPoint(TEXT("/MoveTestPlugin/"), Dir("First"));
	// Registering the same root again replaces its content directory rather than adding a second
	// entry. Files under the first directory no longer map to it.
	FPackageName::RegisterMountPoint(TEXT("/MoveTestPlugin/"), Dir("Second"));
	ExpectSameText(FPackageName::LongPackageNameToFilename(TEXT("/MoveTestPlugin/Cage")), Dir("Second/Cage"));
	FString PackageName;
	EXPECT_FALSE(FPackageName::TryConvertFilenameToLongPackageName(Dir("First/Cage"), PackageName));
	TArray<FString> Roots;
	FPackageName::QueryRootContentPaths(Roots);
	EXPECT_EQ(Roots.FilterByPredicate([](const FString& Root) { return Root == TEXT("/MoveTestPlugin/"); }).Num(), 1);
	FPackageName::UnRegisterMountPoint(TEXT("/MoveTestPlugin/"), Dir("Second"));
	EXPECT_FALSE(FPackageName::MountPointExists(TEXT("/MoveTestPlugin/")));
}

TEST_F(PackageNameTest, TheLongestMatchWinsOnBothSides)
{
	// /Game/ on Project/Content/, /InnerTestPlugin/ on Project/Content/Inner/, /NestTest/Deep/ inside /NestTest/.
	FPackageName::RegisterMountPoint(TEXT("/InnerTestPlugin/"), Dir("Project/Content/Inner"));
	FPackageName::RegisterMountPoint(TEXT("/NestTest/"), Dir("Nest"));
	FPackageName::RegisterMountPoint(TEXT("/NestTest/Deep/"), Dir("Deep"));
	ExpectSameText(FPackageName::FilenameToLongPackageName(Dir("Project/Content/Inner/Cage.uasset")), TEXT("/InnerTestPlugin/Cage"));
	ExpectSameText(FPackageName::FilenameToLongPackageName(Dir("Project/Content/Innermost/Cage.uasset")), TEXT("/Game/Innermost/Cage"));
	ExpectSameText(FPackageName::LongPackageNameToFilename(TEXT("/NestTest/Deep/Cage")), Dir("Deep/Cage"));
	ExpectSameText(FPackageName::LongPackageNameToFilename(TEXT("/NestTest/Deeper/Cage")), Dir("Nest/Deeper/Cage"));
	FPackageName::UnRegisterMountPoint(TEXT("/InnerTestPlugin/"), Dir("Project/Content/Inner"));
	FPackageName::UnRegisterMountPoint(TEXT("/NestTest/"), Dir("Nest"));
	FPackageName::UnRegisterMountPoint(TEXT("/NestTest/Deep/"), Dir("Deep"));
	// Once the inner mount is removed, the same file falls back to the enclosing /Game/ root.
	ExpectSameText(FPackageName::FilenameToLongPackageName(Dir("Project/Content/Inner/Cage.uasset")), TEXT("/Game/Inner/Cage"));
}

TEST_F(PackageNameTest, SplitsLongNamesIntoMountedRootPathAndName)
{
	FPackageName::RegisterMountPoint(TEXT("/SplitTestPlugin/"), Dir("Plugins/SplitTestPlugin/Content"));
	FPackageName::RegisterMountPoint(TEXT("/SplitTestPlugin/Deep/"), Dir("Deep"));
	struct FCase
	{
		const TCHAR* Name;
		bool bStripRootLeadingSlash;
		const TCHAR* Root;
		const TCHAR* Path;
		const TCHAR* ShortName;
	};
	// The root comes back in its registered case, so /game/ returns /Game/. Stripping the leading
	// slash affects only the root. A nested mount is chosen over its parent, which leaves the path
	// empty.
	const FCase Cases[] = {
		{TEXT("/Game/Meshes/Rock"), false, TEXT("/Game/"), TEXT("Meshes/"), TEXT("Rock")},
		{TEXT("/Game/Rock"), false, TEXT("/Game/"), TEXT(""), TEXT("Rock")},
		{TEXT("/game/Shots/S50/Cage"), false, TEXT("/Game/"), TEXT("Shots/S50/"), TEXT("Cage")},
		{TEXT("/Game/Meshes/Rock"), true, TEXT("Game/"), TEXT("Meshes/"), TEXT("Rock")},
		{TEXT("/SplitTestPlugin/Cages/Hero"), false, TEXT("/SplitTestPlugin/"), TEXT("Cages/"), TEXT("Hero")},
		{TEXT("/SplitTestPlugin/Deep/Hero"), false, TEXT("/SplitTestPlugin/Deep/"), TEXT(""), TEXT("Hero")},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(ToUTF8(Case.Name));
		FString Root;
		FString Path;
		FString ShortName;
		ASSERT_TRUE(FPackageName::SplitLongPackageName(Case.Name, Root, Path, ShortName, Case.bStripRootLeadingSlash));
		ExpectSameText(Root, Case.Root);
		ExpectSameText(Path, Case.Path);
		ExpectSameText(ShortName, Case.ShortName);
	}
	// Unmounted roots, names ending in '/', short names and the empty string are refused, and all
	// three outputs must keep their prior values.
	for (const TCHAR* Refused : {TEXT("/Unmounted/Meshes/Rock"), TEXT("/Game/"), TEXT("/Game/Meshes/"), TEXT("Rock"), TEXT("")})
	{
		SCOPED_TRACE(ToUTF8(Refused));
		FString Root = TEXT("kept");
		FString Path = TEXT("kept");
		FString ShortName = TEXT("kept");
		EXPECT_FALSE(FPackageName::SplitLongPackageName(Refused, Root, Path, ShortName));
		ExpectSameText(Root + Path + ShortName, TEXT("keptkeptkept"));
	}
	FPackageName::UnRegisterMountPoint(TEXT("/SplitTestPlugin/Deep/"), Dir("Deep"));
	FPackageName::UnRegisterMountPoint(TEXT("/SplitTestPlugin/"), Dir("Plugins/SplitTestPlugin/Content"));
}

TEST_F(PackageNameTest, RefusesRootsThatNameNothing)
{
	const TCHAR* BadRoots[] = {TEXT(""), TEXT("/"), TEXT("//"), TEXT("NoSlashTestPlugin/")};
	for (const TCHAR* BadRoot : BadRoots)
	{
		SCOPED_TRACE(ToUTF8(BadRoot));
		TArray<FString> Before;
		FPackageName::QueryRootContentPaths(Before);
		FLogCapture Capture;
		// Each bad root must log exactly one error naming it and must leave the number of listed
		// roots unchanged.
		FPackageName::RegisterMountPoint(BadRoot, Dir("Bad"));
		EXPECT_EQ(Capture.Count(ELogVerbosity::Error, FString(TEXT("Cannot mount '")) + BadRoot + TEXT("'")), 1) << ToUTF8(Capture.Messages(ELogVerbosity::Error));
		TArray<FString> After;
		FPackageName::QueryRootContentPaths(After);
		EXPECT_EQ(After.Num(), Before.Num());
	}
}

TEST(PackageName, QueriesRootsWithOrWithoutSlashes)
{
	struct FCase
	{
		bool bIncludeReadOnlyRoots;
		bool bWithoutLeadingSlashes;
		bool bWithoutTrailingSlashes;
		const char* ExpectedStart;
	};
	const FCase Cases[] = {
		{false, false, false, "/Engine/, /Game/"},
		{false, true, false, "Engine/, Game/"},
		{false, false, true, "/Engine, /Game"},
		{false, true, true, "Engine, Game"},
		{true, true, true, "Engine, Game"},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.ExpectedStart);
		TArray<FString> Roots;
		// A stale entry is added first; the expected start shows the query replaces the array
		// rather than appending.
		Roots.Add(TEXT("stale"));
		FPackageName::QueryRootContentPaths(Roots, Case.bIncludeReadOnlyRoots, Case.bWithoutLeadingSlashes, Case.bWithoutTrailingSlashes);
		const std::string Joined = ToUTF8(FString::Join(Roots, TEXT(", ")));
		// rfind at position 0 is a starts-with check: the default roots come first, Engine before
		// Game, in the requested slash form.
		EXPECT_EQ(Joined.rfind(Case.ExpectedStart, 0), 0u) << Joined;
		// Read-only roots are detected by the presence of Script, which is expected only when they
		// are requested.
		EXPECT_EQ(Joined.find("Script") != std::string::npos, Case.bIncludeReadOnlyRoots) << Joined;
	}
}

TEST_F(PackageNameTest, MountsAndConversionsFromManyThreadsStayConsistent)
{
	constexpr int32 NumThreads = 4;
	constexpr int32 NumRounds = 200;
	std::atomic<int32> NumWrong = 0;
	std::vector<std::thread> Threads;
	for (int32 ThreadIndex = 0; ThreadIndex < NumThreads; ++ThreadIndex)
	{
		// Each thread mounts, converts both ways and unmounts its own root 200 times. The roots
		// are distinct, so a wrong result can only come from another thread's concurrent mount
		// changes interfering with this one.
		Threads.emplace_back([this, ThreadIndex, &NumWrong] {
			const FString RootPath = FString::Printf(TEXT("/ThreadTestPlugin%d/"), ThreadIndex);
			const FString Content = Dir("Thread" + std::to_string(ThreadIndex) + "/Content/");
			for (int32 Round = 0; Round < NumRounds; ++Round)
			{
				FPackageName::RegisterMountPoint(RootPath, Content);
				FString Filename;
				FString PackageName;
				const bool bConverted = FPackageName::TryConvertLongPackageNameToFilename(RootPath + TEXT("Cage"), Filename)
					&& FPackageName::TryConvertFilenameToLongPackageName(Filename, PackageName);
				if (!bConverted || !Filename.Equals(Content + TEXT("Cage"), ESearchCase::CaseSensitive)
					|| !PackageName.Equals(RootPath + TEXT("Cage"), ESearchCase::CaseSensitive))
				{
					++NumWrong;
				}
				FPackageName::UnRegisterMountPoint(RootPath, Content);
			}
		});
	}
	for (std::thread& Thread : Threads)
	{
		Thread.join();
	}
	EXPECT_EQ(NumWrong.load(), 0);
	for (int32 ThreadIndex = 0; ThreadIndex < NumThreads; ++ThreadIndex)
	{
		// After all threads have joined, none of their roots may remain mounted.
		EXPECT_FALSE(FPackageName::MountPointExists(FString::Printf(TEXT("/ThreadTestPlugin%d/"), ThreadIndex)));
	}
}
