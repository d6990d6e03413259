#include "Cook/SubdivLevelRenderData.h"

#include <opensubdiv/far/primvarRefiner.h>
#include <opensubdiv/far/topologyLevel.h>
#include <opensubdiv/far/topologyRefiner.h>

namespace Far = OpenSubdiv::Far;

namespace
{
	/** Writes the quad (c0, c1, c2, c3) as the triangles (c0, c1, c2) and (c0, c2, c3) at Destination. */
	void WriteQuadTriangles(const Far::ConstIndexArray& Corners, int32* Destination)
	{
		Destination[0] = Corners[0];
		Destination[1] = Corners[1];
		Destination[2] = Corners[2];
		Destination[3] = Corners[0];
		Destination[4] = Corners[2];
		Destination[5] = Corners[3];
	}

	void SetIdentityStencils(int32 NumVerts, SubdivCookedLevel& OutLevel)
	{
		OutLevel.NumOutVerts = NumVerts;
		OutLevel.StencilCounts.Init(1, NumVerts);
		OutLevel.StencilWeights.Init(1.0f, NumVerts);
		OutLevel.StencilOffsets.SetNumUninitialized(NumVerts);
		OutLevel.StencilIndices.SetNumUninitialized(NumVerts);
		for (int32 Vert = 0; Vert < NumVerts; ++Vert)
		{
			OutLevel.StencilOffsets[Vert] = Vert;
			OutLevel.StencilIndices[Vert] = Vert;
		}
	}

	/** Without UVs the render vertices are the level's points, at UV (0, 0). */
	void SetIdentityRenderVertices(int32 NumVerts, SubdivCookedLevel& OutLevel)
	{
		OutLevel.NumRenderVertsUnwelded = NumVerts;
		OutLevel.RenderUVs.Init(FVector2f(0.0f, 0.0f), NumVerts);
		OutLevel.RenderVertToPoint.SetNumUninitialized(NumVerts);
		for (int32 Vert = 0; Vert < NumVerts; ++Vert)
		{
			OutLevel.RenderVertToPoint[Vert] = Vert;
		}
	}

	/**
	 * One render vertex per distinct (cage vertex, UV value) pair, in order of first use over the
	 * corners. Exporters merge equal UVs, so one value may serve several vertices; a value no corner
	 * uses gets no render vertex. OutUnweldedCorners receives each corner's render vertex.
	 */
	void BuildLevelZeroRenderVertices(const FSubdivCage& Cage, SubdivCookedLevel& OutLevel, TArray<int32>& OutUnweldedCorners)
	{
		const int32 NumCorners = Cage.FaceVertexIndices.Num();
		TMap<uint64, int32> RenderVertOfPair;
		OutUnweldedCorners.SetNumUninitialized(NumCorners);
		OutLevel.RenderVertToPoint.Reset();
		OutLevel.RenderUVs.Reset();
		for (int32 Corner = 0; Corner < NumCorners; ++Corner)
		{
			const int32 Vert = Cage.FaceVertexIndices[Corner];
			const int32 UVIndex = Cage.FaceVertexUVIndices[Corner];
			const uint64 Pair = (static_cast<uint64>(static_cast<uint32>(Vert)) << 32) | static_cast<uint32>(UVIndex);
			if (const int32* Existing = RenderVertOfPair.Find(Pair))
			{
				OutUnweldedCorners[Corner] = *Existing;
				continue;
			}
			const int32 RenderVert = OutLevel.RenderVertToPoint.Add(Vert);
			OutLevel.RenderUVs.Add(Cage.UVValues[UVIndex]);
			RenderVertOfPair.Add(Pair, RenderVert);
			OutUnweldedCorners[Corner] = RenderVert;
		}
		OutLevel.NumRenderVertsUnwelded = OutLevel.RenderVertToPoint.Num();
	}

	/**
	 * Section of each face: the rank of its material in order of first appearance. OutSectionMaterials
	 * receives the material of each section.
	 */
	void RankFaceSections(const TArray<int32>& FaceMaterials, TArray<int32>& OutFaceSections, TArray<int32>& OutSectionMaterials)
	{
		OutFaceSections.SetNumUninitialized(FaceMaterials.Num(), EAllowShrinking::No);
		OutSectionMaterials.Reset();
		TMap<int32, int32> SectionOfMaterial;
		int32 PreviousMaterial = INDEX_NONE;
		int32 PreviousSection = INDEX_NONE;
		for (int32 Face = 0; Face < FaceMaterials.Num(); ++Face)
		{
			const int32 Material = FaceMaterials[Face];
			// Faces of one material mostly come in runs: skip the lookup inside a run.
			if (Material != PreviousMaterial || PreviousSection == INDEX_NONE)
			{
				const int32* Existing = SectionOfMaterial.Find(Material);
				PreviousSection = Existing ? *Existing : SectionOfMaterial.Add(Material, OutSectionMaterials.Add(Material));
				PreviousMaterial = Material;
			}
			OutFaceSections[Face] = PreviousSection;
		}
	}

	/**
	 * Brings InOutScratch.FaceMaterials to the faces of refined level Level, each child face taking
	 * its parent's material (children nobody names keep 0); from the scratch's level when it lies
	 * below, else from the cage.
	 */
	void PropagateFaceMaterials(const FSubdivCage& Cage, const Far::TopologyRefiner& Refiner, int32 Level, FSubdivLevelRenderScratch& InOutScratch)
	{
		TArray<int32>& FaceMaterials = InOutScratch.FaceMaterials;
		if (InOutScratch.MaterialsLevel > Level || FaceMaterials.Num() != Refiner.GetLevel(InOutScratch.MaterialsLevel).GetNumFaces())
		{
			FaceMaterials.SetNumUninitialized(Cage.VertsPerFace.Num());
			for (int32 Face = 0; Face < Cage.VertsPerFace.Num(); ++Face)
			{
				FaceMaterials[Face] = GetCageFaceMaterial(Cage, Face);
			}
			InOutScratch.MaterialsLevel = 0;
		}
		TArray<int32>& ChildMaterials = InOutScratch.ChildFaceMaterials;
		for (; InOutScratch.MaterialsLevel < Level; ++InOutScratch.MaterialsLevel)
		{
			const Far::TopologyLevel& ParentLevel = Refiner.GetLevel(InOutScratch.MaterialsLevel);
			ChildMaterials.Reset();
			ChildMaterials.SetNumZeroed(Refiner.GetLevel(InOutScratch.MaterialsLevel + 1).GetNumFaces());
			for (int32 Face = 0; Face < ParentLevel.GetNumFaces(); ++Face)
			{
				const Far::ConstIndexArray Children = ParentLevel.GetFaceChildFaces(Face);
				for (int32 Child = 0; Child < Children.size(); ++Child)
				{
					ChildMaterials[Children[Child]] = FaceMaterials[Face];
				}
			}
			Swap(FaceMaterials, ChildMaterials);
		}
	}

	/**
	 * One UV of a level's face-varying values as PrimvarRefiner reads and writes it: a view of the
	 * level's own array, so the interpolation lands where the level keeps it.
	 */
	template <typename UVType>
	struct TUVValueRef
	{
		UVType& Value;

		void Clear() { Value = FVector2f(0.0f, 0.0f); }

		template <typename SourceUVType>
		void AddWithWeight(const TUVValueRef<SourceUVType>& Source, float Weight)
		{
			Value.X += Weight * Source.Value.X;
			Value.Y += Weight * Source.Value.Y;
		}
	};

	/** A level's face-varying UV values as PrimvarRefiner indexes them. */
	template <typename UVType>
	struct TUVValues
	{
		UVType* Values;

		TUVValueRef<UVType> operator[](int Index) const { return TUVValueRef<UVType>{Values[Index]}; }
	};

	/**
	 * The UVs of a refined level: one per face-varying value of the level, each interpolated from the
	 * values of the level below, which must be exactly the refiner's values there.
	 */
	bool InterpolateLevelUVs(const Far::TopologyRefiner& Refiner, int32 Level, const TArray<FVector2f>& ParentUVValues, SubdivCookedLevel& OutLevel,
		FString& OutError)
	{
		// PrimvarRefiner reads every parent value the refiner has, so a shorter array must never reach it.
		const int32 NumParentValues = Refiner.GetLevel(Level - 1).GetNumFVarValues(0);
		if (ParentUVValues.Num() != NumParentValues)
		{
			OutError = FString::Printf(TEXT("L%d fvar stencil count %d != level fvar values %d"), Level - 1, ParentUVValues.Num(), NumParentValues);
			return false;
		}
		OutLevel.NumRenderVertsUnwelded = Refiner.GetLevel(Level).GetNumFVarValues(0);
		OutLevel.RenderUVs.Reset();
		OutLevel.RenderUVs.SetNumUninitialized(OutLevel.NumRenderVertsUnwelded);
		const TUVValues<const FVector2f> Source{ParentUVValues.GetData()};
		TUVValues<FVector2f> Destination{OutLevel.RenderUVs.GetData()};
		Far::PrimvarRefinerReal<float>(Refiner).InterpolateFaceVarying(Level, Source, Destination, 0);
		return true;
	}

	/**
	 * Where each section's unwelded triangles start, plus the end of the last: every quad of a
	 * section adds its 6 indices, so each face's triangles can be written in one pass over the faces.
	 */
	void ComputeSectionStarts(const Far::TopologyLevel& Topology, const TArray<int32>& FaceSections, int32 NumSections, TArray<int32>& OutStarts)
	{
		OutStarts.Reset();
		OutStarts.SetNumZeroed(NumSections + 1);
		int32* Counts = OutStarts.GetData() + 1;
		for (int32 Face = 0; Face < FaceSections.Num(); ++Face)
		{
			Counts[FaceSections[Face]] += Topology.GetFaceVertices(Face).size() == 4 ? 6 : 0;
		}
		for (int32 Section = 0; Section < NumSections; ++Section)
		{
			OutStarts[Section + 1] += OutStarts[Section];
		}
	}

	/**
	 * The face loop of BuildRefinedTriangles, once with UVs (corners are face-varying values, and
	 * each value's point is recorded) and once without (corners are points).
	 */
	template <bool bWithUVs>
	void WriteRefinedTriangles(const Far::TopologyLevel& Topology, const int32* FaceSections, int32* SectionCursors, int32* Welded,
		int32* Unwelded, int32* VertToPoint)
	{
		for (int32 Face = 0; Face < Topology.GetNumFaces(); ++Face)
		{
			const Far::ConstIndexArray Verts = Topology.GetFaceVertices(Face);
			const Far::ConstIndexArray Corners = bWithUVs ? Topology.GetFaceFVarValues(Face, 0) : Verts;
			if (Verts.size() == 4)
			{
				WriteQuadTriangles(Verts, Welded);
				Welded += 6;
				int32& Cursor = SectionCursors[FaceSections[Face]];
				WriteQuadTriangles(Corners, Unwelded + Cursor);
				Cursor += 6;
			}
			if constexpr (bWithUVs)
			{
				for (int32 Corner = 0; Corner < Verts.size(); ++Corner)
				{
					VertToPoint[Corners[Corner]] = Verts[Corner];
				}
			}
		}
	}

	/**
	 * One pass over the faces of a refined level: two triangles per quad, welded over the level's
	 * points in face order and unwelded over its render vertices grouped into one section per
	 * material (face order within a section); faces of another size are skipped. With UVs the
	 * corners' face-varying values are the render vertices, and each one's point is recorded (later
	 * faces overwrite); a value no corner uses fails the level.
	 */
	bool BuildRefinedTriangles(const Far::TopologyLevel& Topology, bool bHasUVs, FSubdivLevelRenderScratch& InOutScratch, SubdivCookedLevel& OutLevel,
		FString& OutError)
	{
		TArray<int32>& FaceSections = InOutScratch.FaceSections;
		TArray<int32>& SectionMaterials = InOutScratch.SectionMaterials;
		TArray<int32>& SectionCursors = InOutScratch.SectionCursors;
		RankFaceSections(InOutScratch.FaceMaterials, FaceSections, SectionMaterials);
		ComputeSectionStarts(Topology, FaceSections, SectionMaterials.Num(), SectionCursors);
		OutLevel.Sections.Reset();
		for (int32 Section = 0; Section < SectionMaterials.Num(); ++Section)
		{
			FSubdivSection& Added = OutLevel.Sections.AddDefaulted_GetRef();
			Added.MaterialIndex = SectionMaterials[Section];
			Added.FirstIndex = SectionCursors[Section];
			Added.NumTriangles = (SectionCursors[Section + 1] - SectionCursors[Section]) / 3;
		}

		const int32 NumIndices = SectionCursors.Last();
		OutLevel.RenderIndices.Reset();
		OutLevel.RenderIndices.SetNumUninitialized(NumIndices);
		OutLevel.RenderIndicesUnwelded.Reset();
		OutLevel.RenderIndicesUnwelded.SetNumUninitialized(NumIndices);
		OutLevel.NumRenderTriangles = NumIndices / 3;
		if (!bHasUVs)
		{
			WriteRefinedTriangles<false>(Topology, FaceSections.GetData(), SectionCursors.GetData(), OutLevel.RenderIndices.GetData(),
				OutLevel.RenderIndicesUnwelded.GetData(), nullptr);
			return true;
		}
		OutLevel.RenderVertToPoint.Init(INDEX_NONE, OutLevel.NumRenderVertsUnwelded);
		WriteRefinedTriangles<true>(Topology, FaceSections.GetData(), SectionCursors.GetData(), OutLevel.RenderIndices.GetData(),
			OutLevel.RenderIndicesUnwelded.GetData(), OutLevel.RenderVertToPoint.GetData());
		if (OutLevel.RenderVertToPoint.Contains(INDEX_NONE))
		{
			OutError = TEXT("fvar value unmapped to point");
			return false;
		}
		return true;
	}
}

void TriangulatePolygonFan(const TArray<int32>& CornerValues, int32 FirstCorner, int32 CornerCount,
	TArray<int32>& OutIndices, int32& InOutTriangleCount)
{
	for (int32 Corner = 1; Corner + 1 < CornerCount; ++Corner)
	{
		OutIndices.Append({CornerValues[FirstCorner], CornerValues[FirstCorner + Corner], CornerValues[FirstCorner + Corner + 1]});
		++InOutTriangleCount;
	}
}

bool BuildLevelZero(const FSubdivCage& Cage, SubdivCookedLevel& OutLevel, FString& OutError)
{
	OutLevel = SubdivCookedLevel();
	if (Cage.Positions.Num() == 0 || Cage.VertsPerFace.Num() == 0)
	{
		OutError = TEXT("invalid cage");
		return false;
	}
	SetIdentityStencils(Cage.Positions.Num(), OutLevel);
	OutLevel.RefLimitPositions = Cage.Positions;

	int32 FirstCorner = 0;
	for (const int32 Count : Cage.VertsPerFace)
	{
		TriangulatePolygonFan(Cage.FaceVertexIndices, FirstCorner, Count, OutLevel.RenderIndices, OutLevel.NumRenderTriangles);
		FirstCorner += Count;
	}

	TArray<int32> UnweldedCornersWithUVs;
	const TArray<int32>* UnweldedCorners = &Cage.FaceVertexIndices;
	if (HasCookableUVs(Cage))
	{
		BuildLevelZeroRenderVertices(Cage, OutLevel, UnweldedCornersWithUVs);
		UnweldedCorners = &UnweldedCornersWithUVs;
	}
	else
	{
		SetIdentityRenderVertices(Cage.Positions.Num(), OutLevel);
	}
	BuildLevelZeroUnweldedSections(Cage, *UnweldedCorners, OutLevel);

	ensure(OutLevel.RenderIndicesUnwelded.Num() == OutLevel.RenderIndices.Num());
	OutError.Empty();
	return true;
}

bool BuildLevelRenderData(const FSubdivCage& Cage, const Far::TopologyRefiner& Refiner, int32 Level, const TArray<FVector2f>& ParentUVValues,
	FSubdivLevelRenderScratch& InOutScratch, SubdivCookedLevel& OutLevel, FString& OutError)
{
	const Far::TopologyLevel& Topology = Refiner.GetLevel(Level);
	PropagateFaceMaterials(Cage, Refiner, Level, InOutScratch);
	const bool bHasUVs = HasCookableUVs(Cage);
	if (bHasUVs)
	{
		if (!InterpolateLevelUVs(Refiner, Level, ParentUVValues, OutLevel, OutError))
		{
			return false;
		}
	}
	else
	{
		SetIdentityRenderVertices(Topology.GetNumVertices(), OutLevel);
	}
	if (!BuildRefinedTriangles(Topology, bHasUVs, InOutScratch, OutLevel, OutError))
	{
		return false;
	}
	ensure(OutLevel.RenderIndicesUnwelded.Num() == OutLevel.RenderIndices.Num());
	OutError.Empty();
	return true;
}

void BuildLevelZeroUnweldedSections(const FSubdivCage& Cage, const TArray<int32>& UnweldedCorners, SubdivCookedLevel& OutLevel)
{
	TArray<int32> FaceMaterials;
	TArray<int32> FirstCornerOfFace;
	FaceMaterials.SetNumUninitialized(Cage.VertsPerFace.Num());
	FirstCornerOfFace.SetNumUninitialized(Cage.VertsPerFace.Num());
	int32 FirstCorner = 0;
	for (int32 Face = 0; Face < Cage.VertsPerFace.Num(); ++Face)
	{
		FaceMaterials[Face] = GetCageFaceMaterial(Cage, Face);
		FirstCornerOfFace[Face] = FirstCorner;
		FirstCorner += Cage.VertsPerFace[Face];
	}
	TArray<int32> FaceSections;
	TArray<int32> SectionMaterials;
	RankFaceSections(FaceMaterials, FaceSections, SectionMaterials);

	// A counting sort of the faces by section is stable, so face order survives inside a section.
	TArray<int32> SectionStarts;
	SectionStarts.SetNumZeroed(SectionMaterials.Num() + 1);
	for (const int32 Section : FaceSections)
	{
		++SectionStarts[Section + 1];
	}
	for (int32 Section = 0; Section < SectionMaterials.Num(); ++Section)
	{
		SectionStarts[Section + 1] += SectionStarts[Section];
	}
	TArray<int32> Cursors = SectionStarts;
	TArray<int32> FacesBySection;
	FacesBySection.SetNumUninitialized(FaceSections.Num());
	for (int32 Face = 0; Face < FaceSections.Num(); ++Face)
	{
		FacesBySection[Cursors[FaceSections[Face]]++] = Face;
	}

	OutLevel.RenderIndicesUnwelded.Reset();
	OutLevel.Sections.Reset();
	for (int32 Section = 0; Section < SectionMaterials.Num(); ++Section)
	{
		FSubdivSection& Added = OutLevel.Sections.AddDefaulted_GetRef();
		Added.MaterialIndex = SectionMaterials[Section];
		Added.FirstIndex = OutLevel.RenderIndicesUnwelded.Num();
		Added.NumTriangles = 0;
		for (int32 Slot = SectionStarts[Section]; Slot < SectionStarts[Section + 1]; ++Slot)
		{
			const int32 Face = FacesBySection[Slot];
			TriangulatePolygonFan(UnweldedCorners, FirstCornerOfFace[Face], Cage.VertsPerFace[Face], OutLevel.RenderIndicesUnwelded, Added.NumTriangles);
		}
	}
}
