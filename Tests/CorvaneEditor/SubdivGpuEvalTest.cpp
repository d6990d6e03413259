// Synchronous GPU evaluation of a cooked asset's top level against the CPU evaluation of the same
// tables and the cook's reference points; normals against their geometry; every refusal.

#include "SubdivGpuEval.h"

#include "HAL/IConsoleManager.h"
#include "RenderingThread.h"
#include "SubdivCookedAsset.h"
#include "SubdivGatherCage.h"
#include "SubdivGpuEvalTestSupport.h"
#include "SubdivTestShapes.h"
#include "Tests/LogCapture.h"
#include "Tests/RHITestControl.h"
#include "UObject/ObjectSaveContext.h"
#include "UObject/Package.h"
#include "UObject/UObjectGlobals.h"

namespace
{
	// Each asset is cooked once up to this level. The first test then evaluates levels 1 to 3 by
	// lowering MaxLevel on the same asset.
	constexpr int32 HighestTestLevel = 3;
	/** The GPU sums the same weights in the same order as the CPU evaluator. */
	constexpr double PositionRelativeTolerance = 1e-6;
	// A looser bound for the cook's reference limit points, which come from a different evaluation
	// than the stencil tables. It is passed as the last argument of PositionsMatch, with 0.0
	// before it.
	constexpr double RefLimitTolerance = 1e-3;

	// Cooks the cage into a transient asset under one fixed name for all tests. The tests assert
	// that the result is not null before they use it.
	USubdivInfo* CookAsset(const FSubdivCage& Cage, int32 MaxLevel)
	{
		return CookTransientAsset(Cage, MaxLevel, TEXT("GpuEvalAsset"));
	}

	/** A sentinel a refused call must leave as it is. */
	const TArray<FVector3f> Untouched = {FVector3f(7, 8, 9)};

	// Sets r.Corvane.FlipNormals for one scope and restores the previous value on destruction, so
	// a failing test cannot leave the flip in force for the tests after it. The check stops the
	// run if the variable is not registered.
	class FScopedFlipVariable
	{
	public:
		explicit FScopedFlipVariable(int32 Value)
			: Variable(IConsoleManager::Get().FindConsoleVariable(TEXT("r.Corvane.FlipNormals")))
		{
			check(Variable);
			OldValue = Variable->GetInt();
			Variable->Set(Value, ECVF_SetByCode);
		}
		~FScopedFlipVariable() { Variable->Set(OldValue, ECVF_SetByCode); }

	private:
		IConsoleVariable* Variable;
		int32 OldValue = 0;
	};

	// Records a failed evaluation as a non-fatal failure and still returns the array, so the
	// caller's count checks report what came back.
	TArray<FVector3f> EvalNormalsOrFail(USubdivInfo* Info)
	{
		TArray<FVector3f> Normals;
		EXPECT_TRUE(FSubdivGpuEval::EvalNormals(Info, Normals));
		return Normals;
	}
}

// Adds nothing to FSubdivRenderBuffersGpuTest, whose setup these tests run under.
class SubdivGpuEval : public FSubdivRenderBuffersGpuTest
{
};

TEST_F(SubdivGpuEval, EveryLevelMatchesTheCpuEvaluationAndTheCookReference)
{
	const FSubdivTestShape Shapes[] = {
		{"mixed sample", MakeMixedSampleCage()},
		{"cube", MakeCubeCage(ESubdivTestCubeUVs::Seams)},
		{"valence-5 pole", MakePoleCage(5)},
	};
	for (const FSubdivTestShape& Shape : Shapes)
	{
		USubdivInfo* Info = CookAsset(Shape.Cage, HighestTestLevel);
		ASSERT_NE(Info, nullptr);
		for (int32 Level = 1; Level <= HighestTestLevel; ++Level)
		{
			SCOPED_TRACE(testing::Message() << Shape.Name << ", level " << Level);
			// Positions.Num() is then checked against Levels[Level].NumOutVerts, which shows that
			// the evaluation follows MaxLevel rather than the highest cooked level.
			Info->MaxLevel = Level;
			TArray<FVector3f> Positions;
			ASSERT_TRUE(FSubdivGpuEval::EvalPositions(Info, Positions));
			ASSERT_EQ(Positions.Num(), Info->Levels[Level].NumOutVerts);
			// The first comparison is against the CPU run of the same stencils on the same cage
			// vertices. The second is against the limit points stored by the cook.
			EXPECT_TRUE(PositionsMatch(Positions, EvaluateStencilsOnCpu(*Info, Level, Info->CageVertices), PositionRelativeTolerance, 1e-6));
			EXPECT_TRUE(PositionsMatch(Positions, Info->Levels[Level].RefLimitPositions, 0.0, RefLimitTolerance));
		}
	}
}

TEST_F(SubdivGpuEval, NormalsOfACubeAreUnitLengthAndPointOutward)
{
	USubdivInfo* Info = CookAsset(MakeCubeCage(ESubdivTestCubeUVs::None), 2);
	ASSERT_NE(Info, nullptr);
	TArray<FVector3f> Positions;
	ASSERT_TRUE(FSubdivGpuEval::EvalPositions(Info, Positions));
	TArray<FVector3f> Normals;
	ASSERT_TRUE(FSubdivGpuEval::EvalNormals(Info, Normals));
	ASSERT_EQ(Normals.Num(), Info->Levels[2].NumOutVerts);

	FVector3d Centroid = FVector3d::ZeroVector;
	for (const FVector3f& Position : Positions)
	{
		Centroid += ToDouble(Position);
	}
	// The centroid is the mean of the evaluated points, from which the outward direction of each
	// vertex is judged.
	Centroid /= double(Positions.Num());
	int32 NumOutward = 0;
	for (int32 Vertex = 0; Vertex < Normals.Num(); ++Vertex)
	{
		EXPECT_NEAR(ToDouble(Normals[Vertex]).Length(), 1.0, 1e-3) << "vertex " << Vertex;
		const FVector3d FromCentroid = ToDouble(Positions[Vertex]) - Centroid;
		// Points within 1e-3 of the centroid have no usable outward direction, so they are not
		// counted as outward.
		if (FromCentroid.Length() > 1e-3 && FVector3d::DotProduct(FromCentroid, ToDouble(Normals[Vertex])) > 0.0)
		{
			++NumOutward;
		}
	}
	// More than 90 percent must point outward, in integer arithmetic. For example, with 100
	// normals the bound is 90, so at least 91 must pass.
	EXPECT_GT(NumOutward, Normals.Num() * 9 / 10);

	// The normals are the area-weighted sums over the welded triangles of the evaluated points.
	const TArray<FVector3d> Expected = AccumulateNormalsOnCpu(Positions, Info->Levels[2].RenderIndices, Positions.Num());
	for (int32 Vertex = 0; Vertex < Normals.Num(); ++Vertex)
	{
		// Only the angle is compared, because the CPU sums are area-weighted and not normalized,
		// while the GPU normals are unit length.
		EXPECT_LT(AngleBetween(ToDouble(Normals[Vertex]), Expected[Vertex]), 1e-3) << "vertex " << Vertex;
	}
}

TEST_F(SubdivGpuEval, FlipVariableAndAssetFlagDecideTheNormalsSign)
{
	USubdivInfo* Info = CookAsset(MakeCubeCage(ESubdivTestCubeUVs::None), 1);
	ASSERT_NE(Info, nullptr);
	for (const bool bAssetFlip : {false, true})
	{
		SCOPED_TRACE(testing::Message() << "asset flag " << bAssetFlip);
		Info->bFlipNormals = bAssetFlip;
		TArray<FVector3f> Deferred, Off, On;
		{
			// A value of -1 leaves the choice to the asset's bFlipNormals, 0 never flips and 1
			// always flips. The checks below compare with exact equality, since negation is exact
			// in floating point.
			FScopedFlipVariable Scoped(-1);
			Deferred = EvalNormalsOrFail(Info);
		}
		{
			FScopedFlipVariable Scoped(0);
			Off = EvalNormalsOrFail(Info);
		}
		{
			FScopedFlipVariable Scoped(1);
			On = EvalNormalsOrFail(Info);
		}
		ASSERT_EQ(Off.Num(), Info->Levels[1].NumOutVerts);
		ASSERT_EQ(Deferred.Num(), Off.Num());
		ASSERT_EQ(On.Num(), Off.Num());
		for (int32 Vertex = 0; Vertex < Off.Num(); ++Vertex)
		{
			EXPECT_EQ(On[Vertex], -Off[Vertex]) << "vertex " << Vertex;
			EXPECT_EQ(Deferred[Vertex], bAssetFlip ? -Off[Vertex] : Off[Vertex]) << "vertex " << Vertex;
		}
	}
}

TEST_F(SubdivGpuEval, RefusesWithoutMessageAndLeavesTheOutputAlone)
{
	struct FRefusalCase
	{
		const char* Name;
		TFunction<void(USubdivInfo&)> Break;
	};
	// Each case breaks one field of a freshly cooked level-2 cube. Setting MaxLevel to
	// Levels.Num() is one past the last cooked level.
	const FRefusalCase Cases[] = {
		{"level 0 asset", [](USubdivInfo& Info) { Info.MaxLevel = 0; }},
		{"MaxLevel -1", [](USubdivInfo& Info) { Info.MaxLevel = -1; }},
		{"MaxLevel past the levels", [](USubdivInfo& Info) { Info.MaxLevel = Info.Levels.Num(); }},
		{"stale stencil format", [](USubdivInfo& Info) { Info.StencilFormatVersion = USubdivInfo::CurrentStencilFormatVersion - 1; }},
		{"never cooked", [](USubdivInfo& Info) { Info.StencilFormatVersion = 0; }},
		{"counts shorter than the points", [](USubdivInfo& Info) { Info.Levels[1].StencilCounts.Pop(); }},
		{"weights shorter than the stencils", [](USubdivInfo& Info) { Info.Levels[2].StencilWeights.Pop(); }},
		{"empty cage", [](USubdivInfo& Info) { Info.CageVertices.Empty(); }},
	};
	for (const FRefusalCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		USubdivInfo* Info = CookAsset(MakeCubeCage(ESubdivTestCubeUVs::None), 2);
		ASSERT_NE(Info, nullptr);
		Case.Break(*Info);
		FLogCapture Log;
		TArray<FVector3f> Positions = Untouched;
		TArray<FVector3f> Normals = Untouched;
		EXPECT_FALSE(FSubdivGpuEval::EvalPositions(Info, Positions));
		EXPECT_FALSE(FSubdivGpuEval::EvalNormals(Info, Normals));
		EXPECT_EQ(Positions, Untouched);
		EXPECT_EQ(Normals, Untouched);
		// A refusal is silent: no error is logged, and both output arrays keep the sentinel.
		EXPECT_TRUE(Log.Messages(ELogVerbosity::Error).IsEmpty()) << ToStdString(Log.Messages(ELogVerbosity::Error));
	}
	TArray<FVector3f> Positions = Untouched;
	EXPECT_FALSE(FSubdivGpuEval::EvalPositions(nullptr, Positions));
	// EvalNormals is given the positions array as its output, so one sentinel check covers both
	// null refusals.
	EXPECT_FALSE(FSubdivGpuEval::EvalNormals(nullptr, Positions));
	EXPECT_EQ(Positions, Untouched);
}

TEST_F(SubdivGpuEval, NormalsRefuseALevelWhoseTrianglesDoNotMatchTheirCount)
{
	USubdivInfo* Info = CookAsset(MakeCubeCage(ESubdivTestCubeUVs::None), 1);
	ASSERT_NE(Info, nullptr);
	// Removing one render index leaves a count that no longer matches the triangles. Normals need
	// those triangles, but positions do not, so EvalPositions still succeeds on the same asset.
	Info->Levels[1].RenderIndices.Pop();
	TArray<FVector3f> Normals = Untouched;
	EXPECT_FALSE(FSubdivGpuEval::EvalNormals(Info, Normals));
	EXPECT_EQ(Normals, Untouched);
	TArray<FVector3f> Positions;
	EXPECT_TRUE(FSubdivGpuEval::EvalPositions(Info, Positions));
}

TEST_F(SubdivGpuEval, ReleasedLevelsAreBroughtBackBeforeTheEvaluation)
{
	USubdivInfo* Info = CookAsset(MakeCubeCage(ESubdivTestCubeUVs::None), 2);
	ASSERT_NE(Info, nullptr);
	// The reference is copied before the release, so it outlives the emptied level arrays.
	const TArray<FVector3f> Reference = Info->Levels[2].RefLimitPositions;
	// The payloads take the arrays, so the levels above 0 can be released and restored.
	Info->PreSave(FObjectPreSaveContext());
	// At least one level must actually be released, or the evaluation below would not show that
	// released levels are brought back.
	ASSERT_GT(Info->ReleaseLevelsAbove(0), 0);
	ASSERT_TRUE(Info->Levels[2].StencilWeights.IsEmpty());
	TArray<FVector3f> Positions;
	ASSERT_TRUE(FSubdivGpuEval::EvalPositions(Info, Positions));
	EXPECT_TRUE(PositionsMatch(Positions, Reference, 0.0, RefLimitTolerance));
}

TEST_F(SubdivGpuEval, RunsItsCommandsOnTheRenderingThreadWhileTheCallerWaits)
{
	USubdivInfo* Info = CookAsset(MakeCubeCage(ESubdivTestCubeUVs::None), 2);
	ASSERT_NE(Info, nullptr);
	// The results are asserted only after StopRenderingThread, so the thread is stopped even when
	// one of the calls fails.
	StartRenderingThread();
	TArray<FVector3f> Positions;
	TArray<FVector3f> Normals;
	const bool bPositions = FSubdivGpuEval::EvalPositions(Info, Positions);
	const bool bNormals = FSubdivGpuEval::EvalNormals(Info, Normals);
	TArray<FVector3f> Render;
	const bool bRender = FSubdivRenderBuffers::DebugReadbackRenderPositions(Info, Render);
	StopRenderingThread();
	ASSERT_TRUE(bPositions);
	ASSERT_TRUE(bNormals);
	ASSERT_TRUE(bRender);
	EXPECT_TRUE(PositionsMatch(Positions, EvaluateStencilsOnCpu(*Info, 2, Info->CageVertices), PositionRelativeTolerance, 1e-6));
	EXPECT_EQ(Normals.Num(), Positions.Num());
	// The render read-back holds one point per unwelded render vertex, not one per evaluated
	// point.
	EXPECT_EQ(Render.Num(), Info->Levels[2].NumRenderVertsUnwelded);
}

TEST_F(SubdivGpuEval, ALostReadbackIsLoggedAndLeavesTheOutputAlone)
{
	USubdivInfo* Info = CookAsset(MakeCubeCage(ESubdivTestCubeUVs::None), 1);
	ASSERT_NE(Info, nullptr);
	{
		FLogCapture Log;
		TArray<FVector3f> Positions = Untouched;
		// Loses only the next buffer read-back. The logged line names the evaluator that lost it,
		// and the output keeps the sentinel.
		FRHITestControl::LoseNextBufferReadbacks(1);
		EXPECT_FALSE(FSubdivGpuEval::EvalPositions(Info, Positions));
		EXPECT_EQ(Positions, Untouched);
		EXPECT_EQ(ToStdString(Log.Messages(ELogVerbosity::Error)), ToStdString(FString(TEXT("FSubdivGpuEval::EvalPositions: GPU readback failed")) + TEXT("\n")));
	}
	{
		// The positions' read-back is the first EvalNormals makes: it ends with that failure alone.
		FLogCapture Log;
		TArray<FVector3f> Normals = Untouched;
		FRHITestControl::LoseNextBufferReadbacks(1);
		EXPECT_FALSE(FSubdivGpuEval::EvalNormals(Info, Normals));
		EXPECT_EQ(Normals, Untouched);
		EXPECT_EQ(ToStdString(Log.Messages(ELogVerbosity::Error)), ToStdString(FString(TEXT("FSubdivGpuEval::EvalPositions: GPU readback failed")) + TEXT("\n")));
	}
	{
		// The normals' own read-back follows the positions' one.
		FLogCapture Log;
		TArray<FVector3f> Normals = Untouched;
		FRHITestControl::LoseBufferReadbacksAfter(1, 1);
		EXPECT_FALSE(FSubdivGpuEval::EvalNormals(Info, Normals));
		EXPECT_EQ(Normals, Untouched);
		EXPECT_EQ(ToStdString(Log.Messages(ELogVerbosity::Error)), ToStdString(FString(TEXT("FSubdivGpuEval::EvalNormals: GPU readback failed")) + TEXT("\n")));
	}
	{
		FLogCapture Log;
		TArray<float> Cage = {-1.0f};
		FRHITestControl::LoseNextBufferReadbacks(1);
		// The gather reports its own read-back failure and leaves its output array as it was.
		EXPECT_FALSE(FSubdivGatherCage::DebugGather({1, 2, 3}, {0}, Cage));
		EXPECT_EQ(Cage, TArray<float>{-1.0f});
		EXPECT_EQ(ToStdString(Log.Messages(ELogVerbosity::Error)), ToStdString(FString(TEXT("FSubdivGatherCage::DebugGather: GPU readback failed")) + TEXT("\n")));
	}
	{
		// The render buffers' read-backs fail without a message of their own.
		FLogCapture Log;
		TArray<FVector3f> First = Untouched;
		TArray<FVector3f> Second = Untouched;
		FRHITestControl::LoseNextBufferReadbacks(1);
		EXPECT_FALSE(FSubdivRenderBuffers::DebugReadbackBothPositions(Info, First, Second));
		EXPECT_EQ(First, Untouched);
		EXPECT_EQ(Second, Untouched);
		EXPECT_TRUE(Log.Messages(ELogVerbosity::Error).IsEmpty()) << ToStdString(Log.Messages(ELogVerbosity::Error));
	}
	// Resets the count of lost read-backs to zero, so no loss left over from the cases above
	// reaches the final evaluation, which must succeed again.
	FRHITestControl::LoseNextBufferReadbacks(0);
	TArray<FVector3f> Positions;
	EXPECT_TRUE(FSubdivGpuEval::EvalPositions(Info, Positions));
}
