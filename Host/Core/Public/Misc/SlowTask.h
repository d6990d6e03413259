#pragma once

#include "CoreTypes.h"
#include "Delegates/Delegate.h"
#include "Internationalization/Text.h"
#include "Misc/Optional.h"

/** What a progress display is told when a slow task enters a frame while the display is open. */
struct FSlowTaskProgress
{
	/** The innermost non-empty text: the frame's, else its task's default message, else the enclosing tasks' in turn. */
	FText Message;

	/** Share of the outermost task's work done when the frame begins, 0 to 1; nested tasks subdivide their parent's current frame. */
	float OverallFraction = 0.0f;

	/** Nesting depth of the task that entered the frame: 0 for the outermost task of its thread. */
	int32 Depth = 0;
};

/** Shows progress. The engine draws a dialog; a program without a UI prints or records what it is told. */
DECLARE_DELEGATE_OneParam(FSlowTaskProgressSink, const FSlowTaskProgress&)

/**
 * A long operation split into frames of expected work, shown to the user only when it asks to be
 * (MakeDialog) or once it has run longer than a threshold (MakeDialogDelayed), so quick operations
 * show nothing. Tasks nest: a task made while another runs on the same thread splits that task's
 * current frame. A task belongs to the thread that made it and must end in reverse order of creation
 * (FScopedSlowTask does both).
 */
struct CORE_API FSlowTask
{
	/** AmountOfWork: the sum of the frames' expected work. A disabled task takes part in nothing. */
	FSlowTask(float InAmountOfWork, const FText& InDefaultMessage = FText(), bool bInEnabled = true);
	FSlowTask(const FSlowTask&) = delete;
	FSlowTask& operator=(const FSlowTask&) = delete;

	/** Joins the thread's stack of running tasks and starts the task's clock. */
	void Initialize();

	/** Leaves the thread's stack; the task must be the innermost one. */
	void Destroy();

	/** Opens the display now; progress of this task and of the tasks nested in it is reported from the next frame on. */
	void MakeDialog();

	/** Opens the display at the first frame entered more than Threshold seconds after Initialize. */
	void MakeDialogDelayed(float Threshold);

	/**
	 * Ends the current frame (its work counts as done) and begins one of ExpectedWorkThisFrame; Text
	 * describes it (empty: the default message). Reports to the progress sink when a display is open.
	 */
	void EnterProgressFrame(float ExpectedWorkThisFrame = 1.f, const FText& Text = FText());

	/** The text a display would show for this task: the frame's, else the default message. */
	FText GetCurrentMessage() const;

	/** Whether a display opened for this task. */
	bool IsDialogOpen() const { return bDialogOpen; }

	/**
	 * Installs the display every reported frame goes to, from any thread, and returns the one it
	 * replaces so that a scope can put it back. An unbound sink shows nothing.
	 */
	static FSlowTaskProgressSink SetProgressSink(FSlowTaskProgressSink Sink);

	float TotalAmountOfWork;
	/** Work of the frames already ended. */
	float CompletedWork = 0.0f;
	/** Work expected of the current frame. */
	float CurrentFrameScope = 0.0f;
	FText DefaultMessage;
	FText FrameMessage;

private:
	/** Opens the display when a delayed threshold has passed, then tells the sink where the thread's tasks stand. */
	void ReportFrame();

	double StartTime = 0.0;
	TOptional<float> OpenDialogThreshold;
	bool bEnabled;
	bool bInitialized = false;
	bool bDialogOpen = false;
};

/** A slow task that runs for the scope that holds it. */
struct FScopedSlowTask : public FSlowTask
{
	FScopedSlowTask(float InAmountOfWork, const FText& InDefaultMessage = FText(), bool bInEnabled = true)
		: FSlowTask(InAmountOfWork, InDefaultMessage, bInEnabled)
	{
		Initialize();
	}

	~FScopedSlowTask() { Destroy(); }
};
