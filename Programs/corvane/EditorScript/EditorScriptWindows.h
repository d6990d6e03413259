#pragma once

#include "CoreMinimal.h"
#include "Templates/Function.h"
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
	/** set LABEL VALUE: a spin box's number, a text box's text (committed), a check box's on/off or a file path picker's path. */
	bool SetValue(const TArray<FString>& Args, FString& OutError);
	/** click LABEL: the button showing LABEL, or holding it. */
	bool Click(const TArray<FString>& Args, FString& OutError);
	/** close [TITLE]: closes the window as its close box would. */
	bool Close(const TArray<FString>& Args, FString& OutError);

	/** The window the actions above work on, from BeginDriving to EndDriving (a modal window being answered). */
	void BeginDriving(const TSharedRef<SWindow>& Window);
	void EndDriving();

	/**
	 * The words of a script line: split at white space, a "quoted text" is one word without its quotes,
	 * and a word starting with $PROJECT starts with the project folder instead.
	 */
	TArray<FString> SplitWords(const FString& Line);
} // namespace EditorScriptWindows

/**
 * The script's `when window TITLE` blocks: each header with the indented lines under it is queued to
 * answer the next modal window, which must carry its title, by running those lines against it.
 * Handlers still queued when this goes are dropped. Game thread.
 */
class FEditorScriptWindowBlocks
{
public:
	using FRunLine = TFunction<bool(const TArray<FString>& Words, FString& OutError)>;

	FEditorScriptWindowBlocks() = default;
	FEditorScriptWindowBlocks(const FEditorScriptWindowBlocks&) = delete;
	FEditorScriptWindowBlocks& operator=(const FEditorScriptWindowBlocks&) = delete;
	~FEditorScriptWindowBlocks();

	/**
	 * Queues the block whose header is Lines[HeaderIndex] (split into Words); Lines must outlive the
	 * queue. Returns the index of the first line after the block; OutError is set for a bad header.
	 */
	int32 Queue(const TArray<FString>& Lines, int32 HeaderIndex, const TArray<FString>& Words, FRunLine RunLine, FString& OutError);
	/** "line N: ..." for the first block line that failed, or the wrong window that opened; empty while all is well. */
	const FString& GetError() const { return Error; }
	/** Whether every queued block answered a window; else OutError names the first that did not. */
	bool AreAllAnswered(FString& OutError) const;

private:
	struct FBlock
	{
		FString Title;
		int32 HeaderLine = 0;
		TArray<int32> BodyLines;
		bool bAnswered = false;
	};

	TArray<TSharedRef<FBlock>> Blocks;
	FString Error;
};
