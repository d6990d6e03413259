#pragma once

#include "AssetRegistry/AssetData.h"
#include "CoreMinimal.h"
#include "Templates/Casts.h"
#include "UObject/Object.h"

#include "ContentBrowserMenuContexts.generated.h"

/** The context of a content browser asset menu: what was selected when it opened. Game thread. */
UCLASS()
class CONTENTBROWSER_API UContentBrowserAssetContextMenuContext : public UObject
{
	GENERATED_BODY()

public:
	/** The selected assets, in selection order; not loaded. */
	TArray<FAssetData> SelectedAssets;
	/** The class every selected asset is or derives from; null when nothing is selected. */
	UClass* CommonClass = nullptr;
	/** The selection may be edited (no asset of it is cooked or read-only). */
	bool bCanBeModified = true;

	/** The selected assets, loaded; those that cannot be found are left out. */
	TArray<UObject*> LoadSelectedObjects() const;
	/** The selected assets of class T or a subclass, loaded; others are left out. */
	template <typename T>
	TArray<T*> LoadSelectedObjects() const
	{
		TArray<T*> Objects;
		for (UObject* Object : LoadSelectedObjects())
		{
			if (T* Typed = Cast<T>(Object))
			{
				Objects.Add(Typed);
			}
		}
		return Objects;
	}
	/** The one selected asset when exactly one is selected and it is of class T or a subclass, loaded; else null. */
	template <typename T>
	T* LoadFirstSelectedObject() const
	{
		return SelectedAssets.Num() == 1 ? Cast<T>(SelectedAssets[0].GetAsset()) : nullptr;
	}
};
