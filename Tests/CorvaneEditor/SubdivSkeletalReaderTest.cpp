/*
 * These tests check that the skeletal reader turns LOD0 render data into positions, materials, a
 * source path and one material index per triangle. Each test builds a mesh from a small cage with
 * MakeSubdivSkeletalMesh, then reads it back with ReadSkeletalRenderData or
 * ReadRenderTriangleMaterials. The results are compared with the cage or with
 * BuildSubdivRenderData's output. Some tests first damage the mesh's render data, to check that a
 * failed read reports its error and clears its outputs.
 */
#include "Matching/SubdivSkeletalReader.h"

#include "Matching/SubdivPositionCells.h"
#include "SubdivRenderDataBuilder.h"
#include "Matching/SubdivRenderMatching.h"
#include "SubdivTestShapes.h"

#include "Engine/SkeletalMesh.h"
#include "Materials/MaterialInterface.h"
#include "Rendering/SkeletalMeshRenderData.h"
#include "UObject/Package.h"
#include "UObject/UObjectGlobals.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <tuple>

namespace
{
	std::string ToUtf8(const FString& Text)
	{
		// The converted buffer is temporary, so it is copied into the std::string before the
		// statement ends.
		return TCHAR_TO_UTF8(*Text);
	}

	/** Two materials: q0 on material 0, q1 on material 1.  3--4--5 / | q0 | q1 | / 0--1--2 */
	FSubdivCage MakeTwoMaterialStrip()
	{
		FSubdivCage Cage;
		// Quad q0 uses corners 0,1,4,3 and q1 uses 1,2,5,4, so they share the edge 1–4. Each quad
		// splits into two triangles, giving four in all, which is where {0, 0, 1, 1} comes from.
		Cage.Positions = {FVector3f(0, 0, 0), FVector3f(1, 0, 0), FVector3f(2, 0, 0), FVector3f(0, 1, 0), FVector3f(1, 1, 0), FVector3f(2, 1, 0)};
		Cage.VertsPerFace = {4, 4};
		Cage.FaceVertexIndices = {0, 1, 4, 3, 1, 2, 5, 4};
		Cage.FaceMaterialIndices = {0, 1};
		Cage.MaterialNames = {FString(TEXT("Left")), FString(TEXT("Right"))};
		return Cage;
	}
}

TEST(SubdivSkeletalReader, CubeWithSeamsGivesEightPositionCells)
{
	const FSubdivCage Cube = MakeCubeCage(ESubdivTestCubeUVs::Seams);
	USkeletalMesh* Mesh = MakeSubdivSkeletalMesh(Cube, TEXT("/Sources/Cube.fbx"));

	FSubdivRenderMeshData Data;
	FString Error;
	ASSERT_TRUE(ReadSkeletalRenderData(Mesh, Data, Error)) << ToUtf8(Error);
	EXPECT_TRUE(Error.IsEmpty());
	// The cube's UV seams give one corner several render vertices, so there are more than its 8
	// cage corners.
	EXPECT_GT(Data.NumRenderVertices, 8) << "the seams split vertices";
	EXPECT_EQ(Data.RenderPositions.Num(), Data.NumRenderVertices);
	EXPECT_EQ(Data.SourceFilePath, FString(TEXT("/Sources/Cube.fbx")));
	ASSERT_EQ(Data.Materials.Num(), 1);
	EXPECT_FALSE(Data.Materials[0].IsNull());
	EXPECT_EQ(Data.Materials[0].Get(), Mesh->GetMaterials()[0].MaterialInterface.Get());

	// Positions are snapped to cells so that the split copies of a corner merge, which brings the
	// count back to the cube's 8 corners.
	std::set<std::tuple<int32, int32, int32>> Cells;
	for (const FVector3f& Position : Data.RenderPositions)
	{
		const FSubdivPositionCell Cell = GetPositionCell(Position);
		Cells.insert({Cell.X, Cell.Y, Cell.Z});
	}
	EXPECT_EQ(Cells.size(), 8u);
}

TEST(SubdivSkeletalReader, TriangleMaterialsFollowRenderSections)
{
	struct FCase
	{
		const char* Name;
		uint8 IndexSize;
	};
	// Both index widths must read back the same triangle list, in the same order, that
	// BuildSubdivRenderData produces for the strip.
	for (const FCase& Case : {FCase{"16-bit indices", 2}, FCase{"32-bit indices", 4}})
	{
		SCOPED_TRACE(Case.Name);
		FSubdivRenderDataOptions Options;
		Options.IndexSize = Case.IndexSize;
		const FSubdivCage Strip = MakeTwoMaterialStrip();
		USkeletalMesh* Mesh = MakeSubdivSkeletalMesh(Strip, FString(), Options);

		TArray<uint32> Indices;
		TArray<int32> TriMaterials;
		FString Error;
		ASSERT_TRUE(ReadRenderTriangleMaterials(Mesh, Indices, TriMaterials, Error)) << ToUtf8(Error);
		const FSubdivBuiltRenderData Expected = BuildSubdivRenderData(Strip, Options);
		EXPECT_EQ(Indices, Expected.Indices);
		EXPECT_EQ(TriMaterials, (TArray<int32>{0, 0, 1, 1}));
	}
}

TEST(SubdivSkeletalReader, SingleSectionMeshGivesSlotZeroForEveryTriangle)
{
	USkeletalMesh* Mesh = MakeSubdivSkeletalMesh(MakeCubeCage(ESubdivTestCubeUVs::Seams), FString());
	TArray<uint32> Indices;
	TArray<int32> TriMaterials;
	FString Error;
	ASSERT_TRUE(ReadRenderTriangleMaterials(Mesh, Indices, TriMaterials, Error)) << ToUtf8(Error);
	ASSERT_FALSE(Indices.IsEmpty());
	EXPECT_EQ(Indices.Num() % 3, 0);
	ASSERT_EQ(TriMaterials.Num(), Indices.Num() / 3);
	for (const int32 Material : TriMaterials)
	{
		EXPECT_EQ(Material, 0);
	}
}

TEST(SubdivSkeletalReader, TrianglesOutsideEverySectionHoldZeroAndOverlongSectionsStopAtTheEnd)
{
	USkeletalMesh* Mesh = MakeSubdivSkeletalMesh(MakeTwoMaterialStrip(), FString());
	// The sections are edited after the mesh is built, so the reader sees ranges that no longer
	// match the triangle count.
	TArray<FSkelMeshRenderSection>& Sections = Mesh->GetResourceForRendering()->LODRenderData[0].RenderSections;
	ASSERT_EQ(Sections.Num(), 2);
	// Section 0 now covers only triangle 0, with material 3. Triangle 1 lies in no section, so it
	// holds 0. Section 1 claims 100 triangles but only triangles 2 and 3 exist, which gives {3, 0,
	// 1, 1}.
	Sections[0].MaterialIndex = 3;
	Sections[0].NumTriangles = 1;
	Sections[1].NumTriangles = 100;

	TArray<uint32> Indices;
	TArray<int32> TriMaterials;
	FString Error;
	ASSERT_TRUE(ReadRenderTriangleMaterials(Mesh, Indices, TriMaterials, Error)) << ToUtf8(Error);
	EXPECT_EQ(TriMaterials, (TArray<int32>{3, 0, 1, 1}));
}

TEST(SubdivSkeletalReader, RefusesMeshesWithoutUsableRenderData)
{
	struct FCase
	{
		const char* Name;
		int32 Shape;
		const TCHAR* RenderDataError;
		const TCHAR* TrianglesError;
	};
	// Shapes: 0 null mesh, 1 no render data, 2 no LOD, 3 no vertex and no index, 4 seven indices.
	const FCase Cases[] = {
		{"null mesh", 0, TEXT("null mesh"), TEXT("null mesh")},
		{"no render data", 1, TEXT("no render data / LOD0"), TEXT("no render data / LOD0")},
		{"no LOD", 2, TEXT("no render data / LOD0"), TEXT("no render data / LOD0")},
		{"empty LOD", 3, TEXT("no render vertices"), TEXT("bad index count 0")},
		{"seven indices", 4, nullptr, TEXT("bad index count 7")},
	};
	// Shape 0 builds no mesh, so Mesh stays null and both readers must reject it.
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		USkeletalMesh* Mesh = nullptr;
		if (Case.Shape >= 1)
		{
			Mesh = MakeSubdivSkeletalMesh(MakeTwoMaterialStrip(), TEXT("/Sources/Strip.fbx"));
		}
		if (Case.Shape == 1)
		{
			Mesh->SetResourceForRendering(nullptr);
		}
		if (Case.Shape == 2)
		{
			Mesh->GetResourceForRendering()->LODRenderData.Reset();
		}
		if (Case.Shape == 3)
		{
			FSkeletalMeshLODRenderData& LOD = Mesh->GetResourceForRendering()->LODRenderData[0];
			// Clearing both the positions and the indices makes the two readers fail for different
			// reasons. One reports that there are no vertices, the other an index count of 0.
			LOD.StaticVertexBuffers.PositionVertexBuffer.Init(TArray<FVector3f>());
			LOD.MultiSizeIndexContainer.RebuildIndexBuffer(4, TArray<uint32>());
		}
		if (Case.Shape == 4)
		{
			// Seven indices is not a multiple of three. ReadSkeletalRenderData still succeeds, so
			// only the triangle reader fails.
			Mesh->GetResourceForRendering()->LODRenderData[0].MultiSizeIndexContainer.RebuildIndexBuffer(4, {0, 1, 2, 2, 3, 0, 1});
		}

		// Outputs from an earlier call must not survive a failure.
		FSubdivRenderMeshData Data;
		// These values are planted first, so that clearing them on failure can be seen.
		Data.RenderPositions.Add(FVector3f(1, 2, 3));
		Data.NumRenderVertices = 1;
		Data.SourceFilePath = TEXT("/stale.fbx");
		FString Error;
		const bool bRead = ReadSkeletalRenderData(Mesh, Data, Error);
		// A null RenderDataError marks the case where reading the render data is expected to
		// succeed.
		if (Case.RenderDataError)
		{
			EXPECT_FALSE(bRead);
			EXPECT_EQ(ToUtf8(Error), ToUtf8(Case.RenderDataError));
			EXPECT_TRUE(Data.RenderPositions.IsEmpty());
			EXPECT_EQ(Data.NumRenderVertices, 0);
		}
		else
		{
			EXPECT_TRUE(bRead) << ToUtf8(Error);
		}
		// The path and the materials are read before the render data is looked at.
		EXPECT_EQ(ToUtf8(Data.SourceFilePath), Mesh ? "/Sources/Strip.fbx" : "");
		// The strip has two material slots, Left and Right, so a non-null mesh gives two materials
		// even when its render data is refused.
		EXPECT_EQ(Data.Materials.Num(), Mesh ? 2 : 0);

		// Both arrays are filled with leftovers to check that a failed triangle read empties them.
		TArray<uint32> Indices = {9, 9, 9};
		TArray<int32> TriMaterials = {9};
		EXPECT_FALSE(ReadRenderTriangleMaterials(Mesh, Indices, TriMaterials, Error));
		// Error still holds text from the first read, so this also checks that the failure
		// overwrites it.
		EXPECT_EQ(ToUtf8(Error), ToUtf8(Case.TrianglesError));
		EXPECT_TRUE(Indices.IsEmpty());
		EXPECT_TRUE(TriMaterials.IsEmpty());
	}
}

TEST(SubdivSkeletalReader, MeshWithoutImportDataHasNoSourcePath)
{
	USkeletalMesh* Mesh = MakeSubdivSkeletalMesh(MakeTwoMaterialStrip(), FString());
	FSubdivRenderMeshData Data;
	FString Error;
	ASSERT_TRUE(ReadSkeletalRenderData(Mesh, Data, Error)) << ToUtf8(Error);
	EXPECT_TRUE(Data.SourceFilePath.IsEmpty());
	// The strip's render data is expected to hold exactly one render vertex per cage position, six
	// in all, with no split copies.
	EXPECT_EQ(Data.NumRenderVertices, 6);
}
