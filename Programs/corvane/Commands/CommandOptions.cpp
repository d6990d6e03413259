/*
 * Parse reads a command's words once, filling the option map and the list of positional words and
 * recording the command's name. Every reader and requirement afterwards only looks into those two,
 * and any refusal prints through Refuse under that name. A reader of an optional value returns
 * true when the option is absent and leaves its output alone, so a caller sets the default first
 * and a false result only means malformed text. Numbers, sizes and paths go through
 * ParseWholeNumber, ParseImageSize and MakeUserPathAbsolute.
 */
#include "CommandOptions.h"

#include "CommandPaths.h"
#include "MeshAssets.h"
#include "RenderArgs.h"

#include <cstdio>
#include <limits>

bool FCommandOptions::Parse(const char* InCommand, const TArray<FString>& Args, std::initializer_list<FCommandOption> Options, const int32 MaxPositional)
{
	Command = InCommand;
	for (int32 Index = 0; Index < Args.Num(); ++Index)
	{
		const FString& Arg = Args[Index];
		const FCommandOption* Option = nullptr;
		for (const FCommandOption& Each : Options)
		{
			// The last entry in Options whose name equals Arg wins. FString's == ignores case, so
			// "--LEVEL" is taken as "--level".
			Option = Arg == Each.Name ? &Each : Option;
		}
		// An option that takes a value but is the last word drops to the refusal below instead of
		// reading past Args: Args {"--level"} gives "unexpected argument '--level'".
		if (Option && (!Option->bTakesValue || Index + 1 < Args.Num()))
		{
			// Add replaces an earlier entry under the same key, so "--level 1 --level 3" keeps 3.
			// A flag stores an empty string, which Has still finds.
			Values.Add(Arg, Option->bTakesValue ? Args[++Index] : FString());
		}
		else if (!Option && !Arg.StartsWith(TEXT("--")) && Positional.Num() < MaxPositional)
		{
			Positional.Add(Arg);
		}
		else
		{
			// Unknown "--" words and words past MaxPositional are refused with the same message.
			Refuse(FString::Printf(TEXT("unexpected argument '%s'"), *Arg));
			return false;
		}
	}
	return true;
}

bool FCommandOptions::Has(const TCHAR* Name) const
{
	return Values.Contains(Name);
}

const FString* FCommandOptions::Find(const TCHAR* Name) const
{
	return Values.Find(Name);
}

bool FCommandOptions::ReadNumber(const TCHAR* Name, const int32 Min, const TCHAR* WhatItTakes, TOptional<int32>& OutValue) const
{
	const FString* Text = Find(Name);
	if (!Text)
	{
		// An absent option is not an error, and OutValue keeps what the caller put there.
		return true;
	}
	int32 Value = 0;
	// Min is checked after parsing, so with Min 0, "-1" is refused as well as "abc".
	if (!ParseWholeNumber(*Text, Value) || Value < Min)
	{
		Refuse(FString::Printf(TEXT("%s takes %s, not '%s'"), Name, WhatItTakes, **Text));
		return false;
	}
	OutValue = Value;
	return true;
}

bool FCommandOptions::ReadFrameNumber(const TCHAR* Name, TOptional<int32>& OutFrame) const
{
	// With the lowest int32 as Min, any whole number that parses is accepted, negative frames
	// included.
	return ReadNumber(Name, std::numeric_limits<int32>::min(), TEXT("a whole frame number"), OutFrame);
}

bool FCommandOptions::ReadImageSize(const TCHAR* Name, FIntPoint& OutSize) const
{
	const FString* Text = Find(Name);
	if (Text && !ParseImageSize(*Text, OutSize))
	{
		Refuse(FString::Printf(TEXT("%s takes WIDTHxHEIGHT (1 to %d each), not '%s'"), Name, MaxImageSide, **Text));
		return false;
	}
	return true;
}

bool FCommandOptions::ReadUserPath(const TCHAR* Name, FString& OutPath) const
{
	const FString* Text = Find(Name);
	return !Text || ReadUserPathText(*Text, Name, OutPath);
}

bool FCommandOptions::ReadPositionalUserPath(const int32 Index, const TCHAR* What, FString& OutPath) const
{
	// An index past the positional words reads as empty text, which ReadUserPathText refuses as
	// "<What> needs a path".
	return ReadUserPathText(Positional.IsValidIndex(Index) ? Positional[Index] : FString(), What, OutPath);
}

bool FCommandOptions::ReadUserPathText(const FString& Text, const TCHAR* What, FString& OutPath) const
{
	if (Text.IsEmpty())
	{
		Refuse(FString::Printf(TEXT("%s needs a path"), What));
		return false;
	}
	if (!MakeUserPathAbsolute(Text, OutPath))
	{
		Refuse(FString::Printf(TEXT("%s: '%s' cannot be made an absolute path"), What, *Text));
		return false;
	}
	return true;
}

bool FCommandOptions::Require(const TCHAR* Name) const
{
	if (!Has(Name))
	{
		Refuse(FString::Printf(TEXT("%s is needed"), Name));
		return false;
	}
	return true;
}

bool FCommandOptions::RequirePositional(const int32 Num, const TCHAR* What) const
{
	if (Positional.Num() < Num)
	{
		Refuse(FString::Printf(TEXT("%s is needed"), What));
		return false;
	}
	return true;
}

void FCommandOptions::Refuse(const FString& Message) const
{
	std::fprintf(stderr, "corvane %s: %s\n", Command, TCHAR_TO_UTF8(*Message));
}
