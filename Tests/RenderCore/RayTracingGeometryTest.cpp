/*
 * Checks how FRayTracingGeometry checks its initializer against real vertex and index buffers, and
 * how the RHI records, refuses and counts builds and refits. Each test fills an initializer
 * through MakeInitializer and calls InitResource. It then either lets
 * ProcessRayTracingGeometryBuildRequests run the queued build or passes its own entries to
 * BuildAccelerationStructures. FRayTracingTestControl is the shared state the tests read back: its
 * build log holds only accepted builds, and its refusal counter rises by one per refused geometry
 * or entry. Reset clears both, so tests reset before any step whose counts they compare.
 */
#include "CoreMinimal.h"
#include "RHI.h"
#include "RayTracingGeometry.h"
#include "TestGpuDevice.h"
#include "Tests/LogCapture.h"
#include "Tests/RayTracingTestControl.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace
{
	// Used by both the buffer sizes in SetUp and the counts in MakeInitializer, so the valid case
	// fills both buffers exactly and each out-of-range case misses by a known amount.
	constexpr uint32 NumVertices = 10;
	constexpr uint32 NumTriangles = 4;

	/**
	 * Ray-tracing structures over real RHI buffers: ten float3 positions (120 bytes) and four 32-bit
	 * triangles (48 bytes). Ray tracing is switched on for each test; lavapipe itself has none, so the
	 * builds are recorded, not run.
	 */
	class RayTracingGeometryTest : public testing::Test
	{
	public:
		// The RHI lives for the whole suite, because SetUp creates buffers on it before every
		// test.
		static void SetUpTestSuite() { InitTestRHI(); }
		static void TearDownTestSuite() { RHIExit(); }

		void SetUp() override
		{
			CORVANE_SKIP_WITHOUT_GPU();
			// Ray tracing is switched on before Reset, so each test starts with it on, an empty
			// build log and a refusal count of zero.
			FRayTracingTestControl::SetRayTracingEnabled(true);
			FRayTracingTestControl::Reset();
			// Ten positions at a 12-byte stride; the second buffer has the same size, so a refit
			// can swap it in without changing the segment's vertex range.
			VertexBuffer = MakeBuffer(NumVertices * 12, 12, BUF_VertexBuffer | BUF_ShaderResource, TEXT("Positions"));
			SecondVertexBuffer = MakeBuffer(NumVertices * 12, 12, BUF_VertexBuffer | BUF_ShaderResource, TEXT("NextPositions"));
			// Three 4-byte indices per triangle, 4 * 3 * 4 = 48 bytes, read at a stride of 4.
			IndexBuffer = MakeBuffer(NumTriangles * 3 * 4, 4, BUF_IndexBuffer, TEXT("Triangles"));
		}

		void TearDown() override
		{
			// Leaves ray tracing off and the counters cleared for whatever runs after each test.
			FRayTracingTestControl::SetRayTracingEnabled(false);
			FRayTracingTestControl::Reset();
		}

	protected:
		// The buffer starts in the SRVMask access state and carries a name, which a refusal
		// message can quote, as the ShortPositions case expects.
		static FBufferRHIRef MakeBuffer(uint32 Size, uint32 Stride, EBufferUsageFlags Usage, const TCHAR* Name)
		{
			FRHIResourceCreateInfo CreateInfo(Name);
			return RHICreateBuffer(Size, Usage, Stride, ERHIAccess::SRVMask, CreateInfo);
		}

		/** One segment over all ten vertices and all four triangles. */
		FRayTracingGeometryInitializer MakeInitializer(bool bAllowUpdate = false) const
		{
			// The vertex and index offsets keep the initializer's defaults; the valid case in the
			// first test shows that those fit the buffers exactly.
			FRayTracingGeometryInitializer Initializer;
			Initializer.DebugName = FName(TEXT("TestGeometry"));
			Initializer.IndexBuffer = IndexBuffer;
			Initializer.bAllowUpdate = bAllowUpdate;
			FRayTracingGeometrySegment& Segment = Initializer.Segments.AddDefaulted_GetRef();
			Segment.VertexBuffer = VertexBuffer;
			// 12 bytes holds one float3 position; a smaller stride such as 8 is refused as unable
			// to hold one.
			Segment.VertexBufferStride = 12;
			Segment.MaxVertices = NumVertices;
			Segment.FirstPrimitive = 0;
			Segment.NumPrimitives = NumTriangles;
			// Must equal the sum of NumPrimitives over the segments; a total of 5 against the one
			// segment's 4 is refused.
			Initializer.TotalPrimitiveCount = NumTriangles;
			return Initializer;
		}

		// Wraps one build entry in an array for BuildAccelerationStructures. With an empty
		// Segments the entry carries no segments of its own, and the recorded build then uses the
		// geometry's own segments, as the last refit in
		// BuildsAndRefitsAreRecordedWithTheSegmentsTheyUsed expects.
		static TArray<FRayTracingGeometryBuildParams> OneEntry(FRHIRayTracingGeometry* Geometry, EAccelerationStructureBuildMode Mode,
			TArray<FRayTracingGeometrySegment> Segments = {})
		{
			TArray<FRayTracingGeometryBuildParams> Params;
			FRayTracingGeometryBuildParams& Entry = Params.AddDefaulted_GetRef();
			Entry.Geometry = Geometry;
			Entry.BuildMode = Mode;
			Entry.Segments = MoveTemp(Segments);
			return Params;
		}

		// The immediate list serves as the FRHICommandListBase taken by InitResource,
		// CreateRayTracingGeometry and ProcessRayTracingGeometryBuildRequests.
		static FRHICommandListBase& CommandList() { return FRHICommandListImmediate::Get(); }

		FBufferRHIRef VertexBuffer;
		FBufferRHIRef SecondVertexBuffer;
		FBufferRHIRef IndexBuffer;
	};
}

// Each case starts from the valid one-segment initializer and changes one thing. It then expects
// either a structure with no refusal, or no structure with one refusal and an error log naming
// what fell outside.
TEST_F(RayTracingGeometryTest, RefusesASegmentWhoseVerticesOrTrianglesLieOutsideItsBuffers)
{
	struct FCase
	{
		const char* Name;
		std::function<void(FRayTracingGeometryInitializer&)> Change;
		/** Empty when the geometry must be made; else a piece of the logged reason. */
		const char* Refusal;
	};
	// Vertex ranges in the messages are byte ranges ending at offset + (MaxVertices - 1) * stride
	// + 12. Eleven vertices give 10 * 12 + 12 = 132, an offset of 4 gives 4 + 9 * 12 + 12 = 124,
	// and a stride of 16 gives 9 * 16 + 12 = 156, each past the 120-byte buffer. Triangle ranges
	// count triangles: starting at 2 with four triangles asks for [2, 6) of the four that 48 bytes
	// hold, and an index offset of 4 pushes [0, 4) to end at byte 52.
	const FCase Cases[] = {
		{"every vertex and triangle", [](FRayTracingGeometryInitializer&) {}, ""},
		{"a prefix of the triangles", [](FRayTracingGeometryInitializer& I) { I.Segments[0].NumPrimitives = I.TotalPrimitiveCount = 3; }, ""},
		{"the last triangle alone", [](FRayTracingGeometryInitializer& I) { I.Segments[0].FirstPrimitive = 3, I.Segments[0].NumPrimitives = I.TotalPrimitiveCount = 1; }, ""},
		{"one vertex too many", [](FRayTracingGeometryInitializer& I) { I.Segments[0].MaxVertices = NumVertices + 1; }, "vertices [0, 132)"},
		{"an offset that pushes the last vertex out", [](FRayTracingGeometryInitializer& I) { I.Segments[0].VertexBufferOffset = 4; }, "vertices [4, 124)"},
		{"a stride that spreads the vertices past the end", [](FRayTracingGeometryInitializer& I) { I.Segments[0].VertexBufferStride = 16; }, "vertices [0, 156)"},
		{"a stride smaller than a position", [](FRayTracingGeometryInitializer& I) { I.Segments[0].VertexBufferStride = 8; }, "cannot hold"},
		{"triangles past the index buffer", [](FRayTracingGeometryInitializer& I) { I.Segments[0].FirstPrimitive = 2; }, "triangles [2, 6)"},
		{"an index offset that pushes the last triangle out", [](FRayTracingGeometryInitializer& I) { I.IndexBufferOffset = 4; }, "triangles [0, 4)"},
		{"a total that the segments do not add up to", [](FRayTracingGeometryInitializer& I) { I.TotalPrimitiveCount = 5; }, "the segments hold 4 triangles"},
		{"a segment without vertices", [](FRayTracingGeometryInitializer& I) { I.Segments[0].VertexBuffer = nullptr; }, "no vertex buffer"},
		{"triangles and no vertex count", [](FRayTracingGeometryInitializer& I) { I.Segments[0].MaxVertices = 0; }, "no vertices"},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		// The reset is inside the loop, so the refusal count read below belongs to this case
		// alone.
		FRayTracingTestControl::Reset();
		// A fresh capture per case keeps an earlier case's refusal from matching a later case's
		// check.
		FLogCapture Log;
		FRayTracingGeometry Geometry;
		FRayTracingGeometryInitializer Initializer = MakeInitializer();
		Case.Change(Initializer);
		Geometry.SetInitializer(Initializer);
		Geometry.InitResource(CommandList());
		// An empty Refusal string marks a case that must succeed.
		const bool bExpectMade = std::string(Case.Refusal).empty();
		EXPECT_EQ(Geometry.IsValid(), bExpectMade);
		EXPECT_EQ(Geometry.GetRHI() != nullptr, bExpectMade);
		// Exactly one refusal per refused initializer, and none for an accepted one.
		EXPECT_EQ(FRayTracingTestControl::GetNumRefused(), bExpectMade ? 0 : 1);
		if (!bExpectMade)
		{
			// Both the word "refused" and the case's own range must appear, so a refusal for some
			// other reason still fails the case.
			EXPECT_TRUE(Log.Contains(ELogVerbosity::Error, TEXT("refused"))) << ToUTF8(Log.Messages(ELogVerbosity::Error));
			EXPECT_TRUE(Log.Contains(ELogVerbosity::Error, FString(Case.Refusal))) << ToUTF8(Log.Messages(ELogVerbosity::Error));
		}
		// The geometry is released each iteration, so every case starts from a geometry with no
		// RHI structure.
		Geometry.ReleaseResource();
	}
}

TEST_F(RayTracingGeometryTest, AMadeStructureIsBuiltOnceWhenTheRendererRunsTheRequests)
{
	FRayTracingGeometry Geometry;
	Geometry.SetInitializer(MakeInitializer());
	Geometry.InitResource(CommandList());
	ASSERT_TRUE(Geometry.IsValid());
	// InitResource only queues the build; nothing is recorded until
	// ProcessRayTracingGeometryBuildRequests runs.
	EXPECT_TRUE(FRayTracingTestControl::GetBuildLog().IsEmpty()) << "a request waits for the renderer";

	ProcessRayTracingGeometryBuildRequests(CommandList());
	// The second call finds no request left, so the first call consumed the request and the
	// structure is not built twice.
	ProcessRayTracingGeometryBuildRequests(CommandList());
	const TArray<FRayTracingTestControl::FBuildRecord> Builds = FRayTracingTestControl::GetBuildLog();
	ASSERT_EQ(Builds.Num(), 1);
	// The record points at the same RHI structure the geometry holds, and carries the
	// initializer's debug name and vertex buffer.
	EXPECT_EQ(Builds[0].Geometry, Geometry.GetRHI());
	EXPECT_EQ(Builds[0].BuildMode, EAccelerationStructureBuildMode::Build);
	EXPECT_EQ(Builds[0].DebugName, FName(TEXT("TestGeometry")));
	ASSERT_EQ(Builds[0].Segments.Num(), 1);
	EXPECT_EQ(Builds[0].Segments[0].VertexBuffer.GetReference(), VertexBuffer.GetReference());
	// The RHI object keeps its own build count, separate from the test control's log.
	EXPECT_EQ(Geometry.GetRHI()->GetNumBuilds(), 1u);
	Geometry.ReleaseResource();
}

TEST_F(RayTracingGeometryTest, AStructureRemadeWithSkipIsNotBuiltForTheRequestOfTheOneItReplaced)
{
	FRayTracingGeometry Geometry;
	Geometry.SetInitializer(MakeInitializer());
	Geometry.InitResource(CommandList());
	// Remaking with Skip replaces the RHI structure. The request that InitResource queued was for
	// the replaced one, so processing builds nothing and the new structure stays unbuilt.
	Geometry.CreateRayTracingGeometry(CommandList(), ERTAccelerationStructureBuildPriority::Skip);
	ASSERT_TRUE(Geometry.IsValid());
	ProcessRayTracingGeometryBuildRequests(CommandList());
	EXPECT_TRUE(FRayTracingTestControl::GetBuildLog().IsEmpty());
	EXPECT_EQ(Geometry.GetRHI()->GetNumBuilds(), 0u);
	Geometry.ReleaseResource();
}

TEST_F(RayTracingGeometryTest, BuildsAndRefitsAreRecordedWithTheSegmentsTheyUsed)
{
	FRayTracingGeometry Geometry;
	// bAllowUpdate is needed for the refits below; a structure made without it refuses any refit,
	// as the next test checks.
	Geometry.SetInitializer(MakeInitializer(true));
	Geometry.InitResource(CommandList());
	// Skip leaves the new structure unbuilt, which the first refit below depends on.
	Geometry.CreateRayTracingGeometry(CommandList(), ERTAccelerationStructureBuildPriority::Skip);
	FRHIRayTracingGeometry* RHI = Geometry.GetRHI();
	ASSERT_NE(RHI, nullptr);

	// The segments are copied and the copy points at the second buffer, so the geometry's own
	// initializer still names the first.
	TArray<FRayTracingGeometrySegment> Moved = Geometry.Initializer.Segments;
	Moved[0].VertexBuffer = SecondVertexBuffer;

	FLogCapture Log;
	// A refit before any build is refused and counted, and it is kept out of the build log.
	FRHICommandListImmediate::Get().BuildAccelerationStructures(OneEntry(RHI, EAccelerationStructureBuildMode::Update, Moved));
	EXPECT_TRUE(Log.Contains(ELogVerbosity::Error, TEXT("refitted before it was ever built"))) << ToUTF8(Log.Messages(ELogVerbosity::Error));
	EXPECT_EQ(FRayTracingTestControl::GetNumRefused(), 1);

	// A build, then two refits: the first refit uses the moved segments it is given, and the
	// second gives none, so it falls back to the geometry's segments.
	FRHICommandListImmediate::Get().BuildAccelerationStructures(OneEntry(RHI, EAccelerationStructureBuildMode::Build));
	FRHICommandListImmediate::Get().BuildAccelerationStructures(OneEntry(RHI, EAccelerationStructureBuildMode::Update, Moved));
	FRHICommandListImmediate::Get().BuildAccelerationStructures(OneEntry(RHI, EAccelerationStructureBuildMode::Update));

	const TArray<FRayTracingTestControl::FBuildRecord> Builds = FRayTracingTestControl::GetBuildLog();
	// Three records, because the refused refit is not among them.
	ASSERT_EQ(Builds.Num(), 3);
	EXPECT_EQ(Builds[0].BuildMode, EAccelerationStructureBuildMode::Build);
	EXPECT_EQ(Builds[0].Segments[0].VertexBuffer.GetReference(), VertexBuffer.GetReference());
	EXPECT_EQ(Builds[1].BuildMode, EAccelerationStructureBuildMode::Update);
	EXPECT_EQ(Builds[1].Segments[0].VertexBuffer.GetReference(), SecondVertexBuffer.GetReference()) << "a refit reads the moved vertices";
	EXPECT_EQ(Builds[2].BuildMode, EAccelerationStructureBuildMode::Update);
	EXPECT_EQ(Builds[2].Segments[0].VertexBuffer.GetReference(), VertexBuffer.GetReference()) << "no segments: the geometry's own";
	// One build and two updates on the RHI object; the refused refit counts as neither.
	EXPECT_EQ(RHI->GetNumBuilds(), 1u);
	EXPECT_EQ(RHI->GetNumUpdates(), 2u);
	Geometry.ReleaseResource();
}

TEST_F(RayTracingGeometryTest, RefusesBuildsThatTheStructureCannotTake)
{
	FRayTracingGeometry Fixed;
	Fixed.SetInitializer(MakeInitializer(false));
	Fixed.InitResource(CommandList());
	FRayTracingGeometry Updatable;
	Updatable.SetInitializer(MakeInitializer(true));
	Updatable.InitResource(CommandList());
	// Builds both structures once, then Reset clears the log and the counter. The RHI objects' own
	// counts are not cleared, so Updatable keeps its one build.
	ProcessRayTracingGeometryBuildRequests(CommandList());
	FRayTracingTestControl::Reset();

	// Six positions, 72 bytes, against the 120 bytes the ten-vertex segment reads.
	const FBufferRHIRef ShortBuffer = MakeBuffer(6 * 12, 12, BUF_VertexBuffer | BUF_ShaderResource, TEXT("ShortPositions"));
	TArray<FRayTracingGeometrySegment> Short = Updatable.Initializer.Segments;
	Short[0].VertexBuffer = ShortBuffer;
	TArray<FRayTracingGeometrySegment> Fewer = Updatable.Initializer.Segments;
	// Two triangles instead of four; a refit with a different primitive count is refused as
	// changing its triangles.
	Fewer[0].NumPrimitives = 2;
	TArray<FRayTracingGeometrySegment> Two = Updatable.Initializer.Segments;
	// Duplicates the one segment, giving two where the structure was made with one.
	Two.Add(Two[0]);

	struct FCase
	{
		const char* Name;
		TArray<FRayTracingGeometryBuildParams> Params;
		const TCHAR* Reason;
	};
	// All entries are built before the loop, and each case passes exactly one entry.
	const FCase Cases[] = {
		{"a refit of a structure made without updates", OneEntry(Fixed.GetRHI(), EAccelerationStructureBuildMode::Update), TEXT("cannot be refitted")},
		{"a build from a vertex buffer too short for the segment", OneEntry(Updatable.GetRHI(), EAccelerationStructureBuildMode::Build, Short), TEXT("ShortPositions")},
		{"a refit that changes the triangles", OneEntry(Updatable.GetRHI(), EAccelerationStructureBuildMode::Update, Fewer), TEXT("changes its triangles")},
		{"a build with another segment count", OneEntry(Updatable.GetRHI(), EAccelerationStructureBuildMode::Build, Two), TEXT("has 1 segments, the build gives 2")},
		{"an entry without a structure", OneEntry(nullptr, EAccelerationStructureBuildMode::Build), TEXT("no geometry")},
	};
	int32 ExpectedRefusals = 0;
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		FLogCapture Log;
		FRHICommandListImmediate::Get().BuildAccelerationStructures(Case.Params);
		// The count is not reset between cases, so it must reach 1, 2, 3, 4 and 5 in turn.
		EXPECT_EQ(FRayTracingTestControl::GetNumRefused(), ++ExpectedRefusals);
		EXPECT_TRUE(Log.Contains(ELogVerbosity::Error, Case.Reason)) << ToUTF8(Log.Messages(ELogVerbosity::Error));
	}
	// No refused entry reaches the build log.
	EXPECT_TRUE(FRayTracingTestControl::GetBuildLog().IsEmpty());
	EXPECT_EQ(Updatable.GetRHI()->GetNumBuilds(), 1u) << "only the requested build reached it";
	EXPECT_EQ(Updatable.GetRHI()->GetNumUpdates(), 0u);
	Fixed.ReleaseResource();
	Updatable.ReleaseResource();
}

TEST_F(RayTracingGeometryTest, AnEvictedStructureComesBackWhenInitialisedAgain)
{
	FRayTracingGeometry Geometry;
	Geometry.SetInitializer(MakeInitializer());
	Geometry.InitResource(CommandList());
	// Evict drops the RHI structure while the resource itself stays initialised.
	Geometry.Evict();
	EXPECT_TRUE(Geometry.IsEvicted());
	EXPECT_FALSE(Geometry.IsValid());
	EXPECT_TRUE(Geometry.IsInitialized()) << "eviction drops the RHI structure, not the resource";

	// Releasing and then initialising again makes a new structure and clears the evicted state.
	Geometry.ReleaseResource();
	Geometry.InitResource(CommandList());
	EXPECT_FALSE(Geometry.IsEvicted());
	EXPECT_TRUE(Geometry.IsValid());
	Geometry.ReleaseResource();
}

TEST_F(RayTracingGeometryTest, NothingIsMadeWhileRayTracingIsOff)
{
	// Overrides SetUp's setting for this test only; TearDown switches it off again.
	FRayTracingTestControl::SetRayTracingEnabled(false);
	FRayTracingGeometry Geometry;
	Geometry.SetInitializer(MakeInitializer());
	Geometry.InitResource(CommandList());
	// Neither InitResource nor an explicit remake produces a structure while ray tracing is off.
	Geometry.CreateRayTracingGeometry(CommandList(), ERTAccelerationStructureBuildPriority::Skip);
	EXPECT_FALSE(Geometry.IsValid());
	EXPECT_EQ(FRayTracingTestControl::GetNumRefused(), 0) << "off is not a refusal";
	Geometry.ReleaseResource();
}
