/*
 * Stores mesh topology as index arrays. Vertices and polygon groups are only counted, each vertex
 * instance records its vertex, and each polygon records its corners and its group in two parallel
 * arrays. Each Create call appends one element, returns its index as the identifier and resizes
 * the matching attribute set. Elements must be created in order: vertices before their instances,
 * and instances and a group before a polygon that uses them. Serialize writes the counts, the
 * topology and then the four attribute sets, and on load refuses any identifier that points
 * outside its elements.
 */
#include "MeshDescription.h"

void FMeshDescription::ReserveNewVertices(int32 NumToReserve)
{
	(void)NumToReserve;
}

void FMeshDescription::ReserveNewVertexInstances(int32 NumToReserve)
{
	// Reserves room beyond the current count: reserving 10 with 5 instances already present gives
	// capacity for 15.
	VertexInstanceVertices.Reserve(VertexInstanceVertices.Num() + NumToReserve);
}

void FMeshDescription::ReserveNewPolygons(int32 NumToReserve)
{
	PolygonCorners.Reserve(PolygonCorners.Num() + NumToReserve);
	// Both polygon arrays are reserved together because CreatePolygon appends to each, and they
	// stay the same length.
	PolygonGroupOfPolygon.Reserve(PolygonGroupOfPolygon.Num() + NumToReserve);
}

void FMeshDescription::ReserveNewPolygonGroups(int32 NumToReserve)
{
	(void)NumToReserve;
}

FVertexID FMeshDescription::CreateVertex()
{
	// The identifier is the count before the increment, so the first vertex is 0 and the second is
	// 1.
	const FVertexID ID(NumVertices++);
	VertexAttributeSet.SetNumElements(NumVertices);
	return ID;
}

FVertexInstanceID FMeshDescription::CreateVertexInstance(FVertexID VertexID)
{
	check(IsVertexValid(VertexID));
	// TArray::Add returns the new element's index, and that index becomes the identifier.
	const FVertexInstanceID ID(VertexInstanceVertices.Add(VertexID));
	VertexInstanceAttributeSet.SetNumElements(VertexInstanceVertices.Num());
	return ID;
}

FPolygonGroupID FMeshDescription::CreatePolygonGroup()
{
	const FPolygonGroupID ID(NumPolygonGroups++);
	PolygonGroupAttributeSet.SetNumElements(NumPolygonGroups);
	return ID;
}

FPolygonID FMeshDescription::CreatePolygon(FPolygonGroupID PolygonGroupID, const TArray<FVertexInstanceID>& VertexInstanceIDs)
{
	check(IsPolygonGroupValid(PolygonGroupID));
	check(VertexInstanceIDs.Num() >= 3);
	for (const FVertexInstanceID Instance : VertexInstanceIDs)
	{
		check(IsVertexInstanceValid(Instance));
	}
	const FPolygonID ID(PolygonCorners.Add(VertexInstanceIDs));
	// This is appended right after the corners so a polygon's index is the same in both parallel
	// arrays.
	PolygonGroupOfPolygon.Add(PolygonGroupID);
	PolygonAttributeSet.SetNumElements(PolygonCorners.Num());
	return ID;
}

int32 FMeshDescription::GetNumTriangles() const
{
	int32 NumTriangles = 0;
	for (const TArray<FVertexInstanceID>& Corners : PolygonCorners)
	{
		// A polygon of N corners fans into N - 2 triangles, so a quad and a pentagon give 2 + 3 =
		// 5.
		NumTriangles += Corners.Num() - 2;
	}
	return NumTriangles;
}

void FMeshDescription::Empty()
{
	NumVertices = 0;
	NumPolygonGroups = 0;
	VertexInstanceVertices.Empty();
	PolygonCorners.Empty();
	PolygonGroupOfPolygon.Empty();
	VertexAttributeSet.Empty();
	VertexInstanceAttributeSet.Empty();
	PolygonAttributeSet.Empty();
	PolygonGroupAttributeSet.Empty();
}

void FMeshDescription::Serialize(FArchive& Ar)
{
	Ar << NumVertices << NumPolygonGroups;
	int32 NumInstances = VertexInstanceVertices.Num();
	int32 NumPolygons = PolygonCorners.Num();
	Ar << NumInstances << NumPolygons;
	if (Ar.IsLoading())
	{
		// The per-entry sizes match what the loops below write: one int32 per vertex instance, and
		// two int32s per polygon (group and corner count) before its corners.
		if (NumVertices < 0 || NumPolygonGroups < 0 || !Ar.CanHoldElements(NumInstances, 4) || !Ar.CanHoldElements(NumPolygons, 8))
		{
			Ar.SetError();
			Empty();
			return;
		}
		VertexInstanceVertices.SetNum(NumInstances);
		PolygonCorners.SetNum(NumPolygons);
		PolygonGroupOfPolygon.SetNum(NumPolygons);
	}
	for (FVertexID& Vertex : VertexInstanceVertices)
	{
		int32 Value = Vertex.GetValue();
		Ar << Value;
		Vertex = FVertexID(Value);
	}
	// The loop stops once the archive has failed, so no later polygon is sized from a count read
	// after the error.
	for (int32 Polygon = 0; Polygon < NumPolygons && !Ar.IsError(); ++Polygon)
	{
		int32 Group = PolygonGroupOfPolygon[Polygon].GetValue();
		int32 NumCorners = PolygonCorners[Polygon].Num();
		Ar << Group << NumCorners;
		if (Ar.IsLoading())
		{
			if (NumCorners < 3 || !Ar.CanHoldElements(NumCorners, 4))
			{
				Ar.SetError();
				break;
			}
			PolygonGroupOfPolygon[Polygon] = FPolygonGroupID(Group);
			PolygonCorners[Polygon].SetNum(NumCorners);
		}
		for (FVertexInstanceID& Corner : PolygonCorners[Polygon])
		{
			int32 Value = Corner.GetValue();
			Ar << Value;
			Corner = FVertexInstanceID(Value);
		}
	}
	VertexAttributeSet.Serialize(Ar);
	VertexInstanceAttributeSet.Serialize(Ar);
	PolygonAttributeSet.Serialize(Ar);
	PolygonGroupAttributeSet.Serialize(Ar);
	if (!Ar.IsLoading())
	{
		return;
	}
	// Identifiers index arrays, so a stored one outside its elements is refused rather than kept.
	bool bValid = !Ar.IsError();
	for (int32 Instance = 0; bValid && Instance < VertexInstanceVertices.Num(); ++Instance)
	{
		bValid = IsVertexValid(VertexInstanceVertices[Instance]);
	}
	for (int32 Polygon = 0; bValid && Polygon < PolygonCorners.Num(); ++Polygon)
	{
		bValid = IsPolygonGroupValid(PolygonGroupOfPolygon[Polygon]);
		for (const FVertexInstanceID Corner : PolygonCorners[Polygon])
		{
			bValid = bValid && IsVertexInstanceValid(Corner);
		}
	}
	// Any failure, including one raised inside the attribute sets, empties the description so no
	// partly loaded state remains.
	if (!bValid)
	{
		Ar.SetError();
		Empty();
	}
}
