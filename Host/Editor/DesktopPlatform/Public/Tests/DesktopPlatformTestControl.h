#pragma once

#include "CoreMinimal.h"

/** One file dialog as it was opened: its arguments and the answer it gave. */
struct FRecordedFileDialog
{
	const void* ParentWindowHandle = nullptr;
	FString DialogTitle;
	FString DefaultPath;
	FString DefaultFile;
	FString FileTypes;
	uint32 Flags = 0;
	/** False when the dialog was cancelled or had no answer. */
	bool bConfirmed = false;
	TArray<FString> Filenames;
};

/**
 * Test control of the desktop platform: each file dialog takes the oldest queued answer (files, or a
 * cancel); a dialog with none queued logs an error and returns cancelled, as a modal window without a
 * handler does. Every dialog's arguments are recorded. Nothing under Source/ includes this.
 */
struct DESKTOPPLATFORM_API FDesktopPlatformTestControl
{
	/** The next file dialog returns Filenames (an empty list is a confirmed dialog that chose nothing). */
	static void QueueOpenFileAnswer(const TArray<FString>& Filenames);
	/** The next file dialog is cancelled. */
	static void QueueCancel();
	static int32 GetNumQueuedAnswers();
	/** Every file dialog opened since the last Reset, oldest first. */
	static TArray<FRecordedFileDialog> GetRecorded();
	/** Called with each dialog as it opens, before it is answered (the editor script prints it). */
	static void SetOpenedObserver(TFunction<void(const FRecordedFileDialog&)> Observer);
	/** False makes FDesktopPlatformModule::Get return null, as on a system without a desktop. */
	static void SetAvailable(bool bAvailable);
	/** Available again; the record, the answers and the observer forgotten. */
	static void Reset();
};
