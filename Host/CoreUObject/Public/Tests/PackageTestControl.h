#pragma once

#include "CoreMinimal.h"

class UObject;
class UPackage;

/** Test control: package files as older builds wrote them. Nothing under Source/ includes it. */
struct COREUOBJECT_API FPackageTestControl
{
	/**
	 * Saves the package as a build from before custom versions and bulk payloads did: no custom
	 * version in the header, and each object's reflected properties only (the object's own
	 * Serialize is not called), so arrays that a current build moves into payloads stay inline.
	 */
	static bool SaveLegacyInlinePackage(UPackage* Package, const TCHAR* Filename);

	/**
	 * Saves the package as a build from before XXH3 payload hashes did: package format version 1,
	 * every sidecar payload's descriptor holding the FNV-1a hash of its bytes. Otherwise as a save.
	 */
	static bool SaveFnvHashedPackage(UPackage* Package, const TCHAR* Filename);

	/**
	 * Saves the package as a build from before named sidecars did: package format version 2, the
	 * payloads in "<file without extension>.ubulk". Otherwise as a save.
	 */
	static bool SaveUnnamedSidecarPackage(UPackage* Package, const TCHAR* Filename);

	/**
	 * The next package save that writes a sidecar starts it with a hole of Bytes zero bytes (sparse
	 * on disk), so the payloads lie past it: offsets beyond 2 GiB without writing 2 GiB.
	 */
	static void SetSidecarHoleForNextSave(int64 Bytes);

	/** Number of payload reads from sidecar files since start-up. */
	static int64 GetNumSidecarReads();
};
