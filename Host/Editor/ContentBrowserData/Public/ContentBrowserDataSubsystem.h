#pragma once

#include "CoreMinimal.h"
#include "UObject/Object.h"

#include "ContentBrowserDataSubsystem.generated.h"

/**
 * The content browser's data: the virtual folder tree it shows over the mounted content roots. Every
 * virtual path starts with "/All"; "/All/Game/Meshes" is the package path "/Game/Meshes". Game thread.
 */
UCLASS(Transient)
class CONTENTBROWSERDATA_API UContentBrowserDataSubsystem : public UObject
{
	GENERATED_BODY()

public:
	/**
	 * The internal (package) path of each virtual path that names a folder of a mounted content root,
	 * in order; the others are left out. True when every path converted.
	 */
	bool TryConvertVirtualPathsToInternal(const TArray<FString>& InVirtualPaths, TArray<FString>& OutInternalPaths) const;
	/** The internal path of one virtual path; false when it names no folder of a mounted root. */
	bool TryConvertVirtualPathToInternal(const FString& InVirtualPath, FString& OutInternalPath) const;
};
