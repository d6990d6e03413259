// Level 0 render vertices: one per (cage vertex, UV value) pair that some corner uses.

#include "SubdivStencilCookTestSupport.h"

#include <algorithm>
#include <vector>

namespace
{
	// The point and UV one triangle corner must reach.
	struct FCornerTruth
	{
		int32 Point;
		FVector2f UV;
	};

	/** The cage's fan triangles as (point, UV) corners, faces grouped by material in order of first appearance. */
	std::vector<FCornerTruth> ExpectedUnweldedCorners(const FSubdivCage& Cage)
	{
		// Faces past the end of FaceMaterialIndices count as material 0; materials are gathered in
		// order of first appearance.
		std::vector<int32> Materials;
		for (int32 Face = 0; Face < Cage.VertsPerFace.Num(); ++Face)
		{
			const int32 Material = Face < Cage.FaceMaterialIndices.Num() ? Cage.FaceMaterialIndices[Face] : 0;
			if (std::find(Materials.begin(), Materials.end(), Material) == Materials.end())
			{
				Materials.push_back(Material);
			}
		}
		std::vector<FCornerTruth> Corners;
		for (const int32 Material : Materials)
		{
			// FirstCorner moves forward over every face, including faces of other materials, so it
			// always points at the current face's first corner.
			int32 FirstCorner = 0;
			for (int32 Face = 0; Face < Cage.VertsPerFace.Num(); ++Face)
			{
				const int32 FaceMaterial = Face < Cage.FaceMaterialIndices.Num() ? Cage.FaceMaterialIndices[Face] : 0;
				// Fan-triangulates the face as (0, k, k+1), so a quad gives (0,1,2) and (0,2,3);
				// faces of other materials add no triangles.
				for (int32 Corner = 1; FaceMaterial == Material && Corner + 1 < Cage.VertsPerFace[Face]; ++Corner)
				{
					for (const int32 FanCorner : {FirstCorner, FirstCorner + Corner, FirstCorner + Corner + 1})
					{
						Corners.push_back({Cage.FaceVertexIndices[FanCorner], Cage.UVValues[Cage.FaceVertexUVIndices[FanCorner]]});
					}
				}
				FirstCorner += Cage.VertsPerFace[Face];
			}
		}
		return Corners;
	}
}

TEST(SubdivStencilCookLevelZero, SharedUVValueGivesOneRenderVertexPerCageVertex)
{
	TArray<SubdivCookedLevel> Levels;
	ASSERT_TRUE(CookCage(MakeSharedUVCage(), 0, Levels));
	const SubdivCookedLevel& Level = Levels[0];
	// Pairs in order of first use: (0,uv0) (1,uv1) (4,uv2) (3,uv3), then q1 adds (2,uv0) (5,uv3).
	EXPECT_EQ(Level.NumRenderVertsUnwelded, 6);
	// Render vertices are numbered in order of first use.
	EXPECT_TRUE(Level.RenderVertToPoint == TArray<int32>({0, 1, 4, 3, 2, 5}));
	EXPECT_TRUE(Level.RenderUVs
		== TArray<FVector2f>({FVector2f(0.0f, 0.0f), FVector2f(1.0f, 0.0f), FVector2f(1.0f, 1.0f),
			FVector2f(0.0f, 1.0f), FVector2f(0.0f, 0.0f), FVector2f(0.0f, 1.0f)}));
	// Each quad splits along its first diagonal: (0,1,2) and (0,2,3), then (1,4,5) and (1,5,2).
	EXPECT_TRUE(Level.RenderIndicesUnwelded == TArray<int32>({0, 1, 2, 0, 2, 3, 1, 4, 5, 1, 5, 2}));
}

TEST(SubdivStencilCookLevelZero, UnusedUVValueIsNotDrawn)
{
	const FSubdivCage Cage = MakeUnusedUVCage();
	TArray<SubdivCookedLevel> Levels;
	ASSERT_TRUE(CookCage(Cage, 2, Levels));
	const SubdivCookedLevel& Level = Levels[0];
	// The cage's value 2 is used by no corner, so only four render vertices remain and UVs take
	// values 0, 1, 3 and 4.
	EXPECT_EQ(Level.NumRenderVertsUnwelded, 4);
	EXPECT_TRUE(Level.RenderVertToPoint == TArray<int32>({0, 1, 2, 3}));
	EXPECT_TRUE(Level.RenderUVs == TArray<FVector2f>({Cage.UVValues[0], Cage.UVValues[1], Cage.UVValues[3], Cage.UVValues[4]}));
	EXPECT_TRUE(Level.RenderIndicesUnwelded == TArray<int32>({0, 1, 2, 0, 2, 3}));
	// The one quad becomes 16 quads at level 2, or 32 triangles.
	EXPECT_EQ(Levels[2].NumRenderTriangles, 32);
}

TEST(SubdivStencilCookLevelZero, EveryUnweldedCornerLandsOnItsPointAndUV)
{
	for (const FSubdivTestShape& Shape : MakeSubdivTestShapes())
	{
		// Shapes without UVs, or whose UV indices don't pair with their corners one for one, are
		// skipped.
		if (Shape.Cage.UVValues.Num() == 0 || Shape.Cage.FaceVertexUVIndices.Num() != Shape.Cage.FaceVertexIndices.Num())
		{
			continue;
		}
		SCOPED_TRACE(Shape.Name);
		TArray<SubdivCookedLevel> Levels;
		ASSERT_TRUE(CookCage(Shape.Cage, 0, Levels));
		const SubdivCookedLevel& Level = Levels[0];
		const std::vector<FCornerTruth> Expected = ExpectedUnweldedCorners(Shape.Cage);
		// The render indices must follow the expected corners one for one, in the same order.
		ASSERT_EQ(Level.RenderIndicesUnwelded.Num(), static_cast<int32>(Expected.size()));
		for (int32 Corner = 0; Corner < Level.RenderIndicesUnwelded.Num(); ++Corner)
		{
			const int32 RenderVert = Level.RenderIndicesUnwelded[Corner];
			ASSERT_TRUE(RenderVert >= 0 && RenderVert < Level.NumRenderVertsUnwelded) << "corner " << Corner;
			EXPECT_EQ(Level.RenderVertToPoint[RenderVert], Expected[Corner].Point) << "corner " << Corner;
			EXPECT_EQ(Level.RenderUVs[RenderVert], Expected[Corner].UV) << "corner " << Corner;
		}
		// No render vertex is left over: each serves some corner.
		std::vector<bool> Served(Level.NumRenderVertsUnwelded, false);
		for (const int32 RenderVert : Level.RenderIndicesUnwelded)
		{
			Served[RenderVert] = true;
		}
		EXPECT_EQ(std::count(Served.begin(), Served.end(), false), 0);
	}
}
