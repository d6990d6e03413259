/*
 * Implements a test primitive component and its scene proxy that record registration, proxy
 * creation, render resource setup and teardown, and transform updates in FTestLifecycleLog, keyed
 * by the primitive id. The component decides whether a proxy exists through bMakeProxy, and it
 * counts the proxies it made and the render transforms it sent. The proxy keeps the transforms it
 * received and whether its render resources are live.
 */
#include "TestPrimitiveComponent.h"

#include "SceneView.h"
#include "TestLifecycleLog.h"

FPrimitiveSceneProxy* UTestPrimitiveComponent::CreateSceneProxy()
{
	// Logged before the bMakeProxy check, so a refused proxy still appears as a CreateSceneProxy
	// event.
	FTestLifecycleLog::Record(TEXT("CreateSceneProxy"), ComponentId.PrimIDValue);
	if (!bMakeProxy)
	{
		return nullptr;
	}
	++NumProxiesCreated;
	return new FTestPrimitiveSceneProxy(this);
}

FBoxSphereBounds UTestPrimitiveComponent::CalcBounds(const FTransform& LocalToWorld) const
{
	// Example: the default box (-1,-2,-3)..(1,2,3) at identity with BoundsScale 2 gives a box
	// extent of (2,4,6) and a sphere radius of 2·sqrt(14), about 7.48. The centre is not scaled.
	FBoxSphereBounds Result = FBoxSphereBounds(LocalBox).TransformBy(LocalToWorld);
	Result.BoxExtent *= BoundsScale;
	Result.SphereRadius *= BoundsScale;
	return Result;
}

void UTestPrimitiveComponent::OnRegister()
{
	Super::OnRegister();
	// OnRegister is logged after the base runs and OnUnregister before it, so the pair brackets
	// the base class's work.
	FTestLifecycleLog::Record(TEXT("OnRegister"), ComponentId.PrimIDValue);
}

void UTestPrimitiveComponent::OnUnregister()
{
	FTestLifecycleLog::Record(TEXT("OnUnregister"), ComponentId.PrimIDValue);
	Super::OnUnregister();
}

void UTestPrimitiveComponent::SendRenderTransform_Concurrent()
{
	++NumRenderTransformsSent;
	Super::SendRenderTransform_Concurrent();
}

FTestPrimitiveSceneProxy::FTestPrimitiveSceneProxy(const UTestPrimitiveComponent* Component)
	: FPrimitiveSceneProxy(Component)
{
	FTestLifecycleLog::Record(TEXT("ProxyConstructed"), GetPrimitiveComponentId().PrimIDValue);
}

FTestPrimitiveSceneProxy::~FTestPrimitiveSceneProxy()
{
	FTestLifecycleLog::Record(TEXT("ProxyDeleted"), GetPrimitiveComponentId().PrimIDValue);
}

SIZE_T FTestPrimitiveSceneProxy::GetTypeHash() const
{
	// The address of this function-local static is unique to the proxy type, which gives a
	// per-type hash without storing a value.
	static size_t UniquePointer;
	return reinterpret_cast<size_t>(&UniquePointer);
}

void FTestPrimitiveSceneProxy::CreateRenderThreadResources(FRHICommandListBase& RHICmdList)
{
	(void)RHICmdList;
	bRenderThreadResourcesCreated = true;
	FTestLifecycleLog::Record(TEXT("CreateRenderThreadResources"), GetPrimitiveComponentId().PrimIDValue);
}

void FTestPrimitiveSceneProxy::DestroyRenderThreadResources()
{
	bRenderThreadResourcesCreated = false;
	FTestLifecycleLog::Record(TEXT("DestroyRenderThreadResources"), GetPrimitiveComponentId().PrimIDValue);
}

void FTestPrimitiveSceneProxy::OnTransformChanged(FRHICommandListBase& RHICmdList)
{
	(void)RHICmdList;
	// GetLocalToWorld already holds the new transform here. Each update appends one matrix.
	ReceivedTransforms.Add(GetLocalToWorld());
	FTestLifecycleLog::Record(TEXT("TransformChanged"), GetPrimitiveComponentId().PrimIDValue);
}

FPrimitiveViewRelevance FTestPrimitiveSceneProxy::GetViewRelevance(const FSceneView* View) const
{
	FPrimitiveViewRelevance Relevance;
	Relevance.bDrawRelevance = IsShown(View);
	Relevance.bShadowRelevance = IsShadowCast(View);
	// Dynamic relevance is always set. Draw and shadow relevance follow the view's show and shadow
	// checks.
	Relevance.bDynamicRelevance = true;
	return Relevance;
}
