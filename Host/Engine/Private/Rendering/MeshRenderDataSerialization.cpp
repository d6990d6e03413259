/*
 * Writes and reads mesh LOD render data as plain arrays under a custom version registered with the
 * archive system. On load, each LOD is checked so that its indices and sections stay inside its
 * own buffers. Positions travel as a flat float array of three coordinates per vertex, followed by
 * the indices, the section count and each section's fields. On any failed check the archive is put
 * in error and every loaded LOD is discarded.
 */
#include "Rendering/MeshRenderDataSerialization.h"

#include "Serialization/CustomVersion.h"

const FGuid FEngineMeshCustomVersion::Key(0x2C61E0A4, 0x71B94D3E, 0x8F0A5D27, 0x36C4B91D);

namespace
{
	// Registers the key, the latest version and a name with the custom version system at static
	// initialization.
	const FCustomVersionRegistration GRegisterEngineMeshCustomVersion(
		FEngineMeshCustomVersion::Key, FEngineMeshCustomVersion::LatestVersion, FName(TEXT("EngineMeshRenderData")));

	bool IsStoredLODConsistent(const FStoredMeshLOD& LOD)
	{
		for (const uint32 Index : LOD.Indices)
		{
			if (Index >= static_cast<uint32>(LOD.Positions.Num()))
			{
				return false;
			}
		}
		for (const FStoredMeshLOD::FSection& Section : LOD.Sections)
		{
			// The sum is widened to 64 bits so a huge FirstIndex or NumTriangles cannot wrap. For
			// example, FirstIndex 6 with 2 triangles needs 12 indices, so a LOD with 11 indices
			// fails.
			if (uint64(Section.FirstIndex) + uint64(Section.NumTriangles) * 3 > uint64(LOD.Indices.Num()))
			{
				return false;
			}
		}
		return true;
	}
}

void SerializeStoredMeshLODs(FArchive& Ar, TArray<FStoredMeshLOD>& LODs)
{
	int32 NumLODs = LODs.Num();
	Ar << NumLODs;
	if (Ar.IsLoading())
	{
		// On load the count comes from the archive, so a count that CanHoldElements rejects
		// empties the array instead of allocating it.
		if (!Ar.CanHoldElements(NumLODs, 12))
		{
			LODs.Empty();
			return;
		}
		LODs.SetNum(NumLODs);
	}
	for (FStoredMeshLOD& LOD : LODs)
	{
		// On save the positions are flattened into Coordinates; on load the same array is read and
		// then rebuilt into vectors.
		TArray<float> Coordinates;
		if (Ar.IsSaving())
		{
			for (const FVector3f& Position : LOD.Positions)
			{
				Coordinates.Add(Position.X);
				Coordinates.Add(Position.Y);
				Coordinates.Add(Position.Z);
			}
		}
		Ar << Coordinates << LOD.Indices;
		int32 NumSections = LOD.Sections.Num();
		Ar << NumSections;
		if (Ar.IsLoading())
		{
			// A coordinate count that is not a multiple of three, such as 7 floats, cannot form
			// whole vertices. The loop stops at the first bad LOD.
			if (Coordinates.Num() % 3 != 0 || !Ar.CanHoldElements(NumSections, 20))
			{
				Ar.SetError();
				break;
			}
			LOD.Positions.SetNum(Coordinates.Num() / 3);
			for (int32 Vertex = 0; Vertex < LOD.Positions.Num(); ++Vertex)
			{
				LOD.Positions[Vertex] = FVector3f(Coordinates[3 * Vertex], Coordinates[3 * Vertex + 1], Coordinates[3 * Vertex + 2]);
			}
			LOD.Sections.SetNum(NumSections);
		}
		for (FStoredMeshLOD::FSection& Section : LOD.Sections)
		{
			Ar << Section.MaterialIndex << Section.FirstIndex << Section.NumTriangles << Section.MinVertexIndex << Section.MaxVertexIndex;
		}
		// Each LOD is validated as soon as it is read, so a bad one stops the reading of the LODs
		// after it.
		if (Ar.IsLoading() && !IsStoredLODConsistent(LOD))
		{
			Ar.SetError();
		}
		if (Ar.IsError())
		{
			break;
		}
	}
	// Loading discards every LOD, including earlier good ones, so the caller never sees a partial
	// set.
	if (Ar.IsLoading() && Ar.IsError())
	{
		LODs.Empty();
	}
}
