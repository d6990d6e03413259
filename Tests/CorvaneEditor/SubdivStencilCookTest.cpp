// Stencil tables, counts and render topology of cooked levels.

#include "SubdivStencilCookTestSupport.h"

#include "Cook/SubdivLevelRenderData.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <utility>
#include <vector>

namespace
{
	/** Stencils stored in vertex order without gaps, naming only the level below, each summing to 1. */
	void ExpectWellFormedStencils(const SubdivCookedLevel& Level, int32 NumPreviousVerts)
	{
		// Every per-vertex array holds exactly one entry per output vertex.
		ASSERT_EQ(Level.StencilCounts.Num(), Level.NumOutVerts);
		ASSERT_EQ(Level.StencilOffsets.Num(), Level.NumOutVerts);
		ASSERT_EQ(Level.RefLimitPositions.Num(), Level.NumOutVerts);
		int32 RunningOffset = 0;
		for (int32 Vert = 0; Vert < Level.NumOutVerts; ++Vert)
		{
			// Offsets must be the running sum of counts. For example, counts 3, 4, 2 give offsets
			// 0, 3, 7 and 9 entries in all.
			ASSERT_EQ(Level.StencilOffsets[Vert], RunningOffset) << "vert " << Vert;
			RunningOffset += Level.StencilCounts[Vert];
		}
		ASSERT_EQ(Level.StencilIndices.Num(), RunningOffset);
		ASSERT_EQ(Level.StencilWeights.Num(), RunningOffset);
		for (int32 Vert = 0; Vert < Level.NumOutVerts; ++Vert)
		{
			double WeightSum = 0.0;
			for (int32 Entry = Level.StencilOffsets[Vert]; Entry < Level.StencilOffsets[Vert] + Level.StencilCounts[Vert]; ++Entry)
			{
				ASSERT_GE(Level.StencilIndices[Entry], 0) << "vert " << Vert;
				// Level 0 passes the cage's vertex count; deeper levels pass the vertex count of
				// the level below.
				ASSERT_LT(Level.StencilIndices[Entry], NumPreviousVerts) << "vert " << Vert;
				WeightSum += Level.StencilWeights[Entry];
			}
			// Weights are summed in double and must total 1 within 1e-5, so a weighted sum of
			// positions reproduces an affine combination.
			EXPECT_NEAR(WeightSum, 1.0, 1e-5) << "vert " << Vert;
		}
	}

	int32 MaxStencilIndex(const SubdivCookedLevel& Level)
	{
		// Dereferences the largest element, so the level must hold at least one stencil entry; it
		// is only called on refined cube levels.
		return *std::max_element(Level.StencilIndices.GetData(), Level.StencilIndices.GetData() + Level.StencilIndices.Num());
	}

	FTrianglePoints WeldedTriangle(const SubdivCookedLevel& Level, int32 Triangle)
	{
		// Welded indices are point indices, three consecutive entries per triangle.
		return {Level.RenderIndices[3 * Triangle], Level.RenderIndices[3 * Triangle + 1], Level.RenderIndices[3 * Triangle + 2]};
	}

	FTrianglePoints UnweldedTriangleAsPoints(const SubdivCookedLevel& Level, int32 Triangle)
	{
		const int32* Corners = &Level.RenderIndicesUnwelded[3 * Triangle];
		// Unwelded indices name render vertices. Mapping each through RenderVertToPoint turns a
		// triangle into points comparable with a welded one.
		return {Level.RenderVertToPoint[Corners[0]], Level.RenderVertToPoint[Corners[1]], Level.RenderVertToPoint[Corners[2]]};
	}

	struct FExpectedSection
	{
		int32 MaterialIndex;
		// An offset into the index list, three entries per triangle; for example, a section after
		// 9 triangles starts at 27.
		int32 FirstIndex;
		int32 NumTriangles;
	};

	void ExpectSections(const SubdivCookedLevel& Level, const std::vector<FExpectedSection>& Expected)
	{
		ASSERT_EQ(Level.Sections.Num(), static_cast<int32>(Expected.size()));
		for (int32 Section = 0; Section < Level.Sections.Num(); ++Section)
		{
			SCOPED_TRACE(testing::Message() << "section " << Section);
			EXPECT_EQ(Level.Sections[Section].MaterialIndex, Expected[Section].MaterialIndex);
			EXPECT_EQ(Level.Sections[Section].FirstIndex, Expected[Section].FirstIndex);
			EXPECT_EQ(Level.Sections[Section].NumTriangles, Expected[Section].NumTriangles);
		}
	}

	/**
	 * Level 1 of a closed all-quad cage by the textbook rules, face points first, then edge points,
	 * then vertex points. Face point: the face's centre. Edge point: (both ends + both face points)
	 * / 4. Vertex point of valence n: (mean face point + 2 * mean edge midpoint + (n - 3) * vertex) / n.
	 */
	std::vector<FVector3f> CatmullClarkPointsOfClosedQuads(const FSubdivCage& Cage)
	{
		// Reads FaceVertexIndices four at a time, so every face must be a quad. The edge points
		// below also expect every edge to have exactly two faces.
		const int32 NumFaces = Cage.VertsPerFace.Num();
		const int32 NumVerts = Cage.Positions.Num();
		std::vector<FVector3f> FacePoints;
		// Keyed by the edge's ends in ascending order, so both directions of an edge share one
		// entry. std::map order fixes the order of the edge points, which need not match the
		// cook's order.
		std::map<std::pair<int32, int32>, std::vector<int32>> EdgeFaces;
		std::vector<FVector3f> FaceSum(NumVerts, FVector3f(0.0f));
		for (int32 Face = 0; Face < NumFaces; ++Face)
		{
			FVector3f Sum(0.0f, 0.0f, 0.0f);
			for (int32 Corner = 0; Corner < 4; ++Corner)
			{
				const int32 A = Cage.FaceVertexIndices[4 * Face + Corner];
				const int32 B = Cage.FaceVertexIndices[4 * Face + (Corner + 1) % 4];
				Sum += Cage.Positions[A];
				// Each edge is reached once from each of its two faces.
				EdgeFaces[{std::min(A, B), std::max(A, B)}].push_back(Face);
			}
			FacePoints.push_back(Sum / 4.0f);
			for (int32 Corner = 0; Corner < 4; ++Corner)
			{
				// Each vertex gathers the face points of every face it belongs to.
				FaceSum[Cage.FaceVertexIndices[4 * Face + Corner]] += FacePoints.back();
			}
		}
		std::vector<FVector3f> Points = FacePoints;
		std::vector<FVector3f> MidpointSum(NumVerts, FVector3f(0.0f));
		std::vector<int32> Valence(NumVerts, 0);
		for (const auto& [Edge, Faces] : EdgeFaces)
		{
			const FVector3f& A = Cage.Positions[Edge.first];
			const FVector3f& B = Cage.Positions[Edge.second];
			// For a closed quad mesh, front and back are the edge's two faces.
			Points.push_back((A + B + FacePoints[Faces.front()] + FacePoints[Faces.back()]) / 4.0f);
			for (const int32 End : {Edge.first, Edge.second})
			{
				// Each incident edge adds its midpoint once and raises the vertex's valence by
				// one.
				MidpointSum[End] += (A + B) / 2.0f;
				++Valence[End];
			}
		}
		for (int32 Vert = 0; Vert < NumVerts; ++Vert)
		{
			const float N = static_cast<float>(Valence[Vert]);
			// This is (F/N + 2R/N + (N - 3)P) / N. For a cube corner, N = 3, so the old position
			// drops out and only face points and edge midpoints remain.
			Points.push_back((FaceSum[Vert] / N + MidpointSum[Vert] / N * 2.0f + Cage.Positions[Vert] * (N - 3.0f)) / N);
		}
		return Points;
	}

	void ExpectRenderVerticesAreThePoints(const SubdivCookedLevel& Level)
	{
		// Without usable UVs there is one render vertex per point, mapped to itself, with zero
		// UVs.
		ASSERT_EQ(Level.NumRenderVertsUnwelded, Level.NumOutVerts);
		ASSERT_EQ(Level.RenderVertToPoint.Num(), Level.NumOutVerts);
		ASSERT_EQ(Level.RenderUVs.Num(), Level.NumOutVerts);
		for (int32 Vert = 0; Vert < Level.NumOutVerts; ++Vert)
		{
			ASSERT_EQ(Level.RenderVertToPoint[Vert], Vert);
			ASSERT_EQ(Level.RenderUVs[Vert], FVector2f(0.0f, 0.0f));
		}
	}
}

TEST(SubdivStencilCook, CubeLevelsHaveCatmullClarkCounts)
{
	TArray<SubdivCookedLevel> Levels;
	ASSERT_TRUE(CookCage(MakeCubeCage(ESubdivTestCubeUVs::Seams), 3, Levels));
	// A closed all-quad level has V + E + F points: 8 + 12 + 6 = 26, then 26 + 48 + 24 = 98. Each
	// quad gives 2 triangles, and quads multiply by 4 per level: 12, 48, 192, 768.
	const int32 ExpectedVerts[] = {8, 26, 98, 386};
	const int32 ExpectedTriangles[] = {12, 48, 192, 768};
	for (int32 Level = 0; Level <= 3; ++Level)
	{
		SCOPED_TRACE(testing::Message() << "level " << Level);
		EXPECT_EQ(Levels[Level].NumOutVerts, ExpectedVerts[Level]);
		EXPECT_EQ(Levels[Level].RefLimitPositions.Num(), ExpectedVerts[Level]);
		EXPECT_EQ(Levels[Level].NumRenderTriangles, ExpectedTriangles[Level]);
		EXPECT_EQ(Levels[Level].RenderIndices.Num(), 3 * ExpectedTriangles[Level]);
		EXPECT_EQ(Levels[Level].RenderIndicesUnwelded.Num(), 3 * ExpectedTriangles[Level]);
	}
}

TEST(SubdivStencilCook, LevelZeroStencilsAreTheIdentityOverTheCage)
{
	const FSubdivCage Cage = MakeMixedSampleCage();
	TArray<SubdivCookedLevel> Levels;
	ASSERT_TRUE(CookCage(Cage, 0, Levels));
	const SubdivCookedLevel& Level = Levels[0];
	ASSERT_EQ(Level.NumOutVerts, Cage.Positions.Num());
	ASSERT_EQ(Level.StencilIndices.Num(), Cage.Positions.Num());
	for (int32 Vert = 0; Vert < Cage.Positions.Num(); ++Vert)
	{
		EXPECT_EQ(Level.StencilCounts[Vert], 1);
		EXPECT_EQ(Level.StencilOffsets[Vert], Vert);
		EXPECT_EQ(Level.StencilIndices[Vert], Vert);
		// Compared exactly, since level 0 applies a single weight of exactly 1.
		EXPECT_EQ(Level.StencilWeights[Vert], 1.0f);
	}
	// Exact equality holds because a weight of 1 over one vertex copies the cage position.
	EXPECT_TRUE(Level.RefLimitPositions == Cage.Positions);
}

TEST(SubdivStencilCook, LevelZeroFanTriangulatesEveryFaceInOrder)
{
	TArray<SubdivCookedLevel> Levels;
	ASSERT_TRUE(CookCage(MakeMixedSampleCage(), 0, Levels));
	const TArray<int32> Expected = {
		0, 1, 4, 0, 4, 3,          // q0
		1, 2, 5, 1, 5, 4,          // q1
		10, 13, 12, 10, 12, 11,    // cube bottom
		14, 15, 16, 14, 16, 17,    // cube top
		10, 11, 15, 10, 15, 14,    // cube front
		11, 12, 16, 11, 16, 15,    // cube right
		12, 13, 17, 12, 17, 16,    // cube back
		13, 10, 14, 13, 14, 17,    // cube left
		3, 4, 7,                   // t0
		3, 7, 6,                   // t1
		4, 5, 9, 4, 9, 8, 4, 8, 7, // p0: a pentagon gives 3 fan triangles
	};
	EXPECT_TRUE(Levels[0].RenderIndices == Expected);
	// 9 ground triangles plus 12 cube triangles.
	EXPECT_EQ(Levels[0].NumRenderTriangles, 21);
	// Ground: q0, q1, t0, t1, p0 = 2 + 2 + 1 + 1 + 3 triangles; Box: 12 after them.
	ExpectSections(Levels[0], {{0, 0, 9}, {1, 27, 12}});
}

struct FFanCase
{
	const char* Name;
	TArray<int32> CornerValues;
	int32 FirstCorner;
	int32 CornerCount;
	TArray<int32> ExpectedAppended;
};

TEST(SubdivStencilCook, TriangulatePolygonFanAppendsCornerCountMinusTwoTriangles)
{
	const FFanCase Cases[] = {
		{"triangle", {7, 8, 9}, 0, 3, {7, 8, 9}},
		{"quad after another face", {1, 2, 3, 10, 11, 12, 13}, 3, 4, {10, 11, 12, 10, 12, 13}},
		{"pentagon", {5, 6, 7, 8, 9}, 0, 5, {5, 6, 7, 5, 7, 8, 5, 8, 9}},
		{"two corners", {4, 5}, 0, 2, {}},
		{"no corners", {4, 5}, 1, 0, {}},
	};
	for (const FFanCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		// Pre-filled with three values and a count of 1, so the check proves the function appends
		// to both rather than overwriting them.
		TArray<int32> Indices = {99, 98, 97};
		int32 TriangleCount = 1;
		TriangulatePolygonFan(Case.CornerValues, Case.FirstCorner, Case.CornerCount, Indices, TriangleCount);
		TArray<int32> Expected = {99, 98, 97};
		Expected.Append(Case.ExpectedAppended.GetData(), Case.ExpectedAppended.Num());
		EXPECT_TRUE(Indices == Expected);
		// Each case adds CornerCount - 2 triangles, and none for fewer than three corners.
		EXPECT_EQ(TriangleCount, 1 + Case.ExpectedAppended.Num() / 3);
	}
}

TEST(SubdivStencilCook, StencilsOfEveryLevelAddressTheLevelBelow)
{
	for (const FSubdivTestShape& Shape : MakeSubdivTestShapes())
	{
		SCOPED_TRACE(Shape.Name);
		TArray<SubdivCookedLevel> Levels;
		ASSERT_TRUE(CookCage(Shape.Cage, 3, Levels));
		// Level 0's stencils address the cage itself.
		ExpectWellFormedStencils(Levels[0], Shape.Cage.Positions.Num());
		for (int32 Level = 1; Level <= 3; ++Level)
		{
			SCOPED_TRACE(testing::Message() << "level " << Level);
			ExpectWellFormedStencils(Levels[Level], Levels[Level - 1].NumOutVerts);
		}
	}
}

TEST(SubdivStencilCook, DeeperLevelsIndexThePreviousLevelNotTheCage)
{
	TArray<SubdivCookedLevel> Levels;
	ASSERT_TRUE(CookCage(MakeCubeCage(ESubdivTestCubeUVs::None), 3, Levels));
	// Level 1 names only the 8 cage vertices. Level 2 must name some index of 8 or more, so it
	// reads level-1 points, yet stay below level 1's 26.
	EXPECT_LT(MaxStencilIndex(Levels[1]), 8);
	EXPECT_GE(MaxStencilIndex(Levels[2]), 8);
	EXPECT_LT(MaxStencilIndex(Levels[2]), 26);
	EXPECT_GE(MaxStencilIndex(Levels[3]), 26);
	EXPECT_LT(MaxStencilIndex(Levels[3]), 98);
	// Level-to-level stencils stay local, so storage grows with the vertex count.
	EXPECT_LE(Levels[2].StencilIndices.Num(), 5 * Levels[1].StencilIndices.Num());
}

TEST(SubdivStencilCook, CubeLevelOneIsTheCatmullClarkPoints)
{
	const FSubdivCage Cage = MakeCubeCage(ESubdivTestCubeUVs::None);
	const std::vector<FVector3f> Expected = CatmullClarkPointsOfClosedQuads(Cage);
	// 6 face points, 12 edge points and 8 vertex points.
	ASSERT_EQ(Expected.size(), 26u);
	EXPECT_NEAR(Expected.back().X, -5.0f / 9.0f, 1e-6f) << "a cube corner moves to 5/9 of the way";

	TArray<SubdivCookedLevel> Levels;
	ASSERT_TRUE(CookCage(Cage, 1, Levels));
	ASSERT_EQ(Levels[1].NumOutVerts, 26);
	// Each cooked vertex can claim at most one expected point. Together with a match for every
	// point, this makes the match one-to-one whatever the cooked order.
	std::vector<bool> Matched(26, false);
	for (const FVector3f& Point : Expected)
	{
		int32 Found = INDEX_NONE;
		for (int32 Vert = 0; Vert < 26 && Found == INDEX_NONE; ++Vert)
		{
			const FVector3f Delta = Levels[1].RefLimitPositions[Vert] - Point;
			if (!Matched[Vert] && std::abs(Delta.X) < 1e-5f && std::abs(Delta.Y) < 1e-5f && std::abs(Delta.Z) < 1e-5f)
			{
				Found = Vert;
			}
		}
		EXPECT_NE(Found, INDEX_NONE) << "no level-1 point at (" << Point.X << ", " << Point.Y << ", " << Point.Z << ")";
		if (Found != INDEX_NONE)
		{
			Matched[Found] = true;
		}
	}
}

TEST(SubdivStencilCook, UVSeamsSplitRenderVerticesOfTheCube)
{
	TArray<SubdivCookedLevel> Levels;
	ASSERT_TRUE(CookCage(MakeCubeCage(ESubdivTestCubeUVs::Seams), 2, Levels));
	EXPECT_EQ(Levels[0].NumRenderVertsUnwelded, 14);
	const SubdivCookedLevel& Level = Levels[2];
	// Seams give a point more than one UV, so render vertices outnumber points.
	EXPECT_GT(Level.NumRenderVertsUnwelded, Level.NumOutVerts);
	ASSERT_EQ(Level.RenderVertToPoint.Num(), Level.NumRenderVertsUnwelded);
	ASSERT_EQ(Level.RenderUVs.Num(), Level.NumRenderVertsUnwelded);
	for (int32 RenderVert = 0; RenderVert < Level.NumRenderVertsUnwelded; ++RenderVert)
	{
		EXPECT_GE(Level.RenderVertToPoint[RenderVert], 0);
		EXPECT_LT(Level.RenderVertToPoint[RenderVert], Level.NumOutVerts);
		// A small margin around [0, 1] allows for rounding of refined UVs.
		EXPECT_THAT(Level.RenderUVs[RenderVert].X, testing::AllOf(testing::Ge(-0.01f), testing::Le(1.01f)));
		EXPECT_THAT(Level.RenderUVs[RenderVert].Y, testing::AllOf(testing::Ge(-0.01f), testing::Le(1.01f)));
	}
	// One material, so a single section covers all 192 level-2 triangles.
	ExpectSections(Level, {{0, 0, 192}});
}

struct FMaterialCase
{
	const char* Name;
	TArray<int32> FaceMaterials;
	std::vector<FExpectedSection> LevelZero;
	std::vector<FExpectedSection> LevelTwo;
};

TEST(SubdivStencilCook, SectionsFollowTheFirstAppearanceOfEachMaterial)
{
	// Each of the cube's 6 quads gives 2 triangles at level 0 and 32 at level 2. In "three slots",
	// material 2 owns faces 0, 1 and 5, giving 6 and 96 triangles; material 0 then starts at index
	// 18 = 3 x 6.
	const FMaterialCase Cases[] = {
		{"interleaved", {0, 1, 0, 1, 0, 1}, {{0, 0, 6}, {1, 18, 6}}, {{0, 0, 96}, {1, 288, 96}}},
		{"second slot first", {1, 0, 0, 1, 1, 0}, {{1, 0, 6}, {0, 18, 6}}, {{1, 0, 96}, {0, 288, 96}}},
		{"faces past the material array take 0", {1, 1, 1}, {{1, 0, 6}, {0, 18, 6}}, {{1, 0, 96}, {0, 288, 96}}},
		{"no material array", {}, {{0, 0, 12}}, {{0, 0, 192}}},
		{"three slots", {2, 2, 0, 5, 0, 2}, {{2, 0, 6}, {0, 18, 4}, {5, 30, 2}}, {{2, 0, 96}, {0, 288, 64}, {5, 480, 32}}},
	};
	for (const FMaterialCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		FSubdivCage Cage = MakeCubeCage(ESubdivTestCubeUVs::Seams);
		Cage.FaceMaterialIndices = Case.FaceMaterials;
		TArray<SubdivCookedLevel> Levels;
		ASSERT_TRUE(CookCage(Cage, 2, Levels));
		ExpectSections(Levels[0], Case.LevelZero);
		ExpectSections(Levels[2], Case.LevelTwo);
	}
}

TEST(SubdivStencilCook, UnweldedTrianglesAreTheWeldedOnesRegroupedByMaterial)
{
	for (const FSubdivTestShape& Shape : MakeSubdivTestShapes())
	{
		TArray<SubdivCookedLevel> Levels;
		ASSERT_TRUE(CookCage(Shape.Cage, 2, Levels)) << Shape.Name;
		for (int32 LevelIndex = 0; LevelIndex <= 2; ++LevelIndex)
		{
			SCOPED_TRACE(testing::Message() << Shape.Name << " level " << LevelIndex);
			const SubdivCookedLevel& Level = Levels[LevelIndex];
			// Unwelded and welded lists describe the same triangle count.
			ASSERT_EQ(Level.RenderIndicesUnwelded.Num(), Level.RenderIndices.Num());
			for (const int32 RenderVert : Level.RenderIndicesUnwelded)
			{
				ASSERT_TRUE(RenderVert >= 0 && RenderVert < Level.NumRenderVertsUnwelded);
			}
			// Sections run without gaps from 0; each one's triangles, read as points, appear in the
			// welded list in the same order, and together they use every welded triangle once.
			std::vector<bool> Used(Level.NumRenderTriangles, false);
			int32 NextFirstIndex = 0;
			for (const FSubdivSection& Section : Level.Sections)
			{
				ASSERT_EQ(Section.FirstIndex, NextFirstIndex);
				NextFirstIndex += 3 * Section.NumTriangles;
				// The cursor resets per section but only moves forward within one, so each section
				// keeps the welded order. Used stops two sections from claiming the same welded
				// triangle.
				int32 Cursor = 0;
				for (int32 Triangle = Section.FirstIndex / 3; Triangle < Section.FirstIndex / 3 + Section.NumTriangles; ++Triangle)
				{
					const FTrianglePoints Wanted = UnweldedTriangleAsPoints(Level, Triangle);
					while (Cursor < Level.NumRenderTriangles && (Used[Cursor] || !(WeldedTriangle(Level, Cursor) == Wanted)))
					{
						++Cursor;
					}
					ASSERT_LT(Cursor, Level.NumRenderTriangles) << "unwelded triangle " << Triangle << " is no welded one in order";
					Used[Cursor++] = true;
				}
			}
			// The sections together cover every triangle exactly once.
			EXPECT_EQ(NextFirstIndex, 3 * Level.NumRenderTriangles);
		}
	}
}

struct FNoUVCase
{
	const char* Name;
	FSubdivCage Cage;
};

TEST(SubdivStencilCook, CagesWithoutUsableUVsRenderTheirPoints)
{
	FSubdivCage OneIndexShort = MakeCubeCage(ESubdivTestCubeUVs::Seams);
	OneIndexShort.FaceVertexUVIndices.Pop();
	FSubdivCage IndicesWithoutValues = MakeCubeCage(ESubdivTestCubeUVs::Seams);
	IndicesWithoutValues.UVValues.Empty();
	FSubdivCage OutOfRangeButUnused = MakeCubeCage(ESubdivTestCubeUVs::Seams);
	OutOfRangeButUnused.FaceVertexUVIndices.Pop();
	// The list is already one short, so UVs are ignored altogether and this out-of-range index is
	// never read.
	OutOfRangeButUnused.FaceVertexUVIndices[0] = 1000;
	const FNoUVCase Cases[] = {
		{"no UVs", MakeCubeCage(ESubdivTestCubeUVs::None)},
		{"UV indices one short", MoveTemp(OneIndexShort)},
		{"UV indices without values", MoveTemp(IndicesWithoutValues)},
		{"ignored UV indices are not range-checked", MoveTemp(OutOfRangeButUnused)},
	};
	for (const FNoUVCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		TArray<SubdivCookedLevel> Levels;
		ASSERT_TRUE(CookCage(Case.Cage, 2, Levels));
		for (int32 Level = 0; Level <= 2; ++Level)
		{
			SCOPED_TRACE(testing::Message() << "level " << Level);
			ExpectRenderVerticesAreThePoints(Levels[Level]);
		}
	}
}

TEST(SubdivStencilCook, ALevelsRenderDataDoesNotDependOnTheLevelsBuiltBeforeIt)
{
	// Two materials interleaved, UV seams and faces of 3, 4 and 5 corners: every step of the render
	// data has something to get wrong when a level is built out of order.
	const FSubdivCage Cage = MakeMixedSampleCage();
	constexpr int32 MaxLevel = 3;
	TArray<SubdivCookedLevel> Levels;
	ASSERT_TRUE(CookCage(Cage, MaxLevel, Levels));
	const std::unique_ptr<OpenSubdiv::Far::TopologyRefiner> Refiner = MakeReferenceRefiner(Cage, MaxLevel);
	ASSERT_TRUE(Refiner);

	struct FOrderCase
	{
		const char* Name;
		std::vector<int32> Order;
		bool bFreshScratchEachLevel;
	};
	const FOrderCase Cases[] = {
		{"each level alone", {1, 2, 3}, true},
		{"descending with one scratch", {3, 2, 1}, false},
		{"a level skipped", {1, 3}, false},
	};
	for (const FOrderCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		FSubdivLevelRenderScratch Scratch;
		for (const int32 LevelIndex : Case.Order)
		{
			SCOPED_TRACE(testing::Message() << "level " << LevelIndex);
			if (Case.bFreshScratchEachLevel)
			{
				Scratch = FSubdivLevelRenderScratch();
			}
			// Level 1 refines from the cage UVs. Deeper levels refine from the cooked render UVs
			// of the level below, which are that level's face-varying values.
			const TArray<FVector2f>& ParentUVs = LevelIndex == 1 ? Cage.UVValues : Levels[LevelIndex - 1].RenderUVs;
			SubdivCookedLevel Built;
			FString Error;
			// The same refiner serves every order, so only the scratch and the parent UVs can
			// carry state between levels.
			ASSERT_TRUE(BuildLevelRenderData(Cage, *Refiner, LevelIndex, ParentUVs, Scratch, Built, Error)) << ToUtf8(Error);
			const SubdivCookedLevel& Cooked = Levels[LevelIndex];
			EXPECT_TRUE(Built.RenderIndices == Cooked.RenderIndices);
			EXPECT_TRUE(Built.RenderIndicesUnwelded == Cooked.RenderIndicesUnwelded);
			EXPECT_TRUE(Built.RenderVertToPoint == Cooked.RenderVertToPoint);
			EXPECT_TRUE(Built.RenderUVs == Cooked.RenderUVs);
			EXPECT_EQ(Built.NumRenderTriangles, Cooked.NumRenderTriangles);
			EXPECT_EQ(Built.NumRenderVertsUnwelded, Cooked.NumRenderVertsUnwelded);
			ASSERT_EQ(Built.Sections.Num(), Cooked.Sections.Num());
			for (int32 Section = 0; Section < Built.Sections.Num(); ++Section)
			{
				EXPECT_EQ(Built.Sections[Section].MaterialIndex, Cooked.Sections[Section].MaterialIndex) << "section " << Section;
				EXPECT_EQ(Built.Sections[Section].FirstIndex, Cooked.Sections[Section].FirstIndex) << "section " << Section;
				EXPECT_EQ(Built.Sections[Section].NumTriangles, Cooked.Sections[Section].NumTriangles) << "section " << Section;
			}
		}
	}
}
