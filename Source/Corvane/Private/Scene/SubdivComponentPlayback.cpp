#include "SubdivComponent.h"

#include "RenderingThread.h"
#include "Scene/SubdivRenderProxy.h"
#include "SubdivAlembicPath.h"
#include "SubdivAlembicStream.h"
#include "SubdivAlembicTime.h"
#include "SubdivInfo.h"

bool USubdivComponent::DoesStreamIdentityMatch() const
{
	// Only CookVersion moves when the same, unchanged cache is re-cooked into the same asset. The path is
	// compared as the file system does: on case-sensitive file systems two spellings are two files.
	return StreamAsset.Get() == SubdivInfo.Get() && StreamSourcePath.Equals(SubdivInfo->SourceAlembicPath, ESearchCase::CaseSensitive)
		&& StreamNumRawPoints == SubdivInfo->AlembicNumRawPoints && StreamNumSamples == SubdivInfo->AlembicNumSamples
		&& StreamNumCageVertices == SubdivInfo->NumCageVertices && StreamCookVersion == SubdivInfo->CookVersion;
}

void USubdivComponent::RecordStreamIdentity()
{
	StreamAsset = SubdivInfo;
	StreamSourcePath = SubdivInfo->SourceAlembicPath;
	StreamNumRawPoints = SubdivInfo->AlembicNumRawPoints;
	StreamNumSamples = SubdivInfo->AlembicNumSamples;
	StreamNumCageVertices = SubdivInfo->NumCageVertices;
	StreamCookVersion = SubdivInfo->CookVersion;
}

void USubdivComponent::ResetAlembicStreamState()
{
	// The stream's destructor waits for its decodes in flight.
	Stream.Reset();
	StreamedCage.Reset();
	CurrentAlembicSample = -1;
	CurrentAlembicSampleTime = -1.0;
	bStreamOpenFailed = false;
	bWarnedNoFrameRate = false;
	StreamAsset.Reset();
	StreamSourcePath.Empty();
	StreamNumRawPoints = 0;
	StreamNumSamples = 0;
	StreamNumCageVertices = 0;
	StreamCookVersion = FGuid();
}

bool USubdivComponent::ResetStreamUnlessAlembicSource()
{
	// The identity is recorded at the first refresh, also when the stream then fails to open.
	const bool bHasStreamState = Stream.IsValid() || StreamedCage.IsValid() || !StreamSourcePath.IsEmpty();
	if (IsAlembicSource() || !bHasStreamState)
	{
		return false;
	}
	ResetAlembicStreamState();
	return true;
}

void USubdivComponent::PushStreamedCageToProxy()
{
	FSubdivRenderProxy* const Proxy = static_cast<FSubdivRenderProxy*>(GetSceneProxy());
	if (!Proxy)
	{
		return;
	}
	// The cage is immutable and shared: the command holds its own reference, so nothing is copied or locked.
	TSharedPtr<const TArray<FVector3f>> Cage = StreamedCage;
	const double SampleTime = CurrentAlembicSampleTime;
	ENQUEUE_RENDER_COMMAND(SubdivPushAlembicFrame)([Proxy, Cage, SampleTime](FRHICommandListImmediate&) { Proxy->PushAlembicFrame(Cage, SampleTime); });
}

void USubdivComponent::RefreshAlembicFrame()
{
	check(IsInGameThread());
	if (!SubdivInfo || SubdivInfo->SourceAlembicPath.IsEmpty())
	{
		return;
	}
	if (!DoesStreamIdentityMatch())
	{
		ResetAlembicStreamState();
		RecordStreamIdentity();
	}
	if (!Stream)
	{
		if (bStreamOpenFailed)
		{
			return;
		}
		Stream = MakeUnique<FSubdivAlembicStream>();
		FString Error;
		if (!Stream->Open(*SubdivInfo, Error))
		{
			UE_LOG(LogTemp, Error, TEXT("Corvane: %s"), *Error);
			bStreamOpenFailed = true;
			Stream.Reset();
			return;
		}
	}
	if (SubdivInfo->AlembicFrameRate <= 0.0f && !bWarnedNoFrameRate)
	{
		bWarnedNoFrameRate = true;
		UE_LOG(LogTemp, Warning,
			TEXT("Corvane: '%s' has no frame rate (non-uniform time sampling); the cache is numbered from frame 0 rather than its Maya frame numbers -- re-export with uniform time sampling if the numbering matters"),
			*SubdivAlembicPath::Resolve(SubdivInfo->SourceAlembicPath));
	}

	const int32 StartFrame = SubdivInfo->AlembicStartFrame;
	SubdivAlembicTime::LatchFrameNumberingBase(StartFrame, bHasFrameNumberingBase, FrameNumberingBase, Frame);

	const int32 NumSamples = Stream->GetNumSamples();
	const SubdivAlembicTime::FSampleTime Time = bInterpolateFrames
		? SubdivAlembicTime::SampleTimeForFrame(Frame, StartFrame, NumSamples)
		: SubdivAlembicTime::FSampleTime{SubdivAlembicTime::SampleForFrame(Frame, StartFrame, NumSamples), 0.0f};
	const double SampleTime = Time.GetSampleTime();
	// Stated as "not equal" so that a time that is not a number always fetches.
	if (!(SampleTime == CurrentAlembicSampleTime))
	{
		if (TSharedPtr<const TArray<FVector3f>> Cage = Stream->GetFrameInterpolated(Time))
		{
			StreamedCage = MoveTemp(Cage);
			CurrentAlembicSample = Time.Sample;
			CurrentAlembicSampleTime = SampleTime;
			UpdateBounds();
			MarkRenderTransformDirty();
			PushStreamedCageToProxy();
		}
		// A failed decode (logged by the stream) keeps the last frame on screen; the next refresh tries again.
	}
	Stream->Prefetch(Time.Sample);
}
