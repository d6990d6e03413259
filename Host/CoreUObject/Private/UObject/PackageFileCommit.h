#pragma once

#include "CoreMinimal.h"

/**
 * How a save puts a package file and its sidecar in place, so that the pair on disk is at every
 * instant the old asset or the new one. Both are written to temporaries named
 * "<final file>.<process id>-<n>.tmp" beside them; the commit then, holding the folder's lock,
 * renames the sidecar, renames the package last, and removes what no package names any more.
 * The temporaries are in the table of HAL/TemporaryFiles.h while they exist, so an interrupt removes
 * them; a process killed outright leaves at worst a temporary or an unnamed sidecar, which the next
 * save of that package removes.
 */
namespace UE::CoreUObject::Private
{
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
