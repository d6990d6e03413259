/*
 * Provides a file dialog with no screen. Each OpenFileDialog records the request and takes the
 * next queued answer. It trims that answer to one file unless Multiple is set, stores the full
 * record, and returns the answer's confirmation with its files. The test control queues answers,
 * counts them and reads the records back through the same function-local queue. It also sets an
 * availability flag; while the flag is false, GetSingleton and Get return null, and Reset sets it
 * true again.
 */
#include "DesktopPlatformModule.h"

#include "Modules/ModuleManager.h"
#include "Tests/DesktopPlatformTestControl.h"
#include "Tests/QueuedDialogAnswers.h"

DEFINE_LOG_CATEGORY_STATIC(LogDesktopPlatform, Log, All);

namespace
{
	// One queued answer. The default, which QueueCancel queues, is an unconfirmed answer with no
	// files.
	struct FFileDialogAnswer
	{
		bool bConfirmed = false;
		TArray<FString> Filenames;
	};

	TQueuedDialogAnswers<FFileDialogAnswer, FRecordedFileDialog>& Dialogs()
	{
		static TQueuedDialogAnswers<FFileDialogAnswer, FRecordedFileDialog> Instance;
		return Instance;
	}

	bool& IsAvailable()
	{
		static bool bAvailable = true;
		return bAvailable;
	}

	/** A desktop without a screen: each dialog is answered by what a test or the editor script queued. */
	class FHeadlessDesktopPlatform : public IDesktopPlatform
	{
	public:
		virtual bool OpenFileDialog(const void* ParentWindowHandle, const FString& DialogTitle, const FString& DefaultPath, const FString& DefaultFile,
			const FString& FileTypes, uint32 Flags, TArray<FString>& OutFilenames) override
		{
			check(IsInGameThread());
			FRecordedFileDialog Dialog;
			Dialog.ParentWindowHandle = ParentWindowHandle;
			Dialog.DialogTitle = DialogTitle;
			Dialog.DefaultPath = DefaultPath;
			Dialog.DefaultFile = DefaultFile;
			Dialog.FileTypes = FileTypes;
			Dialog.Flags = Flags;
			// The dialog is handed over before its answer is taken, so it still has bConfirmed
			// false and no files; the record added at the end carries the answer.
			Dialogs().Opened(Dialog);
			if (TOptional<FFileDialogAnswer> Answer = Dialogs().TakeAnswer())
			{
				// A single-selection dialog hands back one file at most, whatever was queued.
				if (Answer->Filenames.Num() > 1 && (Flags & EFileDialogFlags::Multiple) == 0)
				{
					// Example: {A, B, C} queued with Flags None leaves {A}; with Multiple set, all
					// three pass through.
					Answer->Filenames.SetNum(1);
				}
				Dialog.bConfirmed = Answer->bConfirmed;
				Dialog.Filenames = Answer->Filenames;
			}
			else
			{
				// With nothing queued, the dialog counts as cancelled: it is still recorded with
				// no files, and false is returned.
				UE_LOG(LogDesktopPlatform, Error, TEXT("File dialog '%s' opened with no answer queued"), *DialogTitle);
			}
			Dialogs().Recorded.Add(Dialog);
			OutFilenames = Dialog.Filenames;
			return Dialog.bConfirmed;
		}
	};
} // namespace

IDesktopPlatform* FDesktopPlatformModule::Get()
{
	// Null when the module cannot be loaded; that null is passed on rather than checked.
	FDesktopPlatformModule* Module = FModuleManager::LoadModulePtr<FDesktopPlatformModule>(TEXT("DesktopPlatform"));
	return Module ? Module->GetSingleton() : nullptr;
}

IDesktopPlatform* FDesktopPlatformModule::GetSingleton() const
{
	return IsAvailable() ? DesktopPlatform.Get() : nullptr;
}

void FDesktopPlatformModule::StartupModule()
{
	DesktopPlatform = MakeUnique<FHeadlessDesktopPlatform>();
}

void FDesktopPlatformModule::ShutdownModule()
{
	DesktopPlatform.Reset();
}

void FDesktopPlatformTestControl::QueueOpenFileAnswer(const TArray<FString>& Filenames)
{
	Dialogs().Queue(FFileDialogAnswer{true, Filenames});
}

void FDesktopPlatformTestControl::QueueCancel()
{
	Dialogs().Queue(FFileDialogAnswer{});
}

int32 FDesktopPlatformTestControl::GetNumQueuedAnswers()
{
	return Dialogs().NumQueued();
}

TArray<FRecordedFileDialog> FDesktopPlatformTestControl::GetRecorded()
{
	// Returns a copy, so later dialogs do not change an array a test already holds.
	return Dialogs().Recorded;
}

void FDesktopPlatformTestControl::SetOpenedObserver(TFunction<void(const FRecordedFileDialog&)> Observer)
{
	Dialogs().Observer = MoveTemp(Observer);
}

void FDesktopPlatformTestControl::SetAvailable(bool bAvailable)
{
	IsAvailable() = bAvailable;
}

void FDesktopPlatformTestControl::Reset()
{
	Dialogs().Reset();
	// Availability returns to true along with clearing the queue, so one test's
	// SetAvailable(false) does not carry into the next.
	IsAvailable() = true;
}

IMPLEMENT_MODULE(FDesktopPlatformModule, DesktopPlatform)
