/*
 * Checks SubdivGpuReadback::ReadElements on a small float buffer. It reads a requested prefix from
 * a buffer resting as a shader input or as a kernel output, then leaves the buffer in that same
 * state. It refuses a count beyond the buffer or a null buffer without writing the output.
 */
#include "SubdivGpuReadback.h"

#include "RHICommandList.h"
#include "SubdivGpuTestSupport.h"
#include "Tests/RHITestControl.h"

#include <gtest/gtest.h>

namespace
{
	class SubdivGpuReadbackGpu : public FSubdivGpuTest
	{
	};

	const TArray<float> Values = {1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 6.0f};
}

TEST_F(SubdivGpuReadbackGpu, ReadsThePrefixAndLeavesTheBufferInItsRestingState)
{
	// Each case pairs how the buffer is made with the state it is expected to rest in afterwards.
	const struct
	{
		const char* Name;
		bool bWritable;
		ERHIAccess RestingState;
	} Cases[] = {
		{"shader input", false, ERHIAccess::SRVCompute},
		{"kernel output", true, ERHIAccess::UAVCompute},
	};
	for (const auto& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		const FSubdivGpuBuffer Buffer = MakeTypedGpuBuffer(Values, PF_R32_FLOAT, Case.bWritable, TEXT("ReadbackSource"));
		FRHICommandListImmediate& RHICmdList = FRHICommandListImmediate::Get();
		TArray<float> Read;
		// Four of the six elements are asked for, so only the prefix may come back.
		ASSERT_TRUE(SubdivGpuReadback::ReadElements(RHICmdList, Buffer.Buffer, Case.RestingState, 4, Read, TEXT("ReadbackTest")));
		EXPECT_EQ(Read, TArray<float>({1.0f, 2.0f, 3.0f, 4.0f}));
		// The tracker refuses a transition whose "before" is wrong, so this proves where the buffer rests.
		TransitionGpuBuffer(Buffer.Buffer, Case.RestingState, ERHIAccess::CopySrc);
		TransitionGpuBuffer(Buffer.Buffer, ERHIAccess::CopySrc, Case.RestingState);
		EXPECT_EQ(FRHITestControl::GetUsageErrorCount(), 0) << JoinRHIErrors(FRHITestControl::GetUsageErrors());
	}
}

TEST_F(SubdivGpuReadbackGpu, RefusesMoreBytesThanTheBufferHoldsAndLeavesTheOutputAlone)
{
	const FSubdivGpuBuffer Buffer = MakeTypedGpuBuffer(Values, PF_R32_FLOAT, false, TEXT("ReadbackSource"));
	TArray<float> Read = {-1.0f};
	// Asking for one more element than the six the buffer holds must fail.
	EXPECT_FALSE(SubdivGpuReadback::ReadElements(FRHICommandListImmediate::Get(), Buffer.Buffer, ERHIAccess::SRVCompute, Values.Num() + 1, Read,
		TEXT("ReadbackTest")));
	EXPECT_FALSE(SubdivGpuReadback::ReadElements(FRHICommandListImmediate::Get(), nullptr, ERHIAccess::SRVCompute, 1, Read, TEXT("ReadbackTest")));
	// Neither refusal may touch Read, so its sentinel value survives.
	EXPECT_EQ(Read, TArray<float>({-1.0f}));
	// Nothing was moved, so the buffer still rests where it was created.
	TransitionGpuBuffer(Buffer.Buffer, ERHIAccess::SRVCompute, ERHIAccess::CopySrc);
	TransitionGpuBuffer(Buffer.Buffer, ERHIAccess::CopySrc, ERHIAccess::SRVCompute);
}
