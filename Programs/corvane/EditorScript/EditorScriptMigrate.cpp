/*
 * Migrates the named packages into the Content folder of a destination project through the
 * editor's asset tools. It then reads back the migration's messages from the asset tools' test
 * control and prints them. Arguments are checked before anything touches the disk: every package
 * name first, then the destination path, then the Content folder is made. The action fails when
 * any message is of the error kind.
 */
#include "EditorScriptMigrate.h"

#include "HAL/FileManager.h"
#include "IAssetTools.h"
#include "CommandPaths.h"
#include "Misc/PackageName.h"
#include "Misc/Paths.h"
#include "PackageMigrationContext.h"
#include "Tests/AssetToolsTestControl.h"

#include <cstdio>

namespace
{
	using UE::AssetTools::FPackageMigrationContext;

	// Turns a message kind into the word printed before its text; a kind the switch does not cover
	// prints as "message".
	const TCHAR* DescribeKind(FPackageMigrationContext::EMessageKind Kind)
	{
		switch (Kind)
		{
		case FPackageMigrationContext::EMessageKind::Success:
			return TEXT("success");
		case FPackageMigrationContext::EMessageKind::Warning:
			return TEXT("warning");
		case FPackageMigrationContext::EMessageKind::Error:
			return TEXT("error");
		}
		return TEXT("message");
	}
} // namespace

bool RunMigrateScriptAction(const TArray<FString>& Args, FString& OutError)
{
	// Args[0] is the destination and the rest are packages, so fewer than two arguments means no
	// package was named.
	if (Args.Num() < 2)
	{
		OutError = TEXT("usage: migrate DEST_PROJECT_DIR PACKAGE [PACKAGE ...]");
		return false;
	}
	TArray<FName> PackageNames;
	// Starts at 1 to skip the destination. Every name is checked before migrating, so one bad name
	// stops the action before any folder is made or package moved.
	for (int32 Index = 1; Index < Args.Num(); ++Index)
	{
		FText Reason;
		if (!FPackageName::IsValidLongPackageName(Args[Index], false, &Reason))
		{
			OutError = FString::Printf(TEXT("'%s' is not a package name: %s"), *Args[Index], *Reason.ToString());
			return false;
		}
		PackageNames.Add(FName(*Args[Index]));
	}
	FString ProjectDir;
	if (!MakeUserPathAbsolute(Args[0], ProjectDir))
	{
		// An empty path gets its own message instead of quoting an empty string.
		OutError = Args[0].IsEmpty() ? FString(TEXT("DEST_PROJECT_DIR needs a path")) : FString::Printf(TEXT("'%s' cannot be made an absolute path"), *Args[0]);
		return false;
	}
	const FString ContentDir = ProjectDir / TEXT("Content");
	// True makes the whole tree, so a destination project folder that does not exist yet is
	// created along with Content.
	if (!IFileManager::Get().MakeDirectory(*ContentDir, true))
	{
		OutError = FString::Printf(TEXT("cannot make the destination folder '%s'"), *ContentDir);
		return false;
	}

	IAssetTools::Get().MigratePackages(PackageNames, ContentDir);
	// Read right after MigratePackages, so this is the report of the call just made.
	const TArray<FPackageMigrationContext::FMigrationMessage>& Messages = FAssetToolsTestControl::GetLastMigrationMessages();
	std::fprintf(stdout, "migrate %d package(s) to %s: %d message(s)\n", PackageNames.Num(), TCHAR_TO_UTF8(*ContentDir), Messages.Num());
	bool bFailed = false;
	for (const FPackageMigrationContext::FMigrationMessage& Message : Messages)
	{
		std::fprintf(stdout, "  %s: %s\n", TCHAR_TO_UTF8(DescribeKind(Message.Kind)), TCHAR_TO_UTF8(*Message.Text.ToString()));
		// Uses |= instead of returning early, so every message is printed before the failure is
		// reported; warnings alone do not fail.
		bFailed |= Message.Kind == FPackageMigrationContext::EMessageKind::Error;
	}
	if (bFailed)
	{
		OutError = TEXT("the migration reported an error");
		return false;
	}
	return true;
}
