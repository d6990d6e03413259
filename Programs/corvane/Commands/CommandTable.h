#pragma once

#include "CoreMinimal.h"

class UWorld;

/** Where a command runs: in the project, only in a map opened with --map, or in either. */
enum class ECommandPlace : uint8
{
	Project,
	Map,
	ProjectOrMap,
};

/** What a command needs started before it runs. */
enum class ECommandBoot : uint8
{
	/** Nothing: it only prints. */
	None,
	/** The engine and the plug-in's modules. */
	Engine,
	/** The engine with the editor's interface (windows, menus), as the editor script needs. */
	Editor,
};

/** One command of the program: its usage, what it does, what it needs booted, and the function that runs it. */
struct FProgramCommand
{
	const TCHAR* Name;
	/** Each form of its usage after the program's options, one a line ("render <asset> ... --out file.png"). */
	const char* Usage;
	/** One line on what it does, for help. */
	const char* Summary;
	ECommandPlace Place;
	ECommandBoot Boot;
	/**
	 * Reads the words after its name before anything is started or opened, so that arguments it cannot use are refused
	 * (false, the reason and usage on stderr) before a long boot or a map opening; null when it has none to read.
	 */
	bool (*CheckArgs)(const TArray<FString>& Args);
	/** Runs it with the words after its name and the map opened with --map (null without one); returns the exit code. */
	int32 (*Run)(const TArray<FString>& Args, UWorld* Map);
};

/** Every command, in the order help lists them. */
const TArray<FProgramCommand>& GetProgramCommands();

/** The command named Name; null when there is none. */
const FProgramCommand* FindProgramCommand(const FString& Name);

/** Prints the command's usage on stderr ("usage: corvane [--project DIR] ..."), then Notes when given. */
void PrintCommandUsage(const TCHAR* Name, const char* Notes = nullptr);

/** Prints the usage of every command on stderr, after a refusal has said why. */
void PrintProgramUsage();
