#pragma once

#include "CoreMinimal.h"
#include "SubdivCage.h"

#include "Alembic/AbcGeom/All.h"

namespace SubdivAlembic
{
	/**
	 * Formats a cage-read failure: "<file>: <reason>" before the first mesh, "<file>: mesh '<path>': <reason>"
	 * while a mesh is read. Writes the caller's error text; every failure returns false through it.
	 */
	class FMeshReadContext
	{
	public:
		FMeshReadContext(const FString& InPath, FString& InOutError)
			: Path(InPath)
			, Error(InOutError)
		{
		}

		/** Full object path of the mesh now read; empty between meshes. */
		void SetCurrentMesh(const FString& MeshObjectPath)
		{
			CurrentMesh = MeshObjectPath;
		}

		/** Sets the error text from Reason and returns false, so that a check can end with `return FailWithMeshContext(...)`. */
		bool FailWithMeshContext(const FString& Reason) const;

	private:
		const FString& Path;
		FString& Error;
		FString CurrentMesh;
	};

	/**
	 * Appends one polygon mesh, read at sample 0 and moved to world space, to Cage: its referenced points,
	 * faces, UVs and material slots. Appends one PointRemap entry per cage point it adds, offset by RawBase
	 * (the raw points of the meshes before it), and counts the mesh in NumUntaggedMeshes when it needs a
	 * default slot without a tag. OutNumRawPoints is the mesh's point count, unreferenced points included.
	 * False with the context's error text set on the first check that fails. May throw the library's exceptions.
	 */
	bool AppendMeshToCage(const Alembic::AbcGeom::IPolyMesh& Mesh, int64 RawBase, FSubdivCage& Cage, FSubdivAlembicMeta& Meta,
		int64& OutNumRawPoints, const FMeshReadContext& Context);
}
