#pragma once

#include "CoreMinimal.h"

/**
 * How an asset records the Alembic cache it was cooked from: a cache inside the project is stored
 * relative to the project root, so the project can move or be migrated; a cache outside it is
 * stored as an absolute path. The project root is the engine's project directory made full.
 * Every function is pure: no state, no file access; any thread.
 */
namespace SubdivAlembicPath
{
	/** The project's folder for Alembic caches: the project root joined with "AlembicSource/", ending with '/'. */
	CORVANE_API FString GetDefaultSourceDir();

	/**
	 * The form of Path to store in an asset: relative to the project root when the file lies inside the
	 * project, otherwise the full path with forward slashes. A relative Path is taken against the engine's
	 * base directory. Empty gives empty.
	 */
	CORVANE_API FString MakeStorablePath(FString Path);

	/** An absolute path to open for a stored path: a relative one is joined to the project root and collapsed; an absolute one comes back unchanged. Empty gives empty. */
	CORVANE_API FString Resolve(FString Stored);

	/**
	 * Where a cache outside the project goes when it is copied in: the default cache folder joined with the
	 * cache's parent folder name (dropped for a file at the root of a drive) and its file name. Empty when
	 * Source is empty, already inside the project, or names no file.
	 */
	CORVANE_API FString MakeProjectLocalCopyTarget(FString Source);
}
