/*
 * Builds LOD 0 render data from a cage the way an importer would, then wraps it in engine mesh
 * objects. BuildSubdivRenderData welds corners into render vertices keyed by cage vertex and UV
 * value, fan-triangulates each face, and groups the triangles into one contiguous index run per
 * material. The skeletal and static makers each rebuild that data, copy positions and indices into
 * an LOD, and derive each section's vertex range by scanning its indices. The mesh makers also add
 * one new material per cage material name and import data when a path is given.
 */
#include "SubdivRenderDataBuilder.h"

#include "EditorFramework/AssetImportData.h"
#include "Engine/SkeletalMesh.h"
#include "Engine/StaticMesh.h"
#include "Materials/Material.h"
#include "UObject/Package.h"
#include "UObject/UObjectGlobals.h"

#include <map>
#include <tuple>

namespace
{
	/** A small deterministic generator, so that a noisy fixture is the same on every run. */
	float NextNoise(uint32& State, float Amplitude)
	{
		// Linear congruential step on the caller's state, so the same seed gives the same
		// sequence.
		State = State * 1664525u + 1013904223u;
		// The top 24 bits of the state become a fraction in [0, 1).
		const float Unit = static_cast<float>(State >> 8) / static_cast<float>(1u << 24);
		// Maps [0, 1) onto [-Amplitude, Amplitude); for example, Unit 0.75 gives 0.5 * Amplitude.
		return (2.0f * Unit - 1.0f) * Amplitude;
	}

	FVector2f CornerUV(const FSubdivCage& Cage, int32 Corner)
	{
		// A corner with no UV index, or an index outside UVValues, reads (0, 0), so such corners
		// weld per cage vertex only.
		if (!Cage.FaceVertexUVIndices.IsValidIndex(Corner) || !Cage.UVValues.IsValidIndex(Cage.FaceVertexUVIndices[Corner]))
		{
			return FVector2f(0.0f, 0.0f);
		}
		return Cage.UVValues[Cage.FaceVertexUVIndices[Corner]];
	}
}

FSubdivBuiltRenderData BuildSubdivRenderData(const FSubdivCage& Cage, const FSubdivRenderDataOptions& Options)
{
	FSubdivBuiltRenderData Out;
	TArray<int32> FirstCorners;
	int32 FirstCorner = 0;
	// There is at least one pass even with no names, raised to the highest face material + 1; no
	// names and a face using slot 2 give 3 passes.
	int32 NumMaterials = FMath::Max(Cage.MaterialNames.Num(), 1);
	// FirstCorners holds prefix sums of the corner counts; VertsPerFace {4, 3} gives {0, 4}.
	for (int32 Face = 0; Face < Cage.VertsPerFace.Num(); ++Face)
	{
		FirstCorners.Add(FirstCorner);
		FirstCorner += Cage.VertsPerFace[Face];
		if (Cage.FaceMaterialIndices.IsValidIndex(Face))
		{
			NumMaterials = FMath::Max(NumMaterials, Cage.FaceMaterialIndices[Face] + 1);
		}
	}

	// The importer welds corners with the same vertex and the same UV value.
	std::map<std::tuple<int32, float, float>, uint32> RenderVertexOfCorner;
	// One state serves every new vertex, so the noise a vertex gets depends on its order of first
	// use.
	uint32 NoiseState = Options.NoiseSeed;
	for (int32 Material = 0; Material < NumMaterials; ++Material)
	{
		FSubdivBuiltSection Section;
		Section.MaterialIndex = Material;
		// Faces are visited once per material, so each section's indices form one unbroken run.
		Section.FirstIndex = static_cast<uint32>(Out.Indices.Num());
		for (int32 Face = 0; Face < Cage.VertsPerFace.Num(); ++Face)
		{
			const int32 FaceMaterial = Cage.FaceMaterialIndices.IsValidIndex(Face) ? Cage.FaceMaterialIndices[Face] : 0;
			const int32 NumCorners = Cage.VertsPerFace[Face];
			// A face whose material is negative or at least NumMaterials matches no pass and is
			// dropped, as are faces of fewer than 3 corners.
			if (FaceMaterial != Material || NumCorners < 3)
			{
				continue;
			}
			TArray<uint32> CornerVertices;
			for (int32 Corner = FirstCorners[Face]; Corner < FirstCorners[Face] + NumCorners; ++Corner)
			{
				const int32 CageVertex = Cage.FaceVertexIndices[Corner];
				const FVector2f UV = CornerUV(Cage, Corner);
				// The key holds UV values rather than UV indices, so two indices with equal values
				// weld. The map spans all materials, so a vertex shared by two sections is
				// created, and gets noise, only once.
				const auto Key = std::make_tuple(CageVertex, UV.X, UV.Y);
				auto Found = RenderVertexOfCorner.find(Key);
				if (Found == RenderVertexOfCorner.end())
				{
					FVector3f Position = Cage.Positions[CageVertex] * Options.Scale + Options.Offset;
					if (Options.NoiseAmplitude > 0.0f)
					{
						Position.X += NextNoise(NoiseState, Options.NoiseAmplitude);
						Position.Y += NextNoise(NoiseState, Options.NoiseAmplitude);
						Position.Z += NextNoise(NoiseState, Options.NoiseAmplitude);
					}
					// The new vertex's index is its slot in Positions, and
					// RenderVertexToCageVertex grows in step with it.
					Found = RenderVertexOfCorner.emplace(Key, static_cast<uint32>(Out.Positions.Add(Position))).first;
					Out.RenderVertexToCageVertex.Add(CageVertex);
				}
				CornerVertices.Add(Found->second);
			}
			// A face of n corners gives n - 2 triangles; corners a b c d give (a, b, c) and (a, c,
			// d).
			for (int32 Fan = 1; Fan + 1 < NumCorners; ++Fan)
			{
				Out.Indices.Add(CornerVertices[0]);
				Out.Indices.Add(CornerVertices[Fan]);
				Out.Indices.Add(CornerVertices[Fan + 1]);
				++Section.NumTriangles;
			}
		}
		// A material with no triangles gets no section, so section material indices can skip
		// slots.
		if (Section.NumTriangles > 0)
		{
			Out.Sections.Add(Section);
		}
	}
	return Out;
}

namespace
{
	UAssetImportData* MakeImportData(UObject* Mesh, const FString& SourceFilePath)
	{
		// With no path the mesh is given null import data.
		if (SourceFilePath.IsEmpty())
		{
			return nullptr;
		}
		UAssetImportData* ImportData = NewObject<UAssetImportData>(Mesh);
		ImportData->Update(SourceFilePath);
		return ImportData;
	}

	/** The vertex and index range a section's triangles use. */
	void GetSectionVertexRange(const FSubdivBuiltRenderData& Built, const FSubdivBuiltSection& Section, uint32& OutMin, uint32& OutMax)
	{
		// A section with no triangles reports 0 and 0.
		OutMin = 0;
		OutMax = 0;
		for (uint32 Index = Section.FirstIndex; Index < Section.FirstIndex + 3 * Section.NumTriangles; ++Index)
		{
			const uint32 Vertex = Built.Indices[static_cast<int32>(Index)];
			// The first index seeds the minimum; a start of 0 would otherwise always win.
			OutMin = Index == Section.FirstIndex ? Vertex : FMath::Min(OutMin, Vertex);
			OutMax = FMath::Max(OutMax, Vertex);
		}
	}
}

TUniquePtr<FSkeletalMeshRenderData> MakeSubdivSkeletalRenderData(const FSubdivCage& Cage, const FSubdivRenderDataOptions& Options)
{
	const FSubdivBuiltRenderData Built = BuildSubdivRenderData(Cage, Options);
	TUniquePtr<FSkeletalMeshRenderData> RenderData = MakeUnique<FSkeletalMeshRenderData>();
	FSkeletalMeshLODRenderData& LOD = RenderData->LODRenderData.AddDefaulted_GetRef();
	LOD.StaticVertexBuffers.PositionVertexBuffer.Init(Built.Positions);
	// IndexSize selects 16- or 32-bit index storage.
	LOD.MultiSizeIndexContainer.RebuildIndexBuffer(Options.IndexSize, Built.Indices);
	for (const FSubdivBuiltSection& Section : Built.Sections)
	{
		FSkelMeshRenderSection& RenderSection = LOD.RenderSections.AddDefaulted_GetRef();
		RenderSection.MaterialIndex = static_cast<uint16>(Section.MaterialIndex);
		RenderSection.BaseIndex = Section.FirstIndex;
		RenderSection.NumTriangles = Section.NumTriangles;
		uint32 MinVertex = 0;
		uint32 MaxVertex = 0;
		GetSectionVertexRange(Built, Section, MinVertex, MaxVertex);
		RenderSection.BaseVertexIndex = MinVertex;
		// The count spans min to max inclusive, so min 4 and max 9 give 6, even if some vertices
		// in between belong to other sections.
		RenderSection.NumVertices = MaxVertex - MinVertex + 1;
	}
	return RenderData;
}

USkeletalMesh* MakeSubdivSkeletalMesh(const FSubdivCage& Cage, const FString& SourceFilePath, const FSubdivRenderDataOptions& Options)
{
	USkeletalMesh* Mesh = NewObject<USkeletalMesh>(GetTransientPackage());
	TArray<FSkeletalMaterial> Materials;
	for (const FString& Name : Cage.MaterialNames)
	{
		Materials.Add(FSkeletalMaterial(NewObject<UMaterial>(GetTransientPackage()), FName(*Name), FName(*Name)));
	}
	Mesh->SetMaterials(Materials);
	Mesh->SetAssetImportData(MakeImportData(Mesh, SourceFilePath));
	// The render data is built again here from Cage and Options, not shared with any other call.
	Mesh->SetResourceForRendering(MakeSubdivSkeletalRenderData(Cage, Options));
	return Mesh;
}

UStaticMesh* MakeSubdivStaticMesh(const FSubdivCage& Cage, const FString& SourceFilePath, const FSubdivRenderDataOptions& Options)
{
	const FSubdivBuiltRenderData Built = BuildSubdivRenderData(Cage, Options);
	UStaticMesh* Mesh = NewObject<UStaticMesh>(GetTransientPackage());

	TArray<FStaticMaterial> Materials;
	for (const FString& Name : Cage.MaterialNames)
	{
		Materials.Add(FStaticMaterial(NewObject<UMaterial>(GetTransientPackage()), FName(*Name), FName(*Name)));
	}
	Mesh->SetStaticMaterials(Materials);
	Mesh->SetAssetImportData(MakeImportData(Mesh, SourceFilePath));

	TUniquePtr<FStaticMeshRenderData> RenderData = MakeUnique<FStaticMeshRenderData>();
	FStaticMeshLODResources& LOD = RenderData->LODResources.AddDefaulted_GetRef();
	LOD.VertexBuffers.PositionVertexBuffer.Init(Built.Positions);
	LOD.IndexBuffer.SetIndices(Built.Indices);
	for (const FSubdivBuiltSection& Section : Built.Sections)
	{
		FStaticMeshSection& MeshSection = LOD.Sections.AddDefaulted_GetRef();
		MeshSection.MaterialIndex = Section.MaterialIndex;
		MeshSection.FirstIndex = Section.FirstIndex;
		MeshSection.NumTriangles = Section.NumTriangles;
		GetSectionVertexRange(Built, Section, MeshSection.MinVertexIndex, MeshSection.MaxVertexIndex);
	}
	// The mesh takes ownership of the render data.
	Mesh->SetRenderData(MoveTemp(RenderData));
	return Mesh;
}
