/*
 * Runs the script's window actions: print a window, set a value, click a button, close a window.
 * FindWindow resolves a title, else the window set by BeginDriving, else the last in the
 * application's list. SetWidgetValue chooses how to set a value from the widget's type name.
 * SplitWords breaks a script line into words, treating quoted text as one word.
 */
#include "EditorScriptWindows.h"

#include "Framework/Application/SlateApplication.h"
#include "Tests/SlateTestDriver.h"
#include "Widgets/Input/SCheckBox.h"
#include "Widgets/SWindow.h"

#include <cstdio>

namespace
{
	/** The window a `when window` block answers, while it runs. */
	TSharedPtr<SWindow>& DrivenWindow()
	{
		// Function-local static shared by every action; an empty pointer means no block is driving
		// a window.
		static TSharedPtr<SWindow> Window;
		return Window;
	}

	/** The window named by Title (the driven or newest one when Title is empty), or null with OutError. */
	TSharedPtr<SWindow> FindWindow(const FString& Title, FString& OutError)
	{
		const TArray<TSharedRef<SWindow>> Windows = FSlateApplication::Get().GetAllWindows();
		if (Title.IsEmpty())
		{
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
		// Searched from the end, so the later of two windows with the same title is chosen.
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

	bool ParseOnOff(const FString& Word, bool& bOutOn)
	{
		// Three spellings are accepted for each state, e.g. "checked" sets a box on and "false"
		// sets it off.
		if (Word == TEXT("on") || Word == TEXT("true") || Word == TEXT("checked"))
		{
			bOutOn = true;
			return true;
		}
		if (Word == TEXT("off") || Word == TEXT("false") || Word == TEXT("unchecked"))
		{
			bOutOn = false;
			return true;
		}
		return false;
	}

	bool SetWidgetValue(const TSharedRef<SWidget>& Widget, const FString& Value, FString& OutError)
	{
		const FName Type = Widget->GetType();
		bool bDone = false;
		if (Type == TEXT("SCheckBox"))
		{
			bool bOn = false;
			if (!ParseOnOff(Value, bOn))
			{
				OutError = FString::Printf(TEXT("a check box is set on or off, not '%s'"), *Value);
				return false;
			}
			const bool bIsOn = StaticCastSharedRef<SCheckBox>(Widget)->IsChecked();
			// Toggles only when the state differs, then reads it again, so a toggle that does not
			// reach the wanted state is reported as not done.
			bDone = bIsOn == bOn || (FSlateTestDriver::Toggle(Widget) && StaticCastSharedRef<SCheckBox>(Widget)->IsChecked() == bOn);
		}
		else if (Type == TEXT("SEditableTextBox"))
		{
			bDone = FSlateTestDriver::CommitText(Widget, FText::FromString(Value));
		}
		else
		{
			// Any type other than a check box or a text box takes this path, so the value must be
			// numeric before Atod turns it into a double.
			if (!Value.IsNumeric())
			{
				OutError = FString::Printf(TEXT("a spin box takes a number, not '%s'"), *Value);
				return false;
			}
			bDone = FSlateTestDriver::SetValue(Widget, FCString::Atod(*Value));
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
	// Takes at most one word, the title; with none the driven or last window is used.
	if (Args.Num() > 1)
	{
		OutError = TEXT("usage: window [TITLE]");
		return false;
	}
	const TSharedPtr<SWindow> Window = FindWindow(Args.IsEmpty() ? FString() : Args[0], OutError);
	if (!Window)
	{
		return false;
	}
	std::fputs(TCHAR_TO_UTF8(*FSlateTestDriver::DescribeWidgetTree(Window.ToSharedRef())), stdout);
	return true;
}

bool EditorScriptWindows::SetValue(const TArray<FString>& Args, FString& OutError)
{
	if (Args.Num() != 2)
	{
		OutError = TEXT("usage: set LABEL VALUE");
		return false;
	}
	// An empty title, so set and click always act on the driven or last window.
	const TSharedPtr<SWindow> Window = FindWindow(FString(), OutError);
	if (!Window)
	{
		return false;
	}
	if (const TSharedPtr<SWidget> Widget = FSlateTestDriver::FindValueWidget(Window.ToSharedRef(), Args[0]))
	{
		if (!SetWidgetValue(Widget.ToSharedRef(), Args[1], OutError))
		{
			return false;
		}
		std::fprintf(stdout, "set %s = %s\n", TCHAR_TO_UTF8(*Args[0]), TCHAR_TO_UTF8(*Widget->GetReadableValue()));
		return true;
	}
	OutError = FString::Printf(TEXT("window '%s' has no value labelled '%s'"), *Window->GetTitle().ToString(), *Args[0]);
	return false;
}

bool EditorScriptWindows::Click(const TArray<FString>& Args, FString& OutError)
{
	if (Args.Num() != 1)
	{
		OutError = TEXT("usage: click LABEL");
		return false;
	}
	const TSharedPtr<SWindow> Window = FindWindow(FString(), OutError);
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
	if (Args.Num() > 1)
	{
		OutError = TEXT("usage: close [TITLE]");
		return false;
	}
	const TSharedPtr<SWindow> Window = FindWindow(Args.IsEmpty() ? FString() : Args[0], OutError);
	if (!Window)
	{
		return false;
	}
	// Printed before RequestDestroyWindow, while the title can still be read.
	std::fprintf(stdout, "closed %s\n", TCHAR_TO_UTF8(*Window->GetTitle().ToString()));
	Window->RequestDestroyWindow();
	return true;
}

void EditorScriptWindows::BeginDriving(const TSharedRef<SWindow>& Window)
{
	// Set by a block's modal handler around its lines, so untitled actions reach the modal window.
	DrivenWindow() = Window;
}

void EditorScriptWindows::EndDriving()
{
	DrivenWindow().Reset();
}

// A quote flips quoted mode and is dropped, and white space inside quotes stays in the word. For
// example, `set "File name" a.txt` gives [set, File name, a.txt], and `""` alone gives one empty
// word because bInWord is set. A quote left unclosed makes the rest of the line one word.
TArray<FString> EditorScriptWindows::SplitWords(const FString& Line)
{
	TArray<FString> Words;
	FString Word;
	bool bInWord = false;
	bool bQuoted = false;
	for (int32 Index = 0; Index < Line.Len(); ++Index)
	{
		const TCHAR Character = Line[Index];
		if (Character == TEXT('"'))
		{
			bQuoted = !bQuoted;
			bInWord = true;
		}
		else if (!bQuoted && FChar::IsWhitespace(Character))
		{
			if (bInWord)
			{
				// MoveTemp hands over the buffer and Reset clears Word for the next word.
				Words.Add(MoveTemp(Word));
				Word.Reset();
			}
			bInWord = false;
		}
		else
		{
			Word.AppendChar(Character);
			bInWord = true;
		}
	}
	// Adds the last word, which has no white space after it to end it.
	if (bInWord)
	{
		Words.Add(MoveTemp(Word));
	}
	return Words;
}
