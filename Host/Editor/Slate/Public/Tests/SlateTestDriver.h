#pragma once

#include "CoreMinimal.h"
#include "Templates/SharedPointer.h"

class SWidget;

/** Finds, reads and operates widgets as a person would, and writes a widget tree as text. */
struct SLATE_API FSlateTestDriver
{
	/** Root and every widget under it, depth first, whose type is Type ("SButton"). */
	static TArray<TSharedRef<SWidget>> FindByType(const TSharedRef<SWidget>& Root, FName Type);
	/** The first widget under Root (Root included) whose readable text is Text, or null. */
	static TSharedPtr<SWidget> FindByText(const TSharedRef<SWidget>& Root, const FString& Text);
	/**
	 * The spin box, text box, check box, file path picker or asset picker a person takes Label to name: the first
	 * widget showing Label when it takes a value or holds it (a check box's own label), else the field after it
	 * when no other label comes first and the field shows no label of its own; null when there is none.
	 */
	static TSharedPtr<SWidget> FindValueWidget(const TSharedRef<SWidget>& Root, const FString& Label);
	/** The button showing Label, or holding the first widget that shows it; null when there is none. */
	static TSharedPtr<SWidget> FindButton(const TSharedRef<SWidget>& Root, const FString& Label);
	/** Clicks a button as a person would: only a visible, enabled button. Returns whether it was clicked. */
	static bool Click(const TSharedRef<SWidget>& Widget);
	/** Toggles a check box as a click would: only a visible, enabled one. Returns whether it toggled. */
	static bool Toggle(const TSharedRef<SWidget>& Widget);
	/** Types Text into a text box and presses Enter: only a visible, enabled one. */
	static bool CommitText(const TSharedRef<SWidget>& Widget, const FText& Text);
	/** Picks Path in a file path picker as its browse dialog would: only a visible, enabled one. */
	static bool PickFilePath(const TSharedRef<SWidget>& Widget, const FString& Path);
	/** Enters Value into a spin box of int32 or float (clamped to its limits): only a visible, enabled one. */
	static bool SetValue(const TSharedRef<SWidget>& Widget, double Value);
	/**
	 * One line per widget, indented two spaces a level: the type, its text in quotes when it has
	 * one, its value ("value=...") when it holds one, and "disabled" or "hidden" when it is.
	 */
	static FString DescribeWidgetTree(const TSharedRef<SWidget>& Root);
};
