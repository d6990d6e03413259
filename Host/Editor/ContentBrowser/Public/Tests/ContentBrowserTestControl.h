#pragma once

#include "CoreMinimal.h"

/** Test control of the content browser: what a person has selected in it. Nothing under Source/ includes this. */
struct CONTENTBROWSER_API FContentBrowserTestControl
{
	/** The virtual paths GetSelectedFolders and GetSelectedPathViewFolders report from now on. */
	static void SetSelectedFolders(const TArray<FString>& VirtualPaths);
	static void Reset();
};
