/*
 * Implements the script's dialog actions. Its echo hooks print each file dialog or message box to
 * stdout as it opens. Its answer actions queue the choice for the next dialog of that kind, and
 * another action sets the content browser's selected folders. InstallDialogEcho's observers stay
 * set until ResetDialogEcho clears them.
 */
#include "EditorScriptDialogs.h"

#include "Tests/ContentBrowserTestControl.h"
#include "Tests/DesktopPlatformTestControl.h"
#include "Tests/MessageDialogTestControl.h"

#include <cstdio>

namespace
{
	void PrintLine(const FString& Line)
	{
		std::fprintf(stdout, "%s\n", TCHAR_TO_UTF8(*Line));
		// Flushed after every echo, so each line is on stdout as soon as its dialog opens.
		std::fflush(stdout);
	}

	struct FAnswerName
	{
		const TCHAR* Name;
		EAppReturnType::Type Answer;
	};

	// Matching is exact, so a word not listed, such as "abort" or "OK", gets the usage error.
	const FAnswerName AnswerNames[] = {
		{TEXT("ok"), EAppReturnType::Ok},
		{TEXT("yes"), EAppReturnType::Yes},
		{TEXT("no"), EAppReturnType::No},
		{TEXT("cancel"), EAppReturnType::Cancel},
		{TEXT("yes-all"), EAppReturnType::YesAll},
		{TEXT("no-all"), EAppReturnType::NoAll},
		{TEXT("retry"), EAppReturnType::Retry},
		{TEXT("continue"), EAppReturnType::Continue},
	};
} // namespace

void InstallDialogEcho()
{
	FMessageDialogTestControl::SetOpenedObserver([](const FRecordedMessageDialog& Dialog) {
		// Newlines in the message are written as a literal \n, so each message box takes one
		// output line.
		PrintLine(FString::Printf(TEXT("message box \"%s\""), *Dialog.Message.ToString().Replace(TEXT("\n"), TEXT("\\n"))));
	});
	FDesktopPlatformTestControl::SetOpenedObserver([](const FRecordedFileDialog& Dialog) {
		PrintLine(FString::Printf(TEXT("file dialog \"%s\" in \"%s\" types \"%s\""), *Dialog.DialogTitle, *Dialog.DefaultPath, *Dialog.FileTypes));
	});
}

void ResetDialogEcho()
{
	FMessageDialogTestControl::SetOpenedObserver(nullptr);
	FDesktopPlatformTestControl::SetOpenedObserver(nullptr);
}

bool AnswerNextFileDialog(const TArray<FString>& Args, FString& OutError)
{
	if (Args.Num() != 1)
	{
		OutError = TEXT("usage: file-dialog PATH|cancel");
		return false;
	}
	if (Args[0] == TEXT("cancel"))
	{
		FDesktopPlatformTestControl::QueueCancel();
	}
	else
	{
		// A relative PATH is made full before it is queued, so the dialog answers with an absolute
		// path.
		FDesktopPlatformTestControl::QueueOpenFileAnswer({FPaths::ConvertRelativePathToFull(Args[0])});
	}
	return true;
}

bool SelectContentFolders(const TArray<FString>& Args, FString& OutError)
{
	if (Args.IsEmpty())
	{
		OutError = TEXT("usage: content-folders none|VIRTUAL_PATH [VIRTUAL_PATH ...]");
		return false;
	}
	const bool bNone = Args.Num() == 1 && Args[0] == TEXT("none");
	// Only a lone "none" clears the selection; "none" beside other words is taken as a folder
	// path.
	FContentBrowserTestControl::SetSelectedFolders(bNone ? TArray<FString>() : Args);
	return true;
}

bool AnswerNextMessageBox(const TArray<FString>& Args, FString& OutError)
{
	// Any argument count other than one falls through to the usage error.
	if (Args.Num() == 1)
	{
		for (const FAnswerName& Entry : AnswerNames)
		{
			if (Args[0] == Entry.Name)
			{
				FMessageDialogTestControl::QueueAnswer(Entry.Answer);
				return true;
			}
		}
	}
	OutError = TEXT("usage: message-box ok|yes|no|cancel|yes-all|no-all|retry|continue");
	return false;
}
