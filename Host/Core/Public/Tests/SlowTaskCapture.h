#pragma once

#include "CoreMinimal.h"
#include "Misc/SlowTask.h"

/**
 * Test control: records what the progress display is told while it lives, then puts the previous
 * sink back. Nothing under Source/ includes it.
 */
class FSlowTaskCapture
{
public:
	struct FFrame
	{
		FString Message;
		float OverallFraction;
		int32 Depth;
	};

	FSlowTaskCapture()
	{
		Previous = FSlowTask::SetProgressSink(FSlowTaskProgressSink::CreateLambda([this](const FSlowTaskProgress& Progress) {
			Frames.Add({Progress.Message.ToString(), Progress.OverallFraction, Progress.Depth});
		}));
	}
	~FSlowTaskCapture() { FSlowTask::SetProgressSink(MoveTemp(Previous)); }
	FSlowTaskCapture(const FSlowTaskCapture&) = delete;
	FSlowTaskCapture& operator=(const FSlowTaskCapture&) = delete;

	TArray<FFrame> Frames;

private:
	FSlowTaskProgressSink Previous;
};
