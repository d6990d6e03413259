#pragma once

#include "CoreMinimal.h"
#include "SubdivCage.h"

/**
 * Reads the polygon meshes of an Alembic cache into one control cage, and the facts needed to
 * stream the cache's frames later. Holds no state; every read opens and closes its own archive.
 */
class CORVANE_API FSubdivAlembicReader
{
public:
	/**
	 * Reads every polygon mesh of the cache at Path (an absolute file path, already resolved) at its
	 * first sample, combined in walk order, into engine cage space. Returns true with OutCage and OutMeta
	 * filled; on failure returns false with a one-line reason in OutError, and the outputs hold a partial
	 * read that must not be used. Never logs a failure. Any thread; no shared state.
	 */
	static bool ReadCage(const FString& Path, FSubdivCage& OutCage, FSubdivAlembicMeta& OutMeta, FString& OutError);
};
