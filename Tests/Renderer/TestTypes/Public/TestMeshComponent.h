#pragma once

#include "Components/PrimitiveComponent.h"
#include "CoreMinimal.h"

#include "TestMeshComponent.generated.h"

/**
 * A primitive that draws the triangles it is given, in its own space, with one colour: the renderer's
 * tests place it and read the image. Change the members before it is registered.
 */
UCLASS()
class RENDERERTESTTYPES_API UTestMeshComponent : public UPrimitiveComponent
{
	GENERATED_BODY()

public:
	TArray<FVector3f> Positions;
	/** One unit normal per position. */
	TArray<FVector3f> Normals;
	/** Three per triangle. */
	TArray<uint32> Indices;
	FLinearColor Color = FLinearColor(1.0f, 1.0f, 1.0f, 1.0f);
	bool bWireframe = false;
	bool bReverseCulling = false;
	bool bDisableBackfaceCulling = false;

	//~ Begin UPrimitiveComponent Interface
	virtual FPrimitiveSceneProxy* CreateSceneProxy() override;
	virtual FBoxSphereBounds CalcBounds(const FTransform& LocalToWorld) const override;
	//~ End UPrimitiveComponent Interface
};
