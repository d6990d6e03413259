#include "Scene/SubdivRenderProxy.h"

#include "RenderGraphBuilder.h"
#include "RenderingThread.h"
#include "ShaderParameterMacros.h"
#include "SubdivAlembicTime.h"
#include "SubdivRenderBuffers.h"

void FSubdivRenderProxy::AddSubdivisionPass_RenderThread(FRDGBuilder& GraphBuilder)
{
	check(IsInRenderingThread());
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

	if (PendingCage.IsValid())
	{
		const TSharedPtr<const TArray<FVector3f>> Cage = MoveTemp(PendingCage);
		PendingCage.Reset();
		const double SampleTime = PendingSampleTime;

		PositionIndex = 1 - PositionIndex;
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
			PositionIndex = 1 - PositionIndex;
		}
	}
	else if (SubdivAlembicTime::AdvanceHoldState(false, bAlembicMotion))
	{
		AddResetPositionHistoryPass(GraphBuilder, TEXT("Corvane_ResetPositionHistory_AlembicHold"));
	}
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
