#include "Scene/SubdivRenderProxy.h"

#include "CachedGeometry.h"
#include "RHICommandList.h"
#include "RenderGraphBuilder.h"
#include "RenderUtils.h"
#include "Rendering/SkeletalMeshRenderData.h"
#include "SkeletalMeshSceneProxy.h"
#include "RenderingThread.h"
#include "ShaderParameterMacros.h"
#include "SubdivAlembicTime.h"
#include "SubdivRenderBuffers.h"

void FSubdivRenderProxy::AddSubdivisionPass_RenderThread(FRDGBuilder& GraphBuilder)
{
	check(IsInRenderingThread());
	// A handed source proxy serves the view family it was handed for alone: by the next one it may be gone.
	const FSkeletalMeshSceneProxy* const HandedSourceProxy = SourceProxy;
	SourceProxy = nullptr;
	if (!Buffers->bInitialised)
	{
		return;
	}
	// Several view families in one frame evaluate once.
	const uint64 FrameNumber = GFrameNumberRenderThread;
	if (FrameNumber == LastUpdateFrame)
	{
		return;
	}
	LastUpdateFrame = FrameNumber;

	bool bGathered = false;
	if (!AddSkinCacheGather(GraphBuilder, HandedSourceProxy, bGathered))
	{
		return;
	}

	if (PendingCage.IsValid())
	{
		const TSharedPtr<const TArray<FVector3f>> Cage = MoveTemp(PendingCage);
		PendingCage.Reset();
		const double SampleTime = PendingSampleTime;

		// A frame has one current and one previous buffer: after a gather this frame, the cage replaces
		// the gathered positions instead of pushing this frame's gather into the history.
		const bool bFlip = !bGathered;
		if (bFlip)
		{
			PositionIndex = 1 - PositionIndex;
		}
		if (Buffers->DispatchFromCage(GraphBuilder, *Cage, PositionIndex))
		{
			if (SubdivAlembicTime::ShouldResetVelocity(LastEvaluatedSampleTime, SampleTime))
			{
				AddResetPositionHistoryPass(GraphBuilder, TEXT("Corvane_ResetPositionHistory_Alembic"));
			}
			LastEvaluatedSampleTime = SampleTime;
			bAlembicMotion = true;
		}
		else
		{
			// The cage is consumed either way; the history stays as the last good frame left it.
			if (bFlip)
			{
				PositionIndex = 1 - PositionIndex;
			}
		}
	}
	else if (SubdivAlembicTime::AdvanceHoldState(false, bAlembicMotion))
	{
		AddResetPositionHistoryPass(GraphBuilder, TEXT("Corvane_ResetPositionHistory_AlembicHold"));
	}

	AddRayTracingBuild(GraphBuilder);
}

void FSubdivRenderProxy::AddRayTracingBuild(FRDGBuilder& GraphBuilder)
{
	if (!IsRayTracingEnabled())
	{
		return;
	}
	if (!bRayTracingGeometryReady || RayTracingGeometry.IsEvicted())
	{
		InitRayTracingGeometry(GraphBuilder.RHICmdList);
		bRayTracingGeometryReady = RayTracingGeometry.IsInitialized();
	}
	if (!RayTracingGeometry.IsValid() || !RayTracingGeometry.GetRHI() || !Buffers->RenderPosBuffers[PositionIndex].IsValid())
	{
		return;
	}

	FRayTracingGeometryBuildParams Params;
	Params.Geometry = RayTracingGeometry.GetRHI();
	Params.Segments = RayTracingGeometry.Initializer.Segments;
	for (FRayTracingGeometrySegment& Segment : Params.Segments)
	{
		Segment.VertexBuffer = Buffers->RenderPosBuffers[PositionIndex];
	}
	Params.BuildMode = bRayTracingRefit && !bRayTracingFirstBuild ? EAccelerationStructureBuildMode::Update : EAccelerationStructureBuildMode::Build;
	bRayTracingFirstBuild = false;

	GraphBuilder.AddPass(RDG_EVENT_NAME("CorvaneRayTracing"), GraphBuilder.AllocParameters<FEmptyShaderParameters>(), ERDGPassFlags::NeverCull,
		[Params = MoveTemp(Params)](FRHICommandListImmediate& RHICmdList) { RHICmdList.BuildAccelerationStructures(TArray<FRayTracingGeometryBuildParams>{Params}); });
}

bool FSubdivRenderProxy::AddSkinCacheGather(FRDGBuilder& GraphBuilder, const FSkeletalMeshSceneProxy* Source, bool& bOutDispatched)
{
	bOutDispatched = false;
	// Without a source drawn this frame or a cage-to-render map there is nothing to gather through.
	if (!Source || !Buffers->CtrlToRenderSRV.IsValid())
	{
		return true;
	}
	const FSkeletalMeshRenderData* RenderData = Source->GetSkeletalMeshRenderData();
	if (!RenderData || RenderData->LODRenderData.Num() == 0)
	{
		return false;
	}
	// Another mesh than the cooked one: the gather map does not index it.
	if (bSourceDrawsOtherMesh)
	{
		return false;
	}
	const FSkeletalMeshLODRenderData& LOD0 = RenderData->LODRenderData[0];
	if (int64(LOD0.GetNumVertices()) < int64(NumRenderVertices))
	{
		return false;
	}
	FCachedGeometry CachedGeometry;
	Source->GetCachedGeometry(GraphBuilder, CachedGeometry);
	FRHIShaderResourceView* PositionView = CachedGeometry.Sections.Num() > 0 ? CachedGeometry.Sections[0].PositionBuffer
																			 : LOD0.StaticVertexBuffers.PositionVertexBuffer.GetSRV();
	if (!PositionView)
	{
		return false;
	}

	PositionIndex = 1 - PositionIndex;
	Buffers->Dispatch(GraphBuilder, PositionView, PositionIndex);
	bOutDispatched = true;
	if (bResetHistoryOnGather)
	{
		// The first gathered frame of a proxy has no motion.
		AddResetPositionHistoryPass(GraphBuilder, TEXT("Corvane_ResetPositionHistory"));
		bResetHistoryOnGather = false;
	}
	return true;
}

void FSubdivRenderProxy::SetSourceProxy_RenderThread(const FSkeletalMeshSceneProxy* InSourceProxy)
{
	check(IsInRenderingThread());
	SourceProxy = InSourceProxy;
}

void FSubdivRenderProxy::PushAlembicFrame(TSharedPtr<const TArray<FVector3f>> Cage, const double SampleTime)
{
	check(IsInRenderingThread());
	PendingCage = MoveTemp(Cage);
	PendingSampleTime = SampleTime;
	bHasStreamedFrame = true;
}

void FSubdivRenderProxy::AddResetPositionHistoryPass(FRDGBuilder& GraphBuilder, const TCHAR* PassName)
{
	// Both indices are fixed now: a later flip in the same graph must not redirect this copy.
	const int32 SourceIndex = PositionIndex;
	const int32 DestinationIndex = 1 - PositionIndex;
	FSubdivRenderBuffers* const Target = Buffers.Get();
	GraphBuilder.AddPass(FRDGEventName(PassName), GraphBuilder.AllocParameters<FEmptyShaderParameters>(), ERDGPassFlags::NeverCull | ERDGPassFlags::NeverParallel,
		[Target, SourceIndex, DestinationIndex](FRHICommandListImmediate& RHICmdList) {
			Target->CopyPosition(RHICmdList, SourceIndex, DestinationIndex);
		});
}
