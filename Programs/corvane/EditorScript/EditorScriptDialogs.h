#pragma once

#include "CoreMinimal.h"

/**
 * The editor script's answers to the system dialogs: file dialogs, message boxes and the content
 * browser's selection. Each action returns false with OutError when its arguments cannot be used.
 */

/** Prints each file dialog and message box as it opens, from now until ResetDialogEcho. */
void InstallDialogEcho();
void ResetDialogEcho();

/** file-dialog PATH|cancel: the next file dialog chooses PATH, or is cancelled. */
bool AnswerNextFileDialog(const TArray<FString>& Args, FString& OutError);

/** content-folders none|VIRTUAL_PATH...: the folders selected in the content browser, such as /All/Game/Chars. */
bool SelectContentFolders(const TArray<FString>& Args, FString& OutError);

/** message-box ok|yes|no|cancel|yes-all|no-all|retry|continue: the answer of the next message box. */
bool AnswerNextMessageBox(const TArray<FString>& Args, FString& OutError);
