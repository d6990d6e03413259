/*
 * Pins down FPaths string rules with table-driven cases. They cover which paths count as absolute,
 * how "." and ".." collapse, conversion between relative and full paths, file-name parts, joining
 * and normalisation. Most comparisons are case-sensitive because these rules treat a difference in
 * case as a different path. Some tests change shared state, namely the base and project directory
 * overrides, and clear it again before they finish. One test checks existence against real files
 * in the temporary directory.
 */
#include "CoreMinimal.h"
#include "HAL/PlatformMisc.h"
#include "HAL/PlatformProcess.h"
#include "Misc/Paths.h"
#include "Tests/PathsTestControl.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

namespace
{
	// Row for one-input cases: the path passed in and the text expected back.
	struct FPathCase
	{
		const TCHAR* Input;
		const TCHAR* Expected;
	};

	// Row for two-path operations: A is the path being converted, B is the base, and each row
	// gives the expected text and the expected success flag.
	struct FPathPairCase
	{
		const TCHAR* A;
		const TCHAR* B;
		const TCHAR* Expected;
		bool bExpectedResult;
	};
}

TEST(Paths, DriveLettersAndLeadingSeparatorsAreAbsoluteEverywhere)
{
	struct FCase
	{
		const TCHAR* Path;
		bool bRelative;
	};
	// A drive letter followed by a colon makes a path absolute even on this platform, and so does
	// a leading slash or backslash. A digit before the colon, as in "1:/x", does not count as a
	// drive, and an empty path counts as relative.
	const FCase Cases[] = {
		{TEXT("D:/Alembic_Exports/S50.abc"), false},
		{TEXT("D:\\Alembic_Exports\\S50.abc"), false},
		{TEXT("c:"), false},
		{TEXT("/usr/share"), false},
		{TEXT("\\server\\share"), false},
		{TEXT("AlembicSource/S50.abc"), true},
		{TEXT("../S50.abc"), true},
		{TEXT("1:/x"), true},
		{TEXT(""), true},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(ToUTF8(FString(Case.Path)));
		EXPECT_EQ(FPaths::IsRelative(FString(Case.Path)), Case.bRelative);
	}
}

TEST(Paths, CollapseRelativeDirectories)
{
	struct FCase
	{
		const TCHAR* Input;
		const TCHAR* Expected;
		bool bOk;
	};
	// Rows with bOk false try to climb above the root or above the start of a relative path. For
	// these the function returns false and leaves the text unchanged. "a/.." collapses to an empty
	// string, a trailing slash survives as in "/c/", and "...b" is an ordinary name, not a parent
	// step.
	const FCase Cases[] = {
		{TEXT("/a/b/../c"), TEXT("/a/c"), true},
		{TEXT("/a/./b/./c.txt"), TEXT("/a/b/c.txt"), true},
		{TEXT("/a/b/../../c/"), TEXT("/c/"), true},
		{TEXT("a/.."), TEXT(""), true},
		{TEXT("D:/x/../y"), TEXT("D:/y"), true},
		{TEXT("/a/b/.."), TEXT("/a"), true},
		{TEXT("/.."), TEXT("/.."), false},
		{TEXT("/a/../.."), TEXT("/a/../.."), false},
		{TEXT("../a"), TEXT("../a"), false},
		{TEXT("D:/.."), TEXT("D:/.."), false},
		{TEXT("/a/...b/c"), TEXT("/a/...b/c"), true},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(ToUTF8(FString(Case.Input)));
		FString Path(Case.Input);
		EXPECT_EQ(FPaths::CollapseRelativeDirectories(Path), Case.bOk);
		EXPECT_TRUE(Path.Equals(FString(Case.Expected), ESearchCase::CaseSensitive)) << ToUTF8(Path);
	}
}

TEST(Paths, ConvertRelativePathToFull)
{
	// Backslashes become forward slashes, and a missing separator after the base is added. An
	// absolute second path ignores the base but is still collapsed, so "D:\Exports\..\S50.abc"
	// becomes "D:/S50.abc".
	const FPathPairCase Cases[] = {
		{TEXT("/proj/"), TEXT("AlembicSource/S50.abc"), TEXT("/proj/AlembicSource/S50.abc"), true},
		{TEXT("/proj"), TEXT("a\\b\\..\\c.abc"), TEXT("/proj/a/c.abc"), true},
		{TEXT("/proj/"), TEXT("../other/x"), TEXT("/other/x"), true},
		{TEXT("/proj/"), TEXT("D:/Alembic_Exports/S50.abc"), TEXT("D:/Alembic_Exports/S50.abc"), true},
		{TEXT("/proj/"), TEXT("D:\\Exports\\..\\S50.abc"), TEXT("D:/S50.abc"), true},
		{TEXT("/proj/"), TEXT("/abs/./x"), TEXT("/abs/x"), true},
	};
	for (const FPathPairCase& Case : Cases)
	{
		SCOPED_TRACE(ToUTF8(FString(Case.B)));
		EXPECT_TRUE(FPaths::ConvertRelativePathToFull(FString(Case.A), FString(Case.B)).Equals(FString(Case.Expected), ESearchCase::CaseSensitive));
	}

	// BaseDir comes back with a trailing slash added, and the one-argument overload of
	// ConvertRelativePathToFull uses it as the base.
	FPathsTestControl::SetBaseDir(TEXT("/base/dir"));
	EXPECT_EQ(FString(FPlatformProcess::BaseDir()), FString(TEXT("/base/dir/")));
	EXPECT_EQ(FPaths::ConvertRelativePathToFull(FString(TEXT("x/y"))), FString(TEXT("/base/dir/x/y")));
	// An empty string clears the override, so later tests see the real base directory.
	FPathsTestControl::SetBaseDir(FString());
	EXPECT_NE(FString(FPlatformProcess::BaseDir()), FString(TEXT("/base/dir/")));
}

TEST(Paths, MakePathRelativeToIgnoresTheFilePartOfTheBase)
{
	// The result is false when no relative path is possible: across different drives, or between a
	// drive path and a rooted one. In those cases the path is left as it was. Drive letters
	// compare without regard to case, so "d:" is under "D:/".
	const FPathPairCase Cases[] = {
		{TEXT("/proj/AlembicSource/S50.abc"), TEXT("/proj/"), TEXT("AlembicSource/S50.abc"), true},
		{TEXT("/proj/AlembicSource/S50.abc"), TEXT("/proj/Project.uproject"), TEXT("AlembicSource/S50.abc"), true},
		// Without a trailing '/' the last segment is a file name, so the base is "/".
		{TEXT("/proj/AlembicSource/S50.abc"), TEXT("/proj"), TEXT("proj/AlembicSource/S50.abc"), true},
		{TEXT("/other/S50.abc"), TEXT("/proj/"), TEXT("../other/S50.abc"), true},
		{TEXT("/proj/a/../b/x.abc"), TEXT("/proj/"), TEXT("b/x.abc"), true},
		// Case matters on this file system.
		{TEXT("/Proj/x.abc"), TEXT("/proj/"), TEXT("../Proj/x.abc"), true},
		{TEXT("D:/Alembic_Exports/S50.abc"), TEXT("/proj/"), TEXT("D:/Alembic_Exports/S50.abc"), false},
		{TEXT("D:/a/S50.abc"), TEXT("E:/a/"), TEXT("D:/a/S50.abc"), false},
		{TEXT("d:/a/S50.abc"), TEXT("D:/"), TEXT("a/S50.abc"), true},
	};
	for (const FPathPairCase& Case : Cases)
	{
		SCOPED_TRACE(ToUTF8(FString(Case.A) + TEXT(" vs ") + Case.B));
		FString Path(Case.A);
		EXPECT_EQ(FPaths::MakePathRelativeTo(Path, Case.B), Case.bExpectedResult);
		EXPECT_TRUE(Path.Equals(FString(Case.Expected), ESearchCase::CaseSensitive)) << ToUTF8(Path);
	}
}

TEST(Paths, NormalizeFileAndDirectoryNames)
{
	// NormalizeFilename only turns backslashes into forward slashes, so a trailing slash on a file
	// name stays.
	const FPathCase FileCases[] = {
		{TEXT("D:\\a\\b.abc"), TEXT("D:/a/b.abc")},
		{TEXT("a/b/"), TEXT("a/b/")},
	};
	for (const FPathCase& Case : FileCases)
	{
		FString Path(Case.Input);
		FPaths::NormalizeFilename(Path);
		EXPECT_TRUE(Path.Equals(FString(Case.Expected), ESearchCase::CaseSensitive)) << ToUTF8(Path);
	}
	// NormalizeDirectoryName drops a trailing slash unless that would remove the root, which is
	// why "C:/" and "//" stay as they are.
	const FPathCase DirectoryCases[] = {
		{TEXT("/proj/"), TEXT("/proj")},
		{TEXT("C:\\proj\\"), TEXT("C:/proj")},
		{TEXT("C:/"), TEXT("C:/")},
		{TEXT("//"), TEXT("//")},
		{TEXT("/proj"), TEXT("/proj")},
	};
	for (const FPathCase& Case : DirectoryCases)
	{
		FString Path(Case.Input);
		FPaths::NormalizeDirectoryName(Path);
		EXPECT_TRUE(Path.Equals(FString(Case.Expected), ESearchCase::CaseSensitive)) << ToUTF8(Path);
	}
}

TEST(Paths, FileNameParts)
{
	struct FCase
	{
		const TCHAR* Path;
		const TCHAR* Clean;
		const TCHAR* Base;
		const TCHAR* Extension;
		const TCHAR* Dir;
	};
	// The extension is the text after the last dot in the last segment only, so a dot in a
	// directory name such as "dir.d" gives no extension. GetPath keeps the original separators and
	// drops the trailing one. A path that ends in a slash has an empty file name.
	const FCase Cases[] = {
		{TEXT("/a/b/S50.abc"), TEXT("S50.abc"), TEXT("S50"), TEXT("abc"), TEXT("/a/b")},
		{TEXT("D:\\x\\cage.v2.fbx"), TEXT("cage.v2.fbx"), TEXT("cage.v2"), TEXT("fbx"), TEXT("D:\\x")},
		{TEXT("dir.d/noext"), TEXT("noext"), TEXT("noext"), TEXT(""), TEXT("dir.d")},
		{TEXT("plain"), TEXT("plain"), TEXT("plain"), TEXT(""), TEXT("")},
		{TEXT("/a/dir/"), TEXT(""), TEXT(""), TEXT(""), TEXT("/a/dir")},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(ToUTF8(FString(Case.Path)));
		const FString Path(Case.Path);
		EXPECT_TRUE(FPaths::GetCleanFilename(Path).Equals(FString(Case.Clean), ESearchCase::CaseSensitive));
		EXPECT_TRUE(FPaths::GetBaseFilename(Path).Equals(FString(Case.Base), ESearchCase::CaseSensitive));
		EXPECT_TRUE(FPaths::GetExtension(Path).Equals(FString(Case.Extension), ESearchCase::CaseSensitive));
		EXPECT_TRUE(FPaths::GetPath(Path).Equals(FString(Case.Dir), ESearchCase::CaseSensitive));
	}
	// Passing true to GetExtension includes the dot. Passing false to GetBaseFilename keeps the
	// directory part.
	EXPECT_EQ(FPaths::GetExtension(FString(TEXT("a/b.abc")), true), FString(TEXT(".abc")));
	EXPECT_EQ(FPaths::GetBaseFilename(FString(TEXT("a/b.abc")), false), FString(TEXT("a/b")));
	EXPECT_EQ(FPaths::ChangeExtension(FString(TEXT("a/b.abc")), FString(TEXT("uasset"))), FString(TEXT("a/b.uasset")));
	// ChangeExtension leaves a path that has no extension untouched, while SetExtension adds one.
	// Both take the new extension with or without a leading dot, so ".x" does not give "b..x".
	EXPECT_EQ(FPaths::ChangeExtension(FString(TEXT("a.d/b")), FString(TEXT(".x"))), FString(TEXT("a.d/b")));
	EXPECT_EQ(FPaths::SetExtension(FString(TEXT("a.d/b")), FString(TEXT(".x"))), FString(TEXT("a.d/b.x")));
	// GetPathLeaf ignores a trailing slash.
	EXPECT_EQ(FPaths::GetPathLeaf(FString(TEXT("/a/Leaf/"))), FString(TEXT("Leaf")));
}

TEST(Paths, CombinePutsOneSeparatorBetweenParts)
{
	// Doubled separators at the joins collapse to one, and a trailing slash on the last part is
	// kept.
	EXPECT_EQ(FPaths::Combine(TEXT("/proj/"), TEXT("/AlembicSource/"), TEXT("S50.abc")), FString(TEXT("/proj/AlembicSource/S50.abc")));
	EXPECT_EQ(FPaths::Combine(FString(TEXT("/proj")), TEXT("AlembicSource/")), FString(TEXT("/proj/AlembicSource/")));
	// Empty parts add nothing, so no leading or doubled slash appears.
	EXPECT_EQ(FPaths::Combine(TEXT(""), TEXT("a"), TEXT(""), TEXT("b")), FString(TEXT("a/b")));
	EXPECT_EQ(FPaths::Combine(TEXT("/"), TEXT("a")), FString(TEXT("/a")));
}

TEST(Paths, ProjectDirectoriesFollowTheOverride)
{
	FPlatformMisc::SetOverrideProjectDir(TEXT("/tmp/CorvaneProject"));
	// The project directory and the directories under it follow the override, each ending in a
	// slash.
	EXPECT_EQ(FPaths::ProjectDir(), FString(TEXT("/tmp/CorvaneProject/")));
	EXPECT_EQ(FPaths::ProjectContentDir(), FString(TEXT("/tmp/CorvaneProject/Content/")));
	EXPECT_EQ(FPaths::ProjectSavedDir(), FString(TEXT("/tmp/CorvaneProject/Saved/")));
	// Clearing with an empty string brings back a default project directory that still ends in
	// "/".
	FPathsTestControl::SetProjectDir(FString());
	EXPECT_TRUE(FPaths::ProjectDir().EndsWith(TEXT("/")));
	EXPECT_NE(FPaths::ProjectDir(), FString(TEXT("/tmp/CorvaneProject/")));
}

TEST(Paths, SamePathAndUnderDirectoryAreCaseSensitive)
{
	// IsSamePath collapses ".." and ignores a trailing slash before comparing. The next check
	// shows that a difference in case still makes the paths different.
	EXPECT_TRUE(FPaths::IsSamePath(FString(TEXT("/a/b/../c/")), FString(TEXT("/a/c"))));
	EXPECT_FALSE(FPaths::IsSamePath(FString(TEXT("/a/C")), FString(TEXT("/a/c"))));
	EXPECT_TRUE(FPaths::IsUnderDirectory(FString(TEXT("/proj/Content/x")), FString(TEXT("/proj/"))));
	// A directory counts as under itself. A path is under a directory only past a separator, so
	// "/project" is not under "/proj".
	EXPECT_TRUE(FPaths::IsUnderDirectory(FString(TEXT("/proj")), FString(TEXT("/proj"))));
	EXPECT_FALSE(FPaths::IsUnderDirectory(FString(TEXT("/project/x")), FString(TEXT("/proj"))));
}

TEST(Paths, FileAndDirectoryExistOnTheRealFileSystem)
{
	// The file is made with the C library directly, so FPaths is checked against the real file
	// system and not its own bookkeeping.
	const std::filesystem::path Dir = std::filesystem::temp_directory_path() / "corvane_paths_test";
	std::filesystem::create_directories(Dir);
	const std::filesystem::path File = Dir / "file.txt";
	std::FILE* Handle = std::fopen(File.c_str(), "w");
	ASSERT_NE(Handle, nullptr);
	std::fclose(Handle);

	const FString DirText = FromUTF8(Dir.string());
	const FString FileText = FromUTF8(File.string());
	EXPECT_TRUE(FPaths::DirectoryExists(DirText));
	EXPECT_FALSE(FPaths::FileExists(DirText));
	EXPECT_TRUE(FPaths::FileExists(FileText));
	EXPECT_FALSE(FPaths::DirectoryExists(FileText));
	// The upper-cased path names no file, so the lookup does not fold case.
	EXPECT_FALSE(FPaths::FileExists(FileText.ToUpper()));
	std::filesystem::remove_all(Dir);
	// After the directory is removed, the same query returns false, so the result is not cached
	// from the earlier call.
	EXPECT_FALSE(FPaths::FileExists(FileText));
}
