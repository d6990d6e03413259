#pragma once
// The cook dialog's fixture: an editor with Slate up, a project folder of its own, and ways to read the form as a person sees it.

#include "CoreMinimal.h"
#include "CorvaneEditorTestSupport.h"
#include "Templates/SharedPointer.h"

#include <string>

class SSubdivCookDialog;
class STextBlock;
class SWidget;
class USkeletalMesh;
class UStaticMesh;
class USubdivInfo;

/** An editor (FCorvaneEditorTest) with the Slate application and the main frame up and the project in a fresh folder. */
class FSubdivCookDialogTest : public FCorvaneEditorTest
{
protected:
	virtual void SetUp() override;
	virtual void TearDown() override;

	/** A dialog shown in a window of its own, as the openers show it. */
	TSharedRef<SSubdivCookDialog> OpenDialog(USkeletalMesh* SkeletalMesh, UStaticMesh* StaticMesh, const FString& AlembicPath);

	/** Imports a grid cube FBX (6 x Divisions^2 quads, written by our FBX writer) as a mesh at PackageName; null fails the test. */
	UStaticMesh* ImportCubeStaticMesh(const TCHAR* PackageName, int32 Divisions);
	USkeletalMesh* ImportCubeSkeletalMesh(const TCHAR* PackageName, int32 Divisions);
	/** The FBX file the cube meshes were imported from. */
	FString CubeFbxPath(int32 Divisions);
	/** A Subdiv Info asset at PackageName, cooked earlier from SourceMesh (null for an Alembic-cooked one). */
	USubdivInfo* MakeSubdivInfoAsset(const TCHAR* PackageName, USkeletalMesh* SourceMesh);

	/** The texts (or, for widgets without text, the types) of the widgets a person sees: neither hidden nor under a hidden widget, read from the driver's dump. */
	static TArray<FString> ShownWidgets(const TSharedRef<SWidget>& Root);
	static bool IsShown(const TSharedRef<SWidget>& Root, const FString& TextOrType);
	/** The first widget of Type under Root; fails the test when there is none. */
	static TSharedRef<SWidget> FindOne(const TSharedRef<SWidget>& Root, const TCHAR* Type);
	static TSharedRef<SWidget> FindText(const TSharedRef<SWidget>& Root, const FString& Text);
	/** The status line under the options. */
	static FString StatusText(const SSubdivCookDialog& Dialog);
	static FLinearColor StatusColor(const SSubdivCookDialog& Dialog);
	/** Whether a window holding Dialog is still open. */
	static bool IsOpen(const TSharedRef<SSubdivCookDialog>& Dialog);

	/** FString's == ignores case; texts here must match exactly, and std::string prints on failure. */
	static std::string Exact(const FString& Text) { return TCHAR_TO_UTF8(*Text); }

	FString RootDir;
	FString ProjectDir;
};
