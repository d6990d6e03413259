#pragma once

#include "CoreMinimal.h"

/** The content browser the editor shows. Game thread. */
class IContentBrowserSingleton
{
public:
	virtual ~IContentBrowserSingleton() = default;

	/** The folders selected in the active browser, as virtual paths ("/All/Game/Meshes"); empty when none is. */
	virtual void GetSelectedFolders(TArray<FString>& Folders) = 0;
	/** The folders selected in the active browser's folder tree, as virtual paths. */
	virtual void GetSelectedPathViewFolders(TArray<FString>& SelectedFolders) = 0;
};
