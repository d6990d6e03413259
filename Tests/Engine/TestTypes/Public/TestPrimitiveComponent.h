#pragma once

#include "Components/PrimitiveComponent.h"
#include "CoreMinimal.h"
#include "PrimitiveSceneProxy.h"

#include "TestPrimitiveComponent.generated.h"

/**
 * A primitive whose proxy records its lifecycle (FTestLifecycleLog) and whose bounds are LocalBox
 * placed at its transform and scaled by BoundsScale. It counts proxies made and ticks.
 */
UCLASS()
class ENGINETESTTYPES_API UTestPrimitiveComponent : public UPrimitiveComponent
{
	GENERATED_BODY()

public:
	/** The component's box in its own space. */
	FBox LocalBox = FBox(FVector(-1, -2, -3), FVector(1, 2, 3));
	/** CreateSceneProxy returns null while false. */
	bool bMakeProxy = true;

	int32 NumProxiesCreated = 0;
	int32 NumRenderTransformsSent = 0;

	//~ Begin UPrimitiveComponent Interface
	virtual FPrimitiveSceneProxy* CreateSceneProxy() override;
	virtual FBoxSphereBounds CalcBounds(const FTransform& LocalToWorld) const override;
	//~ End UPrimitiveComponent Interface

protected:
	//~ Begin UActorComponent Interface
	virtual void OnRegister() override;
	virtual void OnUnregister() override;
	virtual void SendRenderTransform_Concurrent() override;
	//~ End UActorComponent Interface
};

/** The proxy of UTestPrimitiveComponent: records each step of its life with the thread it ran on. */
class ENGINETESTTYPES_API FTestPrimitiveSceneProxy : public FPrimitiveSceneProxy
{
public:
	explicit FTestPrimitiveSceneProxy(const UTestPrimitiveComponent* Component);
	virtual ~FTestPrimitiveSceneProxy() override;

	virtual SIZE_T GetTypeHash() const override;
	virtual uint32 GetMemoryFootprint() const override { return uint32(sizeof(*this)) + GetAllocatedSize(); }
	virtual void CreateRenderThreadResources(FRHICommandListBase& RHICmdList) override;
	virtual void DestroyRenderThreadResources() override;
	virtual void OnTransformChanged(FRHICommandListBase& RHICmdList) override;
	virtual FPrimitiveViewRelevance GetViewRelevance(const FSceneView* View) const override;

	/** The transforms OnTransformChanged received, in order. Render thread. */
	TArray<FMatrix> ReceivedTransforms;
	bool bRenderThreadResourcesCreated = false;
};
