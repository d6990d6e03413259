/*
 * Checks that passes added to an FRDGBuilder run only when Execute is called, in the order they
 * were added, with their names, flags and allocated parameters intact. Executed passes are
 * recorded through FRDGTestControl, which SetUp resets. TearDown stops the render thread. Only the
 * first test starts one; the other two run their graph-building command inline on the test thread,
 * so they read the results without a flush.
 */
#include "CoreMinimal.h"
#include "HAL/PlatformTLS.h"
#include "RenderGraphBuilder.h"
#include "RenderingThread.h"
#include "RHICommandList.h"
#include "Tests/RenderGraphTestControl.h"

#include <gtest/gtest.h>

namespace
{
	struct FTestPassParameters
	{
		int32 Value = 0;
	};

	class RenderGraphTest : public testing::Test
	{
	protected:
		void SetUp() override { FRDGTestControl::Reset(); }
		void TearDown() override { StopRenderingThread(); }
	};

	TEST_F(RenderGraphTest, PassesRunInOrderOnlyWhenTheGraphExecutes)
	{
		StartRenderingThread();
		TArray<FString> Ran;
		bool bRanBeforeExecute = false;
		uint32 RenderThreadId = 0;
		ENQUEUE_RENDER_COMMAND(BuildGraph)([&](FRHICommandListImmediate& RHICmdList) {
			FRDGBuilder GraphBuilder(RHICmdList);
			for (const TCHAR* Name : {TEXT("First"), TEXT("Second"), TEXT("Third")})
			{
				FTestPassParameters* Parameters = GraphBuilder.AllocParameters<FTestPassParameters>();
				// Every parameter block is filled before Execute, so a pass that ran early would
				// change Ran.Num() here.
				Parameters->Value = Ran.Num();
				GraphBuilder.AddPass(RDG_EVENT_NAME("%s", Name), Parameters, ERDGPassFlags::NeverCull,
					[&Ran, &RenderThreadId, Name](FRHICommandListImmediate&) {
						RenderThreadId = FPlatformTLS::GetCurrentThreadId();
						Ran.Add(Name);
					});
			}
			// Read after all passes are added but before Execute, so any pass that ran at AddPass
			// time would show here.
			bRanBeforeExecute = Ran.Num() > 0;
			GraphBuilder.Execute();
		});
		// The graph runs on the render thread, and the flush waits for it before Ran is read.
		FlushRenderingCommands();

		EXPECT_FALSE(bRanBeforeExecute);
		EXPECT_EQ(Ran, (TArray<FString>{TEXT("First"), TEXT("Second"), TEXT("Third")}));
		EXPECT_NE(RenderThreadId, FPlatformTLS::GetCurrentThreadId());
	}

	TEST_F(RenderGraphTest, ExecutedPassesKeepTheirNamesAndFlags)
	{
		ENQUEUE_RENDER_COMMAND(BuildGraph)([](FRHICommandListImmediate& RHICmdList) {
			FRDGBuilder GraphBuilder(RHICmdList);
			const FTestPassParameters* Parameters = GraphBuilder.AllocParameters<FTestPassParameters>();
			GraphBuilder.AddPass(RDG_EVENT_NAME("Upload"), Parameters, ERDGPassFlags::NeverCull | ERDGPassFlags::NeverParallel,
				[](FRHICommandListImmediate&) {});
			// RDG_EVENT_NAME formats its arguments, so the recorded name is "Pass 7"; both passes
			// share one parameter block.
			GraphBuilder.AddPass(RDG_EVENT_NAME("Pass %d", 7), Parameters, ERDGPassFlags::Compute, [](FRHICommandListImmediate&) {});
			GraphBuilder.Execute();
		});

		// No render thread runs here, so the command has already run inline and the record is
		// complete.
		const TArray<FRDGTestControl::FExecutedPass> Passes = FRDGTestControl::GetExecutedPasses();
		ASSERT_EQ(Passes.Num(), 2);
		EXPECT_EQ(Passes[0].Name, TEXT("Upload"));
		EXPECT_EQ(Passes[0].Flags, ERDGPassFlags::NeverCull | ERDGPassFlags::NeverParallel);
		EXPECT_EQ(Passes[1].Name, TEXT("Pass 7"));
		EXPECT_EQ(Passes[1].Flags, ERDGPassFlags::Compute);
	}

	TEST_F(RenderGraphTest, ParametersLiveUntilThePassesRun)
	{
		int32 Seen = 0;
		ENQUEUE_RENDER_COMMAND(BuildGraph)([&Seen](FRHICommandListImmediate& RHICmdList) {
			FRDGBuilder GraphBuilder(RHICmdList);
			for (int32 Index = 0; Index < 64; ++Index)
			{
				// Each pass gets its own block, 64 in all, and reads it only when Execute runs it.
				FTestPassParameters* Parameters = GraphBuilder.AllocParameters<FTestPassParameters>();
				Parameters->Value = Index + 1;
				GraphBuilder.AddPass(RDG_EVENT_NAME("Sum"), Parameters, ERDGPassFlags::None,
					[Parameters, &Seen](FRHICommandListImmediate&) { Seen += Parameters->Value; });
			}
			GraphBuilder.Execute();
		});
		// 1 + 2 + ... + 64 = 64 * 65 / 2 = 2080; a block that was reused or lost before Execute
		// would change the sum.
		EXPECT_EQ(Seen, 64 * 65 / 2);
	}
}
