/*
 * Reads commands, tokens and switches from command-line style text. Spaces and tabs separate words
 * throughout. Token is the shared tokenizer that Value and Param build on, while Command matches a
 * leading keyword and moves the caller's pointer past it.
 */
#include "Misc/Parse.h"

#include "Misc/CString.h"

namespace
{
	// Only spaces and tabs are skipped, never newlines.
	void SkipSpaces(const TCHAR*& Stream)
	{
		while (*Stream == TEXT(' ') || *Stream == TEXT('\t'))
		{
			++Stream;
		}
	}
}

bool FParse::Command(const TCHAR** Stream, const TCHAR* Match, bool)
{
	const TCHAR* Cursor = *Stream;
	SkipSpaces(Cursor);
	const int32 Length = FCString::Strlen(Match);
	// The match ignores case but must end at a word boundary; "foo bar" matches "Foo", while
	// "foobar" and "foo_bar" do not.
	if (FCString::Strnicmp(Cursor, Match, static_cast<SIZE_T>(Length)) != 0 || FChar::IsAlnum(Cursor[Length]) || Cursor[Length] == TEXT('_'))
	{
		return false;
	}
	// The caller's pointer moves, past the keyword and the spaces after it, only when the match
	// succeeds.
	Cursor += Length;
	SkipSpaces(Cursor);
	*Stream = Cursor;
	return true;
}

// Returns false only when nothing but spaces is left; an empty quoted string "" still returns true
// with an empty Arg.
bool FParse::Token(const TCHAR*& Stream, FString& Arg, bool bUseEscape)
{
	Arg.Empty();
	SkipSpaces(Stream);
	if (*Stream == 0)
	{
		return false;
	}
	if (*Stream == TEXT('"'))
	{
		++Stream;
		while (*Stream && *Stream != TEXT('"'))
		{
			// With escapes on, a backslash makes the next character literal, so \" stays inside
			// the token; a backslash at the very end is kept as it is.
			if (bUseEscape && *Stream == TEXT('\\') && Stream[1])
			{
				++Stream;
			}
			Arg.AppendChar(*Stream++);
		}
		// A missing closing quote makes the token run to the end of the text.
		if (*Stream == TEXT('"'))
		{
			++Stream;
		}
	}
	else
	{
		while (*Stream && *Stream != TEXT(' ') && *Stream != TEXT('\t'))
		{
			Arg.AppendChar(*Stream++);
		}
	}
	return true;
}

// Match may sit anywhere in Stream; the value is the token right after it, so "-Map=Foo -Log" with
// "Map=" gives "Foo".
bool FParse::Value(const TCHAR* Stream, const TCHAR* Match, FString& OutValue)
{
	const FString Text(Stream);
	const int32 Found = Text.Find(Match);
	if (Found == INDEX_NONE)
	{
		return false;
	}
	// Cursor points into the local copy, which lives until this call returns.
	const TCHAR* Cursor = *Text + Found + FCString::Strlen(Match);
	return Token(Cursor, OutValue);
}

bool FParse::Param(const TCHAR* Stream, const TCHAR* Param)
{
	const TCHAR* Cursor = Stream;
	FString Word;
	while (Token(Cursor, Word))
	{
		// A word counts only if it starts with '-' or '/' and the rest equals Param, so "-log" and
		// "/log" both match "log" and "-logfile" does not.
		if ((Word.StartsWith(TEXT("-")) || Word.StartsWith(TEXT("/"))) && Word.RightChop(1) == Param)
		{
			return true;
		}
	}
	return false;
}
