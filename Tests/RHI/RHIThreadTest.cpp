/*
 * Tests that command-list calls and resource creation made off the rendering thread are refused.
 * They also test that dropping the last reference to a resource on another thread does not destroy
 * it while recorded GPU work still uses it. A compute shader copies a 64-float source into one
 * slot of a shared result buffer per dispatch, and each source is released right after its copy is
 * recorded. Reading the result back shows whether each source lived long enough, and live buffer
 * and view counts show that each was destroyed afterwards.
 */
#include "RHITestFixture.h"

#include <condition_variable>
#include <cstring>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace
{
	// Result[Slot * 64 + t] = Source[t]: one slot of a shared result per dispatch.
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

	// One slot is one 64-thread group, matching numthreads in the shader.
	constexpr uint32 SlotElements = 64;

	class RHIThreadTest : public FRHIGpuTest
	{
	protected:
		static FComputeShaderRHIRef MakeCopySlotShader()
		{
			TArray<FRHIShaderBinding> Bindings;
			// Set 0 bindings 0, 1 and 2 match the vk::binding attributes in CopySlotSource; the
			// uniform buffer is four bytes, one uint.
			Bindings.Add(FRHIShaderBinding{0, 0, ERHIBindingKind::TypedSRV, PF_R32_FLOAT});
			Bindings.Add(FRHIShaderBinding{0, 1, ERHIBindingKind::TypedUAV, PF_R32_FLOAT});
			Bindings.Add(FRHIShaderBinding{0, 2, ERHIBindingKind::UniformBuffer, PF_Unknown, 4});
			return MakeComputeShader(CopySlotSource, Bindings);
		}

		static std::vector<float> SlotValues(uint32 Slot)
		{
			std::vector<float> Values(SlotElements);
			for (uint32 Index = 0; Index < SlotElements; ++Index)
			{
				// Slot times 100 plus index: slot 3, element 10 holds 310, and with only 64
				// elements per slot no two slots share a value.
				Values[Index] = float(Slot * 100 + Index);
			}
			return Values;
		}

		/** Records the copy of Source into Slot of the result, then the barrier the next write needs. */
		static void RecordCopy(FRHIComputeShader* Shader, FRHIShaderResourceView* Source, FRHIUnorderedAccessView* Result, uint32 Slot)
		{
			FRHICommandListImmediate& RHICmdList = FRHICommandListImmediate::Get();
			RHICmdList.SetComputeShader(Shader);
			RHICmdList.SetShaderResourceView(0, 0, Source);
			RHICmdList.SetUnorderedAccessView(0, 1, Result);
			// Slot's four bytes fill the Constants block, and one group then writes elements Slot
			// * 64 through Slot * 64 + 63.
			RHICmdList.SetShaderUniformData(0, 2, &Slot, 4);
			RHICmdList.DispatchComputeShader(1, 1, 1);
			// A UAVCompute to UAVCompute transition, so successive dispatches into Result are
			// ordered.
			RHICmdList.Transition(FRHITransitionInfo(Result, ERHIAccess::UAVCompute, ERHIAccess::UAVCompute));
		}

		/** Counts the slots of Result that do not hold SlotValues, printing the first few. */
		static int32 CountWrongSlots(const std::vector<float>& Result, uint32 NumSlots)
		{
			int32 NumWrong = 0;
			for (uint32 Slot = 0; Slot < NumSlots; ++Slot)
			{
				const std::vector<float> Expected = SlotValues(Slot);
				// The count is incremented only for a mismatching slot, so every wrong slot is
				// counted but only the first three are reported.
				if (std::memcmp(&Result[Slot * SlotElements], Expected.data(), SlotElements * 4) != 0 && ++NumWrong <= 3)
				{
					ADD_FAILURE() << "slot " << Slot << " starts with " << Result[Slot * SlotElements] << ", expected " << Expected[0];
				}
			}
			return NumWrong;
		}
	};

	TEST_F(RHIThreadTest, CommandsOffTheRenderingThreadAreRefused)
	{
		FRHICommandListImmediate& RHICmdList = FRHICommandListImmediate::Get();
		// Created on the rendering thread, so the off-thread calls below have valid targets.
		FBufferRHIRef Buffer = MakeBuffer(MakeInput(64), BUF_UnorderedAccess | BUF_SourceCopy, ERHIAccess::UAVCompute, TEXT("Shared"));
		FBufferRHIRef Other = MakeBuffer(MakeInput(64), BUF_ShaderResource, ERHIAccess::CopyDest, TEXT("Other"));
		FUnorderedAccessViewRHIRef UAV = RHICreateUnorderedAccessView(Buffer, PF_R32_FLOAT);
		ASSERT_TRUE(Buffer && Other && UAV);
		const int32 BuffersBefore = FRHITestControl::GetLiveBufferCount();
		struct FCase
		{
			const char* Command;
			std::function<void()> Call;
		};
		const FCase Cases[] = {
			{"Transition", [&]() { RHICmdList.Transition(FRHITransitionInfo(Buffer, ERHIAccess::UAVCompute, ERHIAccess::CopySrc)); }},
			{"CreateBuffer", [&]() {
				 FRHIResourceCreateInfo CreateInfo(TEXT("OffThread"));
				 EXPECT_FALSE(RHICreateBuffer(64, BUF_ShaderResource, 0, ERHIAccess::SRVCompute, CreateInfo).IsValid());
			 }},
			{"LockBuffer", [&]() { EXPECT_EQ(RHICmdList.LockBuffer(Buffer, 0, 64, RLM_WriteOnly), nullptr); }},
			{"CopyBufferRegion", [&]() { RHICmdList.CopyBufferRegion(Other, 0, Buffer, 0, 64); }},
			{"SetUnorderedAccessView", [&]() { RHICmdList.SetUnorderedAccessView(0, 0, UAV); }},
			{"DispatchComputeShader", [&]() { RHICmdList.DispatchComputeShader(1, 1, 1); }},
			{"SubmitCommandsAndFlushGPU", [&]() { RHICmdList.SubmitCommandsAndFlushGPU(); }},
			{"FRHIGPUBufferReadback::EnqueueCopy", [&]() {
				 FRHIGPUBufferReadback Readback(TEXT("OffThread"));
				 Readback.EnqueueCopy(RHICmdList, Buffer);
			 }},
		};
		// Each call runs on a fresh thread that is joined before the errors are read, so the
		// single usage error belongs to that call.
		for (const FCase& Case : Cases)
		{
			SCOPED_TRACE(Case.Command);
			FRHITestControl::Reset();
			std::thread Worker(Case.Call);
			Worker.join();
			// ASSERT, because the next line indexes the first error.
			ASSERT_EQ(FRHITestControl::GetUsageErrorCount(), 1) << JoinLines(FRHITestControl::GetUsageErrors());
			const std::string Error = ToUTF8(FRHITestControl::GetUsageErrors()[0]);
			EXPECT_NE(Error.find(std::string(Case.Command) + " called off the rendering thread"), std::string::npos) << Error;
		}
		// Nothing was recorded or created: the states are as they were and no command reached the GPU.
		EXPECT_EQ(Buffer->GetTrackedAccess(), ERHIAccess::UAVCompute);
		// The off-thread CreateBuffer made nothing.
		EXPECT_EQ(FRHITestControl::GetLiveBufferCount(), BuffersBefore);
		EXPECT_EQ(FRHITestControl::GetDispatchCount(), 0);
		EXPECT_EQ(FRHITestControl::GetTransitionCount(), 0);
		EXPECT_EQ(FRHITestControl::GetSubmissionCount(), 0);
	}

	TEST_F(RHIThreadTest, ReleaseOnAnotherThreadWaitsForTheCommandsThatUseIt)
	{
		FRHICommandListImmediate& RHICmdList = FRHICommandListImmediate::Get();
		FComputeShaderRHIRef Shader = MakeCopySlotShader();
		// The result starts at -1 everywhere, so an element the copy never wrote fails the
		// comparison.
		FBufferRHIRef Result = MakeBuffer(std::vector<float>(SlotElements, -1.0f), BUF_UnorderedAccess | BUF_SourceCopy, ERHIAccess::UAVCompute, TEXT("Result"));
		FUnorderedAccessViewRHIRef ResultUAV = RHICreateUnorderedAccessView(Result, PF_R32_FLOAT);
		ASSERT_TRUE(Shader && ResultUAV);
		// Waiting here means the baseline counts are taken with no work in flight.
		RHICmdList.BlockUntilGPUIdle();
		const int32 BuffersBefore = FRHITestControl::GetLiveBufferCount();
		const int32 ViewsBefore = FRHITestControl::GetLiveViewCount();

		FBufferRHIRef Source = MakeBuffer(SlotValues(0), BUF_ShaderResource, ERHIAccess::SRVCompute, TEXT("Source"));
		FShaderResourceViewRHIRef SourceSRV = RHICreateShaderResourceView(Source, 4, PF_R32_FLOAT);
		ASSERT_TRUE(SourceSRV);
		RecordCopy(Shader, SourceSRV, ResultUAV, 0);
		// The lambda holds its own references. Once the main thread drops its two below and joins,
		// the clear on the worker thread drops the only references the test still holds.
		std::thread Releaser([Released = std::vector<TRefCountPtr<FRHIResource>>{Source.GetReference(), SourceSRV.GetReference()}]() mutable {
			Released.clear();
		});
		Source.SafeRelease();
		SourceSRV.SafeRelease();
		Releaser.join();
		// The copy is recorded but not yet run, so the source must still exist.
		EXPECT_EQ(FRHITestControl::GetLiveBufferCount(), BuffersBefore + 1);
		EXPECT_EQ(FRHITestControl::GetLiveViewCount(), ViewsBefore + 1);
		// Submitting retires what has completed: the source must survive until its copy has run.
		RHICmdList.SubmitCommandsHint();

		RHICmdList.Transition(FRHITransitionInfo(Result, ERHIAccess::UAVCompute, ERHIAccess::CopySrc));
		// ReadBack waits for the GPU, after which the copy has run and the released source and
		// view are destroyed, bringing both counts back to the baseline.
		const std::vector<float> Values = ReadBack(Result);
		EXPECT_EQ(CountWrongSlots(Values, 1), 0);
		EXPECT_EQ(FRHITestControl::GetLiveBufferCount(), BuffersBefore);
		EXPECT_EQ(FRHITestControl::GetLiveViewCount(), ViewsBefore);
		EXPECT_EQ(FRHITestControl::GetUsageErrorCount(), 0) << JoinLines(FRHITestControl::GetUsageErrors());
	}

	TEST_F(RHIThreadTest, ThreadsReleaseWhileTheRenderingThreadRecords)
	{
		// 96 slots give a 6144-float result, and submitting after every eighth slot gives twelve
		// submissions while the releasers run.
		constexpr uint32 NumSlots = 96;
		constexpr int32 NumReleasers = 4;
		FRHICommandListImmediate& RHICmdList = FRHICommandListImmediate::Get();
		FComputeShaderRHIRef Shader = MakeCopySlotShader();
		FBufferRHIRef Result = MakeBuffer(std::vector<float>(NumSlots * SlotElements, -1.0f), BUF_UnorderedAccess | BUF_SourceCopy,
			ERHIAccess::UAVCompute, TEXT("Result"));
		FUnorderedAccessViewRHIRef ResultUAV = RHICreateUnorderedAccessView(Result, PF_R32_FLOAT);
		ASSERT_TRUE(Shader && ResultUAV);
		RHICmdList.BlockUntilGPUIdle();
		const int32 BuffersBefore = FRHITestControl::GetLiveBufferCount();
		const int32 ViewsBefore = FRHITestControl::GetLiveViewCount();

		// Sources handed over after their copy is recorded; the releasers drop them as they arrive.
		std::mutex Mutex;
		std::condition_variable Arrived;
		std::deque<std::vector<TRefCountPtr<FRHIResource>>> Handed;
		bool bDone = false;
		std::vector<std::thread> Releasers;
		for (int32 Index = 0; Index < NumReleasers; ++Index)
		{
			Releasers.emplace_back([&]() {
				for (;;)
				{
					// Each batch is cleared outside the lock, so releases on these threads overlap
					// recording on the main thread.
					std::vector<TRefCountPtr<FRHIResource>> Batch;
					{
						std::unique_lock<std::mutex> Lock(Mutex);
						// Wakes when work arrives or recording has ended; because the queue is
						// checked first, the threads drain every handed batch before exiting.
						Arrived.wait(Lock, [&]() { return bDone || !Handed.empty(); });
						if (Handed.empty())
						{
							return;
						}
						Batch = std::move(Handed.front());
						Handed.pop_front();
					}
					Batch.clear();
				}
			});
		}
		for (uint32 Slot = 0; Slot < NumSlots; ++Slot)
		{
			FBufferRHIRef Source = MakeBuffer(SlotValues(Slot), BUF_ShaderResource, ERHIAccess::SRVCompute, TEXT("Source"));
			FShaderResourceViewRHIRef SourceSRV = RHICreateShaderResourceView(Source, 4, PF_R32_FLOAT);
			ASSERT_TRUE(SourceSRV);
			RecordCopy(Shader, SourceSRV, ResultUAV, Slot);
			{
				std::lock_guard<std::mutex> Lock(Mutex);
				// The copy is recorded before the references are handed over, so a releaser can
				// drop them while the dispatch is still pending.
				Handed.push_back({Source.GetReference(), SourceSRV.GetReference()});
			}
			Source.SafeRelease();
			SourceSRV.SafeRelease();
			// Notified after the lock is released; by then the main thread's own references are
			// gone, so the batch holds the last ones the test keeps.
			Arrived.notify_one();
			if (Slot % 8 == 7)
			{
				// Submitting also destroys what earlier releases left behind, while releases go on.
				RHICmdList.SubmitCommandsHint();
			}
		}
		{
			std::lock_guard<std::mutex> Lock(Mutex);
			// Set under the lock, so a releaser cannot miss it between its check and its wait.
			bDone = true;
		}
		Arrived.notify_all();
		for (std::thread& Releaser : Releasers)
		{
			Releaser.join();
		}
		// Result must be in CopySrc for ReadBack.
		RHICmdList.Transition(FRHITransitionInfo(Result, ERHIAccess::UAVCompute, ERHIAccess::CopySrc));
		const std::vector<float> Values = ReadBack(Result);
		// Each of the 96 slots must hold its own values, which can only happen if each source
		// outlived its copy.
		EXPECT_EQ(CountWrongSlots(Values, NumSlots), 0);
		EXPECT_EQ(FRHITestControl::GetLiveBufferCount(), BuffersBefore);
		EXPECT_EQ(FRHITestControl::GetLiveViewCount(), ViewsBefore);
		EXPECT_EQ(FRHITestControl::GetUsageErrorCount(), 0) << JoinLines(FRHITestControl::GetUsageErrors());
	}
} // namespace
