#pragma once

#include "CoreMinimal.h"

#include <initializer_list>

/** An option a command takes: its name ("--level") and whether a value follows it. */
struct FCommandOption
{
	const TCHAR* Name;
	bool bTakesValue;
};

/**
 * A command's arguments read against the options it takes: the value of each option given, the flags
 * given, and the words that are not options, in order. Every command reads its arguments through this,
 * so options, numbers, sizes and paths mean the same from command to command. Each reader returns false
 * with the reason on stderr after "corvane <command>: ".
 */
class FCommandOptions
{
public:
	/**
	 * Reads Args: an option named in Options (with its value when it takes one), or a word that does not
	 * start with "--", of which at most MaxPositional are taken. Anything else is an unexpected argument.
	 * A later value of an option replaces an earlier one.
	 */
	bool Parse(const char* InCommand, const TArray<FString>& Args, std::initializer_list<FCommandOption> Options, int32 MaxPositional);

	/** Whether the option was given. */
	bool Has(const TCHAR* Name) const;
	/** The option's value; null when it was not given. */
	const FString* Find(const TCHAR* Name) const;
	/** The words that are not options, in order. */
	const TArray<FString>& GetPositional() const { return Positional; }

	/** The option's whole decimal number, no less than Min, when given; WhatItTakes names it in the refusal ("a whole number"). */
	bool ReadNumber(const TCHAR* Name, int32 Min, const TCHAR* WhatItTakes, TOptional<int32>& OutValue) const;
	/** The option's frame of a cache, in the cache's own numbering (which may run below zero), when given. */
	bool ReadFrameNumber(const TCHAR* Name, TOptional<int32>& OutFrame) const;
	/** The option's "WIDTHxHEIGHT", each 1 to MaxImageSide, when given. */
	bool ReadImageSize(const TCHAR* Name, FIntPoint& OutSize) const;
	/** The option's path when given, made absolute against the current folder; an empty one is refused ("--out needs a path"). */
	bool ReadUserPath(const TCHAR* Name, FString& OutPath) const;
	/** The path in the Index-th word that is not an option, as ReadUserPath takes it; What names it in the refusal ("<source>"). */
	bool ReadPositionalUserPath(int32 Index, const TCHAR* What, FString& OutPath) const;
	/** Whether the option was given; if not, refuses with "<Name> is needed". */
	bool Require(const TCHAR* Name) const;
	/** Whether at least Num words that are not options were given; if not, refuses with "<What> is needed", What naming the first missing one. */
	bool RequirePositional(int32 Num, const TCHAR* What) const;

	/** Prints "corvane <command>: <Message>" on stderr. */
	void Refuse(const FString& Message) const;

private:
	bool ReadUserPathText(const FString& Text, const TCHAR* What, FString& OutPath) const;

	const char* Command = "";
	TMap<FString, FString> Values;
	TArray<FString> Positional;
};
