/*
 * Checks mesh data and pairs a subdivision cage with a mesh's render vertices by position.
 * ValidateRenderPositions and ValidateCageCorners refuse bad input before any matching.
 * MapCageToRenderVertices and AssignCageMaterialsFromRender each build an FSubdivRenderCellTable
 * over the render positions. They test only the render vertices that the table visits near a cage
 * position, and accept those whose squared distance is within SubdivMatchToleranceSquared. The
 * first pass gives each cage vertex one render vertex. The second gathers material slots per
 * render vertex from the triangles, pools them per cage vertex and intersects them over each
 * face's corners.
 */
#include "Matching/SubdivRenderMatching.h"

#include "Matching/SubdivPositionCells.h"

#include <limits>

namespace
{
	/** Squared distance in single precision, the measure every tolerance test uses. */
	float DistSquared(const FVector3f& A, const FVector3f& B)
	{
		const float DX = A.X - B.X;
		const float DY = A.Y - B.Y;
		const float DZ = A.Z - B.Z;
		return DX * DX + DY * DY + DZ * DZ;
	}

	/** Adds Value to a small sorted set kept as an array. */
	void AddToSortedSet(TArray<int32>& Set, int32 Value)
	{
		// Linear scan to the first entry not below Value, which keeps Set ascending and free of
		// duplicates. For example, adding 4 to {2, 5} stops at slot 1 and gives {2, 4, 5}, while
		// adding 5 stops at the existing 5 and leaves Set unchanged.
		int32 Slot = 0;
		while (Slot < Set.Num() && Set[Slot] < Value)
		{
			++Slot;
		}
		if (Slot == Set.Num() || Set[Slot] != Value)
		{
			Set.Insert(Value, Slot);
		}
	}

	/** Keeps in Set only what Other also holds; both sorted. */
	void IntersectSortedSet(TArray<int32>& Set, const TArray<int32>& Other)
	{
		// Merge walk that needs both sets sorted: OtherSlot only moves forward, so each set is
		// passed once. For example, {1, 3, 5} against {3, 4, 5} keeps {3, 5}.
		TArray<int32> Kept;
		int32 OtherSlot = 0;
		for (const int32 Value : Set)
		{
			while (OtherSlot < Other.Num() && Other[OtherSlot] < Value)
			{
				++OtherSlot;
			}
			if (OtherSlot < Other.Num() && Other[OtherSlot] == Value)
			{
				Kept.Add(Value);
			}
		}
		Set = MoveTemp(Kept);
	}
}

bool ValidateRenderPositions(const FString& MeshName, const TArray<FVector3f>& RenderPositions, FString& OutError)
{
	// Stops at the first bad vertex, so OutError names only that one.
	for (int32 Vertex = 0; Vertex < RenderPositions.Num(); ++Vertex)
	{
		const FVector3f& Position = RenderPositions[Vertex];
		const bool bFinite = FMath::IsFinite(Position.X) && FMath::IsFinite(Position.Y) && FMath::IsFinite(Position.Z);
		// A NaN or infinite coordinate fails bFinite. Otherwise the largest absolute coordinate
		// must not exceed the bound, and a value exactly on the bound passes.
		if (bFinite && Position.GetAbsMax() <= SubdivMaxMatchableCoordinate)
		{
			continue;
		}
		const FString Coordinates = FString::Printf(
			TEXT("(%g, %g, %g)"), static_cast<double>(Position.X), static_cast<double>(Position.Y), static_cast<double>(Position.Z));
		OutError = bFinite ? FString::Printf(TEXT("mesh %s: render vertex %d has a position %s more than %.0f units from the origin, beyond what matching can place"),
					   *MeshName, Vertex, *Coordinates, static_cast<double>(SubdivMaxMatchableCoordinate))
						   : FString::Printf(TEXT("mesh %s: render vertex %d has a position that is not finite %s"), *MeshName, Vertex, *Coordinates);
		return false;
	}
	return true;
}

bool ValidateCageCorners(const FSubdivCage& Cage, FString& OutError)
{
	int64 NumCorners = 0;
	// Face sizes are summed in 64 bits so that many large counts cannot wrap int32 and falsely
	// equal the index array's length.
	for (int32 Face = 0; Face < Cage.VertsPerFace.Num(); ++Face)
	{
		// A negative size is refused before it is summed, since it could cancel other faces'
		// corners and hide a mismatch.
		if (Cage.VertsPerFace[Face] < 0)
		{
			OutError = FString::Printf(TEXT("face %d has %d corners"), Face, Cage.VertsPerFace[Face]);
			return false;
		}
		NumCorners += Cage.VertsPerFace[Face];
	}
	// Reported clamped: a count past int32 cannot match any array anyway.
	const int32 ReportedCorners = static_cast<int32>(FMath::Min<int64>(NumCorners, std::numeric_limits<int32>::max()));
	if (NumCorners != Cage.FaceVertexIndices.Num())
	{
		OutError = FString::Printf(TEXT("FaceVertexIndices %d != corners %d"), Cage.FaceVertexIndices.Num(), ReportedCorners);
		return false;
	}
	// UV indices are optional: an empty array passes, and any other length must equal the corner
	// count.
	if (!Cage.FaceVertexUVIndices.IsEmpty() && Cage.FaceVertexUVIndices.Num() != NumCorners)
	{
		OutError = FString::Printf(TEXT("FaceVertexUVIndices %d != corners %d"), Cage.FaceVertexUVIndices.Num(), ReportedCorners);
		return false;
	}
	return true;
}

bool MapCageToRenderVertices(const TArray<FVector3f>& CagePositions, const TArray<FVector3f>& RenderPositions,
	TArray<int32>& OutCtrlPointToRenderVertex, FString& OutError)
{
	int32 NumMatched = 0;
	// Discards the matched count; the map, result and error are those of the full overload.
	return MapCageToRenderVertices(CagePositions, RenderPositions, OutCtrlPointToRenderVertex, NumMatched, OutError);
}

bool MapCageToRenderVertices(const TArray<FVector3f>& CagePositions, const TArray<FVector3f>& RenderPositions,
	TArray<int32>& OutCtrlPointToRenderVertex, int32& OutNumMatched, FString& OutError)
{
	// Cleared up front so every failure leaves the map empty. OutNumMatched is still filled in on
	// the unmatched-vertex failure below.
	OutCtrlPointToRenderVertex.Reset();
	OutNumMatched = 0;
	if (CagePositions.IsEmpty() || RenderPositions.IsEmpty())
	{
		OutError = TEXT("empty cage or render data");
		return false;
	}

	// Built once per call; each cage vertex then tests only the render vertices visited near it,
	// not every render vertex.
	const FSubdivRenderCellTable CellTable(RenderPositions);
	TArray<int32> Map;
	Map.Init(INDEX_NONE, CagePositions.Num());
	int32 NumUnmatched = 0;
	int32 FirstUnmatched = INDEX_NONE;
	for (int32 CageVertex = 0; CageVertex < CagePositions.Num(); ++CageVertex)
	{
		const FVector3f& Position = CagePositions[CageVertex];
		int32 Best = INDEX_NONE;
		float BestDistSquared = std::numeric_limits<float>::max();
		CellTable.ForEachNearbyRenderVertex(Position, [&](int32 RenderVertex) {
			// Strictly nearer only: among equally near candidates the first visited stays.
			const float Candidate = DistSquared(Position, RenderPositions[RenderVertex]);
			if (Best == INDEX_NONE || Candidate < BestDistSquared)
			{
				Best = RenderVertex;
				BestDistSquared = Candidate;
			}
		});
		// Best is the nearest candidate visited, and it counts only within tolerance. A cage
		// vertex with only far candidates, or none visited, stays unmatched.
		if (Best != INDEX_NONE && BestDistSquared <= SubdivMatchToleranceSquared)
		{
			Map[CageVertex] = Best;
			continue;
		}
		// Post-increment: the test is true only for the first unmatched vertex, whose index the
		// message reports.
		if (NumUnmatched++ == 0)
		{
			FirstUnmatched = CageVertex;
		}
	}

	// Set before the failure return so a caller still learns how many matched, for example 98 when
	// 2 of 100 cage vertices found nothing.
	OutNumMatched = CagePositions.Num() - NumUnmatched;
	if (NumUnmatched > 0)
	{
		// One search over every render vertex, for the message only.
		const FVector3f& Position = CagePositions[FirstUnmatched];
		// Scanning every render position gives the true nearest distance for the message, even
		// when it lies beyond tolerance.
		float NearestDistSquared = std::numeric_limits<float>::max();
		for (const FVector3f& RenderPosition : RenderPositions)
		{
			NearestDistSquared = FMath::Min(NearestDistSquared, DistSquared(Position, RenderPosition));
		}
		OutError = FString::Printf(
			TEXT("%d/%d cage control points unmatched (tol=%g). First idx %d (%f,%f,%f); nearest render vertex is %f away (%d render verts)"),
			NumUnmatched, CagePositions.Num(), static_cast<double>(SubdivMatchTolerance), FirstUnmatched, static_cast<double>(Position.X),
			static_cast<double>(Position.Y), static_cast<double>(Position.Z), static_cast<double>(FMath::Sqrt(NearestDistSquared)),
			RenderPositions.Num());
		return false;
	}

	// The map is moved out only here, once every cage vertex has matched.
	OutCtrlPointToRenderVertex = MoveTemp(Map);
	OutError.Empty();
	return true;
}

bool AssignCageMaterialsFromRender(const TArray<uint32>& RenderIndices, const TArray<int32>& TriMaterials,
	const TArray<FVector3f>& RenderPositions, const TArray<FVector3f>& CagePositions, FSubdivCage& Cage, int32& OutNumCorrected,
	FString& OutError)
{
	OutNumCorrected = 0;
	const int32 NumFaces = Cage.VertsPerFace.Num();
	// Fewer than 3 indices cannot hold a triangle.
	if (NumFaces == 0 || RenderPositions.IsEmpty() || RenderIndices.Num() < 3)
	{
		OutError = TEXT("empty cage or render data");
		return false;
	}
	// The product is taken in 64 bits. Requiring exactly three indices per slot also refuses a
	// trailing partial triangle.
	if (static_cast<int64>(TriMaterials.Num()) * 3 != RenderIndices.Num())
	{
		OutError = FString::Printf(TEXT("TriMaterial %d does not describe %d indices"), TriMaterials.Num(), RenderIndices.Num());
		return false;
	}
	if (Cage.FaceMaterialIndices.Num() != NumFaces)
	{
		OutError = FString::Printf(TEXT("FaceMaterialIndices %d != faces %d"), Cage.FaceMaterialIndices.Num(), NumFaces);
		return false;
	}
	// Guarantees that the face walk below stays inside FaceVertexIndices.
	if (!ValidateCageCorners(Cage, OutError))
	{
		return false;
	}

	const int32 NumRenderVertices = RenderPositions.Num();
	// For each render vertex, the sorted slots of every triangle that uses it; a vertex shared by
	// two sections gets both slots.
	TArray<TArray<int32>> RenderVertexMaterials;
	RenderVertexMaterials.SetNum(NumRenderVertices);
	for (int32 Triangle = 0; Triangle < TriMaterials.Num(); ++Triangle)
	{
		for (int32 Corner = 0; Corner < 3; ++Corner)
		{
			const uint32 RenderVertex = RenderIndices[3 * Triangle + Corner];
			// Out-of-range indices are skipped rather than refused.
			if (RenderVertex < static_cast<uint32>(NumRenderVertices))
			{
				AddToSortedSet(RenderVertexMaterials[static_cast<int32>(RenderVertex)], TriMaterials[Triangle]);
			}
		}
	}

	const FSubdivRenderCellTable CellTable(RenderPositions);
	TArray<TArray<int32>> CageVertexMaterials;
	CageVertexMaterials.SetNum(CagePositions.Num());
	for (int32 CageVertex = 0; CageVertex < CagePositions.Num(); ++CageVertex)
	{
		const FVector3f& Position = CagePositions[CageVertex];
		TArray<int32>& Materials = CageVertexMaterials[CageVertex];
		// Unlike the vertex map, every render vertex within tolerance contributes, not just the
		// nearest. Coincident render vertices split across sections therefore pool their slots.
		CellTable.ForEachNearbyRenderVertex(Position, [&](int32 RenderVertex) {
			if (DistSquared(Position, RenderPositions[RenderVertex]) <= SubdivMatchToleranceSquared)
			{
				for (const int32 Material : RenderVertexMaterials[RenderVertex])
				{
					AddToSortedSet(Materials, Material);
				}
			}
		});
	}

	int32 NumUndecided = 0;
	// Running offset of the current face's first corner in FaceVertexIndices.
	int32 FirstCorner = 0;
	for (int32 Face = 0; Face < NumFaces; ++Face)
	{
		const int32 NumCorners = Cage.VertsPerFace[Face];
		TArray<int32> Agreed;
		// A face with no corners is undecided.
		bool bDecidable = NumCorners > 0;
		for (int32 Corner = 0; Corner < NumCorners && bDecidable; ++Corner)
		{
			const int32 CageVertex = Cage.FaceVertexIndices[FirstCorner + Corner];
			// CagePositions may hold fewer vertices than the indices refer to. Such a corner makes
			// the face undecided instead of reading out of range.
			if (!CageVertexMaterials.IsValidIndex(CageVertex))
			{
				bDecidable = false;
				break;
			}
			if (Corner == 0)
			{
				Agreed = CageVertexMaterials[CageVertex];
			}
			else
			{
				IntersectSortedSet(Agreed, CageVertexMaterials[CageVertex]);
			}
			// Once the intersection is empty no later corner can refill it, so the loop stops.
			bDecidable = !Agreed.IsEmpty();
		}
		// Advanced before the continue below so the next face starts at its own corners even when
		// this face is undecided.
		FirstCorner += NumCorners;

		// Exactly one shared slot decides the face. Corners holding {0, 1}, {1} and {1, 2} agree
		// on 1. Corners holding {0} and {1} share nothing. Corners that all hold {0, 1} leave two
		// slots, so the face keeps its own.
		if (!bDecidable || Agreed.Num() != 1)
		{
			++NumUndecided;
			continue;
		}
		// Only real changes are counted.
		if (Cage.FaceMaterialIndices[Face] != Agreed[0])
		{
			Cage.FaceMaterialIndices[Face] = Agreed[0];
			++OutNumCorrected;
		}
	}

	UE_LOG(LogTemp, Log, TEXT("AssignCageMaterialsFromRender: corrected %d/%d cage faces (%d undecided, kept by name)"), OutNumCorrected,
		NumFaces, NumUndecided);
	// Succeeds even when every face is undecided; the log line reports how many were.
	OutError.Empty();
	return true;
}
