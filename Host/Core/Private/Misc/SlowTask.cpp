#include "Misc/SlowTask.h"

#include "HAL/CriticalSection.h"
#include "HAL/PlatformTime.h"
#include "Math/UnrealMathUtility.h"
#include "Misc/AssertionMacros.h"
#include "Misc/ScopeLock.h"

namespace
{
	/** Running tasks of this thread, outermost first: nesting is per thread, as each thread's work is its own. */
	TArray<FSlowTask*>& GetThreadTaskStack()
	{
		thread_local TArray<FSlowTask*> Stack;
		return Stack;
	}

	// The sink is installed once by the program but called from whichever thread runs a task.
	FCriticalSection SinkMutex;
	FSlowTaskProgressSink& GetSinkUnderLock()
	{
		static FSlowTaskProgressSink Sink;
		return Sink;
	}

	/** Done share of one task, 0 when it declared no work (nothing to divide). */
	float ShareOf(float Work, float Total)
	{
		return Total > 0.0f ? Work / Total : 0.0f;
	}
}

FSlowTask::FSlowTask(float InAmountOfWork, const FText& InDefaultMessage, bool bInEnabled)
	: TotalAmountOfWork(InAmountOfWork)
	, DefaultMessage(InDefaultMessage)
	, bEnabled(bInEnabled)
{
}

void FSlowTask::Initialize()
{
	if (bEnabled && !bInitialized)
	{
		StartTime = FPlatformTime::Seconds();
		GetThreadTaskStack().Add(this);
		bInitialized = true;
	}
}

void FSlowTask::Destroy()
{
	if (!bInitialized)
	{
		return;
	}
	TArray<FSlowTask*>& Stack = GetThreadTaskStack();
	checkf(!Stack.IsEmpty() && Stack.Last() == this, TEXT("FSlowTask::Destroy: a task nested in this one is still running"));
	Stack.Pop();
	bInitialized = false;
	bDialogOpen = false;
}

void FSlowTask::MakeDialog()
{
	bDialogOpen = bInitialized;
}

void FSlowTask::MakeDialogDelayed(float Threshold)
{
	OpenDialogThreshold = Threshold;
}

void FSlowTask::EnterProgressFrame(float ExpectedWorkThisFrame, const FText& Text)
{
	if (!bInitialized)
	{
		return;
	}
	CompletedWork += CurrentFrameScope;
	CurrentFrameScope = ExpectedWorkThisFrame;
	FrameMessage = Text;
	ReportFrame();
}

FText FSlowTask::GetCurrentMessage() const
{
	return FrameMessage.IsEmpty() ? DefaultMessage : FrameMessage;
}

FSlowTaskProgressSink FSlowTask::SetProgressSink(FSlowTaskProgressSink Sink)
{
	FScopeLock Lock(&SinkMutex);
	FSlowTaskProgressSink Previous = MoveTemp(GetSinkUnderLock());
	GetSinkUnderLock() = MoveTemp(Sink);
	return Previous;
}

void FSlowTask::ReportFrame()
{
	const TArray<FSlowTask*>& Stack = GetThreadTaskStack();
	const int32 Depth = Stack.Find(this);
	check(Depth != INDEX_NONE);

	// An enclosing task's delay counts too: a long outer operation made of quick inner ones still shows.
	const double Now = FPlatformTime::Seconds();
	bool bAnyDialogOpen = false;
	for (FSlowTask* Task : Stack)
	{
		if (!Task->bDialogOpen && Task->OpenDialogThreshold.IsSet() && Now - Task->StartTime > Task->OpenDialogThreshold.GetValue())
		{
			Task->bDialogOpen = true;
		}
		bAnyDialogOpen |= Task->bDialogOpen;
	}
	if (!bAnyDialogOpen)
	{
		return;
	}

	FSlowTaskProgress Progress;
	Progress.Depth = Depth;
	float FrameShare = 1.0f;
	for (int32 Index = 0; Index <= Depth; ++Index)
	{
		const FSlowTask& Task = *Stack[Index];
		Progress.OverallFraction += FrameShare * ShareOf(Task.CompletedWork, Task.TotalAmountOfWork);
		FrameShare *= ShareOf(Task.CurrentFrameScope, Task.TotalAmountOfWork);
	}
	Progress.OverallFraction = FMath::Clamp(Progress.OverallFraction, 0.0f, 1.0f);
	for (int32 Index = Depth; Index >= 0 && Progress.Message.IsEmpty(); --Index)
	{
		Progress.Message = Stack[Index]->GetCurrentMessage();
	}

	// Copied out so that a sink may itself install another sink or run a task.
	FSlowTaskProgressSink Sink;
	{
		FScopeLock Lock(&SinkMutex);
		Sink = GetSinkUnderLock();
	}
	Sink.ExecuteIfBound(Progress);
}
