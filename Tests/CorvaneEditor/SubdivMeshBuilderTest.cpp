/*
 * Tests BuildMeshDescriptionFromLevel and ComputeLevelPointNormals, which turn one cooked
 * subdivision level into a mesh description or into one normal per point. Levels come either from
 * CookCage run on test cages or from MakeTwoSectionLevel, a hand-built two-triangle level without
 * UVs. The tests cover polygon, vertex and group counts, normal direction against winding for both
 * flip values, and the zero-UV fallback with its warning. They also cover sections whose material
 * lies outside the slots, and the exact error for each level the builder refuses.
 */
#include "Cook/SubdivMeshBuilder.h"

#include "MeshDescription.h"
#include "StaticMeshAttributes.h"
#include "SubdivStencilCookTestSupport.h"
#include "SubdivTestShapes.h"
#include "Tests/LogCapture.h"

#include <gtest/gtest.h>

namespace
{
	// The warning must match this text exactly for Log.Count to find it.
	const TCHAR* const MissingUVsWarning = TEXT("Corvane: cooked level has no UVs — the generated mesh gets a zeroed UV0.");

	FVector3f PositionOfInstance(const FMeshDescription& Description, FVertexInstanceID Instance)
	{
		// Finds the instance's vertex and reads that vertex's position. The attribute view takes a
		// non-const description, but this function only reads from it.
		return FStaticMeshAttributes(const_cast<FMeshDescription&>(Description)).GetVertexPositions().Get(Description.GetVertexInstanceVertex(Instance));
	}

	/**
	 *  2 ------ 3
	 *  |  T1  / |   two triangles over four points, each its own render vertex: T0 (0, 1, 3) in
	 *  |   /  T0|   section 0, T1 (0, 3, 2) in section 1; no UVs
	 *  0 ------ 1
	 */
	SubdivCookedLevel MakeTwoSectionLevel()
	{
		SubdivCookedLevel Level;
		Level.RefLimitPositions = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}};
		Level.NumOutVerts = 4;
		Level.RenderVertToPoint = {0, 1, 2, 3};
		Level.NumRenderVertsUnwelded = 4;
		Level.RenderIndicesUnwelded = {0, 1, 3, 0, 3, 2};
		Level.NumRenderTriangles = 2;
		Level.Sections = {FSubdivSection{0, 0, 1}, FSubdivSection{1, 3, 1}};
		return Level;
	}
}

TEST(SubdivMeshBuilder, CubeLevelTwoBuildsOnePolygonPerTriangleWithOutwardNormals)
{
	// The cube as the FBX reader delivers a right-handed file in engine space: X negated, corners kept,
	// so each face runs clockwise seen from outside, the engine's front-face order.
	FSubdivCage Cage = MakeCubeCage(ESubdivTestCubeUVs::Seams);
	for (FVector3f& Position : Cage.Positions)
	{
		Position.X = -Position.X;
	}
	TArray<SubdivCookedLevel> Levels;
	// Cooks levels 0 to 2; only level 2 is built into a mesh.
	ASSERT_TRUE(CookCage(Cage, 2, Levels));
	const SubdivCookedLevel& Level = Levels[2];
	FMeshDescription Description;
	FString Error;
	ASSERT_TRUE(BuildMeshDescriptionFromLevel(Level, {FName(TEXT("Body"))}, true, Description, Error)) << TCHAR_TO_UTF8(*Error);
	// The description gets one polygon per render triangle and one vertex per unwelded render
	// vertex.
	EXPECT_EQ(Description.Polygons().Num(), Level.NumRenderTriangles);
	EXPECT_EQ(Description.Vertices().Num(), Level.NumRenderVertsUnwelded);
	EXPECT_EQ(Description.PolygonGroups().Num(), 1);
	FStaticMeshAttributes Attributes(Description);
	EXPECT_EQ(Attributes.GetVertexInstanceUVs().GetNumChannels(), 1);
	EXPECT_EQ(Attributes.GetPolygonGroupMaterialSlotNames().Get(FPolygonGroupID(0)), FName(TEXT("Body")));

	// Centre is the mean of the limit positions. A normal whose dot product with (position -
	// Centre) is positive points away from the middle.
	FVector3f Centre(0, 0, 0);
	for (const FVector3f& Point : Level.RefLimitPositions)
	{
		Centre += Point / float(Level.RefLimitPositions.Num());
	}
	int32 NumOutward = 0;
	for (int32 Instance = 0; Instance < Description.VertexInstances().Num(); ++Instance)
	{
		const FVertexInstanceID ID(Instance);
		NumOutward += ((PositionOfInstance(Description, ID) - Centre) | Attributes.GetVertexInstanceNormals().Get(ID)) > 0.0f ? 1 : 0;
	}
	// Requires more than 90 percent outward: NumOutward x 10 must exceed the total x 9. Out of
	// 1000 instances, 900 fails and 901 passes.
	EXPECT_GT(NumOutward * 10, Description.VertexInstances().Num() * 9) << NumOutward << " of " << Description.VertexInstances().Num();
}

TEST(SubdivMeshBuilder, EveryPolygonOpposesItsNormalsForBothFlipValues)
{
	TArray<SubdivCookedLevel> Levels;
	ASSERT_TRUE(CookCage(MakeCubeCage(ESubdivTestCubeUVs::PerVertex), 1, Levels));
	for (const bool bFlipNormals : {false, true})
	{
		SCOPED_TRACE(bFlipNormals ? "flip" : "no flip");
		FMeshDescription Description;
		FString Error;
		ASSERT_TRUE(BuildMeshDescriptionFromLevel(Levels[1], {FName(TEXT("Body"))}, bFlipNormals, Description, Error));
		FStaticMeshAttributes Attributes(Description);
		for (int32 Polygon = 0; Polygon < Description.Polygons().Num(); ++Polygon)
		{
			const TArray<FVertexInstanceID>& Corners = Description.GetPolygonVertexInstances(FPolygonID(Polygon));
			const FVector3f P0 = PositionOfInstance(Description, Corners[0]);
			// The cross product of the first two edges, in the stored corner order, must point
			// against the normal for every polygon with either flip value.
			const FVector3f Cross = (PositionOfInstance(Description, Corners[1]) - P0) ^ (PositionOfInstance(Description, Corners[2]) - P0);
			EXPECT_LT(Cross | Attributes.GetVertexInstanceNormals().Get(Corners[0]), 0.0f) << "polygon " << Polygon;
		}
		// The two flip values give the polygons opposite corner orders over the same render vertices.
		const int32 Expected = Levels[1].RenderIndicesUnwelded[bFlipNormals ? 1 : 2];
		const TArray<FVertexInstanceID>& First = Description.GetPolygonVertexInstances(FPolygonID(0));
		EXPECT_EQ(Description.GetVertexInstanceVertex(First[1]).GetValue(), Expected);
	}
}

TEST(SubdivMeshBuilder, LevelWithoutUVsBuildsWithAWarningAndOneGroupPerSection)
{
	FLogCapture Log;
	FMeshDescription Description;
	FString Error;
	ASSERT_TRUE(BuildMeshDescriptionFromLevel(MakeTwoSectionLevel(), {FName(TEXT("SlotA")), FName(TEXT("SlotB"))}, true, Description, Error));
	// The missing-UV warning is logged exactly once for the whole level.
	EXPECT_EQ(Log.Count(ELogVerbosity::Warning, MissingUVsWarning), 1);
	EXPECT_EQ(Description.Polygons().Num(), 2);
	EXPECT_EQ(Description.PolygonGroups().Num(), 2);
	EXPECT_EQ(Description.GetPolygonPolygonGroup(FPolygonID(0)).GetValue(), 0);
	EXPECT_EQ(Description.GetPolygonPolygonGroup(FPolygonID(1)).GetValue(), 1);
	FStaticMeshAttributes Attributes(Description);
	EXPECT_EQ(Attributes.GetPolygonGroupMaterialSlotNames().Get(FPolygonGroupID(1)), FName(TEXT("SlotB")));
	// A UV channel is still created and filled with zeros.
	ASSERT_EQ(Attributes.GetVertexInstanceUVs().GetNumChannels(), 1);
	for (int32 Instance = 0; Instance < Description.VertexInstances().Num(); ++Instance)
	{
		EXPECT_EQ(Attributes.GetVertexInstanceUVs().Get(FVertexInstanceID(Instance), 0), FVector2f(0, 0));
	}
}

TEST(SubdivMeshBuilder, SectionMaterialOutsideTheSlotsFallsToGroupZero)
{
	SubdivCookedLevel Level = MakeTwoSectionLevel();
	// Material 7 is past both slots, so that section's polygon must land in group 0.
	Level.Sections[1].MaterialIndex = 7;
	FMeshDescription Description;
	FString Error;
	ASSERT_TRUE(BuildMeshDescriptionFromLevel(Level, {FName(TEXT("SlotA")), FName(TEXT("SlotB"))}, true, Description, Error));
	EXPECT_EQ(Description.GetPolygonPolygonGroup(FPolygonID(1)).GetValue(), 0);
}

TEST(SubdivMeshBuilder, RefusesLevelsItCannotBuildWithTheReason)
{
	struct FCase
	{
		const char* Name;
		SubdivCookedLevel Level;
		TArray<FName> Slots;
		const TCHAR* Error;
	};
	// Each case breaks one part of a valid level. Two indices are fewer than a triangle, the
	// vertex list or position list is emptied, or index 4 is put in triangle 1 when render
	// vertices run only 0 to 3.
	SubdivCookedLevel NoTriangles = MakeTwoSectionLevel();
	NoTriangles.RenderIndicesUnwelded.SetNum(2);
	SubdivCookedLevel NoVertices = MakeTwoSectionLevel();
	NoVertices.RenderVertToPoint.Empty();
	SubdivCookedLevel NoPositions = MakeTwoSectionLevel();
	NoPositions.RefLimitPositions.Empty();
	SubdivCookedLevel OutOfRange = MakeTwoSectionLevel();
	OutOfRange.RenderIndicesUnwelded[4] = 4;
	const TArray<FName> Slots = {FName(TEXT("SlotA"))};
	const FCase Cases[] = {
		{"empty level", SubdivCookedLevel(), Slots, TEXT("level has no triangles")},
		{"two indices", NoTriangles, Slots, TEXT("level has no triangles")},
		{"no render vertices", NoVertices, Slots, TEXT("level has no vertices")},
		{"no positions", NoPositions, Slots, TEXT("level has no vertices")},
		{"no slots", MakeTwoSectionLevel(), {}, TEXT("no material slots supplied")},
		{"index out of range", OutOfRange, Slots, TEXT("triangle 1 references a vertex out of range")},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		FMeshDescription Description;
		FString Error;
		EXPECT_FALSE(BuildMeshDescriptionFromLevel(Case.Level, Case.Slots, true, Description, Error));
		// The error must equal the expected text exactly, not merely contain it.
		EXPECT_EQ(FString(Case.Error), Error) << TCHAR_TO_UTF8(*Error);
	}
}

TEST(SubdivMeshBuilder, PointNormalsNormaliseSumsAndFallBackToUp)
{
	// A point no triangle touches gets (0, 0, 1); the others the unit normal of their triangles.
	SubdivCookedLevel Level = MakeTwoSectionLevel();
	// Point 4 is used by no triangle, so it takes the (0, 0, 1) fallback whichever flip is chosen.
	Level.RefLimitPositions.Add(FVector3f(5, 5, 5));
	const TArray<FVector3f> Flipped = ComputeLevelPointNormals(Level, true);
	const TArray<FVector3f> Kept = ComputeLevelPointNormals(Level, false);
	// Both triangles lie in the z = 0 plane, so each used point's normal is along Z: -1 with flip
	// and +1 without.
	ASSERT_EQ(Flipped.Num(), 5);
	EXPECT_EQ(Flipped[4], FVector3f(0, 0, 1));
	for (int32 Point = 0; Point < 4; ++Point)
	{
		EXPECT_NEAR(Flipped[Point].Z, -1.0f, 1e-6f) << "point " << Point;
		EXPECT_NEAR(Kept[Point].Z, 1.0f, 1e-6f) << "point " << Point;
	}
}
