/*
 * Holds a skeletal mesh's render-thread state for one component, chiefly a GPU buffer of skinned
 * positions. The buffer is made on the first update and refilled by locking it on each later
 * update. The vertex count is fixed from LOD 0 at construction, and every update must supply
 * exactly that many positions. Updates, release and destruction assert that they run on the render
 * thread.
 */
#include "SkeletalRenderPublic.h"

#include "RHI.h"
#include "RHICommandList.h"
#include "Rendering/SkeletalMeshRenderData.h"

FSkeletalMeshObject::FSkeletalMeshObject(USkinnedMeshComponent* InMeshComponent, FSkeletalMeshRenderData* InSkelMeshRenderData,
	ERHIFeatureLevel::Type InFeatureLevel)
	: SkeletalMeshRenderData(InSkelMeshRenderData)
	, FeatureLevel(InFeatureLevel)
	, NumVertices(InSkelMeshRenderData->LODRenderData[0].GetNumVertices())
{
	(void)InMeshComponent;
}

FSkeletalMeshObject::~FSkeletalMeshObject()
{
	check(IsInRenderingThread());
}

void FSkeletalMeshObject::UpdateSkinCachePositions_RenderThread(FRHICommandListBase& RHICmdList, const TArray<FVector3f>& Positions)
{
	(void)RHICmdList;
	check(IsInRenderingThread());
	checkf(uint32(Positions.Num()) == NumVertices, TEXT("%d skinned positions for a mesh of %u vertices"), Positions.Num(), NumVertices);
	// A mesh with no vertices never creates a buffer.
	if (NumVertices == 0)
	{
		return;
	}
	// For 1000 vertices this is 12000 bytes, at three floats per vertex.
	const uint32 NumBytes = NumVertices * sizeof(FVector3f);
	if (!SkinCachePositionBuffer)
	{
		FRHIResourceCreateInfo CreateInfo(TEXT("SkinCachePositions"));
		// Elements are single floats to match the float view, so shaders index three entries per
		// vertex.
		SkinCachePositionBuffer = RHICreateBuffer(NumBytes, BUF_ShaderResource | BUF_UnorderedAccess | BUF_SourceCopy, sizeof(float), ERHIAccess::SRVMask,
			CreateInfo);
		if (!SkinCachePositionBuffer)
		{
			// A failed creation leaves the buffer null, so the next update tries again.
			return;
		}
		SkinCachePositionSRV = RHICreateShaderResourceView(SkinCachePositionBuffer, sizeof(float), PF_R32_FLOAT);
	}
	FRHICommandListImmediate& Immediate = FRHICommandListImmediate::Get();
	// The write-only lock covers the whole buffer, which is overwritten in full by the copy.
	void* Mapped = Immediate.LockBuffer(SkinCachePositionBuffer, 0, NumBytes, RLM_WriteOnly);
	if (Mapped)
	{
		FMemory::Memcpy(Mapped, Positions.GetData(), NumBytes);
		Immediate.UnlockBuffer(SkinCachePositionBuffer);
	}
}

void FSkeletalMeshObject::ReleaseResources()
{
	check(IsInRenderingThread());
	SkinCachePositionSRV.SafeRelease();
	SkinCachePositionBuffer.SafeRelease();
}
