#pragma once

#include "CoreMinimal.h"
#include "MeshAttributeArray.h"
#include "MeshTypes.h"

/**
 * Editable mesh geometry as the engine keeps it for a mesh's source: vertices (positions), vertex
 * instances (a vertex as one polygon corner sees it: normal, UVs), polygons made of vertex
 * instances, and polygon groups (one per material slot). Values live in named attributes per
 * element kind (FStaticMeshAttributes registers the usual ones). Copying makes a deep copy.
 */
class MESHDESCRIPTION_API FMeshDescription
{
public:
	/** Elements of one kind; only counted here, as elements are never removed from a description. */
	struct FElementCount
	{
		int32 Count = 0;
		int32 Num() const { return Count; }
	};

	FElementCount Vertices() const { return FElementCount{NumVertices}; }
	FElementCount VertexInstances() const { return FElementCount{VertexInstanceVertices.Num()}; }
	FElementCount Polygons() const { return FElementCount{PolygonCorners.Num()}; }
	FElementCount PolygonGroups() const { return FElementCount{NumPolygonGroups}; }

	TAttributesSet<FVertexID>& VertexAttributes() { return VertexAttributeSet; }
	const TAttributesSet<FVertexID>& VertexAttributes() const { return VertexAttributeSet; }
	TAttributesSet<FVertexInstanceID>& VertexInstanceAttributes() { return VertexInstanceAttributeSet; }
	const TAttributesSet<FVertexInstanceID>& VertexInstanceAttributes() const { return VertexInstanceAttributeSet; }
	TAttributesSet<FPolygonID>& PolygonAttributes() { return PolygonAttributeSet; }
	const TAttributesSet<FPolygonID>& PolygonAttributes() const { return PolygonAttributeSet; }
	TAttributesSet<FPolygonGroupID>& PolygonGroupAttributes() { return PolygonGroupAttributeSet; }
	const TAttributesSet<FPolygonGroupID>& PolygonGroupAttributes() const { return PolygonGroupAttributeSet; }

	void ReserveNewVertices(int32 NumToReserve);
	void ReserveNewVertexInstances(int32 NumToReserve);
	void ReserveNewPolygons(int32 NumToReserve);
	void ReserveNewPolygonGroups(int32 NumToReserve);

	FVertexID CreateVertex();
	/** A new corner of VertexID, which must exist. */
	FVertexInstanceID CreateVertexInstance(FVertexID VertexID);
	FPolygonGroupID CreatePolygonGroup();
	/** A polygon of the given corners (at least 3 existing instances) in an existing group. */
	FPolygonID CreatePolygon(FPolygonGroupID PolygonGroupID, const TArray<FVertexInstanceID>& VertexInstanceIDs);

	bool IsVertexValid(FVertexID ID) const { return ID.GetValue() >= 0 && ID.GetValue() < NumVertices; }
	bool IsVertexInstanceValid(FVertexInstanceID ID) const { return VertexInstanceVertices.IsValidIndex(ID.GetValue()); }
	bool IsPolygonGroupValid(FPolygonGroupID ID) const { return ID.GetValue() >= 0 && ID.GetValue() < NumPolygonGroups; }

	FVertexID GetVertexInstanceVertex(FVertexInstanceID ID) const { return VertexInstanceVertices[ID.GetValue()]; }
	const TArray<FVertexInstanceID>& GetPolygonVertexInstances(FPolygonID ID) const { return PolygonCorners[ID.GetValue()]; }
	FPolygonGroupID GetPolygonPolygonGroup(FPolygonID ID) const { return PolygonGroupOfPolygon[ID.GetValue()]; }

	/** Number of triangles the polygons make when each is fanned from its first corner. */
	int32 GetNumTriangles() const;

	bool IsEmpty() const { return NumVertices == 0 && VertexInstanceVertices.IsEmpty() && PolygonCorners.IsEmpty() && NumPolygonGroups == 0; }

	/** Removes every element and every attribute. */
	void Empty();

	/** Elements and attributes; a stream that does not describe a valid mesh fails the archive and leaves the description empty. */
	void Serialize(FArchive& Ar);

private:
	int32 NumVertices = 0;
	int32 NumPolygonGroups = 0;
	TArray<FVertexID> VertexInstanceVertices;
	TArray<TArray<FVertexInstanceID>> PolygonCorners;
	TArray<FPolygonGroupID> PolygonGroupOfPolygon;

	TAttributesSet<FVertexID> VertexAttributeSet;
	TAttributesSet<FVertexInstanceID> VertexInstanceAttributeSet;
	TAttributesSet<FPolygonID> PolygonAttributeSet;
	TAttributesSet<FPolygonGroupID> PolygonGroupAttributeSet;
};
