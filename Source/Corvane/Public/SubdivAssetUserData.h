#pragma once

#include "CoreMinimal.h"
#include "Engine/AssetUserData.h"
#include "UObject/ObjectPtr.h"
#include "UObject/SoftObjectPtr.h"

#include "SubdivAssetUserData.generated.h"

class UStaticMesh;
class USubdivInfo;

/**
 * Attached to a mesh asset (skeletal or static) by the cook dialog; read by USubdivWorldSubsystem to create a USubdivComponent
 * when the mesh is placed in a level (the world subsystem acts on skeletal meshes only).
 */
UCLASS(EditInlineNew, DefaultToInstanced, meta = (DisplayName = "Corvane Data"))
class CORVANE_API USubdivAssetUserData : public UAssetUserData
{
	GENERATED_BODY()

public:
	/** The cooked asset to display for this mesh. */
	UPROPERTY(EditAnywhere, BlueprintReadWrite, Category = "Zephrel")
	TObjectPtr<USubdivInfo> SubdivInfo = nullptr;

	/** Level shown by the automatically attached component; 1 by default, not 0 (the cage). */
	UPROPERTY(EditAnywhere, BlueprintReadWrite, Category = "Zephrel", meta = (ClampMin = "0"))
	int32 SubdivLevel = 1;

	/** On a source mesh: the static mesh its subdivision cook generated. Stored only; no operation reads it back. */
	UPROPERTY()
	TSoftObjectPtr<UStaticMesh> GeneratedSubdivMesh;

	/** On a generated mesh: the source it came from. The static-mesh writer overwrites only a mesh whose link names the source it cooks. */
	UPROPERTY()
	TSoftObjectPtr<UStaticMesh> SourceMeshForSubdiv;

	/**
	 * Points Asset's user data of this class (created with Asset as outer when missing) at Info, at
	 * level 1 when Info has a subdivided level, else 0. Null when Asset or Info is null or Asset
	 * carries no asset user data. Does not mark Asset modified; the caller saves it.
	 */
	static USubdivAssetUserData* AttachOrUpdate(UObject* Asset, USubdivInfo* Info);

	/**
	 * Links a baked static mesh both ways: Source names Generated at Level (0 for a negative one), and
	 * Generated names Source. Both are modified, Source first. Nothing happens when either is null.
	 */
	static void LinkGeneratedMesh(UStaticMesh* Source, UStaticMesh* Generated, int32 Level);
};
