/*
 * Builds the cook dialog fixture: each test gets a fresh project folder under the system temp
 * directory, a Slate application and a main frame, and TearDown removes them in reverse order. The
 * helpers make source data on demand: a grid cube FBX for each division count, written once under
 * RootDir and imported as a static or skeletal mesh, and Subdiv Info assets. Other helpers open
 * the dialog in a window and read what it shows by parsing the test driver's text dump of the
 * widget tree. Lookups that miss record a test failure but still return a usable widget or an
 * empty value, so the test goes on to its later checks.
 */
#include "SubdivCookDialogTestSupport.h"

#include "CorvaneEditorModule.h"
#include "Editor/SubdivCookDialog.h"
#include "EditorDirectories.h"
#include "Engine/SkeletalMesh.h"
#include "Engine/StaticMesh.h"
#include "FbxMeshImporter.h"
#include "Framework/Application/SlateApplication.h"
#include "Interfaces/IMainFrameModule.h"
#include "Misc/PackageName.h"
#include "Misc/Paths.h"
#include "SubdivInfo.h"
#include "../SubdivMeshAssetTestSupport.h"
#include "Tests/PathsTestControl.h"
#include "Tests/SlateApplicationTestControl.h"
#include "Tests/SlateTestDriver.h"
#include "UObject/Package.h"
#include "UObject/UObjectGlobals.h"
#include "Widgets/SWindow.h"
#include "Widgets/Text/STextBlock.h"

#include <filesystem>
#include <limits>
#include <string>

#include <unistd.h>

void FSubdivCookDialogTest::SetUp()
{
	// The base editor fixture comes up first, because the path, directory and Slate setup below
	// run inside it.
	FCorvaneEditorTest::SetUp();
	// The process id in the folder name keeps test processes that run side by side out of each
	// other's folders.
	const std::filesystem::path Root = std::filesystem::temp_directory_path() / ("SubdivCookDialogTest-" + std::to_string(getpid()));
	// Clears anything an earlier process with the same id left behind, so every test starts with
	// an empty Project/Content tree.
	std::filesystem::remove_all(Root);
	std::filesystem::create_directories(Root / "Project" / "Content");
	RootDir = UTF8_TO_TCHAR(Root.string().c_str());
	ProjectDir = RootDir / TEXT("Project/");
	// The project directory points into the temp tree, so package and content paths the dialog
	// resolves land in this test's folder.
	FPathsTestControl::SetProjectDir(ProjectDir);
	FEditorDirectories::Get().ResetLastDirectories();
	// Slate must exist before the main frame is created, and the dialog windows opened later need
	// both.
	FSlateApplication::Create();
	IMainFrameModule::Get().CreateDefaultMainFrame(false, false);
}

void FSubdivCookDialogTest::TearDown()
{
	// Modal handlers are cleared while Slate is still up, before Shutdown. The directory and path
	// resets then undo SetUp's changes before the base fixture tears down last.
	FSlateApplicationTestControl::ClearModalHandlers();
	FSlateApplication::Shutdown();
	FEditorDirectories::Get().ResetLastDirectories();
	FPathsTestControl::SetProjectDir(FString());
	FCorvaneEditorTest::TearDown();
}

TSharedRef<SSubdivCookDialog> FSubdivCookDialogTest::OpenDialog(USkeletalMesh* SkeletalMesh, UStaticMesh* StaticMesh, const FString& AlembicPath)
{
	// The three source arguments go to the dialog unchanged, so a test chooses which source the
	// dialog sees by passing null or empty for the others.
	const TSharedRef<SSubdivCookDialog> Dialog = SNew(SSubdivCookDialog).SkeletalMesh(SkeletalMesh).StaticMesh(StaticMesh).AlembicPath(AlembicPath);
	OpenCookWindow(Dialog);
	return Dialog;
}

FString FSubdivCookDialogTest::CubeFbxPath(int32 Divisions)
{
	// The file name carries the division count, so each count gets its own file: Divisions 4 gives
	// RootDir/Sources/GridCube4.fbx.
	const FString Path = RootDir / FString::Printf(TEXT("Sources/GridCube%d.fbx"), Divisions);
	// The file is written only on first use and reused by later calls in the same test, including
	// the importers below.
	if (!FPaths::FileExists(Path))
	{
		// The Sources folder does not exist in a fresh root, so it is created before writing.
		std::filesystem::create_directories(std::filesystem::path(TCHAR_TO_UTF8(*Path)).parent_path());
		WriteGridCubeFbx(std::filesystem::path(TCHAR_TO_UTF8(*Path)), Divisions, "Cube");
	}
	return Path;
}

UStaticMesh* FSubdivCookDialogTest::ImportCubeStaticMesh(const TCHAR* PackageName, int32 Divisions)
{
	return ImportStaticMeshForTest(TCHAR_TO_UTF8(*CubeFbxPath(Divisions)), PackageName);
}

USkeletalMesh* FSubdivCookDialogTest::ImportCubeSkeletalMesh(const TCHAR* PackageName, int32 Divisions)
{
	FString Error;
	// The asset name is the last part of the package path, so "/Game/Cook/SK_Cube" gives an asset
	// named SK_Cube in a new package at that path.
	USkeletalMesh* Mesh = UnFbx::FFbxMeshImporter::ImportSkeletalMesh(CubeFbxPath(Divisions), CreatePackage(PackageName),
		FName(*FPackageName::GetLongPackageAssetName(PackageName)), RF_Public | RF_Standalone, Error);
	// EXPECT rather than ASSERT: a failed import records the importer's error text and returns
	// null, and the caller's own checks then run against null.
	EXPECT_NE(Mesh, nullptr) << Exact(Error);
	return Mesh;
}

USubdivInfo* FSubdivCookDialogTest::MakeSubdivInfoAsset(const TCHAR* PackageName, USkeletalMesh* SourceMesh)
{
	USubdivInfo* Info =
		NewObject<USubdivInfo>(CreatePackage(PackageName), FName(*FPackageName::GetLongPackageAssetName(PackageName)), RF_Public | RF_Standalone);
	// A null SourceMesh leaves no skeletal source, so the Alembic path is filled instead. Every
	// asset made here has exactly one of the two sources set.
	Info->SourceSkeletalMesh = SourceMesh;
	if (!SourceMesh)
	{
		Info->SourceAlembicPath = TEXT("AlembicSource/cache.abc");
	}
	return Info;
}

TArray<FString> FSubdivCookDialogTest::ShownWidgets(const TSharedRef<SWidget>& Root)
{
	TArray<FString> Lines;
	// The dump puts one widget per line, indented two spaces per tree level.
	FSlateTestDriver::DescribeWidgetTree(Root).ParseIntoArrayLines(Lines);
	TArray<FString> Shown;
	// Depth at which a hidden ancestor was seen; everything deeper is hidden with it.
	int32 HiddenDepth = std::numeric_limits<int32>::max();
	// Each line either ends a hidden subtree, is skipped inside one, starts one, or is recorded as
	// shown.
	for (const FString& Line : Lines)
	{
		int32 Indent = 0;
		while (Indent < Line.Len() && Line[Indent] == TEXT(' '))
		{
			++Indent;
		}
		const int32 Depth = Indent / 2;
		// Returning to the hidden widget's depth or shallower leaves its subtree. Example: "  SBox
		// hidden" sets depth 1, "    STextBlock" at depth 2 is skipped, and "  SButton" at depth 1
		// resets and is shown.
		if (Depth <= HiddenDepth)
		{
			HiddenDepth = std::numeric_limits<int32>::max();
		}
		if (HiddenDepth != std::numeric_limits<int32>::max())
		{
			continue;
		}
		// The hidden widget itself is not recorded either.
		if (Line.EndsWith(TEXT(" hidden")))
		{
			HiddenDepth = Depth;
			continue;
		}
		const FString Body = Line.Mid(Indent);
		int32 Quote = INDEX_NONE;
		// A line with quoted text adds that text, then its first word, the widget type, is added
		// too. So '  STextBlock "Cook"' adds both "Cook" and "STextBlock", and IsShown matches
		// either one.
		if (Body.FindChar(TEXT('"'), Quote))
		{
			const int32 End = Body.Find(TEXT("\""), ESearchCase::CaseSensitive, ESearchDir::FromStart, Quote + 1);
			Shown.Add(Body.Mid(Quote + 1, End - Quote - 1));
		}
		int32 Space = INDEX_NONE;
		Shown.Add(Body.FindChar(TEXT(' '), Space) ? Body.Left(Space) : Body);
	}
	return Shown;
}

bool FSubdivCookDialogTest::IsShown(const TSharedRef<SWidget>& Root, const FString& TextOrType)
{
	// Matching is case sensitive and on whole entries, so "cook" does not match "Cook" and "Coo"
	// does not match either.
	return ShownWidgets(Root).ContainsByPredicate([&TextOrType](const FString& Each) { return Each.Equals(TextOrType, ESearchCase::CaseSensitive); });
}

TSharedRef<SWidget> FSubdivCookDialogTest::FindOne(const TSharedRef<SWidget>& Root, const TCHAR* Type)
{
	const TArray<TSharedRef<SWidget>> Found = FSlateTestDriver::FindByType(Root, Type);
	EXPECT_FALSE(Found.IsEmpty()) << "no " << TCHAR_TO_UTF8(Type);
	// On a miss the null widget comes back instead of a crash, so the caller's next checks run
	// against it and fail there.
	return Found.IsEmpty() ? SNullWidget::NullWidget : Found[0];
}

TSharedRef<SWidget> FSubdivCookDialogTest::FindText(const TSharedRef<SWidget>& Root, const FString& Text)
{
	const TSharedPtr<SWidget> Found = FSlateTestDriver::FindByText(Root, Text);
	EXPECT_TRUE(Found.IsValid()) << "no widget reads " << Exact(Text);
	return Found ? Found.ToSharedRef() : SNullWidget::NullWidget;
}

FString FSubdivCookDialogTest::StatusText(const SSubdivCookDialog& Dialog)
{
	// Both status readers fall back to empty text or a transparent colour when the dialog has not
	// built its status text block.
	return Dialog.WarningText ? Dialog.WarningText->GetText().ToString() : FString();
}

FLinearColor FSubdivCookDialogTest::StatusColor(const SSubdivCookDialog& Dialog)
{
	return Dialog.WarningText ? Dialog.WarningText->GetColorAndOpacity().GetSpecifiedColor() : FLinearColor::Transparent;
}

bool FSubdivCookDialogTest::IsOpen(const TSharedRef<SSubdivCookDialog>& Dialog)
{
	// A dialog counts as open while Slate can still find a window that contains it.
	return FSlateApplication::Get().FindWidgetWindow(Dialog).IsValid();
}
