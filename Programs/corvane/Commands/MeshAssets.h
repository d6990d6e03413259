#pragma once

#include "CoreMinimal.h"

class UClass;
class UObject;

/** Whether import's arguments can be read, before anything starts; false with the reason on stderr. */
bool CheckImportArgs(const TArray<FString>& Args);

/** Whether bake's arguments can be read, before anything starts; false with the reason on stderr. */
bool CheckBakeArgs(const TArray<FString>& Args);

/**
 * "import fbx <file> --skeletal|--static --asset /Game/Path/Name [--replace]": imports the file as a
 * mesh asset and saves its package. An asset already saved at the path is refused unless --replace, which
 * overwrites only a mesh of the kind imported.
 * Returns the exit code; on failure the error is on stderr and no package is written.
 */
int32 RunImport(const TArray<FString>& Args);

/**
 * "bake /Game/Path/StaticMesh --level N [--out /Game/Path/BakedName] [--nanite] [--fbx <file>]": bakes the
 * level into a generated static mesh (by default "<mesh>_<level>_Subdiv" beside the source) and
 * saves both packages. Returns the exit code; on failure nothing is saved.
 */
int32 RunBake(const TArray<FString>& Args);

/** The asset named after the last element of PackageName, loaded from its saved package; null with the reason on stderr. */
UObject* LoadSavedAsset(const FString& PackageName, UClass* Class, const char* Command);

/** Saves Asset's package under the project's content; false with the reason on stderr. Prints the file and its size. */
bool SaveAssetPackage(UObject& Asset, const char* Command);

/** Reads a whole decimal int32; false for anything else. */
bool ParseWholeNumber(const FString& Text, int32& OutValue);
