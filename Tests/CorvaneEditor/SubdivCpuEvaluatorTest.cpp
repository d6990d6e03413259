/*
 * Tests a CPU stencil evaluator. EvalStencils writes, for each output point in a half-open range,
 * the weighted sum of source points that its stencil entries name. EvalLevelPoints evaluates a
 * whole level of a cooked asset from a given cage. The tests check range handling, the rounding
 * order of the sums, bit-exact agreement with the cook's bind-pose positions, following a
 * translated cage, and refusal of malformed input. A sentinel value shows whether any output was
 * written.
 */
#include "SubdivCpuEvaluator.h"

#include "SubdivCookedAsset.h"
#include "SubdivInfo.h"
#include "SubdivTestShapes.h"
#include "UObject/Package.h"
#include "UObject/UObjectGlobals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace
{
	/**
	 * Cage          stencils of level 1
	 *   2-----3     point 0 = (cage 0 + cage 1) / 2
	 *   |     |     point 1 = (cage 2 + cage 3) / 2
	 *   0-----1     point 2 = cage 3
	 */
	const FVector3f QuadCage[] = {{0, 0, 0}, {4, 0, 0}, {0, 4, 0}, {4, 4, 2}};
	// Output point p uses QuadSizes[p] entries starting at QuadOffsets[p] in the index and weight
	// tables. For example, point 1 reads entries 2 and 3: 0.5 * (0,4,0) + 0.5 * (4,4,2) = (2,4,1).
	const int32 QuadSizes[] = {2, 2, 1};
	const int32 QuadOffsets[] = {0, 2, 4};
	const int32 QuadIndices[] = {0, 1, 2, 3, 3};
	const float QuadWeights[] = {0.5f, 0.5f, 0.5f, 0.5f, 1.0f};

	// No stencil here can produce this value, so finding it in an output means that output was not
	// written.
	const FVector3f Untouched(-7.0f, -7.0f, -7.0f);

	// Serial gives every cooked asset its own name in the transient package, so repeated cooks in
	// one process do not collide. On failure this records a non-fatal expectation with the cook
	// error and returns null, so callers must still ASSERT on the result.
	USubdivInfo* CookAsset(const FSubdivCage& Cage, int32 MaxLevel)
	{
		static int32 Serial = 0;
		FString Error;
		USubdivInfo* Info = MakeCookedAsset(Cage, MaxLevel, GetTransientPackage(), *FString::Printf(TEXT("CpuEvaluatorAsset%d"), ++Serial), Error);
		EXPECT_NE(Info, nullptr) << TCHAR_TO_UTF8(*Error);
		return Info;
	}
}

TEST(SubdivCpuEvaluator, EvalStencilsWritesTheWeightedSumsOfTheRequestedRangeOnly)
{
	FVector3f Points[3] = {Untouched, Untouched, Untouched};
	// The range is start-inclusive and end-exclusive: [1,3) writes points 1 and 2 and leaves point
	// 0 alone.
	ASSERT_TRUE(FSubdivCpuEvaluator::EvalStencils(QuadCage, Points, QuadSizes, QuadOffsets, QuadIndices, QuadWeights, 1, 3));
	EXPECT_EQ(Points[0], Untouched);
	EXPECT_EQ(Points[1], FVector3f(2.0f, 4.0f, 1.0f));
	EXPECT_EQ(Points[2], FVector3f(4.0f, 4.0f, 2.0f));

	// Start equal to End is accepted and returns true, but evaluates no point.
	ASSERT_TRUE(FSubdivCpuEvaluator::EvalStencils(QuadCage, Points, QuadSizes, QuadOffsets, QuadIndices, QuadWeights, 0, 0));
	EXPECT_EQ(Points[0], Untouched) << "an empty range writes nothing";
}

TEST(SubdivCpuEvaluator, EvalStencilsRefusesANegativeOrReversedRange)
{
	const struct
	{
		const char* Name;
		int32 Start;
		int32 End;
	} Cases[] = {{"negative start", -1, 2}, {"reversed", 2, 1}};
	for (const auto& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		FVector3f Points[3] = {Untouched, Untouched, Untouched};
		EXPECT_FALSE(FSubdivCpuEvaluator::EvalStencils(QuadCage, Points, QuadSizes, QuadOffsets, QuadIndices, QuadWeights, Case.Start, Case.End));
		for (const FVector3f& Point : Points)
		{
			EXPECT_EQ(Point, Untouched);
		}
	}
}

/**
 * -(1 + 2^-11) + (1 + 2^-12)^2: the product's exact value is 1 + 2^-11 + 2^-24, which rounds to
 * 1 + 2^-11 in float, so a rounded product cancels the first term exactly; a fused multiply-add
 * would keep the 2^-24.
 */
TEST(SubdivCpuEvaluator, EvalStencilsRoundsEachProductBeforeAddingIt)
{
	// Small is 2^-12. Source 0 is 1 + 2^-11 in every component, and the weights are -1 and 1 +
	// 2^-12.
	const float Small = std::ldexp(1.0f, -12);
	const FVector3f Source[] = {FVector3f(1.0f + 2.0f * Small), FVector3f(1.0f + Small)};
	const int32 Sizes[] = {2};
	const int32 Offsets[] = {0};
	const int32 Indices[] = {0, 1};
	const float Weights[] = {-1.0f, 1.0f + Small};
	FVector3f Point = Untouched;
	ASSERT_TRUE(FSubdivCpuEvaluator::EvalStencils(Source, &Point, Sizes, Offsets, Indices, Weights, 0, 1));
	// The result is zero only if the second product is rounded to float before it is added to the
	// first.
	EXPECT_EQ(Point, FVector3f(0.0f, 0.0f, 0.0f));
}

TEST(SubdivCpuEvaluator, LevelPointsOfTheBindPoseAreTheCookedPositions)
{
	const FSubdivTestShape Shapes[] = {{"CubeSeams", MakeCubeCage(ESubdivTestCubeUVs::Seams)}, {"MixedSample", MakeMixedSampleCage()},
		{"Torus200", MakeTorusCage(200)}};
	for (const FSubdivTestShape& Shape : Shapes)
	{
		SCOPED_TRACE(Shape.Name);
		USubdivInfo* Info = CookAsset(Shape.Cage, 3);
		ASSERT_NE(Info, nullptr);
		for (int32 Level = 0; Level <= 3; ++Level)
		{
			// The cook evaluates each level from the one below with the same sums, so the two agree bit for bit.
			TArray<FVector3f> Points;
			// EXPECT_EQ on the arrays compares every coordinate exactly, with no tolerance.
			ASSERT_TRUE(FSubdivCpuEvaluator::EvalLevelPoints(*Info, Level, Info->CageVertices, Points)) << "level " << Level;
			EXPECT_EQ(Points, Info->Levels[Level].RefLimitPositions) << "level " << Level;
		}
	}
}

TEST(SubdivCpuEvaluator, LevelPointsFollowAMovedCage)
{
	USubdivInfo* Info = CookAsset(MakeCubeCage(ESubdivTestCubeUVs::None), 2);
	ASSERT_NE(Info, nullptr);
	// Catmull-Clark reproduces translations exactly up to rounding: every point moves with the cage.
	const FVector3f Offset(10.0f, -20.0f, 30.0f);
	// The whole cage is shifted by one offset, so each level point should shift by that same
	// offset.
	TArray<FVector3f> Moved = Info->CageVertices;
	for (FVector3f& Position : Moved)
	{
		Position += Offset;
	}
	TArray<FVector3f> Points;
	ASSERT_TRUE(FSubdivCpuEvaluator::EvalLevelPoints(*Info, 2, Moved, Points));
	// On success the output holds exactly one position per output vertex of the level.
	ASSERT_EQ(Points.Num(), Info->Levels[2].NumOutVerts);
	for (int32 Point = 0; Point < Points.Num(); ++Point)
	{
		const FVector3f Expected = Info->Levels[2].RefLimitPositions[Point] + Offset;
		EXPECT_NEAR(Points[Point].X, Expected.X, 1e-4f) << "point " << Point;
		EXPECT_NEAR(Points[Point].Y, Expected.Y, 1e-4f) << "point " << Point;
		EXPECT_NEAR(Points[Point].Z, Expected.Z, 1e-4f) << "point " << Point;
	}
}

TEST(SubdivCpuEvaluator, LevelPointsRefuseWhatCannotBeEvaluated)
{
	const struct
	{
		const char* Name;
		int32 Level;
		int32 CageShortBy;
		// Damage edits the freshly cooked asset before evaluation, and CageShortBy trims points
		// off the end of the cage passed in. Damaging level 1 also makes level 2 fail, because
		// evaluating level 2 goes through level 1.
		void (*Damage)(USubdivInfo&);
	} Cases[] = {
		{"level below zero", -1, 0, nullptr},
		{"level the asset lacks", 3, 0, nullptr},
		{"cage one point short", 2, 1, nullptr},
		{"released tables", 2, 0, [](USubdivInfo& Info) { Info.Levels[1].StencilIndices.Empty(); }},
		{"index past the level below", 2, 0, [](USubdivInfo& Info) { Info.Levels[2].StencilIndices[0] = Info.Levels[1].NumOutVerts; }},
		{"negative index", 1, 0, [](USubdivInfo& Info) { Info.Levels[1].StencilIndices.Last() = -1; }},
		{"stencil past the entries", 1, 0, [](USubdivInfo& Info) { Info.Levels[1].StencilCounts.Last() += 1; }},
		{"counts shorter than the points", 1, 0, [](USubdivInfo& Info) { Info.Levels[1].StencilCounts.Pop(); }},
	};
	for (const auto& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		// Every case cooks a new asset, so one case's damage never reaches the next case.
		USubdivInfo* Info = CookAsset(MakeCubeCage(ESubdivTestCubeUVs::None), 2);
		ASSERT_NE(Info, nullptr);
		if (Case.Damage)
		{
			Case.Damage(*Info);
		}
		TArray<FVector3f> Cage = Info->CageVertices;
		Cage.SetNum(Cage.Num() - Case.CageShortBy);
		// The output starts as one sentinel element, so a refusal must keep both its length and
		// its content.
		TArray<FVector3f> Points = {Untouched};
		EXPECT_FALSE(FSubdivCpuEvaluator::EvalLevelPoints(*Info, Case.Level, Cage, Points));
		EXPECT_EQ(Points, TArray<FVector3f>({Untouched})) << "the output is left as it was";
	}
}
