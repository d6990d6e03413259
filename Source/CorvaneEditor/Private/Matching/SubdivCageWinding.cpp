#include "Matching/SubdivCageWinding.h"

#include "Matching/SubdivRenderMatching.h"
#include "Matching/SubdivSkeletalReader.h"

#include "Rendering/SkeletalMeshLODRenderData.h"

namespace
{
	/** A face's winding as the pass leaves it. */
	enum class EFaceWinding : uint8
	{
		/** Cannot be matched to the render data (an unmapped corner, fewer than 3 corners): never changed. */
		Fixed,
		/** No evidence of its own; may take its orientation from a neighbour. */
		Undecided,
		Keep,
		Flip,
	};

	/** One face corner's edge to the next corner, as seen from an undirected cage edge. */
	struct FFaceEdgeUse
	{
		int32 Face = 0;
		/** True when the face runs the edge from its lower cage vertex to its higher one. */
		bool bLowToHigh = false;
	};

	struct FEdgeDirectionCounts
	{
		int32 NumForward = 0;
		int32 NumBackward = 0;
	};

	/** How many of the face's edges the render edges hold as they run, and how many reversed; none below 3 corners. */
	FEdgeDirectionCounts CountEdgeDirections(const TArray<FSubdivPositionCell>& CornerCells, const TSet<FSubdivDirectedCellEdge>& RenderEdges)
	{
		FEdgeDirectionCounts Counts;
		const int32 NumCorners = CornerCells.Num();
		if (NumCorners < 3)
		{
			return Counts;
		}
		for (int32 Corner = 0; Corner < NumCorners; ++Corner)
		{
			const FSubdivPositionCell& From = CornerCells[Corner];
			const FSubdivPositionCell& To = CornerCells[(Corner + 1) % NumCorners];
			Counts.NumForward += RenderEdges.Contains(FSubdivDirectedCellEdge{From, To}) ? 1 : 0;
			Counts.NumBackward += RenderEdges.Contains(FSubdivDirectedCellEdge{To, From}) ? 1 : 0;
		}
		return Counts;
	}

	uint64 MakeUndirectedEdgeKey(int32 A, int32 B)
	{
		const uint32 Low = static_cast<uint32>(FMath::Min(A, B));
		const uint32 High = static_cast<uint32>(FMath::Max(A, B));
		return (static_cast<uint64>(Low) << 32) | High;
	}

	/**
	 * Orients each undecided face of a connected piece against a neighbour that already has an
	 * orientation, so that the two run their shared edge in opposite directions. Breadth first
	 * from the decided faces in face order, so the nearest decision wins and the result does not
	 * depend on hash order.
	 */
	void PropagateWinding(const FSubdivCage& Cage, const TArray<int32>& FirstCorners, TArray<EFaceWinding>& Windings)
	{
		const int32 NumFaces = Cage.VertsPerFace.Num();
		TMap<uint64, TArray<FFaceEdgeUse>> EdgeUses;
		for (int32 Face = 0; Face < NumFaces; ++Face)
		{
			if (Windings[Face] == EFaceWinding::Fixed)
			{
				continue;
			}
			const int32 NumCorners = Cage.VertsPerFace[Face];
			for (int32 Corner = 0; Corner < NumCorners; ++Corner)
			{
				const int32 A = Cage.FaceVertexIndices[FirstCorners[Face] + Corner];
				const int32 B = Cage.FaceVertexIndices[FirstCorners[Face] + (Corner + 1) % NumCorners];
				if (A != B)
				{
					EdgeUses.FindOrAdd(MakeUndirectedEdgeKey(A, B)).Add(FFaceEdgeUse{Face, A < B});
				}
			}
		}

		TArray<int32> Queue;
		for (int32 Face = 0; Face < NumFaces; ++Face)
		{
			if (Windings[Face] == EFaceWinding::Keep || Windings[Face] == EFaceWinding::Flip)
			{
				Queue.Add(Face);
			}
		}
		for (int32 Head = 0; Head < Queue.Num(); ++Head)
		{
			const int32 Face = Queue[Head];
			const bool bFaceFlipped = Windings[Face] == EFaceWinding::Flip;
			const int32 NumCorners = Cage.VertsPerFace[Face];
			for (int32 Corner = 0; Corner < NumCorners; ++Corner)
			{
				const int32 A = Cage.FaceVertexIndices[FirstCorners[Face] + Corner];
				const int32 B = Cage.FaceVertexIndices[FirstCorners[Face] + (Corner + 1) % NumCorners];
				const TArray<FFaceEdgeUse>* Uses = A != B ? EdgeUses.Find(MakeUndirectedEdgeKey(A, B)) : nullptr;
				if (!Uses)
				{
					continue;
				}
				// Direction of this edge once the face has its final winding.
				const bool bFinalLowToHigh = (A < B) != bFaceFlipped;
				for (const FFaceEdgeUse& Use : *Uses)
				{
					if (Windings[Use.Face] != EFaceWinding::Undecided)
					{
						continue;
					}
					// A consistently wound neighbour runs the shared edge the other way.
					Windings[Use.Face] = Use.bLowToHigh == bFinalLowToHigh ? EFaceWinding::Flip : EFaceWinding::Keep;
					Queue.Add(Use.Face);
				}
			}
		}
	}

	void ReverseCorners(TArray<int32>& Values, int32 FirstCorner, int32 NumCorners)
	{
		for (int32 Low = FirstCorner, High = FirstCorner + NumCorners - 1; Low < High; ++Low, --High)
		{
			Swap(Values[Low], Values[High]);
		}
	}
}

uint32 GetTypeHash(const FSubdivDirectedCellEdge& Edge)
{
	return HashCombine(GetTypeHash(Edge.From), GetTypeHash(Edge.To));
}

bool FaceOpposesRenderEdges(const TArray<FSubdivPositionCell>& CornerCells, const TSet<FSubdivDirectedCellEdge>& RenderEdges)
{
	const FEdgeDirectionCounts Counts = CountEdgeDirections(CornerCells, RenderEdges);
	return Counts.NumForward < Counts.NumBackward;
}

bool FixCageWindingFromRenderData(const TArray<uint32>& RenderIndices, const TArray<FVector3f>& RenderPositions,
	const TArray<int32>& CtrlPointToRenderVertex, FSubdivCage& Cage, FString& OutError)
{
	if (RenderIndices.Num() < 3)
	{
		OutError = TEXT("no render indices");
		return false;
	}
	if (!ValidateCageCorners(Cage, OutError))
	{
		return false;
	}

	const uint32 NumRenderVertices = static_cast<uint32>(RenderPositions.Num());
	TSet<FSubdivDirectedCellEdge> RenderEdges;
	for (int32 First = 0; First + 2 < RenderIndices.Num(); First += 3)
	{
		const uint32 A = RenderIndices[First];
		const uint32 B = RenderIndices[First + 1];
		const uint32 C = RenderIndices[First + 2];
		if (A >= NumRenderVertices || B >= NumRenderVertices || C >= NumRenderVertices)
		{
			continue;
		}
		const FSubdivPositionCell CellA = GetPositionCell(RenderPositions[static_cast<int32>(A)]);
		const FSubdivPositionCell CellB = GetPositionCell(RenderPositions[static_cast<int32>(B)]);
		const FSubdivPositionCell CellC = GetPositionCell(RenderPositions[static_cast<int32>(C)]);
		RenderEdges.Add(FSubdivDirectedCellEdge{CellA, CellB});
		RenderEdges.Add(FSubdivDirectedCellEdge{CellB, CellC});
		RenderEdges.Add(FSubdivDirectedCellEdge{CellC, CellA});
	}

	// Each face's own evidence: the render edges it shares in one direction only.
	const int32 NumFaces = Cage.VertsPerFace.Num();
	TArray<int32> FirstCorners;
	TArray<EFaceWinding> Windings;
	FirstCorners.SetNum(NumFaces);
	Windings.Init(EFaceWinding::Undecided, NumFaces);
	TArray<FSubdivPositionCell> CornerCells;
	int32 FirstCorner = 0;
	for (int32 Face = 0; Face < NumFaces; ++Face)
	{
		const int32 NumCorners = Cage.VertsPerFace[Face];
		FirstCorners[Face] = FirstCorner;
		FirstCorner += NumCorners;

		CornerCells.Reset();
		for (int32 Corner = 0; Corner < NumCorners; ++Corner)
		{
			const int32 CageVertex = Cage.FaceVertexIndices[FirstCorners[Face] + Corner];
			const int32 RenderVertex = CtrlPointToRenderVertex.IsValidIndex(CageVertex) ? CtrlPointToRenderVertex[CageVertex] : INDEX_NONE;
			if (!RenderPositions.IsValidIndex(RenderVertex))
			{
				break;
			}
			CornerCells.Add(GetPositionCell(RenderPositions[RenderVertex]));
		}
		if (NumCorners < 3 || CornerCells.Num() != NumCorners)
		{
			Windings[Face] = EFaceWinding::Fixed;
			continue;
		}
		const FEdgeDirectionCounts Counts = CountEdgeDirections(CornerCells, RenderEdges);
		if (Counts.NumForward != Counts.NumBackward)
		{
			Windings[Face] = Counts.NumForward < Counts.NumBackward ? EFaceWinding::Flip : EFaceWinding::Keep;
		}
	}

	PropagateWinding(Cage, FirstCorners, Windings);

	const bool bHasUVIndices = !Cage.FaceVertexUVIndices.IsEmpty();
	int32 NumFlipped = 0;
	for (int32 Face = 0; Face < NumFaces; ++Face)
	{
		if (Windings[Face] != EFaceWinding::Flip)
		{
			continue;
		}
		ReverseCorners(Cage.FaceVertexIndices, FirstCorners[Face], Cage.VertsPerFace[Face]);
		if (bHasUVIndices)
		{
			ReverseCorners(Cage.FaceVertexUVIndices, FirstCorners[Face], Cage.VertsPerFace[Face]);
		}
		++NumFlipped;
	}

	UE_LOG(LogTemp, Log, TEXT("FixCageWindingFromRenderData: flipped %d/%d cage faces"), NumFlipped, NumFaces);
	OutError.Empty();
	return true;
}

bool FixCageWindingFromSkeletalMesh(const USkeletalMesh* Mesh, const FSubdivRenderMeshData& RenderData,
	const TArray<int32>& CtrlPointToRenderVertex, FSubdivCage& Cage, FString& OutError)
{
	const FSkeletalMeshLODRenderData* LOD = FindSkeletalLOD0(Mesh, OutError);
	if (!LOD)
	{
		return false;
	}
	TArray<uint32> RenderIndices;
	if (const FRawStaticIndexBuffer16or32Interface* IndexBuffer = LOD->MultiSizeIndexContainer.GetIndexBuffer())
	{
		IndexBuffer->GetCopy(RenderIndices);
	}
	return FixCageWindingFromRenderData(RenderIndices, RenderData.RenderPositions, CtrlPointToRenderVertex, Cage, OutError);
}
