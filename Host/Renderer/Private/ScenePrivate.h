#pragma once

#include "CoreMinimal.h"
#include "SceneInterface.h"

class FPrimitiveSceneInfo;
class FPrimitiveSceneProxy;

/**
 * The renderer's scene: the primitives a world draws. The game thread changes it only through
 * FSceneInterface; everything below is render-thread state, read by the renderer.
 */
class ENGINE_API FScene : public FSceneInterface
{
public:
	FScene(UWorld* InWorld, ERHIFeatureLevel::Type InFeatureLevel);
	/** Render thread, after every primitive has left. */
	virtual ~FScene() override;

	/** The primitives' proxies, in the order they joined. Render thread. */
	TArray<FPrimitiveSceneProxy*> PrimitiveSceneProxies;
	/** Their records, index for index. Render thread. */
	TArray<FPrimitiveSceneInfo*> Primitives;

	//~ Begin FSceneInterface Interface
	virtual void AddPrimitive(UPrimitiveComponent* Primitive) override;
	virtual void RemovePrimitive(UPrimitiveComponent* Primitive) override;
	virtual void UpdatePrimitiveTransform(UPrimitiveComponent* Primitive) override;
	virtual void GetPrimitiveUniformShaderParameters_RenderThread(const FPrimitiveSceneInfo* PrimitiveSceneInfo, bool& bHasPrecomputedVolumetricLightmap,
		FMatrix& PreviousLocalToWorld, int32& SingleCaptureIndex, bool& bOutputVelocity) const override;
	virtual bool GetPreviousLocalToWorld(const FPrimitiveSceneInfo* PrimitiveSceneInfo, FMatrix& OutPreviousLocalToWorld) const override;
	virtual void Release() override;
	virtual UWorld* GetWorld() const override { return World; }
	virtual FScene* GetRenderScene() override { return this; }
	virtual const FScene* GetRenderScene() const override { return this; }
	//~ End FSceneInterface Interface

private:
	void AddPrimitiveSceneInfo_RenderThread(FPrimitiveSceneInfo* PrimitiveSceneInfo);
	void RemovePrimitiveSceneInfo_RenderThread(FPrimitiveSceneInfo* PrimitiveSceneInfo);

	/** The world; read on the game thread only. */
	UWorld* World;
};
