/*
 * Runs the script's window actions and its `when window` blocks. The target window is resolved by
 * FindWindow: a title, else the window a block is driving, else the last in the application's
 * window list. SetWidgetValue picks how to set a value from the widget's type name. Queue gathers
 * a block's indented lines and registers a modal handler that drives the opening window and runs
 * those lines through the caller's RunLine. AreAllAnswered is checked afterwards. The destructor
 * clears still-queued handlers because they hold this object and the script's lines.
 */
#include "EditorScriptWindows.h"

#include "Framework/Application/SlateApplication.h"
#include "Misc/Parse.h"
#include "AssetRegistry/AssetData.h"
#include "PropertyCustomizationHelpers.h"
#include "UObject/UObjectGlobals.h"
#include "Misc/Paths.h"
#include "Tests/SlateApplicationTestControl.h"
#include "Tests/SlateTestDriver.h"
#include "Widgets/Input/SCheckBox.h"
#include "Widgets/SWindow.h"

#include <cstdio>

namespace
{
	/** The window a `when window` block answers, while it runs. */
	TSharedPtr<SWindow>& DrivenWindow()
	{
		// Function-local static, shared by every action; an empty pointer means no block is
		// running.
		static TSharedPtr<SWindow> Window;
		return Window;
	}

	/** The window named by Title (the driven or newest one when Title is empty), or null with OutError. */
	TSharedPtr<SWindow> FindWindow(const FString& Title, FString& OutError)
	{
		const TArray<TSharedRef<SWindow>> Windows = FSlateApplication::Get().GetAllWindows();
		if (Title.IsEmpty())
		{
			// A driven window wins over any newer one, even when no title was given.
			if (DrivenWindow())
			{
				return DrivenWindow();
			}
			if (!Windows.IsEmpty())
			{
				return Windows.Last();
			}
			OutError = TEXT("no window is open");
			return nullptr;
		}
		// Searched from the end, so when two windows share a title the later one in the list is
		// chosen.
		for (int32 Index = Windows.Num() - 1; Index >= 0; --Index)
		{
			if (Windows[Index]->GetTitle().ToString() == Title)
			{
				return Windows[Index];
			}
		}
		OutError = FString::Printf(TEXT("no window titled '%s' is open"), *Title);
		return nullptr;
	}

	/**
	 * The window an action works on, once its arguments are counted: an action that may name a title
	 * (NumArgs 0) takes it as its one optional argument; the others take NumArgs and the driven or newest window.
	 */
	TSharedPtr<SWindow> FindActionWindow(const TArray<FString>& Args, int32 NumArgs, const TCHAR* Usage, FString& OutError)
	{
		// NumArgs 0 marks the titled actions. For "window" with [] the title is empty, with ["Save
		// As"] it is "Save As", and with two words usage is reported. For "set" (NumArgs 2)
		// exactly two words are needed and no title is ever taken from them.
		const bool bTitled = NumArgs == 0;
		if (bTitled ? Args.Num() > 1 : Args.Num() != NumArgs)
		{
			OutError = FString::Printf(TEXT("usage: %s"), Usage);
			return nullptr;
		}
		return FindWindow(bTitled && !Args.IsEmpty() ? Args[0] : FString(), OutError);
	}

	bool SetWidgetValue(const TSharedRef<SWidget>& Widget, const FString& Value, FString& OutError)
	{
		const FName Type = Widget->GetType();
		bool bDone = false;
		if (Type == TEXT("SCheckBox"))
		{
			// Only the exact words "on" and "off" are accepted.
			const bool bOn = Value == TEXT("on");
			if (!bOn && Value != TEXT("off"))
			{
				OutError = FString::Printf(TEXT("a check box is set on or off, not '%s'"), *Value);
				return false;
			}
			const bool bIsOn = StaticCastSharedRef<SCheckBox>(Widget)->IsChecked();
			// No toggle is sent when the box is already in the wanted state. After a toggle the
			// state is read again, so a toggle that is ignored or lands elsewhere counts as not
			// done.
			bDone = bIsOn == bOn || (FSlateTestDriver::Toggle(Widget) && StaticCastSharedRef<SCheckBox>(Widget)->IsChecked() == bOn);
		}
		else if (Type == TEXT("SEditableTextBox"))
		{
			bDone = FSlateTestDriver::CommitText(Widget, FText::FromString(Value));
		}
		else if (Type == TEXT("SFilePathPicker"))
		{
			bDone = FSlateTestDriver::PickFilePath(Widget, Value);
		}
		else if (Type == TEXT("SObjectPropertyEntryBox"))
		{
			// An asset is chosen from the picker's list, so only one it offers can be set.
			const bool bNone = Value == TEXT("none");
			// "none" skips loading and clears the picker with an empty FAssetData.
			UObject* Asset = bNone ? nullptr : LoadObject<UObject>(nullptr, *Value);
			if (!bNone && !Asset)
			{
				OutError = FString::Printf(TEXT("an asset picker takes a saved asset (/Game/Path/Name.Name) or none, and there is no '%s'"), *Value);
				return false;
			}
			if (!StaticCastSharedRef<SObjectPropertyEntryBox>(Widget)->ChooseAsset(bNone ? FAssetData() : FAssetData(Asset)))
			{
				OutError = FString::Printf(TEXT("the asset picker is disabled or does not offer '%s'"), *Value);
				return false;
			}
			// Returns here because the failure message above replaces the generic
			// disabled-or-hidden one.
			return true;
		}
		else if (Type.ToString().StartsWith(TEXT("SSpinBox")))
		{
			// The text must be numeric before Atod turns it into a double; e.g. "-2.5" passes and
			// "abc" is refused.
			if (!Value.IsNumeric())
			{
				OutError = FString::Printf(TEXT("a spin box takes a number, not '%s'"), *Value);
				return false;
			}
			bDone = FSlateTestDriver::SetValue(Widget, FCString::Atod(*Value));
		}
		else
		{
			OutError = FString::Printf(TEXT("a %s holds no value a script can set"), *Type.ToString());
			return false;
		}
		if (!bDone)
		{
			// A driver call that returned false is reported as the widget being disabled or
			// hidden.
			OutError = FString::Printf(TEXT("the %s is disabled or hidden"), *Type.ToString());
		}
		return bDone;
	}
} // namespace

bool EditorScriptWindows::PrintWindow(const TArray<FString>& Args, FString& OutError)
{
	const TSharedPtr<SWindow> Window = FindActionWindow(Args, 0, TEXT("window [TITLE]"), OutError);
	if (!Window)
	{
		return false;
	}
	std::fputs(TCHAR_TO_UTF8(*FSlateTestDriver::DescribeWidgetTree(Window.ToSharedRef())), stdout);
	return true;
}

bool EditorScriptWindows::SetValue(const TArray<FString>& Args, FString& OutError)
{
	const TSharedPtr<SWindow> Window = FindActionWindow(Args, 2, TEXT("set LABEL VALUE"), OutError);
	if (!Window)
	{
		return false;
	}
	// A field without a label is named by its type, the first of that type standing for it.
	const TArray<TSharedRef<SWidget>> OfType = FSlateTestDriver::FindByType(Window.ToSharedRef(), FName(*Args[0]));
	// A widget found by its label is used before the first widget of that type.
	TSharedPtr<SWidget> Widget = FSlateTestDriver::FindValueWidget(Window.ToSharedRef(), Args[0]);
	if (!Widget && !OfType.IsEmpty())
	{
		Widget = OfType[0];
	}
	if (Widget)
	{
		if (!SetWidgetValue(Widget.ToSharedRef(), Args[1], OutError))
		{
			return false;
		}
		// Prints the value read back from the widget, not the text the script asked for.
		std::fprintf(stdout, "set %s = %s\n", TCHAR_TO_UTF8(*Args[0]), TCHAR_TO_UTF8(*Widget->GetReadableValue()));
		return true;
	}
	OutError = FString::Printf(TEXT("window '%s' has no value labelled '%s'"), *Window->GetTitle().ToString(), *Args[0]);
	return false;
}

bool EditorScriptWindows::Click(const TArray<FString>& Args, FString& OutError)
{
	const TSharedPtr<SWindow> Window = FindActionWindow(Args, 1, TEXT("click LABEL"), OutError);
	if (!Window)
	{
		return false;
	}
	if (const TSharedPtr<SWidget> Button = FSlateTestDriver::FindButton(Window.ToSharedRef(), Args[0]))
	{
		if (!FSlateTestDriver::Click(Button.ToSharedRef()))
		{
			OutError = FString::Printf(TEXT("button '%s' is disabled or hidden"), *Args[0]);
			return false;
		}
		std::fprintf(stdout, "clicked %s\n", TCHAR_TO_UTF8(*Args[0]));
		return true;
	}
	OutError = FString::Printf(TEXT("window '%s' has no button '%s'"), *Window->GetTitle().ToString(), *Args[0]);
	return false;
}

bool EditorScriptWindows::Close(const TArray<FString>& Args, FString& OutError)
{
	const TSharedPtr<SWindow> Window = FindActionWindow(Args, 0, TEXT("close [TITLE]"), OutError);
	if (!Window)
	{
		return false;
	}
	// Printed before RequestDestroyWindow, while the window and its title still exist.
	std::fprintf(stdout, "closed %s\n", TCHAR_TO_UTF8(*Window->GetTitle().ToString()));
	Window->RequestDestroyWindow();
	return true;
}

void EditorScriptWindows::BeginDriving(const TSharedRef<SWindow>& Window)
{
	// Set by a block's modal handler just before its lines run and cleared after them, so untitled
	// actions inside the block reach the modal window.
	DrivenWindow() = Window;
}

void EditorScriptWindows::EndDriving()
{
	DrivenWindow().Reset();
}

TArray<FString> EditorScriptWindows::SplitWords(const FString& Line)
{
	TArray<FString> Words;
	const FString Trimmed = Line.TrimStartAndEnd();
	const TCHAR* Stream = *Trimmed;
	FString Word;
	// Each call reads one word from Stream and advances it, until no word remains.
	while (FParse::Token(Stream, Word, false))
	{
		Words.Add(Word);
	}
	// Scripts checked in with the program name folders of whichever project they run in.
	const FString ProjectMarker = TEXT("$PROJECT");
	for (FString& Each : Words)
	{
		// Case-sensitive and only at the start of a word. For example, with ProjectDir "/p/Proj/"
		// the trailing slash is chopped, and "$PROJECT/Content/a" becomes "/p/Proj/Content/a".
		if (Each.StartsWith(ProjectMarker, ESearchCase::CaseSensitive))
		{
			FString ProjectDir = FPaths::ProjectDir();
			if (ProjectDir.EndsWith(TEXT("/")))
			{
				ProjectDir.LeftChopInline(1);
			}
			Each = ProjectDir + Each.RightChop(ProjectMarker.Len());
		}
	}
	return Words;
}

FEditorScriptWindowBlocks::~FEditorScriptWindowBlocks()
{
	// The handlers of blocks never answered point into the script's lines.
	FSlateApplicationTestControl::ClearModalHandlers();
}

int32 FEditorScriptWindowBlocks::Queue(const TArray<FString>& Lines, int32 HeaderIndex, const TArray<FString>& Words, FRunLine RunLine, FString& OutError)
{
	// The header must be exactly "when window TITLE". On a bad header only the header line is
	// stepped past.
	if (Words.Num() != 3 || Words[1] != TEXT("window"))
	{
		OutError = TEXT("usage: when window TITLE, then the lines answering it, indented");
		return HeaderIndex + 1;
	}
	// Shared between Blocks and the handler, so AreAllAnswered sees the bAnswered flag the handler
	// sets.
	const TSharedRef<FBlock> Block = MakeShared<FBlock>();
	Block->Title = Words[2];
	Block->HeaderLine = HeaderIndex;
	int32 Next = HeaderIndex + 1;
	for (; Next < Lines.Num() && !Lines[Next].IsEmpty() && FChar::IsWhitespace(Lines[Next][0]); ++Next)
	{
		Block->BodyLines.Add(Next);
	}
	Blocks.Add(Block);
	// Lines is captured by reference, which is why it must outlive the queue; RunLine is moved
	// into the handler.
	FSlateApplicationTestControl::QueueModalHandler([this, Block, &Lines, RunLine = MoveTemp(RunLine)](const TSharedRef<SWindow>& Window) {
		// Set before the title check, so a wrong window still counts as answered and is reported
		// through Error instead.
		Block->bAnswered = true;
		if (Window->GetTitle().ToString() != Block->Title)
		{
			// HeaderLine is zero-based, so one is added for the line number shown to the user.
			Error = FString::Printf(TEXT("line %d: the modal window '%s' opened, not '%s'"), Block->HeaderLine + 1, *Window->GetTitle().ToString(), *Block->Title);
			return;
		}
		EditorScriptWindows::BeginDriving(Window);
		for (const int32 LineIndex : Block->BodyLines)
		{
			const TArray<FString> BodyWords = EditorScriptWindows::SplitWords(Lines[LineIndex]);
			FString LineError;
			// Blank lines and lines starting with # are skipped. The first failing line stops the
			// rest of the block.
			if (!BodyWords.IsEmpty() && !BodyWords[0].StartsWith(TEXT("#")) && !RunLine(BodyWords, LineError))
			{
				Error = FString::Printf(TEXT("line %d: %s"), LineIndex + 1, *LineError);
				break;
			}
		}
		// Reached after a break too, so the driven window never outlives its block.
		EditorScriptWindows::EndDriving();
	});
	return Next;
}

bool FEditorScriptWindowBlocks::AreAllAnswered(FString& OutError) const
{
	for (const TSharedRef<FBlock>& Block : Blocks)
	{
		if (!Block->bAnswered)
		{
			// Reports the first unanswered block in queue order.
			OutError = FString::Printf(TEXT("line %d: no modal window '%s' opened"), Block->HeaderLine + 1, *Block->Title);
			return false;
		}
	}
	return true;
}
