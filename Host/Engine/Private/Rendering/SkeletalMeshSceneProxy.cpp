/*
 * Renders a skinned mesh component as a dynamic primitive and exposes its skin-cached positions to
 * other render-thread code as cached geometry. It takes the component's mesh object and the render
 * data, both of which must be present. Geometry is reported only when the mesh object has a skin
 * cache entry, and it reads the LOD the mesh object currently uses.
 */
#include "SkeletalMeshSceneProxy.h"

#include "CachedGeometry.h"
#include "Components/SkinnedMeshComponent.h"
#include "Rendering/SkeletalMeshRenderData.h"
#include "SceneView.h"
#include "SkeletalRenderPublic.h"

FSkeletalMeshSceneProxy::FSkeletalMeshSceneProxy(const USkinnedMeshComponent* Component, FSkeletalMeshRenderData* InSkelMeshRenderData)
	: FPrimitiveSceneProxy(Component)
	, MeshObject(Component->MeshObject)
	, SkeletalMeshRenderData(InSkelMeshRenderData)
{
	check(MeshObject && SkeletalMeshRenderData);
	// Velocity is always reported for skinned meshes.
	bAlwaysHasVelocity = true;
}

SIZE_T FSkeletalMeshSceneProxy::GetTypeHash() const
{
	// The address of a function-local static is one value shared by every instance of this class,
	// giving the type an identity hash.
	static size_t UniquePointer;
	return reinterpret_cast<size_t>(&UniquePointer);
}

FPrimitiveViewRelevance FSkeletalMeshSceneProxy::GetViewRelevance(const FSceneView* View) const
{
	FPrimitiveViewRelevance Relevance;
	Relevance.bDrawRelevance = IsShown(View);
	Relevance.bShadowRelevance = IsShadowCast(View);
	// Relevance is always dynamic, so the proxy is gathered as a dynamic element whenever it is
	// relevant.
	Relevance.bDynamicRelevance = true;
	Relevance.bRenderInMainPass = ShouldRenderInMainPass();
	Relevance.bRenderInDepthPass = ShouldRenderInDepthPass();
	Relevance.bVelocityRelevance = DrawsVelocity();
	// Lighting channels count as used only when the mask differs from the default.
	Relevance.bUsesLightingChannels = GetLightingChannelMask() != GetDefaultLightingChannelMask();
	return Relevance;
}

bool FSkeletalMeshSceneProxy::GetCachedGeometry(FRDGBuilder& GraphBuilder, FCachedGeometry& OutCachedGeometry) const
{
	(void)GraphBuilder;
	// The graph builder is not used; both overloads return the same result.
	return GetCachedGeometry(OutCachedGeometry);
}

bool FSkeletalMeshSceneProxy::GetCachedGeometry(FCachedGeometry& OutCachedGeometry) const
{
	check(IsInRenderingThread());
	// Sections are cleared and the LOD and transform are set before the skin-cache test, so a
	// false return still leaves these fields current.
	OutCachedGeometry.Sections.Reset();
	OutCachedGeometry.LODIndex = MeshObject->GetLOD();
	OutCachedGeometry.LocalToWorld = FTransform(GetLocalToWorld());
	if (!MeshObject->HasSkinCacheEntry_RenderThread())
	{
		return false;
	}
	const FSkeletalMeshLODRenderData& LOD = SkeletalMeshRenderData->LODRenderData[MeshObject->GetLOD()];
	FCachedGeometry::Section& Section = OutCachedGeometry.Sections.AddDefaulted_GetRef();
	Section.PositionBuffer = MeshObject->GetSkinCachePositionSRV_RenderThread();
	Section.NumVertices = MeshObject->GetNumVertices();
	Section.TotalVertexCount = MeshObject->GetNumVertices();
	Section.LODIndex = MeshObject->GetLOD();
	// Triangles of every render section of the current LOD are summed into one section. For
	// example, sections of 100 and 40 triangles give 140.
	for (const FSkelMeshRenderSection& RenderSection : LOD.RenderSections)
	{
		Section.NumPrimitives += RenderSection.NumTriangles;
	}
	// A LOD without an index buffer reports zero indices.
	Section.TotalIndexCount = uint32(LOD.MultiSizeIndexContainer.GetIndexBuffer() ? LOD.MultiSizeIndexContainer.GetIndexBuffer()->Num() : 0);
	return true;
}
