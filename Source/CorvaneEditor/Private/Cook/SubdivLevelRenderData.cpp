#include "Cook/SubdivLevelRenderData.h"

#include <opensubdiv/far/stencilTable.h>
#include <opensubdiv/far/stencilTableFactory.h>
#include <opensubdiv/far/topologyLevel.h>
#include <opensubdiv/far/topologyRefiner.h>

namespace Far = OpenSubdiv::Far;

// The single-precision factory proper: the float-named wrapper downcasts its result to a type the
// table was never created as.
using FStencilTable = Far::StencilTableReal<float>;
using FStencilTableFactory = Far::StencilTableFactoryReal<float>;

namespace
{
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
	void RankFaceMaterials(const TArray<int32>& FaceMaterials, TArray<int32>& OutFaceSections, TArray<int32>& OutSectionMaterials)
	{
		TMap<int32, int32> SectionOfMaterial;
		OutFaceSections.SetNumUninitialized(FaceMaterials.Num());
		OutSectionMaterials.Reset();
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
	 * Appends one section per material, in order of first appearance, to OutLevel.Sections, filling
	 * RenderIndicesUnwelded through AppendFaceTriangles(Face, Indices) -> triangles appended.
	 * Within a section faces keep their order.
	 */
	template <typename AppendFaceTrianglesType>
	void AppendMaterialSections(const TArray<int32>& FaceMaterials, SubdivCookedLevel& OutLevel, AppendFaceTrianglesType&& AppendFaceTriangles)
	{
		TArray<int32> FaceSections;
		TArray<int32> SectionMaterials;
		RankFaceMaterials(FaceMaterials, FaceSections, SectionMaterials);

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

		for (int32 Section = 0; Section < SectionMaterials.Num(); ++Section)
		{
			FSubdivSection Added;
			Added.MaterialIndex = SectionMaterials[Section];
			Added.FirstIndex = OutLevel.RenderIndicesUnwelded.Num();
			Added.NumTriangles = 0;
			for (int32 Slot = SectionStarts[Section]; Slot < SectionStarts[Section + 1]; ++Slot)
			{
				Added.NumTriangles += AppendFaceTriangles(FacesBySection[Slot], OutLevel.RenderIndicesUnwelded);
			}
			OutLevel.Sections.Add(Added);
		}
	}

	/** Material of every face of refined level Level: each child face takes its parent's. */
	void PropagateFaceMaterials(const FSubdivCage& Cage, const Far::TopologyRefiner& Refiner, int32 Level, TArray<int32>& OutFaceMaterials)
	{
		OutFaceMaterials.SetNumUninitialized(Cage.VertsPerFace.Num());
		for (int32 Face = 0; Face < Cage.VertsPerFace.Num(); ++Face)
		{
			OutFaceMaterials[Face] = GetCageFaceMaterial(Cage, Face);
		}
		for (int32 Parent = 0; Parent < Level; ++Parent)
		{
			const Far::TopologyLevel& ParentLevel = Refiner.GetLevel(Parent);
			TArray<int32> ChildMaterials;
			ChildMaterials.SetNumZeroed(Refiner.GetLevel(Parent + 1).GetNumFaces());
			for (int32 Face = 0; Face < ParentLevel.GetNumFaces(); ++Face)
			{
				const Far::ConstIndexArray Children = ParentLevel.GetFaceChildFaces(Face);
				for (int32 Child = 0; Child < Children.size(); ++Child)
				{
					ChildMaterials[Children[Child]] = OutFaceMaterials[Face];
				}
			}
			OutFaceMaterials = MoveTemp(ChildMaterials);
		}
	}

	/** Two triangles per quad of the level, in face order; every face after one refinement is a quad. */
	void BuildWeldedQuadTriangles(const Far::TopologyLevel& Topology, SubdivCookedLevel& OutLevel)
	{
		OutLevel.RenderIndices.Reset();
		OutLevel.RenderIndices.Reserve(6 * Topology.GetNumFaces());
		for (int32 Face = 0; Face < Topology.GetNumFaces(); ++Face)
		{
			const Far::ConstIndexArray Verts = Topology.GetFaceVertices(Face);
			if (Verts.size() == 4)
			{
				OutLevel.RenderIndices.Append({Verts[0], Verts[1], Verts[2], Verts[0], Verts[2], Verts[3]});
			}
		}
		OutLevel.NumRenderTriangles = OutLevel.RenderIndices.Num() / 3;
	}

	/** UV stencils of one level's face-varying values, expressed directly over the cage's UV values. */
	TUniquePtr<const FStencilTable> CreateUVStencilTable(const Far::TopologyRefiner& Refiner, int32 Level)
	{
		FStencilTableFactory::Options Options;
		Options.interpolationMode = FStencilTableFactory::INTERPOLATE_FACE_VARYING;
		Options.generateOffsets = true;
		Options.generateControlVerts = false;
		Options.generateIntermediateLevels = false;
		Options.factorizeIntermediateLevels = true;
		Options.maxLevel = static_cast<unsigned int>(Level);
		Options.fvarChannel = 0;
		return TUniquePtr<const FStencilTable>(FStencilTableFactory::Create(Refiner, Options));
	}

	void EvaluateRenderUVs(const FStencilTable& Table, const TArray<FVector2f>& UVValues, TArray<FVector2f>& OutUVs)
	{
		OutUVs.SetNumUninitialized(Table.GetNumStencils());
		for (int32 Value = 0; Value < Table.GetNumStencils(); ++Value)
		{
			const Far::StencilReal<float> Stencil = Table.GetStencil(Value);
			const Far::Index* Indices = Stencil.GetVertexIndices();
			const float* Weights = Stencil.GetWeights();
			float U = 0.0f;
			float V = 0.0f;
			for (int32 Entry = 0; Entry < Stencil.GetSize(); ++Entry)
			{
				U += Weights[Entry] * UVValues[Indices[Entry]].X;
				V += Weights[Entry] * UVValues[Indices[Entry]].Y;
			}
			OutUVs[Value] = FVector2f(U, V);
		}
	}

	bool MapFVarValuesToPoints(const Far::TopologyLevel& Topology, SubdivCookedLevel& OutLevel, FString& OutError)
	{
		OutLevel.RenderVertToPoint.Init(INDEX_NONE, OutLevel.NumRenderVertsUnwelded);
		for (int32 Face = 0; Face < Topology.GetNumFaces(); ++Face)
		{
			const Far::ConstIndexArray Verts = Topology.GetFaceVertices(Face);
			const Far::ConstIndexArray Values = Topology.GetFaceFVarValues(Face, 0);
			for (int32 Corner = 0; Corner < Verts.size(); ++Corner)
			{
				OutLevel.RenderVertToPoint[Values[Corner]] = Verts[Corner];
			}
		}
		if (OutLevel.RenderVertToPoint.Contains(INDEX_NONE))
		{
			OutError = TEXT("fvar value unmapped to point");
			return false;
		}
		return true;
	}

	/** Render vertices of a refined level with UVs: one per face-varying value of the level. */
	bool BuildLevelUVs(const FSubdivCage& Cage, const Far::TopologyRefiner& Refiner, int32 Level, SubdivCookedLevel& OutLevel, FString& OutError)
	{
		const TUniquePtr<const FStencilTable> Table = CreateUVStencilTable(Refiner, Level);
		if (!Table)
		{
			OutError = TEXT("fvar stencil create failed");
			return false;
		}
		const Far::TopologyLevel& Topology = Refiner.GetLevel(Level);
		const int32 NumValues = Topology.GetNumFVarValues(0);
		if (Table->GetNumStencils() != NumValues)
		{
			OutError = FString::Printf(TEXT("L%d fvar stencil count %d != level fvar values %d"), Level, Table->GetNumStencils(), NumValues);
			return false;
		}
		OutLevel.NumRenderVertsUnwelded = NumValues;
		EvaluateRenderUVs(*Table, Cage.UVValues, OutLevel.RenderUVs);
		return MapFVarValuesToPoints(Topology, OutLevel, OutError);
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

bool BuildLevelRenderData(const FSubdivCage& Cage, const Far::TopologyRefiner& Refiner, int32 Level,
	SubdivCookedLevel& OutLevel, FString& OutError)
{
	const Far::TopologyLevel& Topology = Refiner.GetLevel(Level);
	TArray<int32> FaceMaterials;
	PropagateFaceMaterials(Cage, Refiner, Level, FaceMaterials);
	BuildWeldedQuadTriangles(Topology, OutLevel);

	const bool bHasUVs = HasCookableUVs(Cage);
	if (bHasUVs)
	{
		if (!BuildLevelUVs(Cage, Refiner, Level, OutLevel, OutError))
		{
			return false;
		}
	}
	else
	{
		SetIdentityRenderVertices(Topology.GetNumVertices(), OutLevel);
	}
	BuildUnweldedSections(Topology, FaceMaterials, bHasUVs, OutLevel);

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

	OutLevel.RenderIndicesUnwelded.Reset();
	OutLevel.Sections.Reset();
	AppendMaterialSections(FaceMaterials, OutLevel, [&](int32 Face, TArray<int32>& OutIndices) {
		int32 NumTriangles = 0;
		TriangulatePolygonFan(UnweldedCorners, FirstCornerOfFace[Face], Cage.VertsPerFace[Face], OutIndices, NumTriangles);
		return NumTriangles;
	});
}

void BuildUnweldedSections(const Far::TopologyLevel& Level, const TArray<int32>& FaceMaterials,
	bool bCornersAreFVarValues, SubdivCookedLevel& OutLevel)
{
	OutLevel.RenderIndicesUnwelded.Reset();
	OutLevel.RenderIndicesUnwelded.Reserve(6 * Level.GetNumFaces());
	OutLevel.Sections.Reset();
	AppendMaterialSections(FaceMaterials, OutLevel, [&](int32 Face, TArray<int32>& OutIndices) {
		const Far::ConstIndexArray Corners = bCornersAreFVarValues ? Level.GetFaceFVarValues(Face, 0) : Level.GetFaceVertices(Face);
		if (Corners.size() != 4)
		{
			return 0;
		}
		OutIndices.Append({Corners[0], Corners[1], Corners[2], Corners[0], Corners[2], Corners[3]});
		return 2;
	});
}
