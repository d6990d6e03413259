#include "RHITestFixture.h"

#include <cstring>
#include <string>
#include <vector>

namespace
{
	/**
	 * Each dispatch writes its own 64-element slot from its own constants:
	 *   Output[Slot * 64 + t] = Values[t % NUM_VALUES].x + Values[NUM_VALUES - 1].w
	 * The block is 16 + 16 * NUM_VALUES bytes, so NUM_VALUES sets how much constant memory a dispatch takes.
	 */
	const char* SlotKernelSource = R"(
[[vk::binding(0, 0)]] RWBuffer<float> Output;
[[vk::binding(1, 0)]] cbuffer Constants
{
	uint Slot;
	float3 Padding;
	float4 Values[NUM_VALUES];
};
[numthreads(64, 1, 1)]
void MainCS(uint3 Id : SV_DispatchThreadID)
{
	Output[Slot * 64 + Id.x] = Values[Id.x % NUM_VALUES].x + Values[NUM_VALUES - 1].w;
}
)";

	constexpr int32 SlotElements = 64;

	/** What dispatch Slot's constants say element Thread must hold; exact in float for the sizes used here. */
	float ExpectedSlotValue(int32 Slot, int32 Thread, int32 NumValues)
	{
		return float(Slot * 1000 + Thread % NumValues) + float(Slot) * 0.5f;
	}

	struct FFrameCase
	{
		const char* Name;
		int32 NumDispatches;
		int32 NumValues;
		/** Whether the frame must be cut into several submissions (the descriptor pool holds 1024 sets). */
		bool bExpectCut;
	};

	class RHIFrameTest : public FRHIGpuTest
	{
	protected:
		/** Records Case.NumDispatches dispatches into one output, each with its constants, and checks every slot read back. */
		static void RunFrame(const FFrameCase& Case)
		{
			TArray<FRHIShaderBinding> Bindings;
			const uint32 BlockBytes = 16 + 16 * uint32(Case.NumValues);
			Bindings.Add(FRHIShaderBinding{0, 0, ERHIBindingKind::TypedUAV, PF_R32_FLOAT});
			Bindings.Add(FRHIShaderBinding{0, 1, ERHIBindingKind::UniformBuffer, PF_Unknown, BlockBytes});
			const std::string Source = "#define NUM_VALUES " + std::to_string(Case.NumValues) + "\n" + SlotKernelSource;
			FComputeShaderRHIRef Shader = MakeComputeShader(Source, Bindings);
			ASSERT_TRUE(Shader);
			FBufferRHIRef Output = MakeBuffer(std::vector<float>(size_t(Case.NumDispatches * SlotElements), -1.0f),
				BUF_UnorderedAccess | BUF_SourceCopy, ERHIAccess::UAVCompute, TEXT("Slots"));
			FUnorderedAccessViewRHIRef OutputUAV = RHICreateUnorderedAccessView(Output, PF_R32_FLOAT);
			ASSERT_TRUE(OutputUAV);

			FRHICommandListImmediate& RHICmdList = FRHICommandListImmediate::Get();
			RHICmdList.BlockUntilGPUIdle();
			FRHITestControl::Reset();
			std::vector<float> Constants(BlockBytes / 4);
			for (int32 Slot = 0; Slot < Case.NumDispatches; ++Slot)
			{
				const uint32 SlotIndex = uint32(Slot);
				std::memcpy(Constants.data(), &SlotIndex, 4);
				for (int32 Value = 0; Value < Case.NumValues; ++Value)
				{
					float* Entry = &Constants[size_t(4 + 4 * Value)];
					Entry[0] = float(Slot * 1000 + Value);
					Entry[1] = -1.0f;
					Entry[2] = -2.0f;
					Entry[3] = float(Slot) * 0.5f;
				}
				RHICmdList.SetComputeShader(Shader);
				RHICmdList.SetUnorderedAccessView(0, 0, OutputUAV);
				RHICmdList.SetShaderUniformData(0, 1, Constants.data(), BlockBytes);
				RHICmdList.DispatchComputeShader(1, 1, 1);
				// The slots do not overlap, but the tracker asks for a barrier between writes all the same.
				RHICmdList.Transition(FRHITransitionInfo(OutputUAV.GetReference(), ERHIAccess::UAVCompute, ERHIAccess::UAVCompute));
			}
			RHICmdList.Transition(FRHITransitionInfo(Output, ERHIAccess::UAVCompute, ERHIAccess::CopySrc));
			const std::vector<float> Result = ReadBack(Output);
			EXPECT_EQ(FRHITestControl::GetUsageErrorCount(), 0) << JoinLines(FRHITestControl::GetUsageErrors());
			EXPECT_EQ(FRHITestControl::GetDispatchCount(), Case.NumDispatches);
			if (Case.bExpectCut)
			{
				EXPECT_GE(FRHITestControl::GetSubmissionCount(), 2) << "the frame was never cut, so the case tests nothing";
			}
			else
			{
				// The dispatches and the read-back copy go in the one submission the flush sends.
				EXPECT_EQ(FRHITestControl::GetSubmissionCount(), 1);
			}
			int32 NumWrong = 0;
			for (int32 Slot = 0; Slot < Case.NumDispatches; ++Slot)
			{
				for (int32 Thread = 0; Thread < SlotElements; ++Thread)
				{
					const float Got = Result[size_t(Slot * SlotElements + Thread)];
					const float Want = ExpectedSlotValue(Slot, Thread, Case.NumValues);
					if (Got != Want && ++NumWrong <= 5)
					{
						ADD_FAILURE() << "slot " << Slot << " element " << Thread << ": " << Got << ", expected " << Want;
					}
				}
			}
			EXPECT_EQ(NumWrong, 0);
		}
	};

	TEST_F(RHIFrameTest, EveryDispatchOfALongFrameKeepsItsOwnConstants)
	{
		const FFrameCase Cases[] = {
			// More dispatches than one descriptor pool has sets: the frame is submitted in pieces.
			{"1100 dispatches, 32-byte constants", 1100, 1, true},
			// 80 KB of constants in one submission: more than the first 64 KB chunk holds.
			{"80 dispatches, 1 KB constants", 80, 63, false},
			// Both at once: 1.1 MB of constants across the cut.
			{"1100 dispatches, 1 KB constants", 1100, 63, true},
			// Blocks of 40 KB: no two fit in one chunk.
			{"3 dispatches, 40 KB constants", 3, 2499, false},
		};
		for (const FFrameCase& Case : Cases)
		{
			SCOPED_TRACE(Case.Name);
			RunFrame(Case);
		}
	}
} // namespace
