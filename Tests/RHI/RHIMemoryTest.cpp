/*
 * Checks how buffer memory is filled and staged: new buffers must read back their initial data
 * followed by zeros, write locks must reach the GPU without allocating device memory, finished
 * submissions must give their upload-ring space back, and one submission that needs more than the
 * ring must grow it exactly once. UploadStep writes values tagged by a step number through a write
 * lock. KeepEnds copies the first and last 64 floats of the uploaded buffer into two slots of a
 * result buffer, and CountWrongEnds compares those slots with the tagged values. The GPU tests
 * wait for idle and reset the test counters before the measured loop, so allocation and submission
 * counts cover only that loop.
 */
#include "RHITestFixture.h"

#include <cstring>
#include <string>
#include <vector>

namespace
{
	// Result[Slot * 64 + t] = Source[t]: a dispatch reads what the last upload left in Source.
	const char* CopySlotSource = R"(
[[vk::binding(0, 0)]] Buffer<float> Source;
[[vk::binding(1, 0)]] RWBuffer<float> Result;
[[vk::binding(2, 0)]] cbuffer Constants
{
	uint Slot;
};
[numthreads(64, 1, 1)]
void MainCS(uint3 Id : SV_DispatchThreadID)
{
	Result[Slot * 64 + Id.x] = Source[Id.x];
}
)";

	// Floats per result slot; KeepEnds copies this many from each end, so a source buffer must
	// hold at least 64 elements.
	constexpr uint32 SlotElements = 64;

	/** What upload Step writes at element Index: distinct for every step and element, exact in float. */
	float UploadValue(uint32 Step, uint32 Index)
	{
		// Index wraps at 100000, so the largest tags used here stay below 2^24 and each value is
		// exact in a float; for example step 3, element 100005 gives 30000 + 5 = 30005.
		return float(Step * 10000 + Index % 100000);
	}

	class RHIMemoryTest : public FRHIGpuTest
	{
	protected:
		/** Fills NumElements floats of Buffer with step Step's values through a write lock. */
		static void UploadStep(FRHIBuffer* Buffer, uint32 NumElements, uint32 Step)
		{
			FRHICommandListImmediate& RHICmdList = FRHICommandListImmediate::Get();
			// Locks NumElements * 4 bytes from offset 0 for writing only, so none of the old
			// contents are read; the tests expect such locks to allocate no device memory.
			float* Data = static_cast<float*>(RHICmdList.LockBuffer(Buffer, 0, NumElements * 4, RLM_WriteOnly));
			ASSERT_NE(Data, nullptr);
			for (uint32 Index = 0; Index < NumElements; ++Index)
			{
				Data[Index] = UploadValue(Step, Index);
			}
			// Once unlocked, a later copy or dispatch recorded in the same command list must see
			// this step's values, even when the next step locks the same buffer again before the
			// GPU runs.
			RHICmdList.UnlockBuffer(Buffer);
		}

		/** Copies the first and last 64 floats of Source (NumElements long) into slots 2 * Step and 2 * Step + 1 of Result. */
		static void KeepEnds(FRHIBuffer* Source, uint32 NumElements, FRHIBuffer* Result, uint32 Step)
		{
			FRHICommandListImmediate& RHICmdList = FRHICommandListImmediate::Get();
			// Source must be tracked as CopyDest on entry; it moves to CopySrc for the two copies
			// and back to CopyDest afterwards, so the next UploadStep and KeepEnds on the same
			// buffer find the state they started from. Result must be in CopyDest too.
			RHICmdList.Transition(FRHITransitionInfo(Source, ERHIAccess::CopyDest, ERHIAccess::CopySrc));
			// Byte offsets into Result: for Step 1 the head lands at byte 2 * 64 * 4 = 512 and the
			// tail at 768.
			RHICmdList.CopyBufferRegion(Result, (2 * Step) * SlotElements * 4, Source, 0, SlotElements * 4);
			// The tail starts NumElements - 64 floats in, so it ends on the buffer's last element.
			RHICmdList.CopyBufferRegion(Result, (2 * Step + 1) * SlotElements * 4, Source, (NumElements - SlotElements) * 4, SlotElements * 4);
			RHICmdList.Transition(FRHITransitionInfo(Source, ERHIAccess::CopySrc, ERHIAccess::CopyDest));
		}

		/** Counts the kept ends of Result that do not hold their step's values, printing the first few. */
		static int32 CountWrongEnds(const std::vector<float>& Result, uint32 NumSteps, uint32 NumElements)
		{
			// Counts mismatching element pairs rather than steps, so one bad step can add up to
			// 64; only the first three produce failure messages.
			int32 NumWrong = 0;
			for (uint32 Step = 0; Step < NumSteps; ++Step)
			{
				for (uint32 Index = 0; Index < SlotElements; ++Index)
				{
					const float Head = Result[(2 * Step) * SlotElements + Index];
					const float Tail = Result[(2 * Step + 1) * SlotElements + Index];
					// The tail expectation uses the source index: element Index of the tail slot
					// came from element NumElements - 64 + Index.
					if ((Head != UploadValue(Step, Index) || Tail != UploadValue(Step, NumElements - SlotElements + Index)) && ++NumWrong <= 3)
					{
						ADD_FAILURE() << "step " << Step << " element " << Index << ": " << Head << " / " << Tail;
					}
				}
			}
			return NumWrong;
		}
	};

	// Each case creates its buffer in CopySrc so it can be read back at once, then expects the
	// first InitialElements floats to be the uploaded values and every other float to be zero.
	TEST_F(RHIMemoryTest, NewBuffersHoldTheirInitialDataThenZeros)
	{
		struct FCase
		{
			const char* Name;
			uint32 SizeBytes;
			uint32 InitialElements;
		};
		const FCase Cases[] = {
			{"no initial data", 4096, 0},
			{"initial data filling it", 4096, 1024},
			{"initial data for the first part", 4096, 100},
			{"a size that is not a whole number of words", 4098, 5},
		};
		for (const FCase& Case : Cases)
		{
			SCOPED_TRACE(Case.Name);
			TResourceArray<float> Initial;
			for (uint32 Index = 0; Index < Case.InitialElements; ++Index)
			{
				Initial.Add(UploadValue(7, Index));
			}
			// With no elements a null resource array is passed, so the buffer is created without
			// initial data.
			FRHIResourceCreateInfo CreateInfo(TEXT("Initial"), Case.InitialElements > 0 ? &Initial : nullptr);
			FBufferRHIRef Buffer = RHICreateBuffer(Case.SizeBytes, BUF_ShaderResource | BUF_SourceCopy, 0, ERHIAccess::CopySrc, CreateInfo);
			ASSERT_TRUE(Buffer);
			const std::vector<float> Values = ReadBack(Buffer);
			// The read-back length is SizeBytes / 4 rounded down: the 4098-byte case gives 1024
			// floats and its two trailing bytes are not compared.
			ASSERT_EQ(Values.size(), size_t(Case.SizeBytes / 4));
			for (uint32 Index = 0; Index < Values.size(); ++Index)
			{
				// ASSERT_EQ ends the whole test at the first wrong element instead of reporting
				// every one.
				ASSERT_EQ(Values[Index], Index < Case.InitialElements ? UploadValue(7, Index) : 0.0f) << "element " << Index;
			}
		}
		// Checked once after all cases, so a usage error from any case fails the test.
		EXPECT_EQ(FRHITestControl::GetUsageErrorCount(), 0) << JoinLines(FRHITestControl::GetUsageErrors());
	}

	// Forty frames each rewrite one 64-float dynamic buffer through a write lock and dispatch a
	// copy of it into that frame's slot of Result. A later lock rewrites the source before earlier
	// dispatches need have run, so every slot holding its own frame's values shows that each
	// dispatch read the upload of its own frame.
	TEST_F(RHIMemoryTest, WriteLocksGoThroughTheRingWithoutAllocating)
	{
		constexpr uint32 NumFrames = 40;
		FRHICommandListImmediate& RHICmdList = FRHICommandListImmediate::Get();
		TArray<FRHIShaderBinding> Bindings;
		Bindings.Add(FRHIShaderBinding{0, 0, ERHIBindingKind::TypedSRV, PF_R32_FLOAT});
		Bindings.Add(FRHIShaderBinding{0, 1, ERHIBindingKind::TypedUAV, PF_R32_FLOAT});
		Bindings.Add(FRHIShaderBinding{0, 2, ERHIBindingKind::UniformBuffer, PF_Unknown, 4});
		FComputeShaderRHIRef Shader = MakeComputeShader(CopySlotSource, Bindings);
		// Source is dynamic and starts in SRVCompute, the state its SRV binding needs for every
		// dispatch.
		FBufferRHIRef Source = MakeBuffer(std::vector<float>(SlotElements, 0.0f), BUF_Dynamic | BUF_ShaderResource, ERHIAccess::SRVCompute, TEXT("Source"));
		// Every element starts at -1, so a slot that no dispatch wrote fails the comparison.
		FBufferRHIRef Result = MakeBuffer(std::vector<float>(NumFrames * SlotElements, -1.0f), BUF_UnorderedAccess | BUF_SourceCopy, ERHIAccess::UAVCompute, TEXT("Result"));
		FShaderResourceViewRHIRef SourceSRV = RHICreateShaderResourceView(Source, 4, PF_R32_FLOAT);
		FUnorderedAccessViewRHIRef ResultUAV = RHICreateUnorderedAccessView(Result, PF_R32_FLOAT);
		ASSERT_TRUE(Shader && SourceSRV && ResultUAV);
		// Waiting for idle and then resetting keeps setup uploads and earlier work out of the
		// counters.
		RHICmdList.BlockUntilGPUIdle();
		FRHITestControl::Reset();

		// Each frame rewrites the source and copies it into its own slot before the next rewrite.
		for (uint32 Frame = 0; Frame < NumFrames; ++Frame)
		{
			UploadStep(Source, SlotElements, Frame);
			RHICmdList.SetComputeShader(Shader);
			RHICmdList.SetShaderResourceView(0, 0, SourceSRV);
			RHICmdList.SetUnorderedAccessView(0, 1, ResultUAV);
			// The frame number is the four-byte Slot constant, selecting the result slot that
			// starts at Frame * 64.
			RHICmdList.SetShaderUniformData(0, 2, &Frame, 4);
			RHICmdList.DispatchComputeShader(1, 1, 1);
			// Every dispatch writes Result, and the tracker refuses a second write without this
			// UAVCompute to UAVCompute barrier even though the slots do not overlap.
			RHICmdList.Transition(FRHITransitionInfo(ResultUAV.GetReference(), ERHIAccess::UAVCompute, ERHIAccess::UAVCompute));
			// Hints follow frames 3, 7, ... 39, ten in all, which is where the lower bound
			// NumFrames / 4 = 10 on submissions comes from.
			if (Frame % 4 == 3)
			{
				RHICmdList.SubmitCommandsHint();
			}
		}
		// Checked before the read-back, so only the loop's locks and constants are counted.
		EXPECT_EQ(FRHITestControl::GetMemoryAllocationCount(), 0) << "write locks and constants allocated device memory";
		EXPECT_GE(FRHITestControl::GetSubmissionCount(), int32(NumFrames / 4));

		RHICmdList.Transition(FRHITransitionInfo(Result, ERHIAccess::UAVCompute, ERHIAccess::CopySrc));
		const std::vector<float> Values = ReadBack(Result);
		int32 NumWrong = 0;
		for (uint32 Frame = 0; Frame < NumFrames; ++Frame)
		{
			for (uint32 Index = 0; Index < SlotElements; ++Index)
			{
				if (Values[Frame * SlotElements + Index] != UploadValue(Frame, Index) && ++NumWrong <= 3)
				{
					ADD_FAILURE() << "frame " << Frame << " element " << Index << ": " << Values[Frame * SlotElements + Index];
				}
			}
		}
		EXPECT_EQ(NumWrong, 0);
		EXPECT_EQ(FRHITestControl::GetUsageErrorCount(), 0) << JoinLines(FRHITestControl::GetUsageErrors());
	}

	// Each upload takes a quarter of the ring and each step is submitted on its own, so the ring
	// wraps several times; completed submissions must free their space so that nothing is
	// allocated and the capacity stays the same.
	TEST_F(RHIMemoryTest, UploadsOfSeveralRingsAcrossSubmissionsAllocateNothing)
	{
		const uint64 RingBytes = FRHITestControl::GetUploadRingCapacity();
		// Above 4 KB the quarter-ring buffer holds at least 256 floats, enough for the 64-float
		// head and tail that KeepEnds copies.
		ASSERT_GT(RingBytes, 4u * 1024u);
		// Four uploads fill the ring; twelve go round it three times, one submission each.
		const uint32 NumElements = uint32(RingBytes / 4 / 4);
		constexpr uint32 NumSteps = 12;
		FRHICommandListImmediate& RHICmdList = FRHICommandListImmediate::Get();
		FRHIResourceCreateInfo BigInfo(TEXT("Big"));
		// Created in CopyDest, the state KeepEnds expects on entry.
		FBufferRHIRef Big = RHICreateBuffer(NumElements * 4, BUF_ShaderResource | BUF_SourceCopy, 0, ERHIAccess::CopyDest, BigInfo);
		FRHIResourceCreateInfo ResultInfo(TEXT("Ends"));
		// Two 64-float slots per step: 2 * 12 * 64 * 4 = 6144 bytes.
		FBufferRHIRef Result = RHICreateBuffer(2 * NumSteps * SlotElements * 4, BUF_SourceCopy, 0, ERHIAccess::CopyDest, ResultInfo);
		ASSERT_TRUE(Big && Result);
		RHICmdList.BlockUntilGPUIdle();
		FRHITestControl::Reset();
		for (uint32 Step = 0; Step < NumSteps; ++Step)
		{
			UploadStep(Big, NumElements, Step);
			KeepEnds(Big, NumElements, Result, Step);
			RHICmdList.SubmitCommandsHint();
		}
		EXPECT_EQ(FRHITestControl::GetMemoryAllocationCount(), 0) << "the ring grew although finished submissions give their space back";
		// An unchanged capacity shows the ring was reused, not swapped for a larger one.
		EXPECT_EQ(FRHITestControl::GetUploadRingCapacity(), RingBytes);
		RHICmdList.Transition(FRHITransitionInfo(Result, ERHIAccess::CopyDest, ERHIAccess::CopySrc));
		EXPECT_EQ(CountWrongEnds(ReadBack(Result), NumSteps, NumElements), 0);
		EXPECT_EQ(FRHITestControl::GetUsageErrorCount(), 0) << JoinLines(FRHITestControl::GetUsageErrors());
	}

	// Six quarter-ring uploads recorded with no submission in between cannot all fit, since none
	// of their space can be freed before that submission completes. The first frame must grow the
	// ring once, and the second frame must fit in the grown ring.
	TEST_F(RHIMemoryTest, AFrameLargerThanTheRingGrowsItOnce)
	{
		const uint64 RingBytes = FRHITestControl::GetUploadRingCapacity();
		// Six quarter-ring uploads in one submission: more than the ring holds.
		const uint32 NumElements = uint32(RingBytes / 4 / 4);
		constexpr uint32 NumSteps = 6;
		FRHICommandListImmediate& RHICmdList = FRHICommandListImmediate::Get();
		// Each step uploads into its own buffer, so no step's upload replaces another's before the
		// copies run.
		std::vector<FBufferRHIRef> Bigs;
		for (uint32 Step = 0; Step < NumSteps; ++Step)
		{
			FRHIResourceCreateInfo BigInfo(TEXT("Big"));
			Bigs.push_back(RHICreateBuffer(NumElements * 4, BUF_ShaderResource | BUF_SourceCopy, 0, ERHIAccess::CopyDest, BigInfo));
			ASSERT_TRUE(Bigs.back());
		}
		FRHIResourceCreateInfo ResultInfo(TEXT("Ends"));
		FBufferRHIRef Result = RHICreateBuffer(2 * NumSteps * SlotElements * 4, BUF_SourceCopy, 0, ERHIAccess::CopyDest, ResultInfo);
		RHICmdList.BlockUntilGPUIdle();
		for (int32 Frame = 0; Frame < 2; ++Frame)
		{
			SCOPED_TRACE(Frame == 0 ? "first frame" : "second frame");
			// Reset at the start of each frame makes the allocation and submission counts per
			// frame.
			FRHITestControl::Reset();
			for (uint32 Step = 0; Step < NumSteps; ++Step)
			{
				// Frame 1 adds 10 to the step tag, so values left over from frame 0 cannot pass
				// frame 1's check.
				UploadStep(Bigs[Step], NumElements, Step + 10 * uint32(Frame));
				KeepEnds(Bigs[Step], NumElements, Result, Step);
			}
			// No submission may have happened before the read-back; the whole frame is still one
			// recording.
			EXPECT_EQ(FRHITestControl::GetSubmissionCount(), 0);
			// The first frame grows the ring once; the second fits in what it grew to.
			EXPECT_EQ(FRHITestControl::GetMemoryAllocationCount(), Frame == 0 ? 1 : 0);
			// Holds in both frames: the ring keeps the size it grew to.
			EXPECT_GT(FRHITestControl::GetUploadRingCapacity(), RingBytes);
			RHICmdList.Transition(FRHITransitionInfo(Result, ERHIAccess::CopyDest, ERHIAccess::CopySrc));
			const std::vector<float> Values = ReadBack(Result);
			// Result returns to CopyDest so the second frame's KeepEnds copies into it are legal.
			RHICmdList.Transition(FRHITransitionInfo(Result, ERHIAccess::CopySrc, ERHIAccess::CopyDest));
			int32 NumWrong = 0;
			for (uint32 Step = 0; Step < NumSteps; ++Step)
			{
				const uint32 Written = Step + 10 * uint32(Frame);
				// Only the first head element and the last tail element are compared: for step 2
				// these are Values[128], from element 0, and Values[383], from element NumElements
				// - 1.
				if ((Values[2 * Step * SlotElements] != UploadValue(Written, 0)
						|| Values[(2 * Step + 2) * SlotElements - 1] != UploadValue(Written, NumElements - 1))
					&& ++NumWrong <= 3)
				{
					ADD_FAILURE() << "step " << Step << " holds " << Values[2 * Step * SlotElements];
				}
			}
			EXPECT_EQ(NumWrong, 0);
		}
		EXPECT_EQ(FRHITestControl::GetUsageErrorCount(), 0) << JoinLines(FRHITestControl::GetUsageErrors());
	}
} // namespace
