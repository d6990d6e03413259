/*
 * Runs small HLSL compute kernels through the RHI and checks both their results against the CPU
 * and the usage checks that refuse wrong calls. Each kernel fixes its bindings with vk::binding,
 * and the test passes a matching FRHIShaderBinding table of set, binding, kind, format and, for
 * uniform blocks, size. MakeTypedDoubling builds the doubling kernel's buffers and views in the
 * states its bindings need, and Bind selects the shader and binds both views. The refusal tests
 * expect a refused call to be reported as a usage error with a readable message and not to be
 * counted as a dispatch, and where checked, to leave the tracked state unchanged.
 */
#include "RHITestFixture.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace
{
	// The bindings are written into the source, so the numbers the test binds are the shader's own.
	const char* DoubleTypedSource = R"(
[[vk::binding(0, 0)]] Buffer<float> Input;
[[vk::binding(1, 0)]] RWBuffer<float> Output;
[numthreads(64, 1, 1)]
void MainCS(uint3 Id : SV_DispatchThreadID)
{
	uint Count;
	Output.GetDimensions(Count);
	if (Id.x < Count) { Output[Id.x] = Input[Id.x] * 2.0; }
}
)";

	const char* DoubleStructuredSource = R"(
[[vk::binding(0, 0)]] StructuredBuffer<float> Input;
[[vk::binding(1, 0)]] RWStructuredBuffer<float> Output;
[numthreads(64, 1, 1)]
void MainCS(uint3 Id : SV_DispatchThreadID)
{
	uint Count, Stride;
	Output.GetDimensions(Count, Stride);
	if (Id.x < Count) { Output[Id.x] = Input[Id.x] * 2.0; }
}
)";

	// Constants in a uniform block at binding 2: Output = Input * Scale + Bias.
	const char* ScaleBiasSource = R"(
[[vk::binding(0, 0)]] Buffer<float> Input;
[[vk::binding(1, 0)]] RWBuffer<float> Output;
[[vk::binding(2, 0)]] cbuffer Constants
{
	float Scale;
	float Bias;
};
[numthreads(64, 1, 1)]
void MainCS(uint3 Id : SV_DispatchThreadID)
{
	uint Count;
	Output.GetDimensions(Count);
	if (Id.x < Count) { Output[Id.x] = Input[Id.x] * Scale + Bias; }
}
)";

	class RHITest : public FRHIGpuTest
	{
	protected:
		// Input at set 0 binding 0 and output at binding 1, both with the same format and no
		// uniform block, matching the numbers written into the doubling kernels.
		static FComputeShaderRHIRef MakeShader(const char* Source, ERHIBindingKind InputKind, ERHIBindingKind OutputKind, EPixelFormat Format)
		{
			TArray<FRHIShaderBinding> Bindings;
			Bindings.Add(FRHIShaderBinding{0, 0, InputKind, Format});
			Bindings.Add(FRHIShaderBinding{0, 1, OutputKind, Format});
			return MakeComputeShader(Source, Bindings);
		}

		// Holding the references keeps the buffers, views and shader alive; dropping the struct
		// releases them, which the destruction test relies on.
		struct FDoubling
		{
			FBufferRHIRef Input;
			FBufferRHIRef Output;
			FShaderResourceViewRHIRef InputSRV;
			FUnorderedAccessViewRHIRef OutputUAV;
			FComputeShaderRHIRef Shader;
		};

		/** The typed kernel's resources, the input in SRVCompute and the output in UAVCompute. */
		static FDoubling MakeTypedDoubling(const std::vector<float>& Values)
		{
			FDoubling D;
			// Input is static and already in SRVCompute; Output starts at -1 in every element, can
			// serve as UAV, SRV and copy source, and starts in UAVCompute.
			D.Input = MakeBuffer(Values, BUF_Static | BUF_ShaderResource, ERHIAccess::SRVCompute, TEXT("Input"));
			D.Output = MakeBuffer(std::vector<float>(Values.size(), -1.0f), BUF_UnorderedAccess | BUF_ShaderResource | BUF_SourceCopy, ERHIAccess::UAVCompute, TEXT("Output"));
			// A typed view with a 4-byte stride and PF_R32_FLOAT, the format the binding table
			// declares.
			D.InputSRV = RHICreateShaderResourceView(D.Input, 4, PF_R32_FLOAT);
			D.OutputUAV = RHICreateUnorderedAccessView(D.Output, PF_R32_FLOAT);
			D.Shader = MakeShader(DoubleTypedSource, ERHIBindingKind::TypedSRV, ERHIBindingKind::TypedUAV, PF_R32_FLOAT);
			return D;
		}

		// Selects the shader and binds both views but sets no constants and records no dispatch;
		// the buffers must already be in SRVCompute and UAVCompute or the next dispatch is
		// refused.
		static void Bind(const FDoubling& D)
		{
			FRHICommandListImmediate& RHICmdList = FRHICommandListImmediate::Get();
			RHICmdList.SetComputeShader(D.Shader);
			RHICmdList.SetShaderResourceView(0, 0, D.InputSRV);
			RHICmdList.SetUnorderedAccessView(0, 1, D.OutputUAV);
		}
	};

	TEST_F(RHITest, ValidationLayerIsActiveWhenAsked)
	{
		// Validation is expected on only when the variable is exactly 1; unset or any other value
		// means off.
		const char* Value = std::getenv("CORVANE_VULKAN_VALIDATION");
		EXPECT_EQ(FRHITestControl::IsValidationEnabled(), Value && std::string(Value) == "1");
	}

	TEST_F(RHITest, TypedKernelDoublesLikeTheCpu)
	{
		// Not a multiple of the group size, so the last group's bounds check matters.
		const std::vector<float> Values = MakeInput(1000);
		FDoubling D = MakeTypedDoubling(Values);
		ASSERT_TRUE(D.Shader && D.InputSRV && D.OutputUAV);
		FRHICommandListImmediate& RHICmdList = FRHICommandListImmediate::Get();
		Bind(D);
		// 1000 elements need (1000 + 63) / 64 = 16 groups, 1024 threads; the kernel's Count check
		// stops the 24 extra threads.
		RHICmdList.DispatchComputeShader((1000 + 63) / 64, 1, 1);
		// Without this move to CopySrc the read-back copy is refused, as
		// ReadBackWithoutTransitionIsRefused shows.
		RHICmdList.Transition(FRHITransitionInfo(D.OutputUAV.GetReference(), ERHIAccess::UAVCompute, ERHIAccess::CopySrc));
		const std::vector<float> Result = ReadBack(D.Output);
		EXPECT_EQ(FRHITestControl::GetUsageErrorCount(), 0) << JoinLines(FRHITestControl::GetUsageErrors());
		// One counted dispatch shows the call was not refused.
		EXPECT_EQ(FRHITestControl::GetDispatchCount(), 1);
		ASSERT_EQ(Result.size(), Values.size());
		for (size_t Index = 0; Index < Values.size(); ++Index)
		{
			ASSERT_EQ(Result[Index], Values[Index] * 2.0f) << "element " << Index;
		}
	}

	TEST_F(RHITest, StructuredKernelDoublesLikeTheCpu)
	{
		const std::vector<float> Values = MakeInput(300);
		FBufferRHIRef Input = MakeBuffer(Values, BUF_Static | BUF_ShaderResource | BUF_StructuredBuffer, ERHIAccess::SRVCompute, TEXT("Input"));
		FBufferRHIRef Output = MakeBuffer(std::vector<float>(300, 0.0f), BUF_UnorderedAccess | BUF_StructuredBuffer | BUF_SourceCopy, ERHIAccess::UAVCompute, TEXT("Output"));
		// The views are made from the buffers alone, with no stride or format, and the binding
		// table uses storage kinds with PF_Unknown to match.
		FShaderResourceViewRHIRef InputSRV = RHICreateShaderResourceView(Input);
		FUnorderedAccessViewRHIRef OutputUAV = RHICreateUnorderedAccessView(Output);
		FComputeShaderRHIRef Shader = MakeShader(DoubleStructuredSource, ERHIBindingKind::StorageSRV, ERHIBindingKind::StorageUAV, PF_Unknown);
		ASSERT_TRUE(Shader && InputSRV && OutputUAV);
		FRHICommandListImmediate& RHICmdList = FRHICommandListImmediate::Get();
		RHICmdList.SetComputeShader(Shader);
		RHICmdList.SetShaderResourceView(0, 0, InputSRV);
		RHICmdList.SetUnorderedAccessView(0, 1, OutputUAV);
		// 300 elements need (300 + 63) / 64 = 5 groups; the Count check stops the last 20 threads.
		RHICmdList.DispatchComputeShader(5, 1, 1);
		RHICmdList.Transition(FRHITransitionInfo(Output, ERHIAccess::UAVCompute, ERHIAccess::CopySrc));
		const std::vector<float> Result = ReadBack(Output);
		EXPECT_EQ(FRHITestControl::GetUsageErrorCount(), 0) << JoinLines(FRHITestControl::GetUsageErrors());
		for (size_t Index = 0; Index < Values.size(); ++Index)
		{
			ASSERT_EQ(Result[Index], Values[Index] * 2.0f) << "element " << Index;
		}
	}

	TEST_F(RHITest, ReadBackWithoutTransitionIsRefused)
	{
		FDoubling D = MakeTypedDoubling(MakeInput(64));
		ASSERT_TRUE(D.Shader);
		FRHICommandListImmediate& RHICmdList = FRHICommandListImmediate::Get();
		Bind(D);
		// The dispatch itself is legal; only the read-back copy is wrong.
		RHICmdList.DispatchComputeShader(1, 1, 1);
		// The UAVCompute -> CopySrc transition is deliberately left out.
		FRHIGPUBufferReadback Readback(TEXT("Missing"));
		Readback.EnqueueCopy(RHICmdList, D.Output);
		// After idle the copy would have finished had it been accepted, so IsReady being false
		// shows it was dropped.
		RHICmdList.BlockUntilGPUIdle();
		EXPECT_EQ(FRHITestControl::GetUsageErrorCount(), 1);
		EXPECT_TRUE(AnyLineContains(FRHITestControl::GetUsageErrors(), "'Output' is in state UAVCompute but a read-back copy needs CopySrc")) << JoinLines(FRHITestControl::GetUsageErrors());
		EXPECT_FALSE(Readback.IsReady());
		// Locking a read-back that never got its copy yields nullptr.
		EXPECT_EQ(Readback.Lock(64 * 4), nullptr);
	}

	TEST_F(RHITest, TransitionFromTheWrongStateIsRefused)
	{
		FDoubling D = MakeTypedDoubling(MakeInput(64));
		FRHICommandListImmediate& RHICmdList = FRHICommandListImmediate::Get();
		// Output was created in UAVCompute, so a transition claiming SRVCompute as its start is
		// refused; the tracked state stays UAVCompute and no transition is counted.
		RHICmdList.Transition(FRHITransitionInfo(D.Output, ERHIAccess::SRVCompute, ERHIAccess::CopySrc));
		EXPECT_EQ(FRHITestControl::GetUsageErrorCount(), 1);
		EXPECT_TRUE(AnyLineContains(FRHITestControl::GetUsageErrors(), "Transition of 'Output' from SRVCompute, but it is in UAVCompute")) << JoinLines(FRHITestControl::GetUsageErrors());
		EXPECT_EQ(D.Output->GetTrackedAccess(), ERHIAccess::UAVCompute);
		EXPECT_EQ(FRHITestControl::GetTransitionCount(), 0);
	}

	TEST_F(RHITest, DispatchBindingABufferInTheWrongStateIsRefused)
	{
		FDoubling D = MakeTypedDoubling(MakeInput(64));
		FRHICommandListImmediate& RHICmdList = FRHICommandListImmediate::Get();
		// Moving Input to CopyDest is legal; binding its SRV afterwards is what the dispatch
		// refuses.
		RHICmdList.Transition(FRHITransitionInfo(D.Input, ERHIAccess::SRVCompute, ERHIAccess::CopyDest));
		Bind(D);
		RHICmdList.DispatchComputeShader(1, 1, 1);
		EXPECT_EQ(FRHITestControl::GetDispatchCount(), 0);
		EXPECT_TRUE(AnyLineContains(FRHITestControl::GetUsageErrors(), "'Input' is in state CopyDest but an SRV binding needs SRVCompute")) << JoinLines(FRHITestControl::GetUsageErrors());
	}

	TEST_F(RHITest, SecondWriteWithoutUavBarrierIsRefused)
	{
		FDoubling D = MakeTypedDoubling(MakeInput(64));
		FRHICommandListImmediate& RHICmdList = FRHICommandListImmediate::Get();
		Bind(D);
		RHICmdList.DispatchComputeShader(1, 1, 1);
		// The second dispatch writes the same UAV with no barrier in between and is refused, so
		// only one dispatch counts.
		RHICmdList.DispatchComputeShader(1, 1, 1);
		EXPECT_EQ(FRHITestControl::GetDispatchCount(), 1);
		EXPECT_TRUE(AnyLineContains(FRHITestControl::GetUsageErrors(), "without a UAVCompute->UAVCompute transition")) << JoinLines(FRHITestControl::GetUsageErrors());
		// Reset clears counters and errors but not the bindings: the next dispatch succeeds
		// without binding again.
		FRHITestControl::Reset();
		// Naming the buffer rather than its view satisfies the barrier requirement as well.
		RHICmdList.Transition(FRHITransitionInfo(D.Output, ERHIAccess::UAVCompute, ERHIAccess::UAVCompute));
		RHICmdList.DispatchComputeShader(1, 1, 1);
		EXPECT_EQ(FRHITestControl::GetDispatchCount(), 1);
		EXPECT_EQ(FRHITestControl::GetUsageErrorCount(), 0) << JoinLines(FRHITestControl::GetUsageErrors());
	}

	TEST_F(RHITest, DispatchOfMoreThan65535GroupsIsRefused)
	{
		FDoubling D = MakeTypedDoubling(MakeInput(64));
		FRHICommandListImmediate& RHICmdList = FRHICommandListImmediate::Get();
		Bind(D);
		// Each dimension is checked on its own: 65536 in X and 65536 in Z are each refused, giving
		// two errors.
		RHICmdList.DispatchComputeShader(65536, 1, 1);
		RHICmdList.DispatchComputeShader(1, 1, 65536);
		EXPECT_EQ(FRHITestControl::GetDispatchCount(), 0);
		EXPECT_EQ(FRHITestControl::GetUsageErrorCount(), 2);
		EXPECT_TRUE(AnyLineContains(FRHITestControl::GetUsageErrors(), "65536 x 1 x 1 groups exceeds 65535")) << JoinLines(FRHITestControl::GetUsageErrors());
		// A refused dispatch leaves the shader and views bound, so a legal one right after
		// succeeds.
		RHICmdList.DispatchComputeShader(1, 1, 1);
		EXPECT_EQ(FRHITestControl::GetDispatchCount(), 1);
	}

	TEST_F(RHITest, WrongViewKindOrFormatIsRefused)
	{
		FDoubling D = MakeTypedDoubling(MakeInput(64));
		// The buffer holds floats but is viewed as PF_R32_SINT; the view's format, not the data,
		// is compared with the PF_R32_FLOAT the binding declares.
		FBufferRHIRef Ints = MakeBuffer(std::vector<float>(64, 0.0f), BUF_ShaderResource, ERHIAccess::SRVCompute, TEXT("Ints"));
		FShaderResourceViewRHIRef IntView = RHICreateShaderResourceView(Ints, 4, PF_R32_SINT);
		FRHICommandListImmediate& RHICmdList = FRHICommandListImmediate::Get();
		RHICmdList.SetComputeShader(D.Shader);
		RHICmdList.SetShaderResourceView(0, 0, IntView);
		RHICmdList.SetUnorderedAccessView(0, 1, D.OutputUAV);
		RHICmdList.DispatchComputeShader(1, 1, 1);
		EXPECT_TRUE(AnyLineContains(FRHITestControl::GetUsageErrors(), "reads PF_R32_FLOAT but the view is PF_R32_SINT")) << JoinLines(FRHITestControl::GetUsageErrors());
		// Selecting the shader again drops the SRV bound before, so with only the UAV rebound,
		// binding 0 is reported unbound.
		RHICmdList.SetComputeShader(D.Shader);
		RHICmdList.SetUnorderedAccessView(0, 1, D.OutputUAV);
		RHICmdList.DispatchComputeShader(1, 1, 1);
		EXPECT_TRUE(AnyLineContains(FRHITestControl::GetUsageErrors(), "set 0 binding 0 (typed SRV) is not bound")) << JoinLines(FRHITestControl::GetUsageErrors());
		// Neither dispatch was counted.
		EXPECT_EQ(FRHITestControl::GetDispatchCount(), 0);
	}

	/** The scale-and-bias kernel with its typed input and output and an 8-byte uniform block. */
	struct FScaleBiasKernel
	{
		FComputeShaderRHIRef Shader;
		FShaderResourceViewRHIRef InputSRV;

		// The uniform block at binding 2 is declared as 8 bytes, the two floats Scale and Bias.
		static FComputeShaderRHIRef MakeShader()
		{
			TArray<FRHIShaderBinding> Bindings;
			Bindings.Add(FRHIShaderBinding{0, 0, ERHIBindingKind::TypedSRV, PF_R32_FLOAT});
			Bindings.Add(FRHIShaderBinding{0, 1, ERHIBindingKind::TypedUAV, PF_R32_FLOAT});
			Bindings.Add(FRHIShaderBinding{0, 2, ERHIBindingKind::UniformBuffer, PF_Unknown, 8});
			return FRHIGpuTest::MakeComputeShader(ScaleBiasSource, Bindings);
		}
	};

	TEST_F(RHITest, UniformDataReachesEachDispatchOfOneSubmission)
	{
		const std::vector<float> Values = MakeInput(200);
		FBufferRHIRef Input = MakeBuffer(Values, BUF_Static | BUF_ShaderResource, ERHIAccess::SRVCompute, TEXT("Input"));
		FBufferRHIRef OutputA = MakeBuffer(std::vector<float>(200, 0.0f), BUF_UnorderedAccess | BUF_SourceCopy, ERHIAccess::UAVCompute, TEXT("OutputA"));
		FBufferRHIRef OutputB = MakeBuffer(std::vector<float>(200, 0.0f), BUF_UnorderedAccess | BUF_SourceCopy, ERHIAccess::UAVCompute, TEXT("OutputB"));
		FShaderResourceViewRHIRef InputSRV = RHICreateShaderResourceView(Input, 4, PF_R32_FLOAT);
		FUnorderedAccessViewRHIRef UAVs[2] = {RHICreateUnorderedAccessView(OutputA, PF_R32_FLOAT), RHICreateUnorderedAccessView(OutputB, PF_R32_FLOAT)};
		FComputeShaderRHIRef Shader = FScaleBiasKernel::MakeShader();
		ASSERT_TRUE(Shader && InputSRV && UAVs[0] && UAVs[1]);
		// For an input of 1.0 the first pass writes 1.0 * 2 + 0.5 = 2.5 and the second 1.0 * -3 +
		// 7.25 = 4.25.
		const float Constants[2][2] = {{2.0f, 0.5f}, {-3.0f, 7.25f}};
		FRHICommandListImmediate& RHICmdList = FRHICommandListImmediate::Get();
		// Both dispatches are recorded before anything runs: each must keep its own constants.
		for (int32 Pass = 0; Pass < 2; ++Pass)
		{
			RHICmdList.SetComputeShader(Shader);
			RHICmdList.SetShaderResourceView(0, 0, InputSRV);
			RHICmdList.SetUnorderedAccessView(0, 1, UAVs[Pass]);
			// Each dispatch must get the values set for it, not the last ones set before the
			// submission runs.
			RHICmdList.SetShaderUniformData(0, 2, Constants[Pass], sizeof(Constants[Pass]));
			// 200 elements need (200 + 63) / 64 = 4 groups.
			RHICmdList.DispatchComputeShader((200 + 63) / 64, 1, 1);
		}
		RHICmdList.Transition(FRHITransitionInfo(OutputA, ERHIAccess::UAVCompute, ERHIAccess::CopySrc));
		RHICmdList.Transition(FRHITransitionInfo(OutputB, ERHIAccess::UAVCompute, ERHIAccess::CopySrc));
		// Both outputs are in CopySrc before either read-back starts.
		const std::vector<float> Results[2] = {ReadBack(OutputA), ReadBack(OutputB)};
		EXPECT_EQ(FRHITestControl::GetUsageErrorCount(), 0) << JoinLines(FRHITestControl::GetUsageErrors());
		EXPECT_EQ(FRHITestControl::GetDispatchCount(), 2);
		for (int32 Pass = 0; Pass < 2; ++Pass)
		{
			for (size_t Index = 0; Index < Values.size(); ++Index)
			{
				ASSERT_EQ(Results[Pass][Index], Values[Index] * Constants[Pass][0] + Constants[Pass][1]) << "pass " << Pass << " element " << Index;
			}
		}
	}

	TEST_F(RHITest, MissingOrShortUniformDataIsRefused)
	{
		FDoubling D = MakeTypedDoubling(MakeInput(64));
		FComputeShaderRHIRef Shader = FScaleBiasKernel::MakeShader();
		ASSERT_TRUE(Shader);
		FRHICommandListImmediate& RHICmdList = FRHICommandListImmediate::Get();
		const float Constants[2] = {1.0f, 2.0f};
		RHICmdList.SetComputeShader(Shader);
		RHICmdList.SetShaderResourceView(0, 0, D.InputSRV);
		RHICmdList.SetUnorderedAccessView(0, 1, D.OutputUAV);
		// No uniform data has been set for this shader, so binding 2 is reported unbound.
		RHICmdList.DispatchComputeShader(1, 1, 1);
		EXPECT_TRUE(AnyLineContains(FRHITestControl::GetUsageErrors(), "set 0 binding 2 (uniform buffer) is not bound")) << JoinLines(FRHITestControl::GetUsageErrors());
		// Four bytes are fewer than the eight the binding declares, so this dispatch is refused
		// too.
		RHICmdList.SetShaderUniformData(0, 2, Constants, 4);
		RHICmdList.DispatchComputeShader(1, 1, 1);
		EXPECT_TRUE(AnyLineContains(FRHITestControl::GetUsageErrors(), "has 4 bytes of constants but the shader reads 8")) << JoinLines(FRHITestControl::GetUsageErrors());
		// Selecting the shader again forgets the constants set before.
		RHICmdList.SetShaderUniformData(0, 2, Constants, sizeof(Constants));
		RHICmdList.SetComputeShader(Shader);
		RHICmdList.SetShaderResourceView(0, 0, D.InputSRV);
		RHICmdList.SetUnorderedAccessView(0, 1, D.OutputUAV);
		RHICmdList.DispatchComputeShader(1, 1, 1);
		// Three refusals and no counted dispatch: the unbound block, the short block, and the
		// constants forgotten when the shader was selected again.
		EXPECT_EQ(FRHITestControl::GetUsageErrorCount(), 3) << JoinLines(FRHITestControl::GetUsageErrors());
		EXPECT_EQ(FRHITestControl::GetDispatchCount(), 0);
		// The shader and both views are still bound, so setting 8 bytes is all this dispatch
		// needs.
		RHICmdList.SetShaderUniformData(0, 2, Constants, sizeof(Constants));
		RHICmdList.DispatchComputeShader(1, 1, 1);
		EXPECT_EQ(FRHITestControl::GetDispatchCount(), 1);
	}

	TEST_F(RHITest, LockUploadThenCopyRegion)
	{
		FRHICommandListImmediate& RHICmdList = FRHICommandListImmediate::Get();
		FRHIResourceCreateInfo SourceInfo(TEXT("Source"));
		// 256 bytes hold 64 floats; Source is dynamic so it can be write-locked, and it starts in
		// SRVCompute, so it must move to CopySrc before the copy.
		FBufferRHIRef Source = RHICreateBuffer(256, BUF_Dynamic | BUF_ShaderResource | BUF_SourceCopy, 0, ERHIAccess::SRVCompute, SourceInfo);
		FRHIResourceCreateInfo DestInfo(TEXT("Dest"));
		// Dest gets no initial data, so it reads as zeros outside the copied range, and it starts
		// in CopyDest as a copy destination must.
		FBufferRHIRef Dest = RHICreateBuffer(256, BUF_Static | BUF_ShaderResource, 0, ERHIAccess::CopyDest, DestInfo);
		ASSERT_TRUE(Source && Dest);
		// A write-only lock over the whole buffer; element Index gets Index + 0.5, so source
		// element 4 holds 4.5.
		float* Upload = static_cast<float*>(RHICmdList.LockBuffer(Source, 0, 256, RLM_WriteOnly));
		ASSERT_NE(Upload, nullptr);
		for (int32 Index = 0; Index < 64; ++Index)
		{
			Upload[Index] = float(Index) + 0.5f;
		}
		RHICmdList.UnlockBuffer(Source);
		RHICmdList.Transition(FRHITransitionInfo(Source, ERHIAccess::SRVCompute, ERHIAccess::CopySrc));
		// Sixteen floats from the source's element 4 land at the destination's element 8.
		RHICmdList.CopyBufferRegion(Dest, 32, Source, 16, 64);
		RHICmdList.Transition(FRHITransitionInfo(Dest, ERHIAccess::CopyDest, ERHIAccess::CopySrc));
		const std::vector<float> Result = ReadBack(Dest);
		EXPECT_EQ(FRHITestControl::GetUsageErrorCount(), 0) << JoinLines(FRHITestControl::GetUsageErrors());
		for (int32 Index = 0; Index < 64; ++Index)
		{
			// Element 8 of Dest came from source element 4, so it holds (8 - 4) + 0.5 = 4.5;
			// elements below 8 and from 24 on stay zero.
			const float Expected = (Index >= 8 && Index < 24) ? float(Index - 4) + 0.5f : 0.0f;
			ASSERT_EQ(Result[size_t(Index)], Expected) << "element " << Index;
		}
		// A read-only lock at byte 32 points at element 8, so its first float is 4.5.
		const float* Mapped = static_cast<const float*>(RHICmdList.LockBuffer(Dest, 32, 64, RLM_ReadOnly));
		ASSERT_NE(Mapped, nullptr);
		EXPECT_EQ(Mapped[0], 4.5f);
		RHICmdList.UnlockBuffer(Dest);
	}

	TEST_F(RHITest, CopyIntoABufferNotInCopyDestIsRefused)
	{
		FRHICommandListImmediate& RHICmdList = FRHICommandListImmediate::Get();
		FBufferRHIRef Source = MakeBuffer(MakeInput(16), BUF_SourceCopy, ERHIAccess::CopySrc, TEXT("Source"));
		FBufferRHIRef Dest = MakeBuffer(MakeInput(16), BUF_ShaderResource, ERHIAccess::SRVCompute, TEXT("Dest"));
		// Source is already in CopySrc, so the only refusal comes from Dest being in SRVCompute.
		RHICmdList.CopyBufferRegion(Dest, 0, Source, 0, 64);
		EXPECT_TRUE(AnyLineContains(FRHITestControl::GetUsageErrors(), "'Dest' is in state SRVCompute but a copy destination needs CopyDest")) << JoinLines(FRHITestControl::GetUsageErrors());
	}

	TEST_F(RHITest, ReleasedResourcesAreDestroyedOnceTheGpuIsIdle)
	{
		// Counts are compared with their values at the start, so resources alive before this test
		// do not matter.
		const int32 BuffersBefore = FRHITestControl::GetLiveBufferCount();
		const int32 ViewsBefore = FRHITestControl::GetLiveViewCount();
		{
			FDoubling D = MakeTypedDoubling(MakeInput(64));
			Bind(D);
			FRHICommandListImmediate::Get().DispatchComputeShader(1, 1, 1);
			// Clearing the shader removes the command list's own binding to the kernel before the
			// struct goes out of scope.
			FRHICommandListImmediate::Get().SetComputeShader(nullptr);
		}
		// The dispatch is still unsubmitted, so its buffers must outlive their last reference.
		EXPECT_EQ(FRHITestControl::GetLiveBufferCount(), BuffersBefore + 2);
		FRHICommandListImmediate::Get().BlockUntilGPUIdle();
		// Once the GPU is idle both buffers and both views must be gone.
		EXPECT_EQ(FRHITestControl::GetLiveBufferCount(), BuffersBefore);
		EXPECT_EQ(FRHITestControl::GetLiveViewCount(), ViewsBefore);
	}

	TEST_F(RHITest, MalformedSpirVIsRefusedBeforeTheDriverSeesIt)
	{
		std::string Error;
		// A valid module is compiled first so the broken one differs from it only by being cut
		// short.
		TArray<uint8> SpirV = CompileTestHlsl(DoubleTypedSource, ETestShaderStage::Compute, "MainCS", Error);
		ASSERT_GT(SpirV.Num(), 40) << Error;
		// Truncating the module leaves a valid header but broken instructions.
		TArray<uint8> Broken;
		// Keeps the first half rounded down to whole 4-byte SPIR-V words: 1002 bytes become 501 &
		// ~3 = 500.
		Broken.Append(SpirV.GetData(), (SpirV.Num() / 2) & ~3);
		// Creation with an empty binding list must return an invalid reference and log the refusal
		// as a usage error.
		EXPECT_FALSE(RHICreateComputeShader(Broken, TEXT("MainCS"), {}).IsValid());
		EXPECT_TRUE(AnyLineContains(FRHITestControl::GetUsageErrors(), "invalid SPIR-V")) << JoinLines(FRHITestControl::GetUsageErrors());
	}
} // namespace
