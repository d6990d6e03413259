/*
 * Provides a GPU test fixture and helpers for running the subdivision compute kernels on a test
 * RHI device. FSubdivGpuTest brings the device up once per suite and maps the plug-in's shader
 * directory. It resets the validation counters before each test, and after each test it waits for
 * the GPU and fails on any validation or usage error. The Make* functions create buffers with a
 * shader-resource view, plus an unordered-access view when writable. The Run* functions upload
 * their inputs, dispatch kernels in a fixed order with barriers between them, and read the results
 * back. StartSubdivRuntimeModule and StopSubdivRuntimeModule register, load and unload the runtime
 * module for tests that need it.
 */
#include "SubdivGpuTestSupport.h"
#include "Interfaces/IPluginManager.h"
#include "Misc/CoreDelegates.h"
#include "Modules/ModuleManager.h"
#include "RenderingThread.h"
#include "SubdivBufferPool.h"
#include "SubdivRuntimeModule.h"

#include "ShaderCore.h"
#include "TestGpuDevice.h"
#include "Tests/RHITestControl.h"

#include <cstring>
#include <filesystem>
#include <string>

namespace
{
	// This is the virtual shader path that is mapped to GetSubdivShaderSourceDirectory.
	const TCHAR* const PluginShaderDirectory = TEXT("/Plugin/Corvane");

	/** Whether this suite added the plug-in's mapping, so that it removes it again. */
	bool bSuiteMappedShaders = false;

	// With null Data the buffer is created without initial contents; otherwise the bytes are
	// copied into a resource array for upload. Writable buffers get the unordered-access flag and
	// start in UAVCompute; read-only buffers are static and start in SRVCompute. Later transitions
	// and read-backs must name that starting state.
	FSubdivGpuBuffer MakeGpuBuffer(const void* Data, uint32 NumBytes, EBufferUsageFlags KindFlags, uint32 Stride, bool bWritable, const TCHAR* Name)
	{
		TResourceArray<uint8> Bytes;
		if (Data)
		{
			Bytes.Append(static_cast<const uint8*>(Data), int32(NumBytes));
		}
		FRHIResourceCreateInfo CreateInfo(Name, Data ? &Bytes : nullptr);
		const EBufferUsageFlags Usage = KindFlags | BUF_ShaderResource | BUF_SourceCopy
			| (bWritable ? BUF_UnorderedAccess : BUF_Static);
		FSubdivGpuBuffer Result;
		Result.Buffer = RHICreateBuffer(NumBytes, Usage, Stride, bWritable ? ERHIAccess::UAVCompute : ERHIAccess::SRVCompute, CreateInfo);
		return Result;
	}
}

void FSubdivGpuTest::SetUpTestSuite()
{
	InitTestRHI();
	// A mapping that already exists is left alone, so this suite never removes a mapping it did
	// not add.
	if (!AllShaderSourceDirectoryMappings().Contains(PluginShaderDirectory))
	{
		AddShaderSourceDirectoryMapping(PluginShaderDirectory, GetSubdivShaderSourceDirectory());
		bSuiteMappedShaders = true;
	}
}

void FSubdivGpuTest::TearDownTestSuite()
{
	// Compiled shaders hold pipelines of this device, so they go before it does.
	ResetGlobalShaderMaps();
	if (bSuiteMappedShaders)
	{
		// This resets every shader source mapping, not only this suite's.
		ResetAllShaderSourceDirectoryMappings();
		bSuiteMappedShaders = false;
	}
	// The device is shut down last, after its shader maps are gone.
	RHIExit();
}

void FSubdivGpuTest::SetUp()
{
	CORVANE_SKIP_WITHOUT_GPU();
	// Counters are reset so that each test's teardown counts only that test's errors.
	FRHITestControl::Reset();
}

void FSubdivGpuTest::TearDown()
{
	// Without an initialized RHI, as when a test was skipped, there is nothing to wait for or
	// check.
	if (!IsRHIInitialized())
	{
		return;
	}
	// Waiting for idle makes errors from work still in flight count against this test.
	FRHICommandListImmediate::Get().BlockUntilGPUIdle();
	EXPECT_EQ(FRHITestControl::GetValidationErrorCount(), 0) << JoinRHIErrors(FRHITestControl::GetValidationErrors());
	EXPECT_EQ(FRHITestControl::GetUsageErrorCount(), 0) << JoinRHIErrors(FRHITestControl::GetUsageErrors());
}

FString GetSubdivShaderSourceDirectory()
{
	// Shaders are read from "Shaders" under the test source directory.
	return FString(UTF8_TO_TCHAR((GetTestSourceDirectory() / "Shaders").string().c_str()));
}

FSubdivGpuBuffer MakeTypedGpuBuffer(const void* Data, uint32 NumBytes, EPixelFormat Format, bool bWritable, const TCHAR* Name)
{
	// The format's element size becomes the stride; the check fires for a format whose size is 0.
	const uint32 ElementBytes = GetPixelFormatBytes(Format);
	check(ElementBytes > 0);
	FSubdivGpuBuffer Result = MakeGpuBuffer(Data, NumBytes, BUF_None, ElementBytes, bWritable, Name);
	if (Result.Buffer)
	{
		// Typed views read one format element at a time. Positions in PF_R32_FLOAT take 12 bytes
		// per point, which is three elements.
		Result.SRV = RHICreateShaderResourceView(Result.Buffer, ElementBytes, uint8(Format));
		if (bWritable)
		{
			Result.UAV = RHICreateUnorderedAccessView(Result.Buffer, uint8(Format));
		}
	}
	return Result;
}

FSubdivGpuBuffer MakeStructuredGpuBuffer(const void* Data, uint32 NumBytes, uint32 Stride, bool bWritable, const TCHAR* Name)
{
	FSubdivGpuBuffer Result = MakeGpuBuffer(Data, NumBytes, BUF_StructuredBuffer, Stride, bWritable, Name);
	if (Result.Buffer)
	{
		// Structured views take the stride given when the buffer was created.
		Result.SRV = RHICreateShaderResourceView(Result.Buffer);
		if (bWritable)
		{
			Result.UAV = RHICreateUnorderedAccessView(Result.Buffer);
		}
	}
	return Result;
}

void TransitionGpuBuffer(FRHIBuffer* Buffer, ERHIAccess CurrentAccess, ERHIAccess NextAccess)
{
	// CurrentAccess must be the buffer's actual state, which callers track themselves.
	FRHICommandListImmediate::Get().Transition(FRHITransitionInfo(Buffer, CurrentAccess, NextAccess));
}

FStencilGpuBuffers MakeStencilBuffers(const TArray<int32>& Counts, const TArray<int32>& Offsets, const TArray<int32>& Indices, const TArray<float>& Weights)
{
	FStencilGpuBuffers Buffers;
	// Each stencil array becomes its own read-only 32-bit typed buffer.
	Buffers.Counts = MakeTypedGpuBuffer(Counts, PF_R32_SINT, false, TEXT("StencilCounts"));
	Buffers.Offsets = MakeTypedGpuBuffer(Offsets, PF_R32_SINT, false, TEXT("StencilOffsets"));
	Buffers.Indices = MakeTypedGpuBuffer(Indices, PF_R32_SINT, false, TEXT("StencilIndices"));
	Buffers.Weights = MakeTypedGpuBuffer(Weights, PF_R32_FLOAT, false, TEXT("StencilWeights"));
	return Buffers;
}

::testing::AssertionResult EvalStencil(FRHIShaderResourceView* Source, const FStencilGpuBuffers& Stencils, FRHIUnorderedAccessView* Out, int32 NumOutVerts)
{
	FEvalStencilCS::FParameters Parameters;
	Parameters.CagePos = Source;
	Parameters.Counts = Stencils.Counts.SRV;
	Parameters.Offsets = Stencils.Offsets.SRV;
	Parameters.Indices = Stencils.Indices.SRV;
	Parameters.Weights = Stencils.Weights.SRV;
	Parameters.OutPos = Out;
	Parameters.NumOutVerts = NumOutVerts;
	// The kernel is dispatched over NumOutVerts, one work item per output vertex.
	return DispatchSubdivKernel<FEvalStencilCS>(Parameters, NumOutVerts);
}

FSubdivGpuBuffer MakePositionOutput(int32 NumPoints, const TCHAR* Name)
{
	// 12 bytes per point holds three 32-bit floats, so the buffer holds 3 * NumPoints R32
	// elements.
	return MakeTypedGpuBuffer(nullptr, uint32(NumPoints) * 12u, PF_R32_FLOAT, true, Name);
}

FSubdivGpuBuffer MakeAccumulator(int32 NumVerts, const TCHAR* Name)
{
	// The stride is 4 with three words per vertex: for example, 10 vertices give 120 bytes in 30
	// elements.
	return MakeStructuredGpuBuffer(nullptr, uint32(NumVerts) * 12u, 4, true, Name);
}

void UavBarrier(const FSubdivGpuBuffer& Buffer)
{
	// A UAV-to-UAV transition acts as a barrier, so the next dispatch sees this buffer's writes.
	TransitionGpuBuffer(Buffer.Buffer, ERHIAccess::UAVCompute, ERHIAccess::UAVCompute);
}

::testing::AssertionResult ClearNormalAccumulator(const FSubdivGpuBuffer& Accumulator, int32 NumVerts)
{
	FSubdivClearNormalsCS::FParameters Parameters;
	Parameters.NormalAccumU = Accumulator.UAV;
	Parameters.NumVerts = uint32(NumVerts);
	const ::testing::AssertionResult Result = DispatchSubdivKernel<FSubdivClearNormalsCS>(Parameters, NumVerts);
	// The barrier lets the accumulation pass see the cleared values.
	UavBarrier(Accumulator);
	return Result;
}

::testing::AssertionResult AccumulateFaceNormals(const FSubdivGpuBuffer& Positions, const FSubdivGpuBuffer& Triangles,
	const FSubdivGpuBuffer& Accumulator, int32 NumVerts, int32 NumTriangles)
{
	FSubdivAccumFaceCS::FParameters Parameters;
	Parameters.Positions = Positions.SRV;
	Parameters.Index32 = Triangles.SRV;
	Parameters.NormalAccumU = Accumulator.UAV;
	Parameters.NumVerts = uint32(NumVerts);
	Parameters.NumTriangles = uint32(NumTriangles);
	// Work is dispatched per triangle. The barrier makes the sums visible to the finalize pass.
	const ::testing::AssertionResult Result = DispatchSubdivKernel<FSubdivAccumFaceCS>(Parameters, NumTriangles);
	UavBarrier(Accumulator);
	return Result;
}

::testing::AssertionResult ClearUvTangentAccumulators(const FSubdivGpuBuffer& AccumU, const FSubdivGpuBuffer& AccumV, int32 NumRenderVerts)
{
	FSubdivClearUvTangentCS::FParameters Parameters;
	Parameters.TangentAccumU = AccumU.UAV;
	Parameters.TangentAccumV = AccumV.UAV;
	Parameters.NumRenderVerts = uint32(NumRenderVerts);
	const ::testing::AssertionResult Result = DispatchSubdivKernel<FSubdivClearUvTangentCS>(Parameters, NumRenderVerts);
	// Both accumulators get a barrier, because the next pass writes to both.
	UavBarrier(AccumU);
	UavBarrier(AccumV);
	return Result;
}

TArray<FVector3f> RunNormalKernels(const TArray<FVector3f>& Positions, const TArray<int32>& Triangles, uint32 FlipNormals)
{
	const int32 NumVerts = Positions.Num();
	// Any index count beyond a multiple of 3 is dropped by the division.
	const int32 NumTriangles = Triangles.Num() / 3;
	const FSubdivGpuBuffer PositionBuffer = MakeTypedGpuBuffer(Positions, PF_R32_FLOAT, false, TEXT("Positions"));
	const FSubdivGpuBuffer IndexBuffer = MakeTypedGpuBuffer(Triangles, PF_R32_UINT, false, TEXT("Index32"));
	const FSubdivGpuBuffer Accumulator = MakeAccumulator(NumVerts, TEXT("NormalAccumU"));
	const FSubdivGpuBuffer Normals = MakeStructuredGpuBuffer(nullptr, uint32(NumVerts) * 12u, 12, true, TEXT("OutNormals"));

	// The order is clear, then accumulate, then finalize. EXPECT_TRUE records a failure but still
	// lets the later steps and the read-back run.
	EXPECT_TRUE(ClearNormalAccumulator(Accumulator, NumVerts));
	EXPECT_TRUE(AccumulateFaceNormals(PositionBuffer, IndexBuffer, Accumulator, NumVerts, NumTriangles));

	FSubdivFinalizeNormalsCS::FParameters Finalize;
	Finalize.NormalAccumU = Accumulator.UAV;
	Finalize.OutNormals = Normals.UAV;
	Finalize.NumVerts = uint32(NumVerts);
	Finalize.FlipNormals = FlipNormals;
	EXPECT_TRUE(DispatchSubdivKernel<FSubdivFinalizeNormalsCS>(Finalize, NumVerts));
	// Normals was created writable, so UAVCompute is its state when it is read back.
	return ReadBackGpuBufferAs<FVector3f>(Normals.Buffer, ERHIAccess::UAVCompute);
}

FUnweldedVertices RunGatherUnwelded(const TArray<FVector3f>& WeldedPositions, const TArray<FVector3f>& WeldedNormals, const TArray<int32>& RenderVertToPoint)
{
	const int32 NumRenderVerts = RenderVertToPoint.Num();
	const FSubdivGpuBuffer WeldedPos = MakeTypedGpuBuffer(WeldedPositions, PF_R32_FLOAT, false, TEXT("WeldedPos"));
	// Normals are uploaded as a structured buffer with a 12-byte stride, while positions use a
	// typed R32 buffer.
	const FSubdivGpuBuffer WeldedNormal = MakeStructuredGpuBuffer(WeldedNormals, 12, false, TEXT("WeldedNormal"));
	const FSubdivGpuBuffer Map = MakeTypedGpuBuffer(RenderVertToPoint, PF_R32_SINT, false, TEXT("RenderVertToPoint"));
	const FSubdivGpuBuffer RenderPos = MakePositionOutput(NumRenderVerts, TEXT("RenderPos"));
	const FSubdivGpuBuffer RenderNormal = MakeStructuredGpuBuffer(nullptr, uint32(NumRenderVerts) * 12u, 12, true, TEXT("RenderNormal"));

	FSubdivGatherUnweldedCS::FParameters Parameters;
	Parameters.WeldedPos = WeldedPos.SRV;
	Parameters.WeldedNormal = WeldedNormal.SRV;
	Parameters.RenderVertToPoint = Map.SRV;
	Parameters.RenderPos = RenderPos.UAV;
	Parameters.RenderNormal = RenderNormal.UAV;
	Parameters.NumRenderVerts = uint32(NumRenderVerts);
	// There is one work item per render vertex; RenderVertToPoint picks the welded point that each
	// one copies.
	EXPECT_TRUE(DispatchSubdivKernel<FSubdivGatherUnweldedCS>(Parameters, NumRenderVerts));
	FUnweldedVertices Result;
	Result.Positions = ReadBackGpuBufferAs<FVector3f>(RenderPos.Buffer, ERHIAccess::UAVCompute);
	Result.Normals = ReadBackGpuBufferAs<FVector3f>(RenderNormal.Buffer, ERHIAccess::UAVCompute);
	return Result;
}

FPackedTangents RunUvTangentKernels(const TArray<FVector3f>& RenderPositions, const TArray<FVector2f>& RenderUVs, const TArray<int32>& Triangles,
	const TArray<FVector3f>& RenderNormals)
{
	const int32 NumRenderVerts = RenderPositions.Num();
	const int32 NumTriangles = Triangles.Num() / 3;
	const FSubdivGpuBuffer RenderPos = MakeTypedGpuBuffer(RenderPositions, PF_R32_FLOAT, false, TEXT("RenderPos"));
	const FSubdivGpuBuffer RenderUV = MakeTypedGpuBuffer(RenderUVs, PF_G32R32F, false, TEXT("RenderUV"));
	const FSubdivGpuBuffer RenderIndex = MakeTypedGpuBuffer(Triangles, PF_R32_UINT, false, TEXT("RenderIndex32"));
	const FSubdivGpuBuffer RenderNormal = MakeStructuredGpuBuffer(RenderNormals, 12, false, TEXT("RenderNormal"));
	const FSubdivGpuBuffer AccumU = MakeAccumulator(NumRenderVerts, TEXT("TangentAccumU"));
	const FSubdivGpuBuffer AccumV = MakeAccumulator(NumRenderVerts, TEXT("TangentAccumV"));
	// Each tangent is one 32-bit word per render vertex, holding four signed bytes that
	// DecodePackedTangent unpacks.
	const FSubdivGpuBuffer TangentX = MakeTypedGpuBuffer(nullptr, uint32(NumRenderVerts) * 4u, PF_R32_UINT, true, TEXT("TangentX"));
	const FSubdivGpuBuffer TangentZ = MakeTypedGpuBuffer(nullptr, uint32(NumRenderVerts) * 4u, PF_R32_UINT, true, TEXT("TangentZ"));

	EXPECT_TRUE(ClearUvTangentAccumulators(AccumU, AccumV, NumRenderVerts));

	FSubdivAccumUvTangentCS::FParameters Accumulate;
	Accumulate.RenderPos = RenderPos.SRV;
	Accumulate.RenderUV = RenderUV.SRV;
	Accumulate.RenderIndex32 = RenderIndex.SRV;
	Accumulate.TangentAccumU = AccumU.UAV;
	Accumulate.TangentAccumV = AccumV.UAV;
	Accumulate.NumRenderVerts = uint32(NumRenderVerts);
	Accumulate.NumRenderTriangles = uint32(NumTriangles);
	EXPECT_TRUE(DispatchSubdivKernel<FSubdivAccumUvTangentCS>(Accumulate, NumTriangles));
	// These barriers keep finalize from reading partial sums from the accumulation pass.
	UavBarrier(AccumU);
	UavBarrier(AccumV);

	FSubdivFinalizeUvTangentCS::FParameters Finalize;
	Finalize.RenderNormal = RenderNormal.SRV;
	Finalize.TangentAccumU = AccumU.UAV;
	Finalize.TangentAccumV = AccumV.UAV;
	Finalize.OutTangentX = TangentX.UAV;
	Finalize.OutTangentZ = TangentZ.UAV;
	Finalize.NumRenderVerts = uint32(NumRenderVerts);
	EXPECT_TRUE(DispatchSubdivKernel<FSubdivFinalizeUvTangentCS>(Finalize, NumRenderVerts));
	FPackedTangents Result;
	Result.TangentX = ReadBackGpuBufferAs<uint32>(TangentX.Buffer, ERHIAccess::UAVCompute);
	Result.TangentZ = ReadBackGpuBufferAs<uint32>(TangentZ.Buffer, ERHIAccess::UAVCompute);
	return Result;
}

int32 GetPackedTangentByte(uint32 Word, int32 Component)
{
	check(Component >= 0 && Component < 4);
	// The shift selects a byte, with component 0 as the lowest. The int8 cast restores the sign,
	// so 0xFF gives -1 and 0x7F gives 127.
	return int32(int8(uint8((Word >> (8 * Component)) & 0xFFu)));
}

FVector4f DecodePackedTangent(uint32 Word)
{
	// Dividing by 127 maps 127 to 1.0 and -127 to -1.0; the byte -128 gives about -1.0079.
	return FVector4f(GetPackedTangentByte(Word, 0) / 127.0f, GetPackedTangentByte(Word, 1) / 127.0f,
		GetPackedTangentByte(Word, 2) / 127.0f, GetPackedTangentByte(Word, 3) / 127.0f);
}

std::string JoinRHIErrors(const TArray<FString>& Errors)
{
	std::string Text;
	for (const FString& Error : Errors)
	{
		// Each error goes on its own line, including a trailing newline after the last one.
		Text += TCHAR_TO_UTF8(*Error);
		Text += "\n";
	}
	return Text;
}

FSubdivRuntimeModule* StartSubdivRuntimeModule()
{
	const FString Descriptor = FString(UTF8_TO_TCHAR((GetTestSourceDirectory() / "Corvane.uplugin").string().c_str()));
	FText FailReason;
	// The descriptor is registered from the test source directory. A refusal records a non-fatal
	// failure and returns null.
	if (!IPluginManager::Get().AddToPluginsList(Descriptor, &FailReason))
	{
		ADD_FAILURE() << "the plug-in " << TCHAR_TO_UTF8(*Descriptor) << " was refused: " << TCHAR_TO_UTF8(*FailReason.ToString());
		return nullptr;
	}
	// The loaded module is cast to FSubdivRuntimeModule without a check.
	FSubdivRuntimeModule* Module = static_cast<FSubdivRuntimeModule*>(FModuleManager::Get().LoadModule(TEXT("Corvane")));
	if (!Module)
	{
		ADD_FAILURE() << "the module Corvane did not load";
		return nullptr;
	}
	// The post-engine-init broadcast makes handlers bound to it run before tests use the module.
	FCoreDelegates::GetOnPostEngineInit().Broadcast();
	return Module;
}

void StopSubdivRuntimeModule()
{
	// The pool is cleared by a render command that is queued before the module is unloaded.
	ENQUEUE_RENDER_COMMAND(SubdivTestClearPool)([](FRHICommandListImmediate&) { GetSubdivBufferPool().Clear(); });
	FModuleManager::Get().UnloadModule(TEXT("Corvane"));
}
