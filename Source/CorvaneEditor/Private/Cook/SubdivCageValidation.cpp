#include "Cook/SubdivCageValidation.h"

#include "SubdivCage.h"
#include "Cook/SubdivStencilCook.h"

#include <opensubdiv/far/types.h>

#include <algorithm>
#include <limits>

namespace
{
	// Any count above int32 is refused, so a cap far above it keeps the later levels' products
	// inside int64 without changing a verdict.
	constexpr int64 SaturatedCount = int64(1) << 50;
	constexpr int64 MaxInt32Count = std::numeric_limits<int32>::max();

	// The refiner keeps a vertex's edges and faces in 16-bit local indices, and its check comes only
	// after work that grows with the square of the valence.
	constexpr int32 MaxRefinerValence = OpenSubdiv::Far::VALENCE_LIMIT;

	int64 Saturate(int64 Count)
	{
		return std::min(Count, SaturatedCount);
	}

	int64 SaturatingMultiply(int64 A, int64 B)
	{
		if (A != 0 && B > SaturatedCount / A)
		{
			return SaturatedCount;
		}
		return Saturate(A * B);
	}

	bool ValidateFaceSizes(const FSubdivCage& Cage, FString& OutError)
	{
		int64 NumCorners = 0;
		for (int32 Face = 0; Face < Cage.VertsPerFace.Num(); ++Face)
		{
			const int32 Count = Cage.VertsPerFace[Face];
			if (Count < 3)
			{
				OutError = FString::Printf(TEXT("face %d has %d corners, at least 3 needed"), Face, Count);
				return false;
			}
			NumCorners += Count;
		}
		if (NumCorners != Cage.FaceVertexIndices.Num())
		{
			OutError = FString::Printf(TEXT("faces need %lld corners, FaceVertexIndices has %d"),
				NumCorners, Cage.FaceVertexIndices.Num());
			return false;
		}
		return true;
	}

	/** Checks every corner's entry of CornerIndices against [0, NumValues); Kind names the index in the message. */
	bool ValidateCornerIndices(const FSubdivCage& Cage, const TArray<int32>& CornerIndices, int32 NumValues,
		const TCHAR* Kind, FString& OutError)
	{
		int32 Corner = 0;
		for (int32 Face = 0; Face < Cage.VertsPerFace.Num(); ++Face)
		{
			for (int32 FaceCorner = 0; FaceCorner < Cage.VertsPerFace[Face]; ++FaceCorner, ++Corner)
			{
				const int32 Index = CornerIndices[Corner];
				if (Index < 0 || Index >= NumValues)
				{
					OutError = FString::Printf(TEXT("face %d corner %d: %s index %d outside [0,%d)"),
						Face, FaceCorner, Kind, Index, NumValues);
					return false;
				}
			}
		}
		return true;
	}

	bool ValidateMaterials(const FSubdivCage& Cage, FString& OutError)
	{
		for (int32 Face = 0; Face < Cage.FaceMaterialIndices.Num(); ++Face)
		{
			if (Cage.FaceMaterialIndices[Face] < 0)
			{
				OutError = FString::Printf(TEXT("face %d: material index %d is negative"), Face, Cage.FaceMaterialIndices[Face]);
				return false;
			}
		}
		return true;
	}

	/** Corners of each cage face, faces concatenated, as offsets into FaceVertexIndices. */
	void ComputeFirstCorners(const FSubdivCage& Cage, TArray<int32>& OutFirstCorners)
	{
		OutFirstCorners.SetNumUninitialized(Cage.VertsPerFace.Num() + 1);
		OutFirstCorners[0] = 0;
		for (int32 Face = 0; Face < Cage.VertsPerFace.Num(); ++Face)
		{
			OutFirstCorners[Face + 1] = OutFirstCorners[Face] + Cage.VertsPerFace[Face];
		}
	}

	/**
	 * Upper bound of the cage UV values that any one refined face-varying value is made of: a
	 * refined value lies in one cage face and depends only on the faces around that face's corners.
	 * Counts distinct values where that is cheap, else every corner of those faces.
	 */
	int64 BoundFVarStencilSize(const FSubdivCage& Cage)
	{
		constexpr int64 MaxSupportToDeduplicate = 4096;
		const int32 NumFaces = Cage.VertsPerFace.Num();
		const int32 NumVerts = Cage.Positions.Num();
		TArray<int32> FirstCorners;
		ComputeFirstCorners(Cage, FirstCorners);

		// The faces around each vertex, all vertices' lists in one array (a vertex's faces are
		// [FirstFaceOfVertex[v], FirstFaceOfVertex[v + 1])), in face order.
		TArray<int32> FirstFaceOfVertex;
		TArray<int64> CornersAroundVertex;
		FirstFaceOfVertex.SetNumZeroed(NumVerts + 1);
		CornersAroundVertex.SetNumZeroed(NumVerts);
		for (int32 Face = 0; Face < NumFaces; ++Face)
		{
			for (int32 Corner = FirstCorners[Face]; Corner < FirstCorners[Face + 1]; ++Corner)
			{
				++FirstFaceOfVertex[Cage.FaceVertexIndices[Corner] + 1];
				CornersAroundVertex[Cage.FaceVertexIndices[Corner]] += Cage.VertsPerFace[Face];
			}
		}
		for (int32 Vert = 0; Vert < NumVerts; ++Vert)
		{
			FirstFaceOfVertex[Vert + 1] += FirstFaceOfVertex[Vert];
		}
		TArray<int32> FacesAroundVertex;
		FacesAroundVertex.SetNumUninitialized(FirstFaceOfVertex.Last());
		TArray<int32> Cursors = FirstFaceOfVertex;
		for (int32 Face = 0; Face < NumFaces; ++Face)
		{
			for (int32 Corner = FirstCorners[Face]; Corner < FirstCorners[Face + 1]; ++Corner)
			{
				FacesAroundVertex[Cursors[Cage.FaceVertexIndices[Corner]]++] = Face;
			}
		}

		// A value counts once per face: it is marked with the face that saw it last.
		TArray<int32> LastFaceOfValue;
		LastFaceOfValue.Init(INDEX_NONE, Cage.UVValues.Num());
		int64 Largest = 0;
		for (int32 Face = 0; Face < NumFaces; ++Face)
		{
			int64 SupportCorners = 0;
			for (int32 Corner = FirstCorners[Face]; Corner < FirstCorners[Face + 1]; ++Corner)
			{
				SupportCorners = Saturate(SupportCorners + CornersAroundVertex[Cage.FaceVertexIndices[Corner]]);
			}
			if (SupportCorners > MaxSupportToDeduplicate)
			{
				Largest = std::max(Largest, SupportCorners);
				continue;
			}
			int64 NumDistinct = 0;
			for (int32 Corner = FirstCorners[Face]; Corner < FirstCorners[Face + 1]; ++Corner)
			{
				const int32 Vert = Cage.FaceVertexIndices[Corner];
				for (int32 Slot = FirstFaceOfVertex[Vert]; Slot < FirstFaceOfVertex[Vert + 1]; ++Slot)
				{
					const int32 Neighbour = FacesAroundVertex[Slot];
					for (int32 NeighbourCorner = FirstCorners[Neighbour]; NeighbourCorner < FirstCorners[Neighbour + 1]; ++NeighbourCorner)
					{
						int32& Mark = LastFaceOfValue[Cage.FaceVertexUVIndices[NeighbourCorner]];
						NumDistinct += Mark != Face ? 1 : 0;
						Mark = Face;
					}
				}
			}
			Largest = std::max(Largest, NumDistinct);
		}
		return std::min<int64>(Largest, Cage.UVValues.Num());
	}

	FSubdivLevelSizes EstimateCageLevel(const FSubdivCage& Cage, bool bHasUVs)
	{
		FSubdivLevelSizes Sizes;
		Sizes.NumVertices = Cage.Positions.Num();
		Sizes.NumFaces = Cage.VertsPerFace.Num();
		Sizes.NumFaceCorners = Cage.FaceVertexIndices.Num();
		for (const int32 Count : Cage.VertsPerFace)
		{
			Sizes.NumRenderIndices += 3 * static_cast<int64>(std::max(Count - 2, 0));
		}
		// One render vertex per distinct (vertex, UV value) pair of the corners.
		Sizes.MaxFVarValues = bHasUVs ? Sizes.NumFaceCorners : 0;
		return Sizes;
	}
}

void CollectCageEdges(const FSubdivCage& Cage, TArray<uint64>& OutEdges)
{
	TArray<uint64> EdgeKeys;
	EdgeKeys.Reserve(Cage.FaceVertexIndices.Num());
	int32 FirstCorner = 0;
	for (const int32 Count : Cage.VertsPerFace)
	{
		for (int32 Corner = 0; Corner < Count; ++Corner)
		{
			const uint32 A = static_cast<uint32>(Cage.FaceVertexIndices[FirstCorner + Corner]);
			const uint32 B = static_cast<uint32>(Cage.FaceVertexIndices[FirstCorner + (Corner + 1) % Count]);
			EdgeKeys.Add((static_cast<uint64>(std::min(A, B)) << 32) | std::max(A, B));
		}
		FirstCorner += Count;
	}
	EdgeKeys.Sort();
	OutEdges.Reset(EdgeKeys.Num());
	for (int32 Index = 0; Index < EdgeKeys.Num(); ++Index)
	{
		if (Index == 0 || EdgeKeys[Index] != EdgeKeys[Index - 1])
		{
			OutEdges.Add(EdgeKeys[Index]);
		}
	}
}

bool ValidateCage(const FSubdivCage& Cage, FString& OutError)
{
	if (Cage.Positions.Num() == 0 || Cage.VertsPerFace.Num() == 0)
	{
		OutError = TEXT("invalid cage");
		return false;
	}
	if (!ValidateFaceSizes(Cage, OutError)
		|| !ValidateCornerIndices(Cage, Cage.FaceVertexIndices, Cage.Positions.Num(), TEXT("vertex"), OutError))
	{
		return false;
	}
	if (HasCookableUVs(Cage)
		&& !ValidateCornerIndices(Cage, Cage.FaceVertexUVIndices, Cage.UVValues.Num(), TEXT("uv"), OutError))
	{
		return false;
	}
	return ValidateMaterials(Cage, OutError);
}

void EstimateLevelSizes(const FSubdivCage& Cage, int32 MaxLevel, TArray<FSubdivLevelSizes>& OutSizes)
{
	TArray<uint64> CageEdges;
	CollectCageEdges(Cage, CageEdges);
	EstimateLevelSizes(Cage, MaxLevel, CageEdges, OutSizes);
}

void EstimateLevelSizes(const FSubdivCage& Cage, int32 MaxLevel, const TArray<uint64>& CageEdges, TArray<FSubdivLevelSizes>& OutSizes)
{
	const bool bHasUVs = HasCookableUVs(Cage);
	OutSizes.Reset();
	OutSizes.Add(EstimateCageLevel(Cage, bHasUVs));
	if (MaxLevel <= 0)
	{
		return;
	}

	int64 NumEdges = CageEdges.Num();
	int64 SumOfSquaredFaceSizes = 0;
	for (const int32 Count : Cage.VertsPerFace)
	{
		SumOfSquaredFaceSizes += static_cast<int64>(Count) * Count;
	}
	const int64 FVarStencilSize = bHasUVs ? BoundFVarStencilSize(Cage) : 0;
	// The vertex table is built with the cage's identity stencils in it before they are dropped.
	int64 StencilEntries = Cage.Positions.Num();

	for (int32 Level = 1; Level <= MaxLevel; ++Level)
	{
		const FSubdivLevelSizes& Parent = OutSizes.Last();
		FSubdivLevelSizes Child;
		// Catmull-Clark: a point per parent vertex, edge and face; a quad per parent face corner.
		Child.NumVertices = Saturate(Parent.NumVertices + NumEdges + Parent.NumFaces);
		Child.NumFaces = Parent.NumFaceCorners;
		Child.NumFaceCorners = Saturate(4 * Child.NumFaces);
		Child.NumRenderIndices = Saturate(6 * Child.NumFaces);
		// A value per face point, at most one per face-edge at an edge point, and at most one per
		// parent value (or, on the cage, per corner) at a vertex point.
		Child.MaxFVarValues = bHasUVs
			? Saturate(Parent.NumFaces + Parent.NumFaceCorners + std::min(Parent.MaxFVarValues, Parent.NumFaceCorners))
			: 0;
		// Without relying on repeated sources being merged: a face point names its face's corners, an
		// edge point its endpoints and the corners of its faces, a vertex point itself, its neighbours
		// and the corners of its faces.
		StencilEntries = Saturate(StencilEntries + Parent.NumVertices + 5 * Parent.NumFaceCorners + 2 * SumOfSquaredFaceSizes);
		Child.MaxStencilEntriesUpToLevel = StencilEntries;
		// Merged: a face point names its corners; an edge point its endpoints and the other corners of
		// its faces; a vertex point itself, its edge neighbours and the corners of its faces not yet named.
		// Summed over the level: V + 4E + 2 * (sum of squared face sizes) - 4 * corners.
		Child.MaxMergedStencilEntries = Saturate(std::max<int64>(
			Parent.NumVertices + 4 * NumEdges + 2 * SumOfSquaredFaceSizes - 4 * Parent.NumFaceCorners, Parent.NumVertices));
		Child.MaxFVarStencilEntries = SaturatingMultiply(Child.MaxFVarValues, FVarStencilSize);

		NumEdges = Saturate(2 * NumEdges + Parent.NumFaceCorners);
		SumOfSquaredFaceSizes = Saturate(16 * Child.NumFaces);
		OutSizes.Add(Child);
	}
}

bool ValidateRefinerLimits(const FSubdivCage& Cage, const TArray<uint64>& CageEdges, FString& OutError)
{
	TArray<int32> EdgesAtVertex;
	TArray<int32> CornersAtVertex;
	EdgesAtVertex.SetNumZeroed(Cage.Positions.Num());
	CornersAtVertex.SetNumZeroed(Cage.Positions.Num());
	for (const uint64 Edge : CageEdges)
	{
		++EdgesAtVertex[static_cast<int32>(Edge >> 32)];
		++EdgesAtVertex[static_cast<int32>(Edge & 0xffffffffu)];
	}
	for (const int32 Vert : Cage.FaceVertexIndices)
	{
		++CornersAtVertex[Vert];
	}
	for (int32 Vert = 0; Vert < Cage.Positions.Num(); ++Vert)
	{
		const int32 Valence = std::max(EdgesAtVertex[Vert], CornersAtVertex[Vert]);
		if (Valence > MaxRefinerValence)
		{
			OutError = FString::Printf(TEXT("vertex %d has valence %d, above the refiner's limit of %d"), Vert, Valence, MaxRefinerValence);
			return false;
		}
	}
	return true;
}

bool ValidateLevelSizes(const FSubdivCage& Cage, int32 MaxLevel, const TArray<uint64>& CageEdges, FString& OutError)
{
	TArray<FSubdivLevelSizes> Sizes;
	EstimateLevelSizes(Cage, MaxLevel, CageEdges, Sizes);
	struct FCountCheck
	{
		int64 FSubdivLevelSizes::*Count;
		const TCHAR* What;
	};
	// Exact counts are checked over every level before the bounds, so that a refusal names a
	// count the level really has wherever one does not fit.
	const FCountCheck ExactCounts[] = {
		{&FSubdivLevelSizes::NumVertices, TEXT("vertices")},
		{&FSubdivLevelSizes::NumFaceCorners, TEXT("face corners")},
		{&FSubdivLevelSizes::NumRenderIndices, TEXT("triangle indices")},
	};
	const FCountCheck BoundedCounts[] = {
		{&FSubdivLevelSizes::MaxFVarValues, TEXT("face-varying values")},
		{&FSubdivLevelSizes::MaxStencilEntriesUpToLevel, TEXT("stencil entries")},
		{&FSubdivLevelSizes::MaxFVarStencilEntries, TEXT("UV stencil entries")},
	};
	for (int32 Level = 0; Level < Sizes.Num(); ++Level)
	{
		for (const FCountCheck& Check : ExactCounts)
		{
			if (Sizes[Level].*Check.Count > MaxInt32Count)
			{
				OutError = FString::Printf(TEXT("level %d needs %lld %s, more than int32 holds"), Level, Sizes[Level].*Check.Count, Check.What);
				return false;
			}
		}
	}
	for (int32 Level = 0; Level < Sizes.Num(); ++Level)
	{
		for (const FCountCheck& Check : BoundedCounts)
		{
			if (Sizes[Level].*Check.Count > MaxInt32Count)
			{
				OutError = FString::Printf(TEXT("level %d needs up to %lld %s, more than int32 holds"), Level, Sizes[Level].*Check.Count, Check.What);
				return false;
			}
		}
	}
	return true;
}
