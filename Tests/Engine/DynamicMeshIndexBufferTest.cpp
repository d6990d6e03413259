/*
 * Checks that a 32-bit dynamic mesh index buffer uploads its CPU index list to a GPU buffer on
 * InitResource and drops only the GPU buffer on ReleaseResource. The suite initialises the test
 * RHI once and shuts it down after all tests. Each test resets the FRHITestControl counters, and
 * TearDown waits for the GPU to go idle before asserting that no validation or usage errors were
 * recorded.
 */
#include "CoreMinimal.h"
#include "DynamicMeshBuilder.h"
#include "RHI.h"
#include "TestGpuDevice.h"
#include "Tests/RHITestControl.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{
	class DynamicMeshIndexBufferTest : public testing::Test
	{
	protected:
		static void SetUpTestSuite()
		{
			InitTestRHI();
		}
		static void TearDownTestSuite() { RHIExit(); }

		void SetUp() override
		{
			CORVANE_SKIP_WITHOUT_GPU();
			FRHITestControl::Reset();
		}
		void TearDown() override
		{
			// Guarded so the idle wait and the error checks run only while an RHI is initialised.
			if (IsRHIInitialized())
			{
				FRHICommandListImmediate::Get().BlockUntilGPUIdle();
				EXPECT_EQ(FRHITestControl::GetValidationErrorCount(), 0);
				EXPECT_EQ(FRHITestControl::GetUsageErrorCount(), 0);
			}
		}
	};

	TEST_F(DynamicMeshIndexBufferTest, InitialiseUploadsTheIndicesAndReleaseDropsTheBuffer)
	{
		FRHICommandListImmediate& RHICmdList = FRHICommandListImmediate::Get();
		FDynamicMeshIndexBuffer32 IndexBuffer;
		// 70000 does not fit in 16 bits, so reading it back shows the values are stored as full
		// 32-bit indices.
		IndexBuffer.Indices = {0, 1, 2, 2, 1, 3, 70000, 5};
		IndexBuffer.InitResource(RHICmdList);
		ASSERT_TRUE(IndexBuffer.IsInitialized());
		ASSERT_TRUE(IndexBuffer.IndexBufferRHI.IsValid());
		// Eight indices of four bytes each make 32 bytes.
		EXPECT_EQ(IndexBuffer.IndexBufferRHI->GetSize(), 8u * sizeof(uint32));
		EXPECT_TRUE(EnumHasAnyFlags(IndexBuffer.IndexBufferRHI->GetUsage(), BUF_IndexBuffer));

		// The data is read back through a read-only lock and copied out before unlocking.
		const void* Mapped = RHICmdList.LockBuffer(IndexBuffer.IndexBufferRHI, 0, 8u * sizeof(uint32), RLM_ReadOnly);
		ASSERT_NE(Mapped, nullptr);
		uint32 Read[8] = {};
		std::memcpy(Read, Mapped, sizeof(Read));
		RHICmdList.UnlockBuffer(IndexBuffer.IndexBufferRHI);
		for (int32 Index = 0; Index < 8; ++Index)
		{
			EXPECT_EQ(Read[Index], IndexBuffer.Indices[Index]) << "index " << Index;
		}

		IndexBuffer.ReleaseResource();
		EXPECT_FALSE(IndexBuffer.IsInitialized());
		EXPECT_FALSE(IndexBuffer.IndexBufferRHI.IsValid());
		EXPECT_EQ(IndexBuffer.Indices.Num(), 8) << "the CPU copy stays for the next initialisation";
	}

	TEST_F(DynamicMeshIndexBufferTest, AnEmptyListCreatesNoBuffer)
	{
		FDynamicMeshIndexBuffer32 IndexBuffer;
		// With no indices the resource still reports itself initialised but has no GPU buffer.
		IndexBuffer.InitResource(FRHICommandListImmediate::Get());
		EXPECT_TRUE(IndexBuffer.IsInitialized());
		EXPECT_FALSE(IndexBuffer.IndexBufferRHI.IsValid());
		// Released to balance InitResource even though no buffer exists.
		IndexBuffer.ReleaseResource();
	}
}
