#pragma once

#include "CoreMinimal.h"
#include "CorvaneEditorTesting.h"

class UPackage;
class USubdivInfo;

/** What the publish guard found at a package path; the values are stored and compared. */
enum class EAlembicPublishVerdict : uint8
{
	/** No asset at the path (a package may exist). */
	Free = 0,
	/** An asset cooked from the same cache, which may be replaced. */
	Ours = 1,
	/** Anything else; the reason says what. */
	Refused = 2,
};

/** What an Alembic cook hands over for publishing once its dialog has closed. */
struct FAlembicCookToPublish
{
	/** Long package path of the folder to publish into, such as "/Game" (no trailing slash). */
	FString TargetFolder;
	/** The cache the user chose; the asset is named after its base name. */
	FString ChosenAlembicPath;
	/** The cache the cook read: the chosen file, or its copy inside the project. */
	FString CookedAlembicPath;
	/** The level the cook went up to. */
	int32 Level = 0;
	/** The cooked scratch asset; owned by the cook dialog and only duplicated here. */
	const USubdivInfo* Result = nullptr;
};

/** Adds "Subdiv from Alembic..." to the content browser's menu for new content. Game thread. */
CORVANEEDITOR_TESTING_API void RegisterAlembicCookMenuEntry();

/** Takes that entry out again while the menu system is loaded. Game thread. */
CORVANEEDITOR_TESTING_API void UnregisterAlembicCookMenuEntry();

/** The entry's action: cooks into the content browser's selected folder. Game thread. */
CORVANEEDITOR_TESTING_API void OnSubdivFromAlembic();

/** The package path of a content-browser virtual folder ("/All/Game/X" is "/Game/X"); empty when it names no package folder. */
CORVANEEDITOR_TESTING_API FString VirtualFolderToPackagePath(const FString& VirtualPath);

/** The folder a cook publishes into for the content browser's selected virtual folders: the first usable one, else "/Game". */
CORVANEEDITOR_TESTING_API FString ResolveAlembicCookTargetFolder(const TArray<FString>& SelectedVirtualPaths);

/**
 * Asks for an Alembic cache, cooks it and publishes the result into TargetFolder. A copy of the cache
 * made for the cook is kept only when the publish succeeds. Game thread.
 */
CORVANEEDITOR_TESTING_API void CookSubdivFromAlembic(const FString& TargetFolder);

/**
 * Whether an asset cooked from AlembicPath may be published at PackagePath. May load the package at
 * the path; never creates one. OutPackage is the path's package when it exists (null when free of
 * one), OutExisting the earlier cook to replace; OutReason says why a path is refused. Game thread.
 */
CORVANEEDITOR_TESTING_API EAlembicPublishVerdict ValidateAlembicPublishTarget(const FString& PackagePath, const FString& AlembicPath,
	UPackage*& OutPackage, USubdivInfo*& OutExisting, FString& OutReason);

/** "<cache>_<level>_Subdiv" for a cache file, each character an asset or package name refuses replaced by '_'. */
CORVANEEDITOR_TESTING_API FString MakeAlembicCookAssetName(const FString& ChosenAlembicPath, int32 Level);

/**
 * Publishes a confirmed cook as "<cache>_<level>_Subdiv" in its target folder and saves that package.
 * Each failure is logged and shown in a message box, and leaves nothing written. Returns the saved
 * asset, or null. Game thread.
 */
CORVANEEDITOR_TESTING_API USubdivInfo* PublishAlembicCook(const FAlembicCookToPublish& Cook);
