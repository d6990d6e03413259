#pragma once

#include "CoreMinimal.h"
#include "UObject/Object.h"

#include "AssetUserData.generated.h"

/** Data a plug-in hangs on an asset; the asset owns it as an instanced subobject and saves it with itself. */
UCLASS(Abstract, DefaultToInstanced, EditInlineNew)
class ENGINE_API UAssetUserData : public UObject
{
	GENERATED_BODY()
};
