/*
 * Loads the selected assets in selection order; any whose GetAsset yields null is skipped, so
 * fewer may be returned.
 */
#include "ContentBrowserMenuContexts.h"

TArray<UObject*> UContentBrowserAssetContextMenuContext::LoadSelectedObjects() const
{
	check(IsInGameThread());
	TArray<UObject*> Objects;
	for (const FAssetData& Asset : SelectedAssets)
	{
		if (UObject* Object = Asset.GetAsset())
		{
			Objects.Add(Object);
		}
	}
	return Objects;
}
