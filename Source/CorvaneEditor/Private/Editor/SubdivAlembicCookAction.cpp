/*
 * Adds an entry to the content browser's new-content menu that turns an Alembic cache into a saved
 * Subdiv Info asset in the selected folder. OnSubdivFromAlembic works out the target folder from
 * the browser's selection. CookSubdivFromAlembic then asks for a cache file and runs
 * SSubdivCookDialog as a modal window. After that, PublishAlembicCook names the asset, checks the
 * package path with ValidateAlembicPublishTarget, duplicates the dialog's scratch result into the
 * package and saves it. A cache copy made by the dialog is committed only once publishing returns
 * an asset.
 */
#include "Editor/SubdivAlembicCookAction.h"

#include "AssetRegistry/AssetRegistryModule.h"
#include "ContentBrowserDataModule.h"
#include "ContentBrowserDataSubsystem.h"
#include "ContentBrowserModule.h"
#include "Cook/SubdivStaticMeshWriter.h"
#include "DesktopPlatformModule.h"
#include "Editor/SubdivAlembicCacheCopy.h"
#include "Editor/SubdivComponentRedraw.h"
#include "Editor/SubdivCookDialog.h"
#include "FileHelpers.h"
#include "Framework/Application/SlateApplication.h"
#include "Framework/Commands/UIAction.h"
#include "HAL/FileManager.h"
#include "Interfaces/IMainFrameModule.h"
#include "Misc/MessageDialog.h"
#include "Misc/PackageName.h"
#include "Misc/Paths.h"
#include "Modules/ModuleManager.h"
#include "RenderingThread.h"
#include "SubdivAlembicPath.h"
#include "SubdivInfo.h"
#include "ToolMenus.h"
#include "UObject/Package.h"
#include "UObject/UObjectGlobals.h"
#include "Widgets/SWindow.h"

#define LOCTEXT_NAMESPACE "Corvane"

namespace
{
	const TCHAR* const AddNewContextMenuName = TEXT("ContentBrowser.AddNewContextMenu");
	const TCHAR* const GetContentSectionName = TEXT("ContentBrowserGetContent");
	const TCHAR* const EntryName = TEXT("Corvane_SubdivFromAlembic");
	const TCHAR* const DefaultTargetFolder = TEXT("/Game");

	/** The OS handle of the main frame's window, for dialogs to stay on top of it; null without one. */
	const void* MainFrameWindowHandle()
	{
		const TSharedPtr<SWindow> ParentWindow = FModuleManager::LoadModuleChecked<IMainFrameModule>(TEXT("MainFrame")).GetParentWindow();
		// A missing parent window or a missing native window both give a null handle, so the file
		// dialog then opens unparented.
		const TSharedPtr<FGenericWindow> NativeWindow = ParentWindow.IsValid() ? ParentWindow->GetNativeWindow() : nullptr;
		return NativeWindow.IsValid() ? NativeWindow->GetOSWindowHandle() : nullptr;
	}

	/** Asks for one cache, starting in the project's cache folder. False when there is no desktop or nothing was chosen. */
	bool ChooseAlembicCache(FString& OutPath)
	{
		IDesktopPlatform* DesktopPlatform = FDesktopPlatformModule::Get();
		if (!DesktopPlatform)
		{
			return false;
		}
		const void* ParentWindowHandle = MainFrameWindowHandle();
		const FString StartDir = SubdivAlembicPath::GetDefaultSourceDir();
		// The folder is created, parents included, before the dialog opens, so the dialog can
		// start there even in a project that has no cache folder yet.
		IFileManager::Get().MakeDirectory(*StartDir, true);
		TArray<FString> Files;
		// Without the Multiple flag only one file can be picked, so only Files[0] is ever used.
		const bool bChosen = DesktopPlatform->OpenFileDialog(ParentWindowHandle, TEXT("Choose an Alembic cache"), StartDir, FString(),
			TEXT("Alembic caches (*.abc)|*.abc"), EFileDialogFlags::None, Files);
		if (!bChosen || Files.IsEmpty())
		{
			return false;
		}
		OutPath = Files[0];
		return true;
	}

	void ShowError(const FText& Message)
	{
		FMessageDialog::Open(EAppMsgType::Ok, Message);
	}
} // namespace

void RegisterAlembicCookMenuEntry()
{
	UToolMenu* Menu = UToolMenus::Get()->ExtendMenu(AddNewContextMenuName);
	if (!Menu)
	{
		return;
	}
	FToolMenuSection& Section = Menu->FindOrAddSection(GetContentSectionName);
	// The entry's action calls OnSubdivFromAlembic. The same menu, section and entry names are
	// what UnregisterAlembicCookMenuEntry removes by.
	Section.AddMenuEntry(EntryName, LOCTEXT("AbcCookLabel", "Subdiv from Alembic..."), LOCTEXT("AbcCookTip", "Cook a subdivision asset from an Alembic cache."),
		FSlateIcon(), FUIAction(FExecuteAction::CreateStatic(&OnSubdivFromAlembic)), EUserInterfaceActionType::Button);
}

void UnregisterAlembicCookMenuEntry()
{
	// At shut-down the menu module may already be unloaded; UToolMenus::Get is reached only while
	// it is still loaded.
	if (FModuleManager::Get().IsModuleLoaded(TEXT("ToolMenus")))
	{
		UToolMenus::Get()->RemoveEntry(AddNewContextMenuName, GetContentSectionName, EntryName);
	}
}

void OnSubdivFromAlembic()
{
	check(IsInGameThread());
	FContentBrowserModule& ContentBrowser = FModuleManager::LoadModuleChecked<FContentBrowserModule>(TEXT("ContentBrowser"));
	TArray<FString> SelectedFolders;
	// These are content-browser virtual paths, such as "/All/Game/Props", not package paths.
	ContentBrowser.Get().GetSelectedFolders(SelectedFolders);
	CookSubdivFromAlembic(ResolveAlembicCookTargetFolder(SelectedFolders));
}

FString VirtualFolderToPackagePath(const FString& VirtualPath)
{
	FString Path = VirtualPath;
	if (Path.StartsWith(TEXT("/All/"), ESearchCase::CaseSensitive))
	{
		// Dropping four characters removes "/All" and keeps the slash after it, so "/All/Game/X"
		// becomes "/Game/X". The match is case-sensitive, so "/all/Game/X" is left as it is.
		Path.RightChopInline(4);
	}
	return FPackageName::IsValidLongPackageName(Path) ? Path : FString();
}

FString ResolveAlembicCookTargetFolder(const TArray<FString>& SelectedVirtualPaths)
{
	// With nothing selected the cook goes to "/Game".
	if (SelectedVirtualPaths.IsEmpty())
	{
		return DefaultTargetFolder;
	}
	IContentBrowserDataModule* DataModule = FModuleManager::LoadModulePtr<IContentBrowserDataModule>(TEXT("ContentBrowserData"));
	if (UContentBrowserDataSubsystem* Subsystem = DataModule ? DataModule->GetSubsystem() : nullptr)
	{
		TArray<FString> InternalPaths;
		// Only the first converted path is tried, and it is used only if it is a valid long
		// package name.
		Subsystem->TryConvertVirtualPathsToInternal(SelectedVirtualPaths, InternalPaths);
		if (!InternalPaths.IsEmpty() && FPackageName::IsValidLongPackageName(InternalPaths[0]))
		{
			return InternalPaths[0];
		}
	}
	// This string fallback handles a missing subsystem, or a conversion that gave nothing usable;
	// if it also fails, the result is "/Game".
	const FString Fallback = VirtualFolderToPackagePath(SelectedVirtualPaths[0]);
	return Fallback.IsEmpty() ? FString(DefaultTargetFolder) : Fallback;
}

void CookSubdivFromAlembic(const FString& TargetFolder)
{
	check(IsInGameThread());
	FString AlembicPath;
	if (!ChooseAlembicCache(AlembicPath))
	{
		return;
	}
	TSharedRef<SSubdivCookDialog> Dialog = SNew(SSubdivCookDialog).AlembicPath(AlembicPath);
	TSharedRef<SWindow> Window = SNew(SWindow)
									 .Title(LOCTEXT("AbcCookWindowTitle", "Cook Zephrel from Alembic"))
									 .SizingRule(ESizingRule::Autosized)
									 .SupportsMaximize(false)
									 .SupportsMinimize(false)
										 [Dialog];
	const TSharedPtr<SWindow> ParentWindow = FModuleManager::LoadModuleChecked<IMainFrameModule>(TEXT("MainFrame")).GetParentWindow();
	// AddModalWindow returns only after the window closes, so the dialog's fields read below
	// already hold its final state.
	FSlateApplication::Get().AddModalWindow(Window, ParentWindow);
	if (!Dialog->bCooked)
	{
		return;
	}
	// The cache copy stays undoable until the asset is published; a refused publish puts back what it replaced.
	const TUniquePtr<FPendingAlembicCacheCopy> CacheCopy = MoveTemp(Dialog->PendingCacheCopy);
	// Dialog is still referenced here, so the scratch Result it owns is still held while
	// PublishAlembicCook duplicates it.
	FAlembicCookToPublish Cook;
	Cook.TargetFolder = TargetFolder;
	Cook.ChosenAlembicPath = AlembicPath;
	Cook.CookedAlembicPath = Dialog->CookedAlembicPath;
	Cook.Level = Dialog->Level;
	Cook.Result = Dialog->AlembicResult;
	// CacheCopy is null when the cook read the chosen file directly. Commit runs only when there
	// is a copy and the publish returned an asset.
	if (PublishAlembicCook(Cook) && CacheCopy)
	{
		CacheCopy->Commit();
	}
}

FString MakeAlembicCookAssetName(const FString& ChosenAlembicPath, int32 Level)
{
	// A cache's file name may hold what asset and package names refuse ("wavy torus.v2.abc").
	const FString Refused = FString(INVALID_OBJECTNAME_CHARACTERS) + INVALID_LONGPACKAGE_CHARACTERS;
	// Only the folder and the last extension are stripped. "wavy torus.v2.abc" gives "wavy
	// torus.v2", and at level 2 its space and dot become '_', giving "wavy_torus_v2_2_Subdiv".
	FString BaseName = FPaths::GetBaseFilename(ChosenAlembicPath);
	for (int32 Index = 0; Index < BaseName.Len(); ++Index)
	{
		int32 Found = INDEX_NONE;
		// Control characters below 0x20 are replaced as well, even where neither refused list
		// holds them.
		if (BaseName[Index] < 0x20 || Refused.FindChar(BaseName[Index], Found))
		{
			BaseName[Index] = TEXT('_');
		}
	}
	return FString::Printf(TEXT("%s_%d_Subdiv"), *BaseName, Level);
}

EAlembicPublishVerdict ValidateAlembicPublishTarget(const FString& PackagePath, const FString& AlembicPath, UPackage*& OutPackage, USubdivInfo*& OutExisting,
	FString& OutReason)
{
	check(IsInGameThread());
	OutPackage = nullptr;
	OutExisting = nullptr;
	OutReason.Empty();
	UPackage* Package = nullptr;
	// Either check can refuse. Otherwise Package is the existing package at the path, or null when
	// there is none.
	if (!ValidateOutputPackagePath(PackagePath, OutReason) || !FindExistingOutputPackage(PackagePath, Package, OutReason))
	{
		return EAlembicPublishVerdict::Refused;
	}
	if (!Package)
	{
		return EAlembicPublishVerdict::Free;
	}
	OutPackage = Package;
	// Any class is matched under the name PublishAlembicCook gives its asset (the path's last
	// segment), so an unrelated asset with that name is found too, and then refused below.
	UObject* Existing = StaticFindObject(UObject::StaticClass(), Package, *FPackageName::GetShortName(PackagePath));
	if (!Existing)
	{
		return EAlembicPublishVerdict::Free;
	}
	USubdivInfo* ExistingInfo = Cast<USubdivInfo>(Existing);
	// A Subdiv Info counts as an earlier cook only if its stored path is non-empty and resolves to
	// the same file as AlembicPath. Publishing passes the cooked path here, which may be the
	// in-project copy rather than the chosen file.
	if (ExistingInfo && !ExistingInfo->SourceAlembicPath.IsEmpty()
		&& FPaths::IsSamePath(SubdivAlembicPath::Resolve(ExistingInfo->SourceAlembicPath), AlembicPath))
	{
		OutExisting = ExistingInfo;
		return EAlembicPublishVerdict::Ours;
	}
	// This covers another class, a Subdiv Info with no stored cache, or one cooked from a
	// different cache.
	OutReason = FString::Printf(TEXT("'%s' already exists and was not cooked from '%s' — refusing to overwrite it"), *PackagePath, *AlembicPath);
	return EAlembicPublishVerdict::Refused;
}

USubdivInfo* PublishAlembicCook(const FAlembicCookToPublish& Cook)
{
	check(IsInGameThread());
	if (!Cook.Result)
	{
		UE_LOG(LogTemp, Error, TEXT("Cook Subdiv: confirmed Alembic cook has no result object"));
		return nullptr;
	}
	const FString AssetName = MakeAlembicCookAssetName(Cook.ChosenAlembicPath, Cook.Level);
	// For example "/Game" + "/" + "wavy_torus_v2_2_Subdiv".
	const FString PackagePath = Cook.TargetFolder + TEXT("/") + AssetName;

	UPackage* Package = nullptr;
	USubdivInfo* Existing = nullptr;
	FString Reason;
	// Free and Ours both go ahead. A Free verdict can still hand back an existing package that has
	// no asset under this name.
	if (ValidateAlembicPublishTarget(PackagePath, Cook.CookedAlembicPath, Package, Existing, Reason) == EAlembicPublishVerdict::Refused)
	{
		UE_LOG(LogTemp, Error, TEXT("Cook Subdiv: %s"), *Reason);
		ShowError(FText::Format(LOCTEXT("AbcCookRefused", "Could not save the Subdiv Info asset:\n\n{0}"), FText::FromString(Reason)));
		return nullptr;
	}
	if (!Package)
	{
		Package = CreatePackage(*PackagePath);
		if (!Package)
		{
			UE_LOG(LogTemp, Error, TEXT("Cook Subdiv: could not create package '%s'"), *PackagePath);
			ShowError(LOCTEXT("AbcCookPackageFailed", "Could not create the destination package — see the Output Log."));
			return nullptr;
		}
	}

	// An earlier cook of the same cache under this name is replaced in place, so references to it stay valid;
	// proxies of placed components read its tables on the render thread, so none may be in flight meanwhile.
	if (Existing)
	{
		FlushRenderingCommands();
	}
	// The copy, named after the package's last segment, is what enters the package; the dialog's
	// scratch object is left as it was.
	USubdivInfo* Asset = DuplicateObject<USubdivInfo>(Cook.Result, Package, FName(*AssetName));
	if (!Asset)
	{
		ShowError(LOCTEXT("AbcCookPublishFailed", "Could not create the Subdiv Info asset — see the Output Log."));
		return nullptr;
	}
	// Public makes the asset visible from outside its package, and Standalone keeps it from being
	// garbage-collected while nothing references it.
	Asset->SetFlags(RF_Public | RF_Standalone);
	RedrawComponentsShowing(Asset);
	// This tells the asset registry about the new asset so the content browser lists it.
	FAssetRegistryModule::AssetCreated(Asset);
	Asset->MarkPackageDirty();

	// There is no "save?" question. A source-control checkout may still be asked for and can be
	// declined, and a declined checkout yields a code other than success.
	const FEditorFileUtils::EPromptReturnCode Saved =
		FEditorFileUtils::PromptForCheckoutAndSave({Package}, /*bCheckDirty=*/false, /*bPromptToSave=*/false, /*OutFailedPackages=*/nullptr,
			/*bAlreadyCheckedOut=*/false, /*bCanBeDeclined=*/true);
	if (Saved != FEditorFileUtils::PR_Success)
	{
		// The asset stays in memory, unsaved; the user is told so rather than left to believe it is on disk.
		UE_LOG(LogTemp, Error, TEXT("Cook Subdiv: '%s' was not saved"), *PackagePath);
		ShowError(FText::Format(LOCTEXT("AbcCookSaveFailed", "The Subdiv Info asset was cooked but not saved:\n\n{0}"), FText::FromString(PackagePath)));
		return nullptr;
	}
	return Asset;
}

#undef LOCTEXT_NAMESPACE
