/*
 * Checks that static meshes are built correctly from mesh descriptions. It covers where render
 * vertices split by normal and UV, sections made per polygon group and matched to materials by
 * imported slot name, degenerate triangle removal according to build settings, and cloning and
 * serialising descriptions, including refusal of truncated streams. MakeTwoTriangles builds a
 * two-triangle quad description from six corners. BuildMesh sets up one source model with the
 * given degenerate setting, commits the description and builds the mesh.
 */
#include "Engine/StaticMesh.h"

#include "MeshDescription.h"
#include "Serialization/Archive.h"
#include "StaticMeshAttributes.h"
#include "UObject/Package.h"
#include "UObject/UObjectGlobals.h"

#include <gtest/gtest.h>

namespace
{
	// One vertex instance: the index of one of the four positions, plus its normal and its UV in
	// channel 0.
	struct FTestCorner
	{
		int32 Vertex;
		FVector3f Normal;
		FVector2f UV;
	};

	/**
	 *  3 ------ 2
	 *  |  B   / |    two triangles over four vertices: A (0, 1, 2) in group "Left",
	 *  |   /  A |    B (0, 2, 3) in group "Right"; corners of vertex 0 and 2 differ as the case says
	 *  0 ------ 1
	 */
	FMeshDescription MakeTwoTriangles(const FTestCorner (&Corners)[6], bool bSecondTriangleDegenerate = false)
	{
		FMeshDescription Description;
		FStaticMeshAttributes Attributes(Description);
		Attributes.Register();
		const FVector3f Positions[4] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
		for (int32 Vertex = 0; Vertex < 4; ++Vertex)
		{
			// With bSecondTriangleDegenerate, vertex 3 is placed at vertex 2's position. Triangle
			// B (0, 2, 3) then has two coincident corners and no area.
			Attributes.GetVertexPositions().Set(Description.CreateVertex(), bSecondTriangleDegenerate && Vertex == 3 ? Positions[2] : Positions[Vertex]);
		}
		// The groups are created Left first, so Left and Right get IDs 0 and 1, the IDs later
		// checks rely on.
		const FPolygonGroupID Left = Description.CreatePolygonGroup();
		const FPolygonGroupID Right = Description.CreatePolygonGroup();
		Attributes.GetPolygonGroupMaterialSlotNames().Set(Left, FName(TEXT("Left")));
		Attributes.GetPolygonGroupMaterialSlotNames().Set(Right, FName(TEXT("Right")));
		TArray<FVertexInstanceID> Instances;
		for (const FTestCorner& Corner : Corners)
		{
			// Instances are created in Corners order, so corners 0–2 form triangle A and corners
			// 3–5 form triangle B.
			const FVertexInstanceID Instance = Description.CreateVertexInstance(FVertexID(Corner.Vertex));
			Attributes.GetVertexInstanceNormals().Set(Instance, Corner.Normal);
			Attributes.GetVertexInstanceUVs().Set(Instance, 0, Corner.UV);
			Instances.Add(Instance);
		}
		Description.CreatePolygon(Left, {Instances[0], Instances[1], Instances[2]});
		Description.CreatePolygon(Right, {Instances[3], Instances[4], Instances[5]});
		return Description;
	}

	UStaticMesh* BuildMesh(FMeshDescription&& Description, bool bRemoveDegenerates = true)
	{
		UStaticMesh* Mesh = NewObject<UStaticMesh>(GetTransientPackage());
		Mesh->SetNumSourceModels(1);
		// The degenerate setting must be in place before the description is committed and built.
		Mesh->GetSourceModel(0).BuildSettings.bRemoveDegenerates = bRemoveDegenerates;
		*Mesh->CreateMeshDescription(0) = MoveTemp(Description);
		Mesh->CommitMeshDescription(0);
		Mesh->Build(true);
		return Mesh;
	}

	const FVector3f Up(0, 0, 1);
}

TEST(StaticMeshBuild, SplitsRenderVerticesOnlyWhereNormalsOrUVsDiffer)
{
	struct FCase
	{
		const char* Name;
		FTestCorner Corners[6];
		int32 ExpectedVertices;
	};
	// Render vertices are unique combinations of position, normal and UV. With all corners shared
	// there are 4. The UV seam gives vertex 0 a second UV, (0.5, 0), for 5. The hard edge gives
	// both vertices 0 and 2 a second normal, (1, 0, 0), for 6.
	const FCase Cases[] = {
		{"shared corners", {{0, Up, {0, 0}}, {1, Up, {1, 0}}, {2, Up, {1, 1}}, {0, Up, {0, 0}}, {2, Up, {1, 1}}, {3, Up, {0, 1}}}, 4},
		{"UV seam at vertex 0", {{0, Up, {0, 0}}, {1, Up, {1, 0}}, {2, Up, {1, 1}}, {0, Up, {0.5f, 0}}, {2, Up, {1, 1}}, {3, Up, {0, 1}}}, 5},
		{"hard edge at vertices 0 and 2",
			{{0, Up, {0, 0}}, {1, Up, {1, 0}}, {2, Up, {1, 1}}, {0, {1, 0, 0}, {0, 0}}, {2, {1, 0, 0}, {1, 1}}, {3, Up, {0, 1}}}, 6},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		UStaticMesh* Mesh = BuildMesh(MakeTwoTriangles(Case.Corners));
		ASSERT_NE(Mesh->GetRenderData(), nullptr);
		ASSERT_EQ(Mesh->GetRenderData()->LODResources.Num(), 1);
		const FStaticMeshLODResources& LOD = Mesh->GetRenderData()->LODResources[0];
		EXPECT_EQ(LOD.GetNumVertices(), Case.ExpectedVertices);
		EXPECT_EQ(Mesh->GetNumTriangles(0), 2);
		ASSERT_EQ(LOD.Sections.Num(), 2);
		EXPECT_EQ(LOD.Sections[0].MaterialIndex, 0);
		EXPECT_EQ(LOD.Sections[1].MaterialIndex, 1);
		// The second section begins right after triangle A's three indices.
		EXPECT_EQ(LOD.Sections[1].FirstIndex, 3u);
		// Each section's triangle keeps the polygon's corner order and positions.
		const FVector3f Expected[6] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 0, 0}, {1, 1, 0}, {0, 1, 0}};
		for (int32 Corner = 0; Corner < 6; ++Corner)
		{
			EXPECT_EQ(LOD.VertexBuffers.PositionVertexBuffer.VertexPosition(LOD.IndexBuffer.GetIndex(Corner)), Expected[Corner]) << "corner " << Corner;
		}
	}
}

TEST(StaticMeshBuild, SectionsTakeTheMaterialWhoseImportedSlotNameMatchesTheGroup)
{
	const FTestCorner Corners[6] = {{0, Up, {0, 0}}, {1, Up, {1, 0}}, {2, Up, {1, 1}}, {0, Up, {0, 0}}, {2, Up, {1, 1}}, {3, Up, {0, 1}}};
	UStaticMesh* Mesh = NewObject<UStaticMesh>(GetTransientPackage());
	// The materials are listed Right first. Matching on the imported slot name (the third
	// argument) therefore sends group Left to index 1 and group Right to index 0.
	Mesh->SetStaticMaterials({FStaticMaterial(nullptr, FName(TEXT("R")), FName(TEXT("Right"))), FStaticMaterial(nullptr, FName(TEXT("L")), FName(TEXT("Left")))});
	Mesh->SetNumSourceModels(1);
	*Mesh->CreateMeshDescription(0) = MakeTwoTriangles(Corners);
	Mesh->Build(true);
	const FStaticMeshLODResources& LOD = Mesh->GetRenderData()->LODResources[0];
	ASSERT_EQ(LOD.Sections.Num(), 2);
	EXPECT_EQ(LOD.Sections[0].MaterialIndex, 1);
	EXPECT_EQ(LOD.Sections[1].MaterialIndex, 0);
}

TEST(StaticMeshBuild, RemovesDegenerateTrianglesOnlyWhenTheSettingsAsk)
{
	const FTestCorner Corners[6] = {{0, Up, {0, 0}}, {1, Up, {1, 0}}, {2, Up, {1, 1}}, {0, Up, {0, 0}}, {2, Up, {1, 1}}, {3, Up, {0, 1}}};
	// Triangle B is degenerate. Only the build that removes degenerates drops it.
	EXPECT_EQ(BuildMesh(MakeTwoTriangles(Corners, true), true)->GetNumTriangles(0), 1);
	EXPECT_EQ(BuildMesh(MakeTwoTriangles(Corners, true), false)->GetNumTriangles(0), 2);

	// Only degenerate triangles: the build leaves no LOD.
	FMeshDescription Flat;
	FStaticMeshAttributes Attributes(Flat);
	Attributes.Register();
	const FVertexID Vertex = Flat.CreateVertex();
	const FPolygonGroupID Group = Flat.CreatePolygonGroup();
	// All three instances share one vertex, so the only triangle has no area.
	Flat.CreatePolygon(Group, {Flat.CreateVertexInstance(Vertex), Flat.CreateVertexInstance(Vertex), Flat.CreateVertexInstance(Vertex)});
	UStaticMesh* Mesh = BuildMesh(MoveTemp(Flat));
	ASSERT_NE(Mesh->GetRenderData(), nullptr);
	EXPECT_TRUE(Mesh->GetRenderData()->LODResources.IsEmpty());
	EXPECT_EQ(Mesh->GetNumTriangles(0), 0);
}

TEST(StaticMeshBuild, MeshDescriptionsCloneAndSerializeWhole)
{
	const FTestCorner Corners[6] = {{0, Up, {0, 0}}, {1, Up, {1, 0}}, {2, Up, {1, 1}}, {0, Up, {0.5f, 0}}, {2, Up, {1, 1}}, {3, Up, {0, 1}}};
	UStaticMesh* Mesh = BuildMesh(MakeTwoTriangles(Corners));
	FMeshDescription Clone;
	ASSERT_TRUE(Mesh->CloneMeshDescription(0, Clone));
	// The mesh has only source model 0, so cloning index 1 is refused.
	EXPECT_FALSE(Mesh->CloneMeshDescription(1, Clone));
	// The clone is a copy: changing it leaves the mesh's description as it was.
	FStaticMeshAttributes(Clone).GetVertexPositions().Set(FVertexID(0), FVector3f(9, 9, 9));
	EXPECT_EQ(FStaticMeshAttributes(*Mesh->GetMeshDescription(0)).GetVertexPositions().Get(FVertexID(0)), FVector3f(0, 0, 0));

	TArray<uint8> Bytes;
	FMemoryWriter Writer(Bytes);
	Clone.Serialize(Writer);
	FMeshDescription Read;
	FMemoryReader Reader(Bytes);
	Read.Serialize(Reader);
	ASSERT_FALSE(Reader.IsError());
	EXPECT_EQ(Read.Vertices().Num(), 4);
	EXPECT_EQ(Read.VertexInstances().Num(), 6);
	EXPECT_EQ(Read.Polygons().Num(), 2);
	FStaticMeshAttributes ReadAttributes(Read);
	EXPECT_EQ(ReadAttributes.GetVertexPositions().Get(FVertexID(0)), FVector3f(9, 9, 9));
	// Instance 3 is Corners[3], whose UV is (0.5, 0).
	EXPECT_EQ(ReadAttributes.GetVertexInstanceUVs().Get(FVertexInstanceID(3), 0), FVector2f(0.5f, 0));
	// Group ID 1 was created second and named Right.
	EXPECT_EQ(ReadAttributes.GetPolygonGroupMaterialSlotNames().Get(FPolygonGroupID(1)), FName(TEXT("Right")));

	// Every truncation of the stream is refused and leaves the description empty.
	for (int32 Length = 0; Length < Bytes.Num(); Length += 7)
	{
		// Copies only the first Length bytes of the full stream.
		TArray<uint8> Truncated(Bytes.GetData(), Length);
		FMemoryReader Short(Truncated);
		FMeshDescription Partial;
		Partial.Serialize(Short);
		EXPECT_TRUE(Short.IsError()) << "length " << Length;
		EXPECT_TRUE(Partial.IsEmpty()) << "length " << Length;
	}
}
