/*
 * Asks the user, in a modal window, what to do with an Alembic cache that already exists at the
 * copy destination. SSubdivAlembicConflictDialog shows the file name and the path, size and
 * modification time of both files, with four answer buttons. A button stores its answer and closes
 * the window, which ends the modal loop in ShowAlembicConflictDialog, and that function then reads
 * the answer. When no prompt is possible, or the window is closed without a button, the answer is
 * Keep.
 */
#include "Editor/SubdivAlembicConflictDialog.h"

#include "Framework/Application/SlateApplication.h"
#include "Interfaces/IMainFrameModule.h"
#include "Misc/App.h"
#include "Modules/ModuleManager.h"
#include "Styling/AppStyle.h"
#include "Widgets/Input/SButton.h"
#include "Widgets/Layout/SBorder.h"
#include "Widgets/Layout/SBox.h"
#include "Widgets/Layout/SSeparator.h"
#include "Widgets/Layout/SUniformGridPanel.h"
#include "Widgets/SBoxPanel.h"
#include "Widgets/SWindow.h"
#include "Widgets/Text/STextBlock.h"

#define LOCTEXT_NAMESPACE "Corvane.AlembicConflictDialog"

namespace
{
	constexpr float DialogWidth = 480.0f;
} // namespace

void SSubdivAlembicConflictDialog::Construct(const FArguments& InArgs)
{
	FileName = InArgs._FileName;
	SourcePath = InArgs._SourcePath;
	DestPath = InArgs._DestPath;
	SourceSize = InArgs._SourceSize;
	DestSize = InArgs._DestSize;
	SourceTime = InArgs._SourceTime;
	DestTime = InArgs._DestTime;
	// Keep is the answer when the window is closed without pressing a button.
	Answer = EAlembicConflictAnswer::Keep;

	// Each button binds OnAnswer through a shared pointer to this widget, with its own fixed
	// answer as the payload.
	const auto AnswerButton = [this](const FText& Label, EAlembicConflictAnswer ButtonAnswer) {
		return SNew(SButton).Text(Label).OnClicked(FOnClicked::CreateSP(this, &SSubdivAlembicConflictDialog::OnAnswer, ButtonAnswer));
	};

	// The width is fixed at DialogWidth, so long paths wrap onto several lines instead of widening
	// the window.
	ChildSlot
		[SNew(SBox)
				.MinDesiredWidth(DialogWidth)
				.MaxDesiredWidth(DialogWidth)
					[SNew(SBorder)
							.BorderImage(FAppStyle::GetBrush(TEXT("ToolPanel.GroupBorder")))
							.Padding(16.0f)
								[SNew(SVerticalBox)
									+ SVerticalBox::Slot().AutoHeight().Padding(0, 0, 0, 12)
										  [SNew(STextBlock)
												  .AutoWrapText(true)
												  .Text(FText::Format(LOCTEXT("ConflictIntro", "The destination already has a file named \"{0}\". What should happen to it?"), FText::FromString(FileName)))]
									+ SVerticalBox::Slot().AutoHeight().Padding(0, 0, 0, 4)
										  [SNew(STextBlock).Text(LOCTEXT("SourceLabel", "Source (this project)"))]
									+ SVerticalBox::Slot().AutoHeight().Padding(0, 0, 0, 12)
										  [SNew(STextBlock).AutoWrapText(true).Text(FormatFileFacts(SourcePath, SourceSize, SourceTime))]
									+ SVerticalBox::Slot().AutoHeight().Padding(0, 0, 0, 4)
										  [SNew(STextBlock).Text(LOCTEXT("DestLabel", "Already at the destination"))]
									+ SVerticalBox::Slot().AutoHeight().Padding(0, 0, 0, 12)
										  [SNew(STextBlock).AutoWrapText(true).Text(FormatFileFacts(DestPath, DestSize, DestTime))]
									+ SVerticalBox::Slot().AutoHeight().Padding(0, 0, 0, 12)
										  [SNew(SSeparator).Thickness(1.0f)]
									+ SVerticalBox::Slot().AutoHeight()
										  [SNew(SUniformGridPanel)
												  .SlotPadding(4.0f)
											  + SUniformGridPanel::Slot(0, 0)[AnswerButton(LOCTEXT("ReplaceButton", "Replace"), EAlembicConflictAnswer::Replace)]
											  + SUniformGridPanel::Slot(1, 0)[AnswerButton(LOCTEXT("KeepButton", "Keep existing"), EAlembicConflictAnswer::Keep)]
											  + SUniformGridPanel::Slot(2, 0)[AnswerButton(LOCTEXT("ReplaceAllButton", "Replace all"), EAlembicConflictAnswer::ReplaceAll)]
											  + SUniformGridPanel::Slot(3, 0)[AnswerButton(LOCTEXT("KeepAllButton", "Keep all"), EAlembicConflictAnswer::KeepAll)]]]]];
}

FReply SSubdivAlembicConflictDialog::OnAnswer(EAlembicConflictAnswer InAnswer)
{
	Answer = InAnswer;
	if (FSlateApplication::IsInitialized())
	{
		// The window that hosts this widget is destroyed, which ends the modal loop started by
		// AddModalWindow.
		if (TSharedPtr<SWindow> Window = FSlateApplication::Get().FindWidgetWindow(AsShared()))
		{
			Window->RequestDestroyWindow();
		}
	}
	return FReply::Handled();
}

bool CanPromptUser()
{
	// A prompt needs an initialised Slate application and an interactive run. Unattended runs,
	// unattended scripts and commandlets get no dialog.
	return !FApp::IsUnattended() && FSlateApplication::IsInitialized() && !GIsRunningUnattendedScript && !IsRunningCommandlet();
}

FText FormatFileFacts(const FString& Path, int64 Size, const FDateTime& Time)
{
	// A negative size shows as "?", which covers the -1 the caller uses for a missing file. Other
	// sizes are shown in binary (IEC) memory units.
	const FText SizeText = Size < 0 ? LOCTEXT("UnknownSize", "?") : FText::AsMemory(static_cast<uint64>(Size), EMemoryUnitStandard::IEC);
	return FText::Format(LOCTEXT("FileFacts", "{0}\n{1}, modified {2}"), FText::FromString(Path), SizeText,
		FText::FromString(Time.ToString(TEXT("%Y-%m-%d %H:%M:%S"))));
}

EAlembicConflictAnswer ShowAlembicConflictDialog(const FString& FileName, const FString& SourcePath, const FString& DestPath, int64 SourceSize,
	int64 DestSize, const FDateTime& SourceTime, const FDateTime& DestTime)
{
	check(IsInGameThread());
	// Without a prompt, the result is Keep, so the caller cooks the source where it lies and
	// overwrites nothing.
	if (!CanPromptUser())
	{
		return EAlembicConflictAnswer::Keep;
	}
	TSharedRef<SSubdivAlembicConflictDialog> Dialog = SNew(SSubdivAlembicConflictDialog)
														  .FileName(FileName)
														  .SourcePath(SourcePath)
														  .DestPath(DestPath)
														  .SourceSize(SourceSize)
														  .DestSize(DestSize)
														  .SourceTime(SourceTime)
														  .DestTime(DestTime);
	TSharedRef<SWindow> Window = SNew(SWindow)
									 .Title(LOCTEXT("ConflictWindowTitle", "Alembic Cache Already Exists"))
									 .SizingRule(ESizingRule::Autosized)
									 .SupportsMaximize(false)
									 .SupportsMinimize(false)
										 [Dialog];
	IMainFrameModule& MainFrame = FModuleManager::LoadModuleChecked<IMainFrameModule>(TEXT("MainFrame"));
	// The call blocks until the window closes, with the editor's main frame as its parent.
	FSlateApplication::Get().AddModalWindow(Window, MainFrame.GetParentWindow());
	return Dialog->GetAnswer();
}

#undef LOCTEXT_NAMESPACE
