/*
 * Tests the path rules that decide where Alembic caches are looked for, how a chosen cache path is
 * stored, how a stored path is turned back into a full one, and where an outside cache is copied.
 * Each test sets the project and base directories through FScopedProject before calling
 * SubdivAlembicPath, because the rules read those directories from FPaths. Cases are tables traced
 * by name. Results are compared byte for byte through Exact. Several tests also check that storing
 * and resolving agree, so a stored path always reopens the file that was given.
 */
#include "SubdivAlembicPath.h"

#include "CoreMinimal.h"
#include "Misc/Paths.h"
#include "Tests/PathsTestControl.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
	/**
	 * The project and base directories the rules see, restored to the host's defaults on scope exit.
	 * The base directory is where the engine takes relative paths from: a packaged project's binaries
	 * folder, two levels below the project root.
	 */
	class FScopedProject
	{
	public:
		// The default base directory sits two levels below PosixProject. Relative inputs therefore
		// resolve inside the project: "S50.abc" becomes "/projects/Shot/Binaries/Linux/S50.abc"
		// and is stored as "Binaries/Linux/S50.abc".
		explicit FScopedProject(const TCHAR* ProjectDir, const TCHAR* BaseDir = TEXT("/projects/Shot/Binaries/Linux/"))
		{
			FPathsTestControl::SetProjectDir(FString(ProjectDir));
			FPathsTestControl::SetBaseDir(FString(BaseDir));
		}

		// Clearing both directories when the scope ends stops one case's settings from leaking
		// into the next. Tests that loop build a fresh instance on every iteration for this
		// reason.
		~FScopedProject()
		{
			FPathsTestControl::SetProjectDir(FString());
			FPathsTestControl::SetBaseDir(FString());
		}
	};

	/** FString's == ignores case; paths here must match exactly, and std::string prints on failure. */
	std::string Exact(const FString& Text)
	{
		return ToUTF8(Text);
	}

	// One table row: the path passed in, and the exact expected result. An empty Expected means
	// the function must return an empty string for that input.
	struct FPathCase
	{
		const char* Name;
		const TCHAR* Input;
		const TCHAR* Expected;
	};

	// Neither project constant ends in a separator, so these cases also check that the rules add
	// one where needed.
	const TCHAR* const PosixProject = TEXT("/projects/Shot");
	const TCHAR* const DriveProject = TEXT("D:/Projects/Shot");
}

TEST(SubdivAlembicPath, DefaultSourceDirIsTheProjectsAlembicSourceFolder)
{
	struct FCase
	{
		const char* Name;
		const TCHAR* ProjectDir;
		const TCHAR* BaseDir;
		const TCHAR* Expected;
	};
	// Relative project directories are taken against the base directory. In the last case
	// "../../../Shot/" from "/engine/Engine/Binaries/Linux/" climbs three levels to "/engine/",
	// which gives "/engine/Shot/AlembicSource/".
	const FCase Cases[] = {
		{"posix project", TEXT("/projects/Shot"), TEXT("/engine/Binaries/Linux/"), TEXT("/projects/Shot/AlembicSource/")},
		{"trailing separator not doubled", TEXT("/projects/Shot/"), TEXT("/engine/Binaries/Linux/"), TEXT("/projects/Shot/AlembicSource/")},
		{"drive-letter project", TEXT("D:/Projects/Shot"), TEXT("/engine/Binaries/Linux/"), TEXT("D:/Projects/Shot/AlembicSource/")},
		{"backslashes normalised", TEXT("D:\\Projects\\Shot\\"), TEXT("/engine/Binaries/Linux/"), TEXT("D:/Projects/Shot/AlembicSource/")},
		{"project given relative to the base directory", TEXT("../../../Shot/"), TEXT("/engine/Engine/Binaries/Linux/"), TEXT("/engine/Shot/AlembicSource/")},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		const FScopedProject Project(Case.ProjectDir, Case.BaseDir);
		const FString Dir = SubdivAlembicPath::GetDefaultSourceDir();
		EXPECT_EQ(Exact(Dir), Exact(FString(Case.Expected)));
		// Containment and leaf are checked separately from the exact string, so a result that is
		// under the project but ends in a different folder still fails.
		EXPECT_TRUE(FPaths::IsUnderDirectory(Dir, FPaths::ProjectDir()));
		EXPECT_EQ(Exact(FPaths::GetPathLeaf(Dir)), "AlembicSource");
	}
}

TEST(SubdivAlembicPath, MakeStorablePathKeepsCachesInsideTheProjectRelative)
{
	// The inside/outside test works on the collapsed path and compares case-sensitively. "Shot2"
	// shares the root's prefix but is outside, and "/projects/shot" is treated as a different
	// folder. Relative inputs go through the base directory: "../../AlembicSource/S50.abc" climbs
	// from Binaries/Linux back to the root and is stored relative. "../../../Exports" climbs one
	// level further, lands at "/projects/Exports", and is stored absolute.
	const FPathCase Cases[] = {
		{"inside, default folder", TEXT("/projects/Shot/AlembicSource/S50.abc"), TEXT("AlembicSource/S50.abc")},
		{"inside, at the root", TEXT("/projects/Shot/S50.abc"), TEXT("S50.abc")},
		{"inside, deeper with spaces", TEXT("/projects/Shot/Caches/Shot 010/S50.v2.abc"), TEXT("Caches/Shot 010/S50.v2.abc")},
		{"inside, backslashes", TEXT("/projects/Shot\\Caches\\S50.abc"), TEXT("Caches/S50.abc")},
		{"inside after collapsing ..", TEXT("/projects/Shot/Other/../AlembicSource/./S50.abc"), TEXT("AlembicSource/S50.abc")},
		{"inside, doubled separator", TEXT("/projects/Shot//AlembicSource/S50.abc"), TEXT("AlembicSource/S50.abc")},
		{"file name starting with two dots stays inside", TEXT("/projects/Shot/..S50.abc"), TEXT("..S50.abc")},
		{"leaves through ..", TEXT("/projects/Shot/../Elsewhere/S50.abc"), TEXT("/projects/Elsewhere/S50.abc")},
		{"leaves through .. deep inside", TEXT("/projects/Shot/AlembicSource/../../S50.abc"), TEXT("/projects/S50.abc")},
		{"sibling sharing the root's prefix", TEXT("/projects/Shot2/S50.abc"), TEXT("/projects/Shot2/S50.abc")},
		{"outside", TEXT("/mnt/caches/S50.abc"), TEXT("/mnt/caches/S50.abc")},
		{"drive letter", TEXT("D:/Alembic_Exports/S50.abc"), TEXT("D:/Alembic_Exports/S50.abc")},
		{"drive letter, backslashes", TEXT("D:\\Alembic_Exports\\S50.abc"), TEXT("D:/Alembic_Exports/S50.abc")},
		{"case differs: another folder on this file system", TEXT("/projects/shot/S50.abc"), TEXT("/projects/shot/S50.abc")},
		{"the project root itself", TEXT("/projects/Shot/"), TEXT("/projects/Shot/")},
		{"relative, taken against the base directory", TEXT("../../AlembicSource/S50.abc"), TEXT("AlembicSource/S50.abc")},
		{"relative, lands in the binaries folder", TEXT("S50.abc"), TEXT("Binaries/Linux/S50.abc")},
		{"relative, leaves the project", TEXT("../../../Exports/S50.abc"), TEXT("/projects/Exports/S50.abc")},
		{"empty", TEXT(""), TEXT("")},
	};
	const FScopedProject Project(PosixProject);
	for (const FPathCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		const FString Stored = SubdivAlembicPath::MakeStorablePath(FString(Case.Input));
		EXPECT_EQ(Exact(Stored), Exact(FString(Case.Expected)));
		// An empty result has nothing to resolve, so only non-empty results take part in the
		// round-trip check.
		if (!Stored.IsEmpty())
		{
			// Whatever form is stored, it must open the file that was given (a doubled '/' names the same file).
			FString Given = FPaths::ConvertRelativePathToFull(FString(Case.Input));
			FPaths::NormalizeFilename(Given);
			FPaths::RemoveDuplicateSlashes(Given);
			FString Resolved = SubdivAlembicPath::Resolve(Stored);
			// Absolute inputs are stored as they came in, so a doubled separator may survive in
			// Resolved. It is removed here before comparing.
			FPaths::RemoveDuplicateSlashes(Resolved);
			EXPECT_EQ(Exact(Resolved), Exact(Given));
		}
	}
}

TEST(SubdivAlembicPath, MakeStorablePathUnderADriveLetterProject)
{
	// Against a drive-letter root, the drive letter matches regardless of case ("d:" counts as
	// inside). A different drive with the same folders, or a path with no drive at all, stays
	// absolute.
	const FPathCase Cases[] = {
		{"inside", TEXT("D:/Projects/Shot/AlembicSource/S50.abc"), TEXT("AlembicSource/S50.abc")},
		{"inside, backslashes", TEXT("D:\\Projects\\Shot\\AlembicSource\\S50.abc"), TEXT("AlembicSource/S50.abc")},
		{"inside, drive letter in lower case", TEXT("d:/Projects/Shot/AlembicSource/S50.abc"), TEXT("AlembicSource/S50.abc")},
		{"same drive, outside", TEXT("D:/Alembic_Exports/S50.abc"), TEXT("D:/Alembic_Exports/S50.abc")},
		{"leaves through ..", TEXT("D:/Projects/Shot/../S50.abc"), TEXT("D:/Projects/S50.abc")},
		{"other drive, same folders", TEXT("E:/Projects/Shot/S50.abc"), TEXT("E:/Projects/Shot/S50.abc")},
		{"no drive at all", TEXT("/mnt/Projects/Shot/S50.abc"), TEXT("/mnt/Projects/Shot/S50.abc")},
	};
	const FScopedProject Project(DriveProject);
	for (const FPathCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		EXPECT_EQ(Exact(SubdivAlembicPath::MakeStorablePath(FString(Case.Input))), Exact(FString(Case.Expected)));
	}
}

TEST(SubdivAlembicPath, ResolveJoinsRelativePathsToTheProjectRoot)
{
	struct FCase
	{
		const char* Name;
		const TCHAR* ProjectDir;
		const TCHAR* Stored;
		const TCHAR* Expected;
	};
	// Relative stored paths are joined to the project root, normalised to forward slashes and have
	// dot segments collapsed. Absolute paths, with or without a drive letter, come back untouched,
	// including their ".." segments and backslashes.
	const FCase Cases[] = {
		{"relative", PosixProject, TEXT("AlembicSource/S50.abc"), TEXT("/projects/Shot/AlembicSource/S50.abc")},
		{"relative, backslashes", PosixProject, TEXT("AlembicSource\\S50.abc"), TEXT("/projects/Shot/AlembicSource/S50.abc")},
		{"relative, dot segments collapse", PosixProject, TEXT("./AlembicSource/../Caches/S50.abc"), TEXT("/projects/Shot/Caches/S50.abc")},
		{"relative, leading ..", PosixProject, TEXT("../Elsewhere/S50.abc"), TEXT("/projects/Elsewhere/S50.abc")},
		{"relative under a drive-letter project", DriveProject, TEXT("AlembicSource/S50.abc"), TEXT("D:/Projects/Shot/AlembicSource/S50.abc")},
		{"absolute, unchanged", PosixProject, TEXT("/mnt/caches/S50.abc"), TEXT("/mnt/caches/S50.abc")},
		{"absolute with .., unchanged", PosixProject, TEXT("/mnt/a/../S50.abc"), TEXT("/mnt/a/../S50.abc")},
		{"drive letter, unchanged", PosixProject, TEXT("D:/Alembic_Exports/S50.abc"), TEXT("D:/Alembic_Exports/S50.abc")},
		{"drive letter with backslashes, unchanged", PosixProject, TEXT("D:\\Alembic_Exports\\S50.abc"), TEXT("D:\\Alembic_Exports\\S50.abc")},
		{"empty", PosixProject, TEXT(""), TEXT("")},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		const FScopedProject Project(Case.ProjectDir);
		EXPECT_EQ(Exact(SubdivAlembicPath::Resolve(FString(Case.Stored))), Exact(FString(Case.Expected)));
	}
}

TEST(SubdivAlembicPath, StoringAResolvedRelativePathGivesItBack)
{
	// "..S50.abc" is a file name that begins with two dots, not a parent step, so it must survive
	// the round trip as a relative path.
	const TCHAR* const StoredPaths[] = {
		TEXT("AlembicSource/S50.abc"),
		TEXT("S50.abc"),
		TEXT("Caches/Shot 010/S50.v2.abc"),
		TEXT("..S50.abc"),
	};
	// The round trip runs under both a POSIX root and a drive-letter root, so the relative form
	// does not depend on the root's style.
	for (const TCHAR* ProjectDir : {PosixProject, DriveProject})
	{
		const FScopedProject Project(ProjectDir);
		for (const TCHAR* Stored : StoredPaths)
		{
			SCOPED_TRACE(Exact(FString(ProjectDir)) + " + " + Exact(FString(Stored)));
			EXPECT_EQ(Exact(SubdivAlembicPath::MakeStorablePath(SubdivAlembicPath::Resolve(FString(Stored)))), Exact(FString(Stored)));
		}
	}
}

TEST(SubdivAlembicPath, CopyTargetPlacesOutsideCachesInTheDefaultFolder)
{
	const FPathCase Cases[] = {
		{"drive letter with a parent folder", TEXT("D:/Alembic_Exports/S50.abc"), TEXT("/projects/Shot/AlembicSource/Alembic_Exports/S50.abc")},
		{"drive letter, backslashes", TEXT("D:\\Alembic_Exports\\S50.abc"), TEXT("/projects/Shot/AlembicSource/Alembic_Exports/S50.abc")},
		{"root of a drive: the drive is dropped", TEXT("D:/S50.abc"), TEXT("/projects/Shot/AlembicSource/S50.abc")},
		{"posix, only the last folder kept", TEXT("/mnt/caches/shot010/S50.abc"), TEXT("/projects/Shot/AlembicSource/shot010/S50.abc")},
		{"posix root", TEXT("/S50.abc"), TEXT("/projects/Shot/AlembicSource/S50.abc")},
		{"leaves the project through ..", TEXT("/projects/Shot/../Other/S50.abc"), TEXT("/projects/Shot/AlembicSource/Other/S50.abc")},
		{"case differs: outside", TEXT("/projects/shot/S50.abc"), TEXT("/projects/Shot/AlembicSource/shot/S50.abc")},
		{"relative to the base directory, outside", TEXT("../../../Exports/S50.abc"), TEXT("/projects/Shot/AlembicSource/Exports/S50.abc")},
		{"climbing above the root names no folder", TEXT("/../S50.abc"), TEXT("/projects/Shot/AlembicSource/S50.abc")},
		{"already in the default folder", TEXT("/projects/Shot/AlembicSource/S50.abc"), TEXT("")},
		{"already elsewhere in the project", TEXT("/projects/Shot/Caches/S50.abc"), TEXT("")},
		{"relative, inside the project", TEXT("../../AlembicSource/S50.abc"), TEXT("")},
		{"a folder, no file name", TEXT("D:/Alembic_Exports/"), TEXT("")},
		{"only a .. segment", TEXT("/.."), TEXT("")},
		{"empty", TEXT(""), TEXT("")},
	};
	const FScopedProject Project(PosixProject);
	for (const FPathCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		const FString Target = SubdivAlembicPath::MakeProjectLocalCopyTarget(FString(Case.Input));
		EXPECT_EQ(Exact(Target), Exact(FString(Case.Expected)));
		if (!Target.IsEmpty())
		{
			// A copy lands where the cook will store it relative, so the copied cache travels with the project.
			EXPECT_TRUE(FPaths::IsUnderDirectory(Target, SubdivAlembicPath::GetDefaultSourceDir()));
			EXPECT_TRUE(FPaths::IsRelative(SubdivAlembicPath::MakeStorablePath(Target)));
		}
	}
}
