#pragma once

#include "CoreMinimal.h"

/**
 * A path the user typed, made absolute against the current folder and normalised; false for an empty path, which
 * names no file, or one the system cannot make absolute. Every file or folder a user gives goes through this.
 */
bool MakeUserPathAbsolute(const FString& Path, FString& OutPath);

/** Whether PackageName is under /Game/, the project's Content folder: the only root the program saves into. */
bool IsProjectPackageName(const FString& PackageName);

/** Whether ObjectPath ("/Game/Path/Name" or "/Game/Path/Name.Name") is well formed, whatever its root; false with the reason on stderr. */
bool IsAssetPathTextOrSay(const FString& ObjectPath, const char* Command);

/**
 * Whether PackageName names a package the project can save: a well-formed asset path under /Game/, the project's
 * Content folder. False with the reason on stderr: the engine's and plug-ins' content is not the project's to write.
 */
bool IsProjectAssetPathOrSay(const FString& PackageName, const char* Command);

/**
 * Whether files can be made in Dir, or in the folder it would be made in when it does not exist yet, tried with one
 * that is removed again; false with the reason on stderr. Nothing is made here.
 */
bool CanWriteInto(const FString& Dir, const char* Command);

/** Whether the file the user named at Path (absolute) is not a folder; false with the reason on stderr. */
bool IsNotAFolderOrSay(const FString& Path, const char* Command);

/**
 * Whether the package PackageName (under a mounted root) can be saved where it belongs: its folder exists or can be
 * made, and files can be made in it. Checked before long work, so a cook does not run only to fail at its save. False
 * with the reason on stderr; nothing is made here.
 */
bool CanSavePackage(const FString& PackageName, const char* Command);
