#pragma once

#include "CoreMinimal.h"

/**
 * How a save puts a package file and its sidecar in place, so that the pair on disk is at every
 * instant the old asset or the new one. Both are written to temporaries named
 * "<final file>.<process id>-<n>.tmp" beside them; the commit then, holding the folder's lock,
 * renames the sidecar, renames the package last, and removes what no package names any more.
 * A process killed at any point leaves at worst a temporary or an unnamed sidecar, which the
 * next save of that package removes.
 */
namespace UE::CoreUObject::Private
{
	/** A name for a temporary of FinalFilename that no other writer, thread or process, uses. */
	FString MakeTemporaryFilename(const FString& FinalFilename);

	/** Writes Bytes to a new temporary of FinalFilename; its name, or empty with OutError (nothing left behind). */
	FString WriteTemporaryFile(const FString& FinalFilename, const TArray<uint8>& Bytes, FString& OutError);

	struct FPackageFilesToCommit
	{
		FString PackageFilename;
		FString PackageTemporary;
		/** Both empty when the new package has no sidecar. */
		FString SidecarFilename;
		FString SidecarTemporary;
	};

	/**
	 * Renames the temporaries into place under the lock of the package's folder, then deletes the
	 * sidecar the replaced package named and the package's sidecars and stale temporaries that
	 * nothing names or writes any more. False with OutError when the package could not be put in
	 * place; the old pair is then untouched, and the caller deletes its temporaries.
	 */
	bool CommitPackageFiles(const FPackageFilesToCommit& Files, FString& OutError);
}
