#include "Engine/SkeletalMesh.h"

#include "RenderingThread.h"

void USkeletalMesh::SetResourceForRendering(TUniquePtr<FSkeletalMeshRenderData>&& InRenderData)
{
	if (bRenderResourcesInitialized)
	{
		ReleaseResources();
		FlushRenderingCommands();
	}
	SkeletalMeshRenderData = MoveTemp(InRenderData);
}

void USkeletalMesh::AllocateResourceForRendering()
{
	SetResourceForRendering(MakeUnique<FSkeletalMeshRenderData>());
}

void USkeletalMesh::InitResources()
{
	check(IsInGameThread());
	if (bRenderResourcesInitialized || !SkeletalMeshRenderData)
	{
		return;
	}
	bRenderResourcesInitialized = true;
	for (FSkeletalMeshLODRenderData& LOD : SkeletalMeshRenderData->LODRenderData)
	{
		BeginInitResource(&LOD.StaticVertexBuffers.PositionVertexBuffer);
	}
}

void USkeletalMesh::ReleaseResources()
{
	check(IsInGameThread());
	if (!bRenderResourcesInitialized)
	{
		return;
	}
	bRenderResourcesInitialized = false;
	for (FSkeletalMeshLODRenderData& LOD : SkeletalMeshRenderData->LODRenderData)
	{
		BeginReleaseResource(&LOD.StaticVertexBuffers.PositionVertexBuffer);
	}
}

FBoxSphereBounds USkeletalMesh::GetBounds() const
{
	if (!SkeletalMeshRenderData || SkeletalMeshRenderData->LODRenderData.IsEmpty())
	{
		return FBoxSphereBounds(FVector::ZeroVector, FVector::ZeroVector, 0.0);
	}
	const FPositionVertexBuffer& Positions = SkeletalMeshRenderData->LODRenderData[0].StaticVertexBuffers.PositionVertexBuffer;
	FBox Box(ForceInit);
	for (uint32 Vertex = 0; Vertex < Positions.GetNumVertices(); ++Vertex)
	{
		Box += FVector(Positions.VertexPosition(Vertex));
	}
	return FBoxSphereBounds(Box);
}

void USkeletalMesh::BeginDestroy()
{
	ReleaseResources();
	Super::BeginDestroy();
}

void USkeletalMesh::FinishDestroy()
{
	// The render data goes with the object: the release queued in BeginDestroy must have run.
	FlushRenderingCommands();
	Super::FinishDestroy();
}
