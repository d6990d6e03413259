// The evaluation passes against CPU evaluations of the same cooked tables: positions, normals, the
// unwelded gather and packed UV tangents of every level; the cage passes; the flip rule; resource
// states; and a level too large for one row of thread groups.

#include "SubdivGpuEvalTestSupport.h"

#include "GlobalShader.h"
#include "HAL/IConsoleManager.h"
#include "RenderGraphBuilder.h"
#include "RenderGraphUtils.h"
#include "SubdivComputeShaders.h"
#include "SubdivCookedAsset.h"
#include "UObject/UObjectGlobals.h"
#include "SubdivInfo.h"
#include "SubdivTestShapes.h"
#include "Tests/LogCapture.h"
#include "Tests/RHITestControl.h"
#include "Tests/RenderGraphTestControl.h"
#include "UObject/Package.h"

#include <cmath>

namespace
{
	// Levels 0 through 3 are checked for each shape.
	constexpr int32 HighestTestLevel = 3;
	/** Positions: the GPU sums the same weights in the same order, so anything above rounding is a fault. */
	constexpr double PositionRelativeTolerance = 1e-6;
	/** Against the cook's own bind-pose evaluation. */
	constexpr double RefLimitTolerance = 1e-3;

	// Each cook gets a unique transient name from Serial. On failure this logs the error as a
	// non-fatal expectation and returns null.
	USubdivInfo* CookTestAsset(const FSubdivCage& Cage, int32 MaxLevel)
	{
		static int32 Serial = 0;
		FString Error;
		USubdivInfo* Info = MakeCookedAsset(Cage, MaxLevel, GetTransientPackage(), *FString::Printf(TEXT("EvalPassesAsset%d"), ++Serial), Error);
		EXPECT_NE(Info, nullptr) << ToStdString(Error);
		return Info;
	}

	// Returns a shifted copy and leaves the input as it was.
	TArray<FVector3f> Moved(const TArray<FVector3f>& Points, const FVector3f& Offset)
	{
		TArray<FVector3f> Result = Points;
		for (FVector3f& Point : Result)
		{
			Point += Offset;
		}
		return Result;
	}

	/**
	 * Two cage points (0,0,0) and (1,1,1); level 0 copies them and draws one degenerate triangle.
	 * The cage-to-render map picks render vertex 2 for cage point 0 and render vertex 0 for point 1.
	 */
	USubdivInfo* MakeTwoPointInfo()
	{
		USubdivInfo* Info = NewObject<USubdivInfo>(GetTransientPackage());
		Info->StencilFormatVersion = USubdivInfo::CurrentStencilFormatVersion;
		Info->CageVertices = {FVector3f(0, 0, 0), FVector3f(1, 1, 1)};
		Info->NumCageVertices = 2;
		// Indexed by cage point, this gives the render vertex that the point is read from. Render
		// vertex 1 is the target of no cage point.
		Info->CtrlPointToRenderVertex = {2, 0};
		Info->NumRenderVertices = 3;
		FSubdivLevel& Level = Info->Levels.AddDefaulted_GetRef();
		Level.NumOutVerts = 2;
		// Single-entry stencils of weight 1 make each level-0 point an exact copy of its cage
		// point.
		Level.StencilCounts = {1, 1};
		Level.StencilOffsets = {0, 1};
		Level.StencilIndices = {0, 1};
		Level.StencilWeights = {1.0f, 1.0f};
		// Vertex 1 appears twice, so this triangle has zero area.
		Level.RenderIndices = {0, 1, 1};
		Level.RenderIndicesUnwelded = {0, 1, 1};
		Level.NumRenderTriangles = 1;
		Level.NumRenderVertsUnwelded = 2;
		// Each unwelded render vertex shows the welded point of the same index.
		Level.RenderVertToPoint = {0, 1};
		Level.RenderUVs = {FVector2f(0, 0), FVector2f(1, 0)};
		return Info;
	}

	/** A float3 buffer as the skin cache would hand it over: three floats per render vertex, readable by compute. */
	struct FCachedPositions
	{
		// The buffer is held alongside its view, so it stays alive as long as the SRV is in use.
		FBufferRHIRef Buffer;
		FShaderResourceViewRHIRef SRV;
	};

	FCachedPositions MakeCachedPositions(const TArray<FVector3f>& Positions)
	{
		TResourceArray<FVector3f> Contents;
		Contents.Append(Positions);
		FRHIResourceCreateInfo CreateInfo(TEXT("TestCachedPositions"), &Contents);
		FCachedPositions Cached;
		// The size is 12 bytes per vertex, three 4-byte floats. The buffer is filled from Contents
		// and created in SRVCompute, ready for a compute read.
		Cached.Buffer = FRHICommandListImmediate::Get().CreateBuffer(uint32(Positions.Num()) * 12u, BUF_VertexBuffer | BUF_ShaderResource, 0,
			ERHIAccess::SRVCompute, CreateInfo);
		// A 4-byte stride with PF_R32_FLOAT views the buffer as a flat float array, so render
		// vertex r occupies floats 3r to 3r+2.
		Cached.SRV = RHICreateShaderResourceView(Cached.Buffer, 4, PF_R32_FLOAT);
		return Cached;
	}

	/** The flip console variable, null while nothing has registered it. */
	IConsoleVariable* FindFlipVariable()
	{
		return IConsoleManager::Get().FindConsoleVariable(TEXT("r.Corvane.FlipNormals"));
	}

	/** Sets the flip variable for one scope and puts the old value back. */
	class FScopedFlipVariable
	{
	public:
		// The old integer value is read before the new one is set, and the destructor restores it.
		// InVariable must not be null.
		FScopedFlipVariable(IConsoleVariable* InVariable, int32 Value)
			: Variable(InVariable), OldValue(InVariable->GetInt())
		{
			Variable->Set(Value, ECVF_SetByCode);
		}
		~FScopedFlipVariable() { Variable->Set(OldValue, ECVF_SetByCode); }

	private:
		IConsoleVariable* Variable;
		int32 OldValue;
	};
}

class SubdivEvalPasses : public FSubdivRenderBuffersGpuTest
{
};

TEST_F(SubdivEvalPasses, EveryCookedLevelMatchesTheCpuEvaluationOfItsTables)
{
	struct FShapeCase
	{
		const char* Name;
		FSubdivCage Cage;
		// Marks shapes for which at least one negative tangent handedness must appear.
		bool bHasMirroredUVs;
	};
	const FShapeCase Shapes[] = {
		{"mixed sample: UV seams, two materials, triangles and a pentagon", MakeMixedSampleCage(), false},
		{"mirrored UVs", MakeSharedUVCage(), true},
	};
	for (const FShapeCase& Shape : Shapes)
	{
		USubdivInfo* Info = CookTestAsset(Shape.Cage, HighestTestLevel);
		ASSERT_NE(Info, nullptr);
		// Counts are summed over all levels, so the mirrored check after the loop needs a negative
		// sign on only one level.
		FTangentSummary AllLevels;
		for (int32 Level = 0; Level <= HighestTestLevel; ++Level)
		{
			SCOPED_TRACE(testing::Message() << Shape.Name << ", level " << Level);
			const FSubdivLevel& Cooked = Info->Levels[Level];
			FSubdivRenderBuffers& Buffers = MakeBuffers();
			InitBuffers(Buffers, Info, Level);
			ASSERT_TRUE(Buffers.bInitialised);
			// Slot 0 holds the bind pose that InitBuffers evaluated.
			const FEvaluatedLevel Evaluated = ReadEvaluatedLevel(Buffers, 0);

			// The first check compares with a CPU evaluation of the same tables under the tight
			// relative tolerance. The second compares with the cook's stored positions under
			// RefLimitTolerance.
			EXPECT_TRUE(PositionsMatch(Evaluated.WeldedPositions, EvaluateStencilsOnCpu(*Info, Level, Info->CageVertices), PositionRelativeTolerance, 1e-6));
			EXPECT_TRUE(PositionsMatch(Evaluated.WeldedPositions, Cooked.RefLimitPositions, 0.0, RefLimitTolerance));
			// false means the normals are expected to follow the winding, not oppose it.
			EXPECT_TRUE(NormalsMatch(Evaluated, Cooked.RenderIndices, false));
			EXPECT_TRUE(UnweldedGatherMatches(Evaluated, Cooked.RenderVertToPoint));
			FTangentSummary Summary;
			EXPECT_TRUE(TangentsMatch(Evaluated, Cooked.RenderUVs, Cooked.RenderIndicesUnwelded, Summary));
			AllLevels.NumDecisive += Summary.NumDecisive;
			AllLevels.NumNegative += Summary.NumNegative;
			if (Level == 0)
			{
				// Level 0 reproduces the cage: every render vertex sits on its cage point.
				ASSERT_EQ(Evaluated.RenderPositions.Num(), Cooked.NumRenderVertsUnwelded);
				for (int32 Vertex = 0; Vertex < Cooked.NumRenderVertsUnwelded; ++Vertex)
				{
					EXPECT_EQ(Evaluated.RenderPositions[Vertex], Info->CageVertices[Cooked.RenderVertToPoint[Vertex]]) << "render vertex " << Vertex;
				}
			}
		}
		if (Shape.bHasMirroredUVs)
		{
			EXPECT_GT(AllLevels.NumNegative, 0) << Shape.Name << ": a mirrored island must give negative handedness";
		}
	}
}

TEST_F(SubdivEvalPasses, UploadedCageEvaluatesIntoTheChosenPositionBufferOnly)
{
	USubdivInfo* Info = CookTestAsset(MakeMixedSampleCage(), 2);
	ASSERT_NE(Info, nullptr);
	FSubdivRenderBuffers& Buffers = MakeBuffers();
	InitBuffers(Buffers, Info, 2);
	ASSERT_TRUE(Buffers.bInitialised);
	const TArray<FVector3f> BindPose = ReadRenderPositions(Buffers, 0);
	// After init both position slots hold the bind pose, so later reads can tell which slot the
	// dispatch wrote.
	ASSERT_EQ(ReadRenderPositions(Buffers, 1), BindPose);

	const FVector3f Offset(11.0f, -23.0f, 7.0f);
	const TArray<FVector3f> MovedCage = Moved(Info->CageVertices, Offset);
	FRDGTestControl::Reset();
	bool bAccepted = false;
	// The last argument selects the destination slot, here slot 1.
	ExecuteGraph([&](FRDGBuilder& GraphBuilder) { bAccepted = Buffers.DispatchFromCage(GraphBuilder, MovedCage, 1); });
	ASSERT_TRUE(bAccepted);

	const TArray<FRDGTestControl::FExecutedPass> Passes = FRDGTestControl::GetExecutedPasses();
	// The upload and evaluation run as exactly one graph pass, with culling and parallel execution
	// disabled.
	ASSERT_EQ(Passes.Num(), 1);
	EXPECT_EQ(ToStdString(Passes[0].Name), "Corvane_UploadCageEval");
	EXPECT_EQ(Passes[0].Flags, ERDGPassFlags::NeverCull | ERDGPassFlags::NeverParallel);

	EXPECT_EQ(ReadRenderPositions(Buffers, 0), BindPose) << "the previous frame's positions must not change";
	const TArray<FVector3f> Current = ReadRenderPositions(Buffers, 1);
	// The 0.01 tolerance allows for rounding when coordinates are shifted by offsets of up to 23.
	EXPECT_TRUE(PositionsMatch(Current, Moved(BindPose, Offset), 0.0, 0.01));
	const FEvaluatedLevel Evaluated = ReadEvaluatedLevel(Buffers, 1);
	EXPECT_TRUE(PositionsMatch(Evaluated.WeldedPositions, EvaluateStencilsOnCpu(*Info, 2, MovedCage), PositionRelativeTolerance, 1e-6));
	EXPECT_TRUE(UnweldedGatherMatches(Evaluated, Info->Levels[2].RenderVertToPoint));
	// The uploaded cage is stored unchanged in the cage position buffer.
	EXPECT_EQ(ReadBackGpuBufferAs<FVector3f>(Buffers.CagePosBuffer, ERHIAccess::SRVCompute), MovedCage);

	// Resetting the history copies the current positions over the previous ones.
	Buffers.CopyPosition(FRHICommandListImmediate::Get(), 1, 0);
	EXPECT_EQ(ReadRenderPositions(Buffers, 0), Current);
	EXPECT_EQ(ReadRenderPositions(Buffers, 1), Current);
}

TEST_F(SubdivEvalPasses, CageOfTheWrongLengthIsRefusedAndReportedOncePerObject)
{
	USubdivInfo* Info = CookTestAsset(MakeCubeCage(ESubdivTestCubeUVs::Seams), 1);
	ASSERT_NE(Info, nullptr);
	// The cube has 8 cage points, so the 7- and 9-point cages are each one point off.
	ASSERT_EQ(Info->CageVertices.Num(), 8);
	FSubdivRenderBuffers& Buffers = MakeBuffers();
	{
		FLogCapture Log;
		bool bAccepted = true;
		// Before InitBuffers the call returns false and logs no error, so the mismatch report
		// belongs to initialised objects only.
		ExecuteGraph([&](FRDGBuilder& GraphBuilder) { bAccepted = Buffers.DispatchFromCage(GraphBuilder, Info->CageVertices, 0); });
		EXPECT_FALSE(bAccepted) << "an uninitialised object evaluates nothing";
		EXPECT_EQ(Log.Messages(ELogVerbosity::Error), FString());
	}
	InitBuffers(Buffers, Info, 1);
	ASSERT_TRUE(Buffers.bInitialised);
	const TArray<FVector3f> BindPose = ReadRenderPositions(Buffers, 0);

	FLogCapture Log;
	FRDGTestControl::Reset();
	FRHITestControl::Reset();
	TArray<FVector3f> Seven = Moved(Info->CageVertices, FVector3f(5, 5, 5));
	TArray<FVector3f> Nine = Seven;
	Seven.Pop();
	Nine.Add(FVector3f(1, 2, 3));
	// Seven, then Nine, then Seven again: all three are refused, but bWarnedCageMismatch latches
	// after the first report.
	for (const TArray<FVector3f>* Cage : {&Seven, &Nine, &Seven})
	{
		bool bAccepted = true;
		ExecuteGraph([&](FRDGBuilder& GraphBuilder) { bAccepted = Buffers.DispatchFromCage(GraphBuilder, *Cage, 0); });
		EXPECT_FALSE(bAccepted) << Cage->Num() << " points";
	}
	// The entire error log is this one message, so the 9-point and the repeated 7-point refusals
	// are silent.
	EXPECT_EQ(Log.Messages(ELogVerbosity::Error), FString(TEXT("Corvane: streamed cage has 7 points but the cook expects 8; not drawing\n")));
	for (const FLogCapture::FEntry& Entry : Log.GetEntries())
	{
		if (Entry.Verbosity == ELogVerbosity::Error)
		{
			EXPECT_EQ(Entry.Category, FName(TEXT("LogTemp")));
		}
	}
	EXPECT_TRUE(Buffers.bWarnedCageMismatch);
	// A refused dispatch adds no graph pass and no RHI dispatch, and leaves the positions
	// untouched.
	EXPECT_EQ(FRDGTestControl::GetExecutedPasses().Num(), 0);
	EXPECT_EQ(FRHITestControl::GetDispatchCount(), 0);
	EXPECT_EQ(ReadRenderPositions(Buffers, 0), BindPose);

	// A released and re-initialised object reports again.
	Buffers.Release();
	InitBuffers(Buffers, Info, 1);
	Log.Clear();
	ExecuteGraph([&](FRDGBuilder& GraphBuilder) { Buffers.DispatchFromCage(GraphBuilder, Nine, 0); });
	EXPECT_EQ(Log.Count(ELogVerbosity::Error, TEXT("Corvane: streamed cage has 9 points but the cook expects 8; not drawing")), 1);
}

TEST_F(SubdivEvalPasses, GatherTakesEachCagePointFromItsRenderVertex)
{
	// Cached positions of three render vertices and the map [2, 0].
	USubdivInfo* Info = MakeTwoPointInfo();
	FSubdivRenderBuffers& Buffers = MakeBuffers();
	InitBuffers(Buffers, Info, 0);
	ASSERT_TRUE(Buffers.bInitialised);
	// With the map [2, 0], cage point 0 reads (30,31,32) from render vertex 2 and cage point 1
	// reads (10,11,12) from render vertex 0. Render vertex 1 is not read.
	const FCachedPositions Cached = MakeCachedPositions({FVector3f(10, 11, 12), FVector3f(20, 21, 22), FVector3f(30, 31, 32)});
	ASSERT_TRUE(Cached.SRV.IsValid());

	FRDGTestControl::Reset();
	ExecuteGraph([&](FRDGBuilder& GraphBuilder) { Buffers.Dispatch(GraphBuilder, Cached.SRV, 1); });

	const TArray<FRDGTestControl::FExecutedPass> Passes = FRDGTestControl::GetExecutedPasses();
	ASSERT_EQ(Passes.Num(), 1);
	EXPECT_EQ(ToStdString(Passes[0].Name), "Corvane_GatherEval");
	EXPECT_EQ(Passes[0].Flags, ERDGPassFlags::NeverCull | ERDGPassFlags::NeverParallel);
	// Read back as flat floats, the gathered cage is 30 31 32 10 11 12.
	EXPECT_EQ(ReadBackGpuBufferAs<float>(Buffers.CagePosBuffer, ERHIAccess::SRVCompute), (TArray<float>{30, 31, 32, 10, 11, 12}));
	// Level 0 copies the cage, so slot 1 shows the gathered points while slot 0 keeps the bind
	// pose.
	EXPECT_EQ(ReadRenderPositions(Buffers, 1), (TArray<FVector3f>{FVector3f(30, 31, 32), FVector3f(10, 11, 12)}));
	EXPECT_EQ(ReadRenderPositions(Buffers, 0), Info->CageVertices);
}

TEST_F(SubdivEvalPasses, GatheredCageEvaluatesLikeTheSameCageUploaded)
{
	USubdivInfo* Info = CookTestAsset(MakeCubeCage(ESubdivTestCubeUVs::Seams), 2);
	ASSERT_NE(Info, nullptr);
	// Render vertex r of the source mesh sits on cage point 7 - r.
	Info->CtrlPointToRenderVertex = {7, 6, 5, 4, 3, 2, 1, 0};
	const TArray<FVector3f> MovedCage = Moved(Info->CageVertices, FVector3f(-3.0f, 0.5f, 2.0f));
	TArray<FVector3f> RenderVertices;
	// RenderVertices[r] is MovedCage[7 - r], so gathering through the reversed map rebuilds
	// MovedCage in order.
	for (int32 Vertex = 7; Vertex >= 0; --Vertex)
	{
		RenderVertices.Add(MovedCage[Vertex]);
	}
	const FCachedPositions Cached = MakeCachedPositions(RenderVertices);

	FSubdivRenderBuffers& Gathered = MakeBuffers();
	FSubdivRenderBuffers& Uploaded = MakeBuffers();
	InitBuffers(Gathered, Info, 2);
	InitBuffers(Uploaded, Info, 2);
	ASSERT_TRUE(Gathered.bInitialised && Uploaded.bInitialised);
	// Both objects are dispatched in one graph, one by gather and one by upload.
	ExecuteGraph([&](FRDGBuilder& GraphBuilder) {
		Gathered.Dispatch(GraphBuilder, Cached.SRV, 1);
		EXPECT_TRUE(Uploaded.DispatchFromCage(GraphBuilder, MovedCage, 1));
	});

	EXPECT_EQ(ReadBackGpuBufferAs<FVector3f>(Gathered.CagePosBuffer, ERHIAccess::SRVCompute), MovedCage);
	const TArray<FVector3f> Positions = ReadRenderPositions(Gathered, 1);
	// Both paths evaluate the same cage with the same stencils, so the results must be equal bit
	// for bit.
	EXPECT_EQ(Positions, ReadRenderPositions(Uploaded, 1));
	EXPECT_TRUE(PositionsMatch(ReadBackGpuBufferAs<FVector3f>(Gathered.WeldedPosBuffer, ERHIAccess::SRVCompute), EvaluateStencilsOnCpu(*Info, 2, MovedCage),
		PositionRelativeTolerance, 1e-6));
}

TEST_F(SubdivEvalPasses, GatherAddsNothingWithoutObjectCachedPositionsOrMap)
{
	USubdivInfo* WithMap = MakeTwoPointInfo();
	USubdivInfo* WithoutMap = MakeTwoPointInfo();
	WithoutMap->CtrlPointToRenderVertex.Empty();
	const FCachedPositions Cached = MakeCachedPositions({FVector3f(10, 11, 12), FVector3f(20, 21, 22), FVector3f(30, 31, 32)});
	FSubdivRenderBuffers& Uninitialised = MakeBuffers();
	FSubdivRenderBuffers& Mapped = MakeBuffers();
	FSubdivRenderBuffers& Unmapped = MakeBuffers();
	InitBuffers(Mapped, WithMap, 0);
	InitBuffers(Unmapped, WithoutMap, 0);
	ASSERT_TRUE(Mapped.bInitialised && Unmapped.bInitialised);

	FRDGTestControl::Reset();
	FRHITestControl::Reset();
	// Refused cases: an uninitialised object, a null cached-position view, and an empty
	// cage-to-render map.
	ExecuteGraph([&](FRDGBuilder& GraphBuilder) {
		Uninitialised.Dispatch(GraphBuilder, Cached.SRV, 0);
		Mapped.Dispatch(GraphBuilder, nullptr, 0);
		Unmapped.Dispatch(GraphBuilder, Cached.SRV, 0);
	});
	EXPECT_EQ(FRDGTestControl::GetExecutedPasses().Num(), 0);
	EXPECT_EQ(FRHITestControl::GetDispatchCount(), 0);
	EXPECT_EQ(ReadRenderPositions(Mapped, 0), WithMap->CageVertices);
	EXPECT_EQ(ReadRenderPositions(Unmapped, 0), WithoutMap->CageVertices);
}

namespace
{
	// Variable is the value set on the console variable, bAssetFlip the asset's flag, and
	// bExpectFlipped whether every normal should point against the winding.
	struct FFlipCase
	{
		int32 Variable;
		bool bAssetFlip;
		bool bExpectFlipped;
	};

	void ExpectFlip(USubdivInfo* Info, const FFlipCase& Case, FSubdivRenderBuffers& Buffers)
	{
		// The asset flag must be set before InitBuffers. The buffers keep the asset flag even when
		// the variable overrides it.
		Info->bFlipNormals = Case.bAssetFlip;
		InitBuffers(Buffers, Info, 1);
		ASSERT_TRUE(Buffers.bInitialised);
		EXPECT_EQ(Buffers.bFlipNormals, Case.bAssetFlip);
		const FEvaluatedLevel Evaluated = ReadEvaluatedLevel(Buffers, 0);
		EXPECT_TRUE(NormalsMatch(Evaluated, Info->Levels[1].RenderIndices, Case.bExpectFlipped));

		// Every render normal against the winding of every triangle it is a corner of.
		const TArray<int32>& Triangles = Info->Levels[1].RenderIndicesUnwelded;
		int32 NumAgainstWinding = 0;
		for (int32 Corner = 0; Corner < Triangles.Num(); ++Corner)
		{
			// First is the triangle's first corner. For example, corner 7 gives 6.
			const int32 First = Corner - Corner % 3;
			const FVector3d P0 = ToDouble(Evaluated.RenderPositions[Triangles[First]]);
			const FVector3d Winding = FVector3d::CrossProduct(ToDouble(Evaluated.RenderPositions[Triangles[First + 1]]) - P0,
				ToDouble(Evaluated.RenderPositions[Triangles[First + 2]]) - P0);
			// The face direction comes from the cross product of two edges, computed in double. A
			// corner counts when its normal's dot product with that direction is negative.
			NumAgainstWinding += FVector3d::DotProduct(Winding, ToDouble(Evaluated.RenderNormals[Triangles[Corner]])) < 0.0 ? 1 : 0;
		}
		// All or none: a flip turns every corner against the winding, and no flip leaves none.
		EXPECT_EQ(NumAgainstWinding, Case.bExpectFlipped ? Triangles.Num() : 0);
	}
}

TEST_F(SubdivEvalPasses, NegativeOrMissingFlipVariableFollowsTheAssetFlag)
{
	USubdivInfo* Info = CookTestAsset(MakeCubeCage(ESubdivTestCubeUVs::Seams), 1);
	ASSERT_NE(Info, nullptr);
	IConsoleVariable* Variable = FindFlipVariable();
	// Both -1 and -7 defer to the asset flag. If the variable is not registered, the cases run
	// without setting it, and the trace reports -1.
	for (const FFlipCase& Case : {FFlipCase{-1, false, false}, FFlipCase{-1, true, true}, FFlipCase{-7, true, true}, FFlipCase{-7, false, false}})
	{
		SCOPED_TRACE(testing::Message() << "r.Corvane.FlipNormals " << (Variable ? Case.Variable : -1) << ", asset flag " << Case.bAssetFlip);
		// The variable is set and later restored only when it is registered.
		TOptional<FScopedFlipVariable> Scoped;
		if (Variable)
		{
			Scoped.Emplace(Variable, Case.Variable);
		}
		ExpectFlip(Info, Case, MakeBuffers());
	}
}

TEST_F(SubdivEvalPasses, FlipVariableAtZeroOrAboveOverridesTheAssetFlag)
{
	// The runtime library registers the variable when it loads, and this program links it.
	IConsoleVariable* Variable = FindFlipVariable();
	ASSERT_NE(Variable, nullptr) << "r.Corvane.FlipNormals is not registered";
	USubdivInfo* Info = CookTestAsset(MakeCubeCage(ESubdivTestCubeUVs::Seams), 1);
	ASSERT_NE(Info, nullptr);
	// Zero forces no flip, while 1 and 4 force a flip, each regardless of the asset flag.
	for (const FFlipCase& Case : {FFlipCase{0, true, false}, FFlipCase{0, false, false}, FFlipCase{1, false, true}, FFlipCase{1, true, true},
			 FFlipCase{4, false, true}})
	{
		SCOPED_TRACE(testing::Message() << "r.Corvane.FlipNormals " << Case.Variable << ", asset flag " << Case.bAssetFlip);
		FScopedFlipVariable Scoped(Variable, Case.Variable);
		ExpectFlip(Info, Case, MakeBuffers());
	}
}

TEST_F(SubdivEvalPasses, StateTrackerRefusesADispatchWhoseTransitionIsMissing)
{
	USubdivInfo* Info = CookTestAsset(MakeCubeCage(ESubdivTestCubeUVs::Seams), 1);
	ASSERT_NE(Info, nullptr);
	FSubdivRenderBuffers& Buffers = MakeBuffers();
	InitBuffers(Buffers, Info, 1);
	ASSERT_TRUE(Buffers.bInitialised);
	FRHICommandListImmediate& RHICmdList = FRHICommandListImmediate::Get();
	// Each phase starts from a clean count; what the validation layer saw must not be lost with it.
	const auto StartPhase = []() {
		FRHICommandListImmediate::Get().BlockUntilGPUIdle();
		EXPECT_EQ(FRHITestControl::GetValidationErrorCount(), 0) << JoinRHIErrors(FRHITestControl::GetValidationErrors());
		FRHITestControl::Reset();
	};

	const TShaderMapRef<FEvalStencilCS> EvalStencil(GetGlobalShaderMap(GMaxRHIFeatureLevel));
	ASSERT_TRUE(EvalStencil.IsValid());
	const FSubdivLevelStencilBuffers& Stencils = Buffers.LevelStencils[1];
	FEvalStencilCS::FParameters Parameters;
	Parameters.CagePos = Buffers.CagePosSRV;
	Parameters.Counts = Stencils.CountsSRV;
	Parameters.Offsets = Stencils.OffsetsSRV;
	Parameters.Indices = Stencils.IndicesSRV;
	Parameters.Weights = Stencils.WeightsSRV;
	Parameters.OutPos = Buffers.WeldedPosUAV;
	Parameters.NumOutVerts = Stencils.NumOutVerts;
	// ceil(NumOutVerts / 64) groups of 64 threads, spread over several dimensions when one is not
	// enough. For example, 100 points give 2 groups.
	const FIntVector Groups = FComputeShaderUtils::GetGroupCountWrapped((Stencils.NumOutVerts + 63) / 64);

	// The welded positions rest in SRVCompute; writing them without the transition to UAVCompute is refused.
	StartPhase();
	// Without the transition the dispatch is not executed, and exactly one usage error names the
	// welded position buffer.
	FComputeShaderUtils::Dispatch(RHICmdList, EvalStencil, Parameters, Groups);
	EXPECT_EQ(FRHITestControl::GetDispatchCount(), 0);
	ASSERT_EQ(FRHITestControl::GetUsageErrorCount(), 1) << JoinRHIErrors(FRHITestControl::GetUsageErrors());
	EXPECT_NE(JoinRHIErrors(FRHITestControl::GetUsageErrors()).find("SubdivWeldedPos"), std::string::npos) << JoinRHIErrors(FRHITestControl::GetUsageErrors());

	// With the transition the same dispatch runs.
	StartPhase();
	RHICmdList.Transition(FRHITransitionInfo(Buffers.WeldedPosUAV, ERHIAccess::SRVCompute, ERHIAccess::UAVCompute));
	FComputeShaderUtils::Dispatch(RHICmdList, EvalStencil, Parameters, Groups);
	// Transitioning back returns the buffer to SRVCompute, the state later passes expect to find
	// it in.
	RHICmdList.Transition(FRHITransitionInfo(Buffers.WeldedPosUAV, ERHIAccess::UAVCompute, ERHIAccess::SRVCompute));
	EXPECT_EQ(FRHITestControl::GetDispatchCount(), 1);
	EXPECT_EQ(FRHITestControl::GetUsageErrorCount(), 0) << JoinRHIErrors(FRHITestControl::GetUsageErrors());

	// A pass whose resources were not left at rest is refused at its first transition.
	StartPhase();
	// The cage buffer is left in CopyDest instead of SRVCompute, so the graph's first transition
	// reports one usage error, yet DispatchFromCage still returns true.
	RHICmdList.Transition(FRHITransitionInfo(Buffers.CagePosBuffer, ERHIAccess::SRVCompute, ERHIAccess::CopyDest));
	ExecuteGraph([&](FRDGBuilder& GraphBuilder) { EXPECT_TRUE(Buffers.DispatchFromCage(GraphBuilder, Info->CageVertices, 1)); });
	ASSERT_EQ(FRHITestControl::GetUsageErrorCount(), 1) << JoinRHIErrors(FRHITestControl::GetUsageErrors());
	EXPECT_NE(JoinRHIErrors(FRHITestControl::GetUsageErrors()).find("SubdivCagePos"), std::string::npos) << JoinRHIErrors(FRHITestControl::GetUsageErrors());
	// A final phase check catches validation errors raised by the last graph.
	StartPhase();
}

namespace
{
	// One more row of 64-thread groups than a single dimension may hold.
	constexpr int32 MaxGroupsPerDimension = 65535;
	// 65535 * 64 + 1000 = 4,195,240 points, which need 65,552 groups of 64, more than one
	// dimension holds.
	constexpr int32 LargeLevelPoints = MaxGroupsPerDimension * 64 + 1000;
	constexpr int32 LargeLevelTriangles = 4;

	/**
	 * One evaluated level of LargeLevelPoints points, each a cage point scaled by its own weight, so
	 * every point is distinct. Render vertex r shows point N - 1 - r, so the gather moves every
	 * element. A few triangles at the very end carry normals and tangents.
	 */
	USubdivInfo* MakeLargeInfo()
	{
		USubdivInfo* Info = NewObject<USubdivInfo>(GetTransientPackage());
		Info->StencilFormatVersion = USubdivInfo::CurrentStencilFormatVersion;
		Info->CageVertices = {FVector3f(1000, 0, 5), FVector3f(0, 1000, -5), FVector3f(-1000, 0, 50), FVector3f(0, -1000, 500)};
		Info->NumCageVertices = 4;
		Info->MaxLevel = 1;
		Info->Levels.AddDefaulted(2);
		FSubdivLevel& Level = Info->Levels[1];
		const int32 N = LargeLevelPoints;
		Level.NumOutVerts = N;
		Level.StencilCounts.Init(1, N);
		Level.StencilOffsets.SetNumUninitialized(N);
		Level.StencilIndices.SetNumUninitialized(N);
		Level.StencilWeights.SetNumUninitialized(N);
		Level.RenderVertToPoint.SetNumUninitialized(N);
		Level.RenderUVs.SetNumUninitialized(N);
		for (int32 Point = 0; Point < N; ++Point)
		{
			Level.StencilOffsets[Point] = Point;
			Level.StencilIndices[Point] = Point % 4;
			// Each weight (Point + 0.5) / N lies strictly between 0 and 1 and differs per point,
			// so every output is a distinct scaled copy of cage point Point % 4.
			Level.StencilWeights[Point] = (float(Point) + 0.5f) / float(N);
			Level.RenderVertToPoint[Point] = N - 1 - Point;
			// Using Point mod 97 and Point squared mod 89 spreads the UVs irregularly, so tangents
			// are not degenerate.
			Level.RenderUVs[Point] = FVector2f(float(Point % 97) / 97.0f, float((int64(Point) * Point) % 89) / 89.0f);
		}
		Level.NumRenderVertsUnwelded = N;
		Level.NumRenderTriangles = LargeLevelTriangles;
		for (int32 Triangle = 0; Triangle < LargeLevelTriangles; ++Triangle)
		{
			// The triangles use the last 12 points: triangle 0 starts at N - 3 and triangle 3 at N
			// - 12.
			const int32 First = N - 3 * (Triangle + 1);
			Level.RenderIndices.Append({First, First + 1, First + 2});
			// Render vertex N - 1 - p shows point p, so these are the same triangles expressed in
			// render-vertex indices.
			Level.RenderIndicesUnwelded.Append({N - 1 - First, N - 1 - (First + 1), N - 1 - (First + 2)});
		}
		return Info;
	}
}

TEST_F(SubdivEvalPasses, LevelBeyondOneRowOfThreadGroupsIsEvaluatedToTheLastElement)
{
	USubdivInfo* Info = MakeLargeInfo();
	FSubdivRenderBuffers& Buffers = MakeBuffers();
	InitBuffers(Buffers, Info, 1);
	ASSERT_TRUE(Buffers.bInitialised);
	const FSubdivLevel& Level = Info->Levels[1];
	const FEvaluatedLevel Evaluated = ReadEvaluatedLevel(Buffers, 0);

	EXPECT_TRUE(PositionsMatch(Evaluated.WeldedPositions, EvaluateStencilsOnCpu(*Info, 1, Info->CageVertices), PositionRelativeTolerance, 1e-6));
	EXPECT_TRUE(UnweldedGatherMatches(Evaluated, Level.RenderVertToPoint));
	EXPECT_TRUE(PackedNormalsMatch(Evaluated));
	// InitBuffers fills both slots with the same evaluation.
	EXPECT_EQ(ReadRenderPositions(Buffers, 1), Evaluated.RenderPositions);

	// Normals and tangents on the few points and render vertices the triangles use, as a mesh of their own.
	TArray<int32> KeptPoints;
	// The triangles are re-indexed onto the few points they use, so normals can be checked on a
	// small mesh instead of on millions of unused points.
	const TArray<int32> WeldedTriangles = CompactTriangles(Level.RenderIndices, KeptPoints);
	FEvaluatedLevel Welded;
	Welded.WeldedPositions = SelectElements(Evaluated.WeldedPositions, KeptPoints);
	Welded.WeldedNormals = SelectElements(Evaluated.WeldedNormals, KeptPoints);
	EXPECT_TRUE(NormalsMatch(Welded, WeldedTriangles, false));

	TArray<int32> KeptRenderVertices;
	const TArray<int32> RenderTriangles = CompactTriangles(Level.RenderIndicesUnwelded, KeptRenderVertices);
	FEvaluatedLevel Render;
	Render.RenderPositions = SelectElements(Evaluated.RenderPositions, KeptRenderVertices);
	Render.RenderNormals = SelectElements(Evaluated.RenderNormals, KeptRenderVertices);
	Render.TangentX = SelectElements(Evaluated.TangentX, KeptRenderVertices);
	Render.TangentZ = SelectElements(Evaluated.TangentZ, KeptRenderVertices);
	FTangentSummary Summary;
	EXPECT_TRUE(TangentsMatch(Render, SelectElements(Level.RenderUVs, KeptRenderVertices), RenderTriangles, Summary));
}
