#pragma once

#include "CoreMinimal.h"
#include "Kismet/BlueprintFunctionLibrary.h"

#include "SubdivCookBPF.generated.h"

class USkeletalMesh;
class UStaticMesh;
class USubdivInfo;

/**
 * The cook entry points: each reads a cage, builds levels 0 to Level with the stencil cook and only
 * then writes the result into Out. Any failure returns false with an error on LogTemp and leaves Out
 * exactly as it was. Game thread; each returns when the cook is complete.
 */
UCLASS()
class CORVANEEDITOR_API USubdivCookBPF : public UBlueprintFunctionLibrary
{
	GENERATED_BODY()

public:
	/**
	 * Cooks from an Alembic cache: cage topology + UVs + face sets from sample 0, OpenSubdiv stencils,
	 * plus the metadata the runtime needs to stream cage points per frame. Returns false on failure.
	 */
	UFUNCTION(BlueprintCallable, Category = "Zephrel")
	static bool CookFromAlembic(const FString& AbcPath, int32 Level, USubdivInfo* Out);

	/** Reads FBX (bind pose), builds stencils via OpenSubdiv, fills Out. Returns false on failure. */
	UFUNCTION(BlueprintCallable, Category = "Zephrel")
	static bool CookFromFbx(const FString& FbxPath, int32 Level, USubdivInfo* Out);

	/**
	 * Cooks from an imported skeletal mesh: quad cage from the source FBX + OpenSubdiv stencils
	 * + control-point->render-vertex map for runtime skin-cache gather. Returns false on failure.
	 */
	UFUNCTION(BlueprintCallable, Category = "Zephrel")
	static bool CookFromSkeletalMesh(USkeletalMesh* Mesh, int32 Level, USubdivInfo* Out, const FString& FbxPathOverride = TEXT(""));

	/**
	 * Bakes level Level of Mesh's cage (read from its source FBX, or FbxPathOverride) into the static
	 * mesh at OutputPackagePath, created there or updated in place when an earlier bake of Mesh holds
	 * the path, and links the two meshes. Returns the generated mesh, or null with the error logged;
	 * nothing is created or changed at the path before the level is built. Saves nothing. Game thread.
	 */
	static UStaticMesh* CookStaticMeshToAsset(UStaticMesh* Mesh, int32 Level, const FString& OutputPackagePath, bool bNanite,
		const FString& FbxPathOverride);

	/** Turns every whole triangle (a, b, c) of Indices into (a, c, b); trailing indices stay; the length never changes. */
	static void ReverseTriangleWinding(TArray<int32>& Indices);
};
