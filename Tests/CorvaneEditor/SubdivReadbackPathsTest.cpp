// The synchronous read-back paths: the cage gather on the caller's arrays, and the render buffers of
// an asset's top level read back after a fresh initialisation, against the CPU evaluation.

#include "SubdivCookedAsset.h"
#include "SubdivGatherCage.h"
#include "SubdivGpuEvalTestSupport.h"
#include "SubdivTestShapes.h"
#include "Tests/LogCapture.h"
#include "UObject/Package.h"
#include "UObject/UObjectGlobals.h"

namespace
{
	// This relative tolerance is passed to PositionsMatch together with an absolute tolerance
	// chosen by each test.
	constexpr double PositionRelativeTolerance = 1e-6;
	// These are sentinel contents: after a refused call the outputs must still equal them, which
	// shows that a refusal writes nothing.
	const TArray<FVector3f> UntouchedPositions = {FVector3f(7, 8, 9)};
	const TArray<float> UntouchedFloats = {-1.0f, -2.0f};

	USubdivInfo* CookAsset(const FSubdivCage& Cage, int32 MaxLevel)
	{
		return CookTransientAsset(Cage, MaxLevel, TEXT("ReadbackAsset"));
	}

	/** The render positions the top level of Info should have from Cage: its points, one per unwelded render vertex. */
	TArray<FVector3f> ExpectedRenderPositions(const USubdivInfo& Info, const TArray<FVector3f>& Cage)
	{
		const TArray<FVector3f> Points = EvaluateStencilsOnCpu(Info, Info.MaxLevel, Cage);
		TArray<FVector3f> Render;
		for (const int32 Point : Info.Levels[Info.MaxLevel].RenderVertToPoint)
		{
			// An out-of-range point gives NaN, which fails the comparison instead of reading past
			// the array.
			Render.Add(Points.IsValidIndex(Point) ? Points[Point] : FVector3f(NAN));
		}
		return Render;
	}

	/** Every read-back, each refusing or succeeding as the others. */
	void ExpectEveryReadbackRefused(USubdivInfo* Info)
	{
		// Both position outputs start as sentinels and the tangents start empty. All four
		// read-backs must return false and leave them as they were.
		TArray<FVector3f> Positions = UntouchedPositions;
		TArray<FVector3f> Second = UntouchedPositions;
		TArray<FVector4f> Tangents;
		EXPECT_FALSE(FSubdivRenderBuffers::DebugReadbackRenderPositions(Info, Positions));
		EXPECT_FALSE(FSubdivRenderBuffers::DebugReadbackBothPositions(Info, Positions, Second));
		// A null Info has no cage, so an empty one is passed.
		EXPECT_FALSE(FSubdivRenderBuffers::DebugReadbackFromCage(Info, Info ? Info->CageVertices : TArray<FVector3f>(), Positions));
		EXPECT_FALSE(FSubdivRenderBuffers::DebugReadbackRenderTangents(Info, Tangents, Second));
		EXPECT_EQ(Positions, UntouchedPositions);
		EXPECT_EQ(Second, UntouchedPositions);
		EXPECT_TRUE(Tangents.IsEmpty());
	}
}

class SubdivReadbackPaths : public FSubdivRenderBuffersGpuTest
{
};

TEST_F(SubdivReadbackPaths, GatherPicksTheMappedRenderVertexForEachCagePoint)
{
	// There are three render vertices of xyz. The map {2, 0} sends cage point 0 to render vertex 2
	// and cage point 1 to render vertex 0, which gives 30, 31, 32 and then 10, 11, 12. The two
	// sentinel floats are replaced by six.
	const TArray<float> Cached = {10, 11, 12, 20, 21, 22, 30, 31, 32};
	TArray<float> Cage = UntouchedFloats;
	ASSERT_TRUE(FSubdivGatherCage::DebugGather(Cached, {2, 0}, Cage));
	ASSERT_EQ(Cage.Num(), 6);
	const float Expected[] = {30, 31, 32, 10, 11, 12};
	for (int32 Index = 0; Index < 6; ++Index)
	{
		EXPECT_NEAR(Cage[Index], Expected[Index], 1e-4) << "float " << Index;
	}
}

TEST_F(SubdivReadbackPaths, GatherOfACookedCageReturnsItsPositions)
{
	// Render vertices in reverse order, each cage point mapped to its own one.
	const FSubdivCage Source = MakeMixedSampleCage();
	TArray<float> Cached;
	TArray<int32> Map;
	const int32 NumPoints = Source.Positions.Num();
	// Render vertex r holds point N-1-r, and Map[r] = N-1-r. So cage point r maps to the render
	// vertex that holds point r, and the gather must return the source order.
	for (int32 Render = 0; Render < NumPoints; ++Render)
	{
		const FVector3f& Point = Source.Positions[NumPoints - 1 - Render];
		Cached.Append({Point.X, Point.Y, Point.Z});
		Map.Add(NumPoints - 1 - Render);
	}
	TArray<float> Cage;
	ASSERT_TRUE(FSubdivGatherCage::DebugGather(Cached, Map, Cage));
	ASSERT_EQ(Cage.Num(), 3 * NumPoints);
	for (int32 Point = 0; Point < NumPoints; ++Point)
	{
		EXPECT_EQ(FVector3f(Cage[3 * Point], Cage[3 * Point + 1], Cage[3 * Point + 2]), Source.Positions[Point]) << "cage point " << Point;
	}
}

TEST_F(SubdivReadbackPaths, GatherRefusesUnusableArraysWithoutTouchingTheOutput)
{
	struct FGatherCase
	{
		const char* Name;
		TArray<float> Cached;
		TArray<int32> Map;
	};
	// The cases are: a count that is not a multiple of 3, an empty map, no cached data, index 2
	// when only render vertices 0 and 1 exist, and a negative index.
	const FGatherCase Cases[] = {
		{"7 cached floats", {1, 2, 3, 4, 5, 6, 7}, {0}},
		{"empty map", {1, 2, 3}, {}},
		{"no cached positions", {}, {0}},
		{"map entry past the render vertices", {1, 2, 3, 4, 5, 6}, {0, 2}},
		{"negative map entry", {1, 2, 3}, {-1}},
	};
	for (const FGatherCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		FLogCapture Log;
		TArray<float> Cage = UntouchedFloats;
		EXPECT_FALSE(FSubdivGatherCage::DebugGather(Case.Cached, Case.Map, Cage));
		EXPECT_EQ(Cage, UntouchedFloats);
		// These refusals must log nothing.
		EXPECT_TRUE(Log.GetEntries().IsEmpty());
	}
}

TEST_F(SubdivReadbackPaths, RenderPositionsOfEveryLevelAreTheCpuPointsOfTheirRenderVertices)
{
	USubdivInfo* Info = CookAsset(MakeMixedSampleCage(), 3);
	ASSERT_NE(Info, nullptr);
	// Setting MaxLevel picks which cooked level the read-back uses, from 0 up to the 3 that was
	// cooked.
	for (int32 Level = 0; Level <= 3; ++Level)
	{
		SCOPED_TRACE(testing::Message() << "level " << Level);
		Info->MaxLevel = Level;
		TArray<FVector3f> Positions;
		ASSERT_TRUE(FSubdivRenderBuffers::DebugReadbackRenderPositions(Info, Positions));
		EXPECT_EQ(Positions.Num(), Info->Levels[Level].NumRenderVertsUnwelded);
		EXPECT_TRUE(PositionsMatch(Positions, ExpectedRenderPositions(*Info, Info->CageVertices), PositionRelativeTolerance, 1e-6));
	}
}

TEST_F(SubdivReadbackPaths, BothPositionBuffersAreEqualAfterInitialisation)
{
	USubdivInfo* Info = CookAsset(MakeCubeCage(ESubdivTestCubeUVs::Seams), 2);
	ASSERT_NE(Info, nullptr);
	TArray<FVector3f> First, Second;
	ASSERT_TRUE(FSubdivRenderBuffers::DebugReadbackBothPositions(Info, First, Second));
	EXPECT_EQ(First.Num(), Info->Levels[2].NumRenderVertsUnwelded);
	EXPECT_EQ(First, Second);
	EXPECT_TRUE(PositionsMatch(First, ExpectedRenderPositions(*Info, Info->CageVertices), PositionRelativeTolerance, 1e-6));
}

TEST_F(SubdivReadbackPaths, PositionsFromAMovedCageFollowTheCage)
{
	USubdivInfo* Info = CookAsset(MakeCubeCage(ESubdivTestCubeUVs::Seams), 2);
	ASSERT_NE(Info, nullptr);
	TArray<FVector3f> Cage = Info->CageVertices;
	for (int32 Point = 0; Point < Cage.Num(); ++Point)
	{
		// Each point gets a scale and an offset that depend on its index, so a wrong map or
		// stencil shows up as a position error.
		Cage[Point] = Cage[Point] * FVector3f(1.5f, 0.5f, 2.0f) + FVector3f(float(Point), 3.0f, -1.0f);
	}
	TArray<FVector3f> Positions;
	ASSERT_TRUE(FSubdivRenderBuffers::DebugReadbackFromCage(Info, Cage, Positions));
	EXPECT_TRUE(PositionsMatch(Positions, ExpectedRenderPositions(*Info, Cage), PositionRelativeTolerance, 1e-5));
}

TEST_F(SubdivReadbackPaths, ACageOnePointShortIsRefusedAndLoggedOnEveryCall)
{
	USubdivInfo* Info = CookAsset(MakeCubeCage(ESubdivTestCubeUVs::None), 1);
	ASSERT_NE(Info, nullptr);
	TArray<FVector3f> Short = Info->CageVertices;
	// The cube cage has 8 points, and one fewer must be refused with the error message checked
	// below.
	Short.Pop();
	FLogCapture Log;
	for (int32 Call = 1; Call <= 2; ++Call)
	{
		TArray<FVector3f> Positions = UntouchedPositions;
		EXPECT_FALSE(FSubdivRenderBuffers::DebugReadbackFromCage(Info, Short, Positions));
		EXPECT_EQ(Positions, UntouchedPositions);
		// The error count must equal the call number, so the error is logged on each refusal and
		// never only once.
		EXPECT_EQ(Log.Count(ELogVerbosity::Error, TEXT("Corvane: streamed cage has 7 points but the cook expects 8; not drawing")), Call);
	}
}

TEST_F(SubdivReadbackPaths, TangentsDecodeToUnitVectorsWithAHandednessAndNormalsMatchTheirGeometry)
{
	USubdivInfo* Info = CookAsset(MakeCubeCage(ESubdivTestCubeUVs::Seams), 2);
	ASSERT_NE(Info, nullptr);
	TArray<FVector4f> Tangents;
	TArray<FVector3f> Normals;
	ASSERT_TRUE(FSubdivRenderBuffers::DebugReadbackRenderTangents(Info, Tangents, Normals));
	const FSubdivLevel& Level = Info->Levels[2];
	ASSERT_EQ(Tangents.Num(), Level.NumRenderVertsUnwelded);
	ASSERT_EQ(Normals.Num(), Level.NumRenderVertsUnwelded);

	TArray<FVector3f> Positions;
	ASSERT_TRUE(FSubdivRenderBuffers::DebugReadbackRenderPositions(Info, Positions));
	const TArray<FVector3f> Points = EvaluateStencilsOnCpu(*Info, 2, Info->CageVertices);
	const TArray<FVector3d> PointNormals = AccumulateNormalsOnCpu(Points, Level.RenderIndices, Points.Num());
	for (int32 Vertex = 0; Vertex < Tangents.Num(); ++Vertex)
	{
		SCOPED_TRACE(testing::Message() << "render vertex " << Vertex);
		const FVector4f& Tangent = Tangents[Vertex];
		// A byte holds a component to within half of 1/127, so the length is 1 within about 1.5 %.
		EXPECT_NEAR(FVector3f(Tangent.X, Tangent.Y, Tangent.Z).Length(), 1.0f, 0.02f);
		// W must be exactly ±1, the handedness sign.
		EXPECT_EQ(FMath::Abs(Tangent.W), 1.0f);
		// Each render vertex's normal is compared with the CPU-accumulated normal of the cage
		// point it maps to.
		EXPECT_LT(AngleBetween(ToDouble(Normals[Vertex]), PointNormals[Level.RenderVertToPoint[Vertex]]), 1e-3);
	}
}

TEST_F(SubdivReadbackPaths, EveryReadbackRefusesAnAssetItCannotEvaluate)
{
	struct FRefusalCase
	{
		const char* Name;
		TFunction<void(USubdivInfo&)> Break;
	};
	// Each case breaks one field of a valid cook: a level out of range, an old stencil format,
	// zero render vertices, or a map of the wrong length.
	const FRefusalCase Cases[] = {
		{"MaxLevel -1", [](USubdivInfo& Info) { Info.MaxLevel = -1; }},
		{"MaxLevel past the levels", [](USubdivInfo& Info) { Info.MaxLevel = Info.Levels.Num(); }},
		{"stale stencil format", [](USubdivInfo& Info) { Info.StencilFormatVersion = USubdivInfo::CurrentStencilFormatVersion - 1; }},
		{"no render vertices", [](USubdivInfo& Info) { Info.Levels[Info.MaxLevel].NumRenderVertsUnwelded = 0; }},
		{"cage-to-render map of another length", [](USubdivInfo& Info) { Info.CtrlPointToRenderVertex = {0}; }},
	};
	for (const FRefusalCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		// Every case gets a fresh cook, so one case's break does not carry into the next.
		USubdivInfo* Info = CookAsset(MakeCubeCage(ESubdivTestCubeUVs::None), 1);
		ASSERT_NE(Info, nullptr);
		Case.Break(*Info);
		ExpectEveryReadbackRefused(Info);
	}
	// A null Info must be refused by every read-back as well.
	ExpectEveryReadbackRefused(nullptr);
}
