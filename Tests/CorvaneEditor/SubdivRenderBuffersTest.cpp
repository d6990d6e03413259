// FSubdivRenderBuffers: what InitResources creates and uploads for a cooked level, what it refuses,
// and what Release leaves behind.

#include "SubdivGpuEvalTestSupport.h"

#include "SubdivCookedAsset.h"
#include "UObject/UObjectGlobals.h"
#include "SubdivInfo.h"
#include "SubdivTestShapes.h"
#include "Tests/RHITestControl.h"
#include "UObject/Package.h"

#include <functional>
#include <type_traits>

namespace
{
	// Both the first test's level walk (0 to 3) and the asset cook use this value. With 3, the
	// walk reaches levels of 2 and above, which need scratch buffers, and levels above 0, whose
	// level-0 stencil entry stays empty.
	constexpr int32 HighestTestLevel = 3;

	// Cooks Cage into the transient package under a fresh object name. On failure it reports the
	// cook's Error and returns null, so each caller still asserts on the result before using it.
	USubdivInfo* CookTestAsset(const FSubdivCage& Cage, int32 MaxLevel)
	{
		// The counter is static and pre-incremented, so names run RenderBuffersAsset1,
		// RenderBuffersAsset2, and so on. Cooks repeated within one test run therefore never reuse
		// a name.
		static int32 Serial = 0;
		FString Error;
		USubdivInfo* Info = MakeCookedAsset(Cage, MaxLevel, GetTransientPackage(), *FString::Printf(TEXT("RenderBuffersAsset%d"), ++Serial), Error);
		EXPECT_NE(Info, nullptr) << ToStdString(Error);
		return Info;
	}

	/**
	 * Cage         level 1 (2 points)          level 2 (1 point)
	 * 2 (0,4,0)  3 (4,4,0)   1 = mean of 2, 3 = (2,4,0)
	 * 0 (0,0,0)  1 (4,0,0)   0 = mean of 0, 1 = (2,0,0)    0 = mean of level 1's 0, 1 = (2,2,0)
	 * Each level draws one degenerate triangle over its own points.
	 */
	USubdivInfo* MakeChainedInfo()
	{
		// The asset is built by hand rather than cooked, so every stencil, and therefore every
		// evaluated point, is known exactly. It is stamped with the current stencil format
		// version, as a cooked asset would be.
		USubdivInfo* Info = NewObject<USubdivInfo>(GetTransientPackage());
		Info->StencilFormatVersion = USubdivInfo::CurrentStencilFormatVersion;
		Info->CageVertices = {FVector3f(0, 0, 0), FVector3f(4, 0, 0), FVector3f(0, 4, 0), FVector3f(4, 4, 0)};
		Info->NumCageVertices = 4;
		Info->MaxLevel = 2;
		// Point i of a level mixes Counts[i] entries of Indices and Weights, starting at
		// Offsets[i], over the points of the level before it (the cage for level 0). Each render
		// vertex maps to the point of the same number, so welded and unwelded vertex counts are
		// equal.
		const auto AddLevel = [Info](TArray<int32> Counts, TArray<int32> Offsets, TArray<int32> Indices, TArray<float> Weights, TArray<int32> Triangle) {
			FSubdivLevel& Level = Info->Levels.AddDefaulted_GetRef();
			Level.NumOutVerts = Counts.Num();
			Level.StencilCounts = MoveTemp(Counts);
			Level.StencilOffsets = MoveTemp(Offsets);
			Level.StencilIndices = MoveTemp(Indices);
			Level.StencilWeights = MoveTemp(Weights);
			// The triangle is copied, not moved, because it fills both the welded and the unwelded
			// index lists.
			Level.RenderIndices = Triangle;
			Level.RenderIndicesUnwelded = Triangle;
			Level.NumRenderTriangles = 1;
			Level.NumRenderVertsUnwelded = Level.NumOutVerts;
			// The render-vertex map is the identity, and UV X equals the point number, so every
			// render vertex gets a distinct UV that a readback can check.
			for (int32 Point = 0; Point < Level.NumOutVerts; ++Point)
			{
				Level.RenderVertToPoint.Add(Point);
				Level.RenderUVs.Add(FVector2f(float(Point), 0.0f));
			}
		};
		// In level 0 each of the four points copies one cage vertex at weight 1. The chained
		// levels above it then halve the point count: 4, then 2, then 1.
		AddLevel({1, 1, 1, 1}, {0, 1, 2, 3}, {0, 1, 2, 3}, {1.0f, 1.0f, 1.0f, 1.0f}, {0, 1, 3});
		AddLevel({2, 2}, {0, 2}, {0, 1, 2, 3}, {0.5f, 0.5f, 0.5f, 0.5f}, {0, 1, 1});
		// With only one point, level 2's triangle can only repeat point 0.
		AddLevel({2}, {0}, {0, 1}, {0.5f, 0.5f}, {0, 0, 0});
		return Info;
	}

	// Each row describes one buffer a test expects, with Member as the label that any failure is
	// traced under.
	struct FExpectedBuffer
	{
		const char* Member;
		FRHIBuffer* Buffer;
		const TCHAR* DebugName;
		int64 Size;
		uint32 Stride;
		EBufferUsageFlags Usage;
		ERHIAccess RestingState;
	};

	// Checks name, size, stride, usage flags and the access state the RHI tracks for the buffer
	// after creation. Usage is compared as an integer and access by name, so a mismatch prints
	// readable values. On a null buffer, ASSERT_NE leaves only this helper, and the caller's later
	// checks still run.
	void ExpectBuffer(const FExpectedBuffer& Expected)
	{
		SCOPED_TRACE(Expected.Member);
		ASSERT_NE(Expected.Buffer, nullptr);
		EXPECT_EQ(ToStdString(Expected.Buffer->GetName()), ToStdString(Expected.DebugName));
		EXPECT_EQ(int64(Expected.Buffer->GetSize()), Expected.Size);
		EXPECT_EQ(Expected.Buffer->GetStride(), Expected.Stride);
		EXPECT_EQ(uint32(Expected.Buffer->GetUsage()), uint32(Expected.Usage));
		EXPECT_EQ(ToStdString(GetRHIAccessName(Expected.Buffer->GetTrackedAccess())), ToStdString(GetRHIAccessName(Expected.RestingState)));
	}

	// Checks that the view was made on Buffer, is a typed view and has Format. The formats are
	// compared by name so that failures print readably.
	void ExpectTypedView(const char* Member, const FRHIView* View, const FRHIBuffer* Buffer, EPixelFormat Format)
	{
		SCOPED_TRACE(Member);
		ASSERT_NE(View, nullptr);
		EXPECT_EQ(View->GetBuffer(), Buffer);
		EXPECT_EQ(View->GetKind(), ERHIViewKind::Typed);
		EXPECT_EQ(ToStdString(GetPixelFormatName(View->GetFormat())), ToStdString(GetPixelFormatName(Format)));
	}

	// Structured views carry no pixel format, so only the owning buffer and the view kind are
	// checked.
	void ExpectStructuredView(const char* Member, const FRHIView* View, const FRHIBuffer* Buffer)
	{
		SCOPED_TRACE(Member);
		ASSERT_NE(View, nullptr);
		EXPECT_EQ(View->GetBuffer(), Buffer);
		EXPECT_EQ(View->GetKind(), ERHIViewKind::Structured);
	}

	// Checks one uploaded lookup table end to end. Its size must be four bytes per source element,
	// its stride 0, its usage vertex plus shader-resource, and it must rest in SRVMask. It needs a
	// typed view of Format, and its GPU contents must read back equal to Source. Example: 36
	// indices give 144 bytes. ElementType must therefore be four bytes wide.
	template <typename ElementType>
	void ExpectTable(const char* Member, FRHIBuffer* Buffer, const FRHIShaderResourceView* SRV, EPixelFormat Format, const TCHAR* DebugName,
		const TArray<ElementType>& Source)
	{
		SCOPED_TRACE(Member);
		ExpectBuffer({Member, Buffer, DebugName, int64(Source.Num()) * 4, 0, BUF_VertexBuffer | BUF_ShaderResource, ERHIAccess::SRVMask});
		ExpectTypedView(Member, SRV, Buffer, Format);
		EXPECT_EQ(ReadBackGpuBufferAs<ElementType>(Buffer, ERHIAccess::SRVMask), Source);
	}

	// Waits for the GPU to go idle before asking the RHI test control for its count. Counts taken
	// before and after an init or a release then compare states with no work in flight.
	int32 CountLiveBuffers()
	{
		FRHICommandListImmediate::Get().BlockUntilGPUIdle();
		return FRHITestControl::GetLiveBufferCount();
	}

	// This is the same wait as above, applied to the live view count.
	int32 CountLiveViews()
	{
		FRHICommandListImmediate::Get().BlockUntilGPUIdle();
		return FRHITestControl::GetLiveViewCount();
	}
}

class SubdivRenderBuffers : public FSubdivRenderBuffersGpuTest
{
};

// Owners move the object only as a whole through a TUniquePtr, but the structure itself stays a
// plain copyable and movable value.
static_assert(std::is_copy_constructible_v<FSubdivRenderBuffers> && std::is_copy_assignable_v<FSubdivRenderBuffers>);
static_assert(std::is_move_constructible_v<FSubdivRenderBuffers> && std::is_move_assignable_v<FSubdivRenderBuffers>);

// For every cooked level, one fresh buffer object is initialised and each created buffer, view and
// upload is checked against the cooked data.
TEST_F(SubdivRenderBuffers, CreatesAndUploadsEveryResourceOfEachCookedLevel)
{
	USubdivInfo* Info = CookTestAsset(MakeMixedSampleCage(), HighestTestLevel);
	ASSERT_NE(Info, nullptr);
	for (int32 Level = 0; Level <= HighestTestLevel; ++Level)
	{
		SCOPED_TRACE(testing::Message() << "level " << Level);
		const FSubdivLevel& Cooked = Info->Levels[Level];
		// N is the level's welded point count, R its unwelded render vertex count and C the cage
		// point count. The expected buffer sizes below are built from these three.
		const int64 N = Cooked.NumOutVerts;
		const int64 R = Cooked.NumRenderVertsUnwelded;
		const int64 C = Info->CageVertices.Num();
		// The fixture's MakeBuffers hands back a reference, so the object outlives this loop
		// iteration.
		FSubdivRenderBuffers& Buffers = MakeBuffers();
		InitBuffers(Buffers, Info, Level);
		ASSERT_TRUE(Buffers.bInitialised);

		EXPECT_EQ(Buffers.Level, Level);
		EXPECT_EQ(Buffers.NumOutVerts, N);
		EXPECT_EQ(Buffers.NumRenderVerts, R);
		EXPECT_EQ(Buffers.NumRenderIndices, Cooked.RenderIndicesUnwelded.Num());
		EXPECT_EQ(Buffers.NumCageVerts, C);
		EXPECT_EQ(Buffers.NumRenderTriangles, Cooked.NumRenderTriangles);
		EXPECT_FALSE(Buffers.bFlipNormals);
		EXPECT_FALSE(Buffers.bWarnedCageMismatch);

		// Writable buffers are raw vertex buffers with both views. Structured ones add a typed
		// element stride, and the RHI reports that stride back through GetStride below.
		const EBufferUsageFlags Writable = BUF_VertexBuffer | BUF_ShaderResource | BUF_UnorderedAccess;
		const EBufferUsageFlags Structured = BUF_StructuredBuffer | BUF_ShaderResource | BUF_UnorderedAccess;
		// Sizes are 12 bytes per float3 point or normal, 4 per packed tangent and 8 per UV pair.
		// For example, N = 26 gives WeldedPos 312 bytes. The accumulators, of stride 4 with three
		// words per vertex, rest in UAVCompute. The other buffers rest in a shader-read state.
		const FExpectedBuffer Expected[] = {
			{"WeldedPos", Buffers.WeldedPosBuffer, TEXT("SubdivWeldedPos"), 12 * N, 0, Writable, ERHIAccess::SRVCompute},
			{"WeldedNormAccum", Buffers.WeldedNormAccumBuffer, TEXT("SubdivWeldedNormAccum"), 12 * N, 4, Structured, ERHIAccess::UAVCompute},
			{"WeldedNormal", Buffers.WeldedNormalBuffer, TEXT("SubdivWeldedNormal"), 12 * N, 12, Structured, ERHIAccess::SRVCompute},
			{"RenderPos 0", Buffers.RenderPosBuffers[0], TEXT("SubdivRenderPos"), 12 * R, 0, Writable | BUF_Static, ERHIAccess::SRVMask},
			{"RenderPos 1", Buffers.RenderPosBuffers[1], TEXT("SubdivRenderPos"), 12 * R, 0, Writable | BUF_Static, ERHIAccess::SRVMask},
			{"TangentX", Buffers.TangentXBuffer, TEXT("SubdivRenderTangentX"), 4 * R, 0, Writable | BUF_Static, ERHIAccess::SRVMask},
			{"TangentZ", Buffers.TangentZBuffer, TEXT("SubdivRenderTangentZ"), 4 * R, 0, Writable | BUF_Static, ERHIAccess::SRVMask},
			{"RenderUV", Buffers.RenderUVBuffer, TEXT("SubdivRenderUV"), 8 * R, 0, BUF_VertexBuffer | BUF_ShaderResource | BUF_Static, ERHIAccess::SRVMask},
			{"RenderNormal", Buffers.RenderNormalBuffer, TEXT("SubdivRenderNormal"), 12 * R, 12, Structured, ERHIAccess::SRVCompute},
			{"TangentAccumU", Buffers.TangentAccumUBuffer, TEXT("SubdivRenderTanAccum"), 12 * R, 4, Structured, ERHIAccess::UAVCompute},
			{"TangentAccumV", Buffers.TangentAccumVBuffer, TEXT("SubdivRenderTanAccumV"), 12 * R, 4, Structured, ERHIAccess::UAVCompute},
			{"CagePos", Buffers.CagePosBuffer, TEXT("SubdivCagePos"), 12 * C, 0, Writable, ERHIAccess::SRVCompute},
		};
		for (const FExpectedBuffer& Buffer : Expected)
		{
			ExpectBuffer(Buffer);
		}
		ExpectTypedView("WeldedPosSRV", Buffers.WeldedPosSRV, Buffers.WeldedPosBuffer, PF_R32_FLOAT);
		ExpectTypedView("WeldedPosUAV", Buffers.WeldedPosUAV, Buffers.WeldedPosBuffer, PF_R32_FLOAT);
		ExpectStructuredView("WeldedNormAccumUAV", Buffers.WeldedNormAccumUAV, Buffers.WeldedNormAccumBuffer);
		ExpectStructuredView("WeldedNormalSRV", Buffers.WeldedNormalSRV, Buffers.WeldedNormalBuffer);
		ExpectStructuredView("WeldedNormalUAV", Buffers.WeldedNormalUAV, Buffers.WeldedNormalBuffer);
		// Index 0 holds this frame's positions and index 1 the previous frame's. GetPositionSRV
		// must return exactly the stored view pointer for each.
		for (int32 Index = 0; Index < 2; ++Index)
		{
			ExpectTypedView("RenderPosSRV", Buffers.RenderPosSRVs[Index], Buffers.RenderPosBuffers[Index], PF_R32_FLOAT);
			ExpectTypedView("RenderPosUAV", Buffers.RenderPosUAVs[Index], Buffers.RenderPosBuffers[Index], PF_R32_FLOAT);
			EXPECT_EQ(Buffers.GetPositionSRV(Index), Buffers.RenderPosSRVs[Index].GetReference());
		}
		ExpectTypedView("TangentXSRV", Buffers.TangentXSRV, Buffers.TangentXBuffer, PF_R8G8B8A8_SNORM);
		// Tangents are read as signed normalised RGBA8 but written through an R32 unsigned view,
		// one packed 32-bit word per vertex.
		ExpectTypedView("TangentXUAV", Buffers.TangentXUAV, Buffers.TangentXBuffer, PF_R32_UINT);
		ExpectTypedView("TangentZSRV", Buffers.TangentZSRV, Buffers.TangentZBuffer, PF_R8G8B8A8_SNORM);
		ExpectTypedView("TangentZUAV", Buffers.TangentZUAV, Buffers.TangentZBuffer, PF_R32_UINT);
		EXPECT_EQ(Buffers.GetTangentXSRV(), Buffers.TangentXSRV.GetReference());
		EXPECT_EQ(Buffers.GetTangentZSRV(), Buffers.TangentZSRV.GetReference());
		ExpectTypedView("RenderUVSRV", Buffers.RenderUVSRV, Buffers.RenderUVBuffer, PF_G32R32F);
		ExpectStructuredView("RenderNormalSRV", Buffers.RenderNormalSRV, Buffers.RenderNormalBuffer);
		ExpectStructuredView("RenderNormalUAV", Buffers.RenderNormalUAV, Buffers.RenderNormalBuffer);
		ExpectStructuredView("TangentAccumUUAV", Buffers.TangentAccumUUAV, Buffers.TangentAccumUBuffer);
		ExpectStructuredView("TangentAccumVUAV", Buffers.TangentAccumVUAV, Buffers.TangentAccumVBuffer);
		ExpectTypedView("CagePosSRV", Buffers.CagePosSRV, Buffers.CagePosBuffer, PF_R32_FLOAT);
		ExpectTypedView("CagePosUAV", Buffers.CagePosUAV, Buffers.CagePosBuffer, PF_R32_FLOAT);

		// UVs and cage positions are uploaded during initialisation, so both read back equal to
		// the cooked arrays.
		EXPECT_EQ(ReadBackGpuBufferAs<FVector2f>(Buffers.RenderUVBuffer, ERHIAccess::SRVMask), Cooked.RenderUVs);
		EXPECT_EQ(ReadBackGpuBufferAs<FVector3f>(Buffers.CagePosBuffer, ERHIAccess::SRVCompute), Info->CageVertices);
		ExpectTable("TriIdx", Buffers.TriIdxBuffer, Buffers.TriIdxSRV, PF_R32_UINT, TEXT("SubdivTriIdx"), Cooked.RenderIndices);
		ExpectTable("RenderTriIdx", Buffers.RenderTriIdxBuffer, Buffers.RenderTriIdxSRV, PF_R32_UINT, TEXT("SubdivRenderTriIdx"), Cooked.RenderIndicesUnwelded);
		ExpectTable("RenderVertToPoint", Buffers.RenderVertToPointBuffer, Buffers.RenderVertToPointSRV, PF_R32_SINT, TEXT("SubdivRVtoPoint"),
			Cooked.RenderVertToPoint);

		// Level 0 is evaluated only for a level-0 object; otherwise levels 1 to Level each read the one below.
		ASSERT_EQ(Buffers.LevelStencils.Num(), Level + 1);
		// LevelStencils is indexed by level, so entry StencilLevel holds the tables that produce
		// that level's points.
		for (int32 StencilLevel = 0; StencilLevel <= Level; ++StencilLevel)
		{
			SCOPED_TRACE(testing::Message() << "stencils of level " << StencilLevel);
			const FSubdivLevelStencilBuffers& Stencils = Buffers.LevelStencils[StencilLevel];
			// For Level above 0, entry 0 must stay empty: no buffer, no view and a point count of
			// 0. An object at Level 3 thus uploads the stencils of levels 1 to 3 only.
			if (StencilLevel == 0 && Level > 0)
			{
				EXPECT_FALSE(Stencils.CountsBuffer || Stencils.CountsSRV || Stencils.OffsetsBuffer || Stencils.OffsetsSRV
					|| Stencils.IndicesBuffer || Stencils.IndicesSRV || Stencils.WeightsBuffer || Stencils.WeightsSRV);
				EXPECT_EQ(Stencils.NumOutVerts, 0);
				continue;
			}
			const FSubdivLevel& Source = Info->Levels[StencilLevel];
			EXPECT_EQ(Stencils.NumOutVerts, Source.NumOutVerts);
			ExpectTable("Counts", Stencils.CountsBuffer, Stencils.CountsSRV, PF_R32_SINT, TEXT("SubdivCounts"), Source.StencilCounts);
			ExpectTable("Offsets", Stencils.OffsetsBuffer, Stencils.OffsetsSRV, PF_R32_SINT, TEXT("SubdivOffsets"), Source.StencilOffsets);
			ExpectTable("Indices", Stencils.IndicesBuffer, Stencils.IndicesSRV, PF_R32_SINT, TEXT("SubdivIndices"), Source.StencilIndices);
			ExpectTable("Weights", Stencils.WeightsBuffer, Stencils.WeightsSRV, PF_R32_FLOAT, TEXT("SubdivWeights"), Source.StencilWeights);
		}

		// Only levels strictly between 0 and Level are intermediate. For Level 2 that means level
		// 1 alone. For Level 0 or 1 the loop adds nothing.
		int64 LargestIntermediate = 0;
		for (int32 Intermediate = 1; Intermediate < Level; ++Intermediate)
		{
			LargestIntermediate = FMath::Max<int64>(LargestIntermediate, Info->Levels[Intermediate].NumOutVerts);
		}
		// Below level 2 the evaluation has no intermediate level, so neither scratch buffer nor
		// any view on it may exist. From level 2 up, both scratch buffers are sized to the largest
		// intermediate level.
		for (int32 Index = 0; Index < 2; ++Index)
		{
			if (Level < 2)
			{
				EXPECT_FALSE(Buffers.ScratchPosBuffers[Index] || Buffers.ScratchPosSRVs[Index] || Buffers.ScratchPosUAVs[Index]);
				continue;
			}
			ExpectBuffer({"ScratchPos", Buffers.ScratchPosBuffers[Index], TEXT("SubdivScratchPos"), 12 * LargestIntermediate, 0, Writable, ERHIAccess::SRVCompute});
			ExpectTypedView("ScratchPosSRV", Buffers.ScratchPosSRVs[Index], Buffers.ScratchPosBuffers[Index], PF_R32_FLOAT);
			ExpectTypedView("ScratchPosUAV", Buffers.ScratchPosUAVs[Index], Buffers.ScratchPosBuffers[Index], PF_R32_FLOAT);
		}

		// The asset was cooked without a source mesh, so there is no cage-to-render map to upload.
		EXPECT_FALSE(Buffers.CtrlToRenderBuffer || Buffers.CtrlToRenderSRV);

		// The CPU copy of the index buffer holds the unwelded indices converted to uint32. The RHI
		// index buffer therefore takes four bytes per index.
		TArray<uint32> ExpectedIndices;
		for (const int32 Index : Cooked.RenderIndicesUnwelded)
		{
			ExpectedIndices.Add(uint32(Index));
		}
		EXPECT_EQ(Buffers.IndexBuffer.Indices, ExpectedIndices);
		EXPECT_TRUE(Buffers.IndexBuffer.IsInitialized());
		ASSERT_TRUE(Buffers.IndexBuffer.IndexBufferRHI.IsValid());
		EXPECT_EQ(int64(Buffers.IndexBuffer.IndexBufferRHI->GetSize()), 4 * int64(ExpectedIndices.Num()));

		// The previous-frame positions start as the current ones: no motion on the first frame.
		const TArray<FVector3f> Current = ReadRenderPositions(Buffers, 0);
		EXPECT_EQ(Current.Num(), R);
		EXPECT_EQ(ReadRenderPositions(Buffers, 1), Current);
	}
}

// In the chained asset, level 2's only point is the mean of level 1's points (2,0,0) and (2,4,0),
// which gives (2,2,0). That result holds only if level 2 is evaluated from level 1 rather than
// from the cage.
TEST_F(SubdivRenderBuffers, ChainedLevelsEachReadTheLevelBelow)
{
	const USubdivInfo* Info = MakeChainedInfo();
	FSubdivRenderBuffers& Buffers = MakeBuffers();
	InitBuffers(Buffers, Info, 2);
	ASSERT_TRUE(Buffers.bInitialised);

	const TArray<FVector3f> Positions = ReadRenderPositions(Buffers, 0);
	ASSERT_EQ(Positions.Num(), 1);
	EXPECT_NEAR(Positions[0].X, 2.0f, 1e-4f);
	EXPECT_NEAR(Positions[0].Y, 2.0f, 1e-4f);
	EXPECT_NEAR(Positions[0].Z, 0.0f, 1e-4f);
	// Initialisation copies the current positions into the previous-frame buffer, so both read
	// back the same.
	EXPECT_EQ(ReadRenderPositions(Buffers, 1), Positions);

	// Scratch buffers hold the largest intermediate level: level 1's two points.
	for (int32 Index = 0; Index < 2; ++Index)
	{
		ASSERT_TRUE(Buffers.ScratchPosBuffers[Index].IsValid());
		// That is two points of 12 bytes each, 24 bytes in all.
		EXPECT_EQ(Buffers.ScratchPosBuffers[Index]->GetSize(), 2u * 12u);
	}
	// The object is at level 2, so level 0's stencils are not uploaded.
	EXPECT_FALSE(Buffers.LevelStencils[0].CountsBuffer.IsValid());
	// Scratch buffer 0 holds level 1's evaluated points, the input that level 2 read.
	EXPECT_EQ(ReadBackGpuBufferAs<FVector3f>(Buffers.ScratchPosBuffers[0], ERHIAccess::SRVCompute),
		(TArray<FVector3f>{FVector3f(2, 0, 0), FVector3f(2, 4, 0)}));
}

// Both objects use the chained asset at level 1. Level 1's two points are the means of cage points
// 0 and 1, and of cage points 2 and 3.
TEST_F(SubdivRenderBuffers, InitAndDispatchInitialisesAndEvaluatesAsInitResourcesDoes)
{
	const USubdivInfo* Info = MakeChainedInfo();
	FSubdivRenderBuffers& Initialised = MakeBuffers();
	FSubdivRenderBuffers& Dispatched = MakeBuffers();
	InitBuffers(Initialised, Info, 1);
	Dispatched.InitAndDispatch(FRHICommandListImmediate::Get(), Info, 1);
	ASSERT_TRUE(Dispatched.bInitialised);
	EXPECT_EQ(Dispatched.Level, 1);
	EXPECT_EQ(ReadRenderPositions(Dispatched, 0), (TArray<FVector3f>{FVector3f(2, 0, 0), FVector3f(2, 4, 0)}));
	EXPECT_EQ(ReadRenderPositions(Dispatched, 0), ReadRenderPositions(Initialised, 0));
	// The dispatched object's previous-frame buffer must equal the plain-initialised object's
	// current positions.
	EXPECT_EQ(ReadRenderPositions(Dispatched, 1), ReadRenderPositions(Initialised, 0));
}

namespace
{
	// Break damages a freshly cooked asset before InitResources runs at Level, and Name labels the
	// failure trace.
	struct FRefusalCase
	{
		const char* Name;
		int32 Level;
		std::function<void(USubdivInfo&)> Break;
	};

	// Each case runs on a cube cooked to level 2, so levels 0 to 2 exist and level 3 does not.
	// Cases at level 2 that damage level 1 show that the levels below the requested one are
	// checked too.
	const FRefusalCase RefusalCases[] = {
		{"a negative level", -1, [](USubdivInfo&) {}},
		{"a level the asset does not have", 3, [](USubdivInfo&) {}},
		{"no points in the evaluated level", 2, [](USubdivInfo& Info) { Info.Levels[2].NumOutVerts = 0; }},
		{"welded triangles one entry short", 2, [](USubdivInfo& Info) { Info.Levels[2].RenderIndices.Pop(); }},
		{"a level below with offsets of the wrong length", 2, [](USubdivInfo& Info) { Info.Levels[1].StencilOffsets.Pop(); }},
		{"a level below with counts of the wrong length", 2, [](USubdivInfo& Info) { Info.Levels[1].StencilCounts.Add(1); }},
		{"a level below addressing weights past its indices", 2,
			[](USubdivInfo& Info) { Info.Levels[1].StencilIndices.SetNum(Info.Levels[1].StencilIndices.Num() - 1); }},
		{"a level below addressing weights past its weights", 2,
			[](USubdivInfo& Info) { Info.Levels[1].StencilWeights.SetNum(Info.Levels[1].StencilWeights.Num() - 1); }},
		{"a level below whose stencils are all empty", 2,
			[](USubdivInfo& Info) {
				// Counts and offsets are both zeroed, so the array lengths still agree. Only a
				// rule against stencils that read nothing can refuse this asset.
				for (int32& Count : Info.Levels[1].StencilCounts)
				{
					Count = 0;
				}
				for (int32& Offset : Info.Levels[1].StencilOffsets)
				{
					Offset = 0;
				}
			}},
		{"a level-0 asset whose own stencils are short", 0, [](USubdivInfo& Info) { Info.Levels[0].StencilWeights.Pop(); }},
		{"a cage-to-render map longer than the cage", 2, [](USubdivInfo& Info) { Info.CtrlPointToRenderVertex.Init(0, Info.CageVertices.Num() + 1); }},
		{"an empty cage", 2, [](USubdivInfo& Info) { Info.CageVertices.Empty(); }},
		{"no render vertices", 2, [](USubdivInfo& Info) { Info.Levels[2].NumRenderVertsUnwelded = 0; }},
		{"unwelded triangles of another length", 2, [](USubdivInfo& Info) { Info.Levels[2].RenderIndicesUnwelded.Append({0, 0, 0}); }},
		{"a render-vertex map one entry short", 2, [](USubdivInfo& Info) { Info.Levels[2].RenderVertToPoint.Pop(); }},
		{"one UV fewer than render vertices", 2, [](USubdivInfo& Info) { Info.Levels[2].RenderUVs.Pop(); }},
		{"no triangles", 2,
			[](USubdivInfo& Info) {
				// The count and both index lists are emptied together, so they stay consistent.
				// The refusal must therefore come from having zero triangles.
				FSubdivLevel& Level = Info.Levels[2];
				Level.NumRenderTriangles = 0;
				Level.RenderIndices.Empty();
				Level.RenderIndicesUnwelded.Empty();
			}},
		{"an unwelded triangle naming the render vertex one past the last", 2,
			[](USubdivInfo& Info) { Info.Levels[2].RenderIndicesUnwelded.Last() = Info.Levels[2].NumRenderVertsUnwelded; }},
		{"an unwelded triangle naming a negative render vertex", 2, [](USubdivInfo& Info) { Info.Levels[2].RenderIndicesUnwelded[7] = -1; }},
	};
}

// Each refusal must leave the object at its defaults and the live buffer and view counts where
// they started.
TEST_F(SubdivRenderBuffers, RefusesAnUnusableAssetWithoutCreatingAnything)
{
	const int32 BuffersBefore = CountLiveBuffers();
	const int32 ViewsBefore = CountLiveViews();
	{
		// The scope ends the object's life before the cases run, so the null-asset attempt is
		// counted as well.
		FSubdivRenderBuffers Buffers;
		Buffers.InitResources(FRHICommandListImmediate::Get(), nullptr, 0);
		EXPECT_FALSE(Buffers.bInitialised) << "no asset";
	}
	for (const FRefusalCase& Case : RefusalCases)
	{
		SCOPED_TRACE(Case.Name);
		// The cook happens per case because Break changes the asset.
		USubdivInfo* Info = CookTestAsset(MakeCubeCage(ESubdivTestCubeUVs::Seams), 2);
		ASSERT_NE(Info, nullptr);
		Case.Break(*Info);
		FSubdivRenderBuffers Buffers;
		Buffers.InitResources(FRHICommandListImmediate::Get(), Info, Case.Level);

		EXPECT_FALSE(Buffers.bInitialised);
		EXPECT_EQ(Buffers.Level, 0);
		EXPECT_EQ(Buffers.NumOutVerts, 0);
		EXPECT_EQ(Buffers.NumRenderVerts, 0);
		EXPECT_EQ(Buffers.NumCageVerts, 0);
		EXPECT_EQ(Buffers.LevelStencils.Num(), 0);
		EXPECT_TRUE(Buffers.IndexBuffer.Indices.IsEmpty());
		EXPECT_FALSE(Buffers.IndexBuffer.IsInitialized());
		EXPECT_FALSE(Buffers.WeldedPosBuffer.IsValid());
		EXPECT_EQ(CountLiveBuffers(), BuffersBefore);
		EXPECT_EQ(CountLiveViews(), ViewsBefore);
	}
}

// The same asset is initialised twice, first with no map and then with one, so only the map's
// presence differs.
TEST_F(SubdivRenderBuffers, UploadsTheCageToRenderMapOnlyWhenTheAssetHasOne)
{
	USubdivInfo* Info = CookTestAsset(MakeCubeCage(ESubdivTestCubeUVs::Seams), 1);
	ASSERT_NE(Info, nullptr);
	FSubdivRenderBuffers& Without = MakeBuffers();
	InitBuffers(Without, Info, 1);
	ASSERT_TRUE(Without.bInitialised);
	EXPECT_FALSE(Without.CtrlToRenderBuffer || Without.CtrlToRenderSRV);

	// This is a permutation of the cube's eight cage points, so a wrong order or an unuploaded
	// table shows on readback.
	Info->CtrlPointToRenderVertex = {7, 3, 5, 1, 6, 2, 4, 0};
	FSubdivRenderBuffers& With = MakeBuffers();
	InitBuffers(With, Info, 1);
	ASSERT_TRUE(With.bInitialised);
	ExpectTable("CtrlToRender", With.CtrlToRenderBuffer, With.CtrlToRenderSRV, PF_R32_SINT, TEXT("SubdivCtrlToRender"), Info->CtrlPointToRenderVertex);
}

// Release must drop every GPU resource, clear the flags, the level and the stencil list, and leave
// the vertex counts and the CPU index copy in place.
TEST_F(SubdivRenderBuffers, ReleaseDropsEveryResourceAndKeepsTheCounts)
{
	USubdivInfo* Info = CookTestAsset(MakeMixedSampleCage(), 2);
	ASSERT_NE(Info, nullptr);
	// A zero-filled map of the cage's length is accepted and uploaded, so Release also has a
	// CtrlToRender buffer to drop.
	Info->CtrlPointToRenderVertex.Init(0, Info->CageVertices.Num());
	const int32 BuffersBefore = CountLiveBuffers();
	const int32 ViewsBefore = CountLiveViews();

	FSubdivRenderBuffers Buffers;
	// Releasing an object that was never initialised must succeed and change nothing.
	Buffers.Release();
	EXPECT_FALSE(Buffers.bInitialised) << "releasing a new object only clears what is empty";

	InitBuffers(Buffers, Info, 2);
	ASSERT_TRUE(Buffers.bInitialised);
	EXPECT_GT(CountLiveBuffers(), BuffersBefore);
	const TArray<uint32> Indices = Buffers.IndexBuffer.Indices;
	// The flag is set by hand so that the test can see Release clear it.
	Buffers.bWarnedCageMismatch = true;

	Buffers.Release();
	EXPECT_FALSE(Buffers.bInitialised);
	EXPECT_FALSE(Buffers.bWarnedCageMismatch);
	EXPECT_EQ(Buffers.Level, 0);
	EXPECT_EQ(Buffers.LevelStencils.Num(), 0);
	EXPECT_FALSE(Buffers.IndexBuffer.IsInitialized());
	EXPECT_FALSE(Buffers.WeldedPosBuffer || Buffers.RenderPosBuffers[0] || Buffers.RenderPosSRVs[1] || Buffers.ScratchPosUAVs[1]
		|| Buffers.CtrlToRenderSRV || Buffers.TriIdxSRV || Buffers.CagePosUAV || Buffers.TangentAccumVBuffer);
	// These counts and the CPU index copy survive Release unchanged.
	EXPECT_EQ(Buffers.NumOutVerts, Info->Levels[2].NumOutVerts);
	EXPECT_EQ(Buffers.NumRenderVerts, Info->Levels[2].NumRenderVertsUnwelded);
	EXPECT_EQ(Buffers.NumCageVerts, Info->CageVertices.Num());
	EXPECT_EQ(Buffers.IndexBuffer.Indices, Indices);
	EXPECT_EQ(CountLiveBuffers(), BuffersBefore);
	EXPECT_EQ(CountLiveViews(), ViewsBefore);

	// A second Release must neither free nor create anything.
	Buffers.Release();
	EXPECT_EQ(CountLiveBuffers(), BuffersBefore);

	// A released object is initialised again from scratch, at another level too.
	InitBuffers(Buffers, Info, 1);
	ASSERT_TRUE(Buffers.bInitialised);
	EXPECT_EQ(Buffers.Level, 1);
	// A level-1 object has entries for levels 0 and 1, and level 1 needs no scratch buffers.
	EXPECT_EQ(Buffers.LevelStencils.Num(), 2);
	EXPECT_FALSE(Buffers.ScratchPosBuffers[0].IsValid());
	EXPECT_EQ(ReadRenderPositions(Buffers, 0).Num(), Info->Levels[1].NumRenderVertsUnwelded);
	Buffers.Release();
	EXPECT_EQ(CountLiveBuffers(), BuffersBefore);
}

// Calling InitResources again on an initialised object must free the old level's resources before
// creating the new ones.
TEST_F(SubdivRenderBuffers, InitialisingAnInitialisedObjectReplacesItsLevel)
{
	USubdivInfo* Info = CookTestAsset(MakeCubeCage(ESubdivTestCubeUVs::Seams), 2);
	ASSERT_NE(Info, nullptr);
	const int32 BuffersBefore = CountLiveBuffers();
	FSubdivRenderBuffers Fresh;
	InitBuffers(Fresh, Info, 1);
	// Level 1's own buffer count is measured on a separate object, which is released before the
	// real check.
	const int32 BuffersOfLevelOne = CountLiveBuffers() - BuffersBefore;
	Fresh.Release();

	FSubdivRenderBuffers Buffers;
	// Level 2 is initialised first, then level 1 with no Release between them. The level-2 scratch
	// and stencil buffers must then be gone, or the count below is higher.
	InitBuffers(Buffers, Info, 2);
	InitBuffers(Buffers, Info, 1);
	ASSERT_TRUE(Buffers.bInitialised);
	EXPECT_EQ(Buffers.Level, 1);
	EXPECT_EQ(int32(Buffers.IndexBuffer.Indices.Num()), Info->Levels[1].RenderIndicesUnwelded.Num());
	ASSERT_TRUE(Buffers.IndexBuffer.IndexBufferRHI.IsValid());
	EXPECT_EQ(int64(Buffers.IndexBuffer.IndexBufferRHI->GetSize()), 4 * int64(Info->Levels[1].RenderIndicesUnwelded.Num()));
	EXPECT_EQ(CountLiveBuffers() - BuffersBefore, BuffersOfLevelOne) << "nothing of level 2 may stay alive";
	EXPECT_EQ(ReadRenderPositions(Buffers, 0).Num(), Info->Levels[1].NumRenderVertsUnwelded);
	Buffers.Release();
}
