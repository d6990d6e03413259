#pragma once

#include "CoreMinimal.h"

struct FToolMenuContext;

/**
 * The editor script's content browser asset selection, which the browser's asset menus
 * ("ContentBrowser.AssetContextMenu.<Class>") open on. Game thread.
 */
namespace EditorScriptContentAssets
{
	/** content-assets OBJECT_PATH... | none: the selected assets, in order; each must be a saved asset. */
	bool Select(const TArray<FString>& Args, FString& OutError);

	/**
	 * Adds to OutContext what menu MenuName is opened with: for an asset menu of the content browser, the selection,
	 * which must not be empty and must be all of the menu's class. False with OutError when the menu cannot open on
	 * what the script selected. The context object is rooted until ReleaseMenuContext.
	 */
	bool MakeMenuContext(const FString& MenuName, FToolMenuContext& OutContext, FString& OutError);

	/** Lets the context object MakeMenuContext made be collected. */
	void ReleaseMenuContext();

	/** Clears the selection. */
	void Reset();
} // namespace EditorScriptContentAssets
