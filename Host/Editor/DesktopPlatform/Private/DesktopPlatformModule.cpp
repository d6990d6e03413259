#include "DesktopPlatformModule.h"

#include "Modules/ModuleManager.h"
#include "Tests/DesktopPlatformTestControl.h"

#include <deque>

DEFINE_LOG_CATEGORY_STATIC(LogDesktopPlatform, Log, All);

namespace
{
	struct FFileDialogAnswer
	{
		bool bConfirmed = false;
		TArray<FString> Filenames;
	};

	struct FDesktopPlatformState
	{
		std::deque<FFileDialogAnswer> Answers;
		TArray<FRecordedFileDialog> Recorded;
		TFunction<void(const FRecordedFileDialog&)> Observer;
		bool bAvailable = true;
	};

	FDesktopPlatformState& State()
	{
		static FDesktopPlatformState Instance;
		return Instance;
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
			FDesktopPlatformState& Platform = State();
			if (Platform.Observer)
			{
				Platform.Observer(Dialog);
			}
			if (Platform.Answers.empty())
			{
				UE_LOG(LogDesktopPlatform, Error, TEXT("File dialog '%s' opened with no answer queued"), *DialogTitle);
			}
			else
			{
				FFileDialogAnswer Answer = MoveTemp(Platform.Answers.front());
				Platform.Answers.pop_front();
				// A single-selection dialog hands back one file at most, whatever was queued.
				if (Answer.Filenames.Num() > 1 && (Flags & EFileDialogFlags::Multiple) == 0)
				{
					Answer.Filenames.SetNum(1);
				}
				Dialog.bConfirmed = Answer.bConfirmed;
				Dialog.Filenames = Answer.Filenames;
			}
			Platform.Recorded.Add(Dialog);
			OutFilenames = Dialog.Filenames;
			return Dialog.bConfirmed;
		}
	};
} // namespace

IDesktopPlatform* FDesktopPlatformModule::Get()
{
	FDesktopPlatformModule* Module = FModuleManager::LoadModulePtr<FDesktopPlatformModule>(TEXT("DesktopPlatform"));
	return Module ? Module->GetSingleton() : nullptr;
}

IDesktopPlatform* FDesktopPlatformModule::GetSingleton() const
{
	return State().bAvailable ? DesktopPlatform.Get() : nullptr;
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
	State().Answers.push_back(FFileDialogAnswer{true, Filenames});
}

void FDesktopPlatformTestControl::QueueCancel()
{
	State().Answers.push_back(FFileDialogAnswer{});
}

int32 FDesktopPlatformTestControl::GetNumQueuedAnswers()
{
	return static_cast<int32>(State().Answers.size());
}

TArray<FRecordedFileDialog> FDesktopPlatformTestControl::GetRecorded()
{
	return State().Recorded;
}

void FDesktopPlatformTestControl::SetOpenedObserver(TFunction<void(const FRecordedFileDialog&)> Observer)
{
	State().Observer = MoveTemp(Observer);
}

void FDesktopPlatformTestControl::SetAvailable(bool bAvailable)
{
	State().bAvailable = bAvailable;
}

void FDesktopPlatformTestControl::Reset()
{
	FDesktopPlatformState& Platform = State();
	Platform.Answers.clear();
	Platform.Recorded.Empty();
	Platform.Observer.Reset();
	Platform.bAvailable = true;
}

IMPLEMENT_MODULE(FDesktopPlatformModule, DesktopPlatform)
