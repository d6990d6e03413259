#pragma once

#include "CoreMinimal.h"
#include "Templates/SharedPointer.h"

class SWindow;

/**
 * The editor script's view of the open windows: print one, set a value in it, click a button,
 * close it. The window acted on is the modal window a `when window` block answers while the block
 * runs, otherwise the newest open window. Widgets are named by their text or by the text before
 * them (the label of a spin box, text box or check box). Game thread.
 */
namespace EditorScriptWindows
{
	/** window [TITLE]: the widget tree of the named open window (the newest without a title). */
	bool PrintWindow(const TArray<FString>& Args, FString& OutError);
	/** set LABEL VALUE: a spin box's number, a text box's text (committed) or a check box's on/off. */
	bool SetValue(const TArray<FString>& Args, FString& OutError);
	/** click LABEL: the button showing LABEL, or holding it. */
	bool Click(const TArray<FString>& Args, FString& OutError);
	/** close [TITLE]: closes the window as its close box would. */
	bool Close(const TArray<FString>& Args, FString& OutError);

	/** The window the actions above work on, from BeginDriving to EndDriving (a modal window being answered). */
	void BeginDriving(const TSharedRef<SWindow>& Window);
	void EndDriving();

	/** The words of a script line: split at white space, a "quoted text" is one word without its quotes. */
	TArray<FString> SplitWords(const FString& Line);
} // namespace EditorScriptWindows
