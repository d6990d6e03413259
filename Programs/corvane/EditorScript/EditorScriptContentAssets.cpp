#include "EditorScriptContentAssets.h"

#include "AssetRegistry/AssetData.h"
#include "ContentBrowserMenuContexts.h"
#include "ToolMenuContext.h"
#include "UObject/Package.h"
#include "UObject/UObjectGlobals.h"

namespace
{
	/** The asset menus of the content browser are named after the class of the selection they open on. */
	const TCHAR* const AssetMenuPrefix = TEXT("ContentBrowser.AssetContextMenu.");

	/** Object paths of the selected assets, in selection order. */
	TArray<FString>& SelectedAssetPaths()
	{
		static TArray<FString> Paths;
		return Paths;
	}

	/** The context object of the menu being run; rooted, as nothing else holds it while the entry's action runs. */
	UContentBrowserAssetContextMenuContext*& RootedContext()
	{
		static UContentBrowserAssetContextMenuContext* Context = nullptr;
		return Context;
	}

	/** Whether Class is or derives from the class named ClassName (without its prefix, as "StaticMesh"). */
	bool IsOfClassNamed(const UClass* Class, const FString& ClassName)
	{
		for (const UClass* Each = Class; Each; Each = Each->GetSuperClass())
		{
			if (Each->GetName() == ClassName)
			{
				return true;
			}
		}
		return false;
	}
} // namespace

bool EditorScriptContentAssets::Select(const TArray<FString>& Args, FString& OutError)
{
	if (Args.IsEmpty())
	{
		OutError = TEXT("usage: content-assets none|/Game/Path/Name.Name [/Game/Path/Name.Name ...]");
		return false;
	}
	TArray<FString> Paths;
	const bool bNone = Args.Num() == 1 && Args[0] == TEXT("none");
	for (int32 Index = 0; Index < Args.Num() && !bNone; ++Index)
	{
		if (!LoadObject<UObject>(nullptr, *Args[Index]))
		{
			OutError = FString::Printf(TEXT("no saved asset '%s'"), *Args[Index]);
			return false;
		}
		Paths.Add(Args[Index]);
	}
	SelectedAssetPaths() = MoveTemp(Paths);
	return true;
}

bool EditorScriptContentAssets::MakeMenuContext(const FString& MenuName, FToolMenuContext& OutContext, FString& OutError)
{
	if (!MenuName.StartsWith(AssetMenuPrefix, ESearchCase::CaseSensitive))
	{
		return true;
	}
	const FString ClassName = MenuName.RightChop(FCString::Strlen(AssetMenuPrefix));
	if (SelectedAssetPaths().IsEmpty())
	{
		OutError = FString::Printf(TEXT("menu '%s' opens on selected assets: select them first with content-assets"), *MenuName);
		return false;
	}
	UContentBrowserAssetContextMenuContext* Context = NewObject<UContentBrowserAssetContextMenuContext>(GetTransientPackage());
	for (const FString& Path : SelectedAssetPaths())
	{
		const UObject* Asset = LoadObject<UObject>(nullptr, *Path);
		if (!Asset || !IsOfClassNamed(Asset->GetClass(), ClassName))
		{
			OutError = FString::Printf(TEXT("menu '%s' opens on %s assets only, and '%s' is %s"), *MenuName, *ClassName, *Path,
				Asset ? *FString::Printf(TEXT("a %s"), *Asset->GetClass()->GetName()) : TEXT("gone"));
			return false;
		}
		Context->SelectedAssets.Add(FAssetData(Asset));
		Context->CommonClass = Asset->GetClass();
	}
	Context->AddToRoot();
	RootedContext() = Context;
	OutContext.AddObject(Context);
	return true;
}

void EditorScriptContentAssets::ReleaseMenuContext()
{
	if (UContentBrowserAssetContextMenuContext* Context = RootedContext())
	{
		Context->RemoveFromRoot();
		RootedContext() = nullptr;
	}
}

void EditorScriptContentAssets::Reset()
{
	ReleaseMenuContext();
	SelectedAssetPaths().Empty();
}
