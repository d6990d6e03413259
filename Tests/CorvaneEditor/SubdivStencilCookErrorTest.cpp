// Refusals of the stencil cook: each with its message, none touching the caller's levels.

#include "SubdivStencilCookTestSupport.h"

#include "Cook/SubdivLevelRenderData.h"

#include <gmock/gmock.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>

namespace
{
	// Marks the caller's earlier level; if a refused cook wrote to Levels, this count would be
	// lost.
	constexpr int32 SentinelVerts = 12345;

	/** A caller's array from an earlier cook; a refused cook must leave it exactly so. */
	TArray<SubdivCookedLevel> MakeEarlierLevels()
	{
		TArray<SubdivCookedLevel> Levels;
		Levels.AddDefaulted();
		Levels[0].NumOutVerts = SentinelVerts;
		Levels[0].StencilCounts = {1, 2, 3};
		return Levels;
	}

	// Expects exactly the one level made by MakeEarlierLevels, with its count and stencil counts
	// intact.
	void ExpectEarlierLevels(const TArray<SubdivCookedLevel>& Levels)
	{
		ASSERT_EQ(Levels.Num(), 1);
		EXPECT_EQ(Levels[0].NumOutVerts, SentinelVerts);
		EXPECT_TRUE(Levels[0].StencilCounts == TArray<int32>({1, 2, 3}));
	}

	// The cage is taken by value, so each change edits a copy and the shared Cube stays whole for
	// the other cases.
	FSubdivCage WithChange(FSubdivCage Cage, const std::function<void(FSubdivCage&)>& Change)
	{
		Change(Cage);
		return Cage;
	}

	// Error starts as "stale", so the returned text shows BuildAllLevels wrote its own message;
	// the caller's levels are checked as well.
	std::string Refuse(const FSubdivCage& Cage, int32 MaxLevel)
	{
		TArray<SubdivCookedLevel> Levels = MakeEarlierLevels();
		FString Error = TEXT("stale");
		EXPECT_FALSE(BuildAllLevels(Cage, MaxLevel, Levels, Error));
		ExpectEarlierLevels(Levels);
		return ToUtf8(Error);
	}
}

struct FRefusalCase
{
	const char* Name;
	FSubdivCage Cage;
	int32 MaxLevel;
	const char* ExpectedError;
};

TEST(SubdivStencilCookErrors, RefusesBadInputWithItsMessageAndKeepsTheCallersLevels)
{
	const FSubdivCage Cube = MakeCubeCage(ESubdivTestCubeUVs::Seams);
	// The seam cube has 6 quads, 24 corners, 8 points and 14 UV values, four corners per face, so
	// corner index 5 is face 1 corner 1 and 23 is face 5 corner 3. The two-corner case sets the
	// next face to 6, so the total stays 24 and only the per-face check trips; the added 0-corner
	// face also keeps 24. The negative level is reported even when the cage is empty, so the level
	// is checked first, and vertex indices are checked even at level 0.
	const FRefusalCase Cases[] = {
		{"empty cage", FSubdivCage(), 2, "invalid cage"},
		{"points without faces", WithChange(Cube, [](FSubdivCage& C) { C.VertsPerFace.Empty(); C.FaceVertexIndices.Empty(); C.FaceVertexUVIndices.Empty(); }), 2, "invalid cage"},
		{"faces without points", WithChange(Cube, [](FSubdivCage& C) { C.Positions.Empty(); }), 2, "invalid cage"},
		{"negative level", Cube, -1, "negative MaxLevel"},
		{"negative level before an empty cage", FSubdivCage(), -3, "negative MaxLevel"},
		{"level 16", Cube, 16, "MaxLevel 16 is above 15, the highest level the refiner can hold"},
		{"face of two corners", WithChange(Cube, [](FSubdivCage& C) { C.VertsPerFace[1] = 2; C.VertsPerFace[2] = 6; }), 1, "face 1 has 2 corners, at least 3 needed"},
		{"face of no corners", WithChange(Cube, [](FSubdivCage& C) { C.VertsPerFace.Add(0); }), 1, "face 6 has 0 corners, at least 3 needed"},
		{"negative corner count", WithChange(Cube, [](FSubdivCage& C) { C.VertsPerFace[0] = -4; }), 1, "face 0 has -4 corners, at least 3 needed"},
		{"a corner index missing", WithChange(Cube, [](FSubdivCage& C) { C.FaceVertexIndices.Pop(); }), 1, "faces need 24 corners, FaceVertexIndices has 23"},
		{"a corner index too many", WithChange(Cube, [](FSubdivCage& C) { C.FaceVertexIndices.Add(0); }), 1, "faces need 24 corners, FaceVertexIndices has 25"},
		{"negative vertex index", WithChange(Cube, [](FSubdivCage& C) { C.FaceVertexIndices[5] = -1; }), 1, "face 1 corner 1: vertex index -1 outside [0,8)"},
		{"vertex index past the points", WithChange(Cube, [](FSubdivCage& C) { C.FaceVertexIndices[23] = 8; }), 1, "face 5 corner 3: vertex index 8 outside [0,8)"},
		{"vertex index checked at level 0 too", WithChange(Cube, [](FSubdivCage& C) { C.FaceVertexIndices[0] = 100; }), 0, "face 0 corner 0: vertex index 100 outside [0,8)"},
		{"UV index past the values", WithChange(Cube, [](FSubdivCage& C) { C.FaceVertexUVIndices[6] = 14; }), 1, "face 1 corner 2: uv index 14 outside [0,14)"},
		{"negative UV index", WithChange(Cube, [](FSubdivCage& C) { C.FaceVertexUVIndices[20] = -2; }), 0, "face 5 corner 0: uv index -2 outside [0,14)"},
		{"negative material", WithChange(Cube, [](FSubdivCage& C) { C.FaceMaterialIndices[2] = -1; }), 1, "face 2: material index -1 is negative"},
		{"pentagon of the sample cage cut to two corners", WithChange(MakeMixedSampleCage(), [](FSubdivCage& C) { C.VertsPerFace.Last() = 2; C.FaceVertexIndices.SetNum(C.FaceVertexIndices.Num() - 3); }), 0, "face 10 has 2 corners, at least 3 needed"},
	};
	for (const FRefusalCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		EXPECT_EQ(Refuse(Case.Cage, Case.MaxLevel), Case.ExpectedError);
	}
}

TEST(SubdivStencilCookErrors, RefusesALevelWhoseCountsOverflowInt32)
{
	// 1000 quads: every level has four times the faces of the one below, four corners each, so
	// level 10 has 1000 * 4^10 * 4 corners.
	const FSubdivCage Grid = MakeOpenGridCage(40, 25);
	// 1 << 20 is 4^10, so 1000 * 1048576 * 4 = 4194304000, which is above 2147483647.
	const int64 CornersAtLevelTen = 1000LL * (1LL << 20) * 4;
	ASSERT_GT(CornersAtLevelTen, std::numeric_limits<int32>::max());
	EXPECT_EQ(Refuse(Grid, 10), "level 10 needs " + std::to_string(CornersAtLevelTen) + " face corners, more than int32 holds");

	// Below that, level 9's counts fit but its stencils would not: the bound is named with the level.
	const std::string StencilRefusal = Refuse(Grid, 9);
	EXPECT_THAT(StencilRefusal, testing::MatchesRegex("level 9 needs up to [0-9]+ stencil entries, more than int32 holds"));
	// Skips the fixed prefix; stoll then reads the digits and stops at the following space.
	const std::string::size_type CountStart = std::string("level 9 needs up to ").size();
	EXPECT_GT(std::stoll(StencilRefusal.substr(CountStart)), std::numeric_limits<int32>::max());
}

struct FValenceCase
{
	const char* Name;
	int32 NumTriangles;
	int32 MaxLevel;
	const char* ExpectedError;
};

TEST(SubdivStencilCookErrors, RefusesAVertexAboveTheRefinersValenceOnlyWhenRefining)
{
	// A closed fan of triangles (0, i, i + 1) around vertex 0, whose valence is the triangle count.
	//
	//        2   1
	//      3  \ /  N
	//       -- 0 --
	//         /|\ ...
	const FValenceCase Cases[] = {
		{"one above the limit", 65536, 1, "vertex 0 has valence 65536, above the refiner's limit of 65535"},
		{"level 0 does not refine", 65536, 0, ""},
	};
	for (const FValenceCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		FSubdivCage Fan;
		Fan.Positions.Add(FVector3f(0.0f, 0.0f, 0.0f));
		for (int32 Rim = 0; Rim < Case.NumTriangles; ++Rim)
		{
			// Spreads the rim points evenly around a full circle.
			const float Angle = 6.2831853f * Rim / Case.NumTriangles;
			Fan.Positions.Add(FVector3f(std::cos(Angle), std::sin(Angle), 0.0f));
			Fan.VertsPerFace.Add(3);
			// The modulo joins the last triangle back to rim point 1, closing the fan so vertex 0
			// has one edge per triangle.
			Fan.FaceVertexIndices.Append({0, 1 + Rim, 1 + (Rim + 1) % Case.NumTriangles});
		}
		// An empty expected error marks a case that must cook.
		if (*Case.ExpectedError != 0)
		{
			EXPECT_EQ(Refuse(Fan, Case.MaxLevel), Case.ExpectedError);
			continue;
		}
		TArray<SubdivCookedLevel> Levels;
		ASSERT_TRUE(CookCage(Fan, Case.MaxLevel, Levels));
		// Level 0 is not refined, so the 65536 triangles pass through as they are.
		EXPECT_EQ(Levels[0].NumRenderTriangles, Case.NumTriangles);
	}
}

TEST(SubdivStencilCookErrors, SuccessReplacesTheLevelsAndEmptiesTheError)
{
	TArray<SubdivCookedLevel> Levels = MakeEarlierLevels();
	FString Error = TEXT("stale");
	// A success must replace the earlier level and clear the "stale" error.
	ASSERT_TRUE(BuildAllLevels(MakeUnitQuadCage(), 1, Levels, Error));
	EXPECT_TRUE(Error.IsEmpty());
	ASSERT_EQ(Levels.Num(), 2);
	EXPECT_EQ(Levels[0].NumOutVerts, 4);
	// One quad has 4 points at level 0 and a 3 x 3 grid of 9 points at level 1.
	EXPECT_EQ(Levels[1].NumOutVerts, 9);
}

TEST(SubdivStencilCookErrors, RefusesUVValuesThatAreNotTheFaceVaryingValuesOfTheLevelBelow)
{
	// The cube with seams: 14 UV values on the cage, more at level 1 where the seams split them.
	const FSubdivCage Cube = MakeCubeCage(ESubdivTestCubeUVs::Seams);
	// A refiner built independently to level 2 gives the face-varying value counts the cook must
	// match.
	const std::unique_ptr<OpenSubdiv::Far::TopologyRefiner> Refiner = MakeReferenceRefiner(Cube, 2);
	ASSERT_TRUE(Refiner);
	TArray<SubdivCookedLevel> Levels;
	ASSERT_TRUE(CookCage(Cube, 1, Levels));
	const int32 LevelOneValues = Refiner->GetLevel(1).GetNumFVarValues(0);
	ASSERT_EQ(Levels[1].RenderUVs.Num(), LevelOneValues);

	TArray<FVector2f> CageShort = Cube.UVValues;
	CageShort.Pop();
	TArray<FVector2f> LevelOneLong = Levels[1].RenderUVs;
	LevelOneLong.Add(FVector2f(0.5f, 0.5f));
	struct FValueCase
	{
		const char* Name;
		int32 Level;
		const TArray<FVector2f>* ParentUVs;
		std::string ExpectedError;
	};
	// Level is the level being built and ParentUVs the values given for the level below: 13 cage
	// values against the refiner's 14, level 1's values plus one, or the 14 cage values passed as
	// level 1's.
	const FValueCase Cases[] = {
		{"the cage one value short", 1, &CageShort, "L0 fvar stencil count 13 != level fvar values 14"},
		{"level 1 one value long", 2, &LevelOneLong,
			"L1 fvar stencil count " + std::to_string(LevelOneValues + 1) + " != level fvar values " + std::to_string(LevelOneValues)},
		{"the cage's values for level 2", 2, &Cube.UVValues, "L1 fvar stencil count 14 != level fvar values " + std::to_string(LevelOneValues)},
	};
	for (const FValueCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		FSubdivLevelRenderScratch Scratch;
		SubdivCookedLevel Level;
		FString Error;
		EXPECT_FALSE(BuildLevelRenderData(Cube, *Refiner, Case.Level, *Case.ParentUVs, Scratch, Level, Error));
		EXPECT_EQ(ToUtf8(Error), Case.ExpectedError);
	}
}
