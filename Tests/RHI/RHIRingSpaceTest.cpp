/*
 * Drives FVulkanRingSpace::Place directly, without a GPU, through tables of requests that each
 * name the last completed submission serial, the serial of the submission now recording, a size
 * and an alignment. The expected answers set the rules: space taken by a submission is reused once
 * the completed serial reaches it, a request blocked by older submissions gets the serial to wait
 * for, and Full comes back when the recording submission itself holds the missing space or the
 * size exceeds the capacity.
 */
#include "VulkanRingSpace.h"

#include <gtest/gtest.h>

namespace
{
	using EPlace = FVulkanRingSpace::EPlaceResult;

	/** One request to the ring: what has completed, who records, and what must come back. */
	struct FStep
	{
		const char* What;
		uint64 CompletedSerial;
		uint64 RecordingSerial;
		uint64 Size;
		uint64 Alignment;
		EPlace Expected;
		/** The offset when placed, the serial to wait for when waiting. */
		uint64 ExpectedValue;
	};

	// Outputs start at all ones so a value Place leaves unwritten is visible. The result is
	// compared as int32 so gtest can print it, and a wrong result ends the run of steps. A
	// placement is also checked for alignment and for ending inside the ring; for Full only the
	// result is compared.
	void RunSteps(FVulkanRingSpace& Ring, std::initializer_list<FStep> Steps)
	{
		for (const FStep& Step : Steps)
		{
			SCOPED_TRACE(Step.What);
			uint64 Offset = ~0ull;
			uint64 WaitSerial = ~0ull;
			const EPlace Result = Ring.Place(Step.CompletedSerial, Step.RecordingSerial, Step.Size, Step.Alignment, Offset, WaitSerial);
			ASSERT_EQ(int32(Result), int32(Step.Expected));
			if (Result == EPlace::Placed)
			{
				EXPECT_EQ(Offset, Step.ExpectedValue);
				EXPECT_EQ(Offset % Step.Alignment, 0u);
				EXPECT_LE(Offset + Step.Size, Ring.GetCapacity());
			}
			else if (Result == EPlace::WaitForOlder)
			{
				EXPECT_EQ(WaitSerial, Step.ExpectedValue);
			}
		}
	}

	TEST(RHIUploadRingSpace, WrapsWaitsAndAsksToGrowOnlyWhenTheRecordingSubmissionHoldsEverything)
	{
		// Capacity 1000:   |-- 1: 500 --|-- 2: 300 --|200|
		FVulkanRingSpace Ring(1000);
		// In the alignment step the 10 bytes at 0 belong to submission 4, so the next 10 with
		// alignment 256 start at 256, the first multiple past them.
		RunSteps(Ring, {
						   {"submission 1 takes the start", 0, 1, 500, 1, EPlace::Placed, 0},
						   {"submission 2 follows it", 0, 2, 300, 1, EPlace::Placed, 500},
						   {"300 fit neither at the end nor before submission 1", 0, 3, 300, 1, EPlace::WaitForOlder, 1},
						   {"once 1 completes, the request wraps to the start", 1, 3, 300, 1, EPlace::Placed, 0},
						   {"the gap before submission 2 is too small", 1, 3, 300, 1, EPlace::WaitForOlder, 2},
						   {"once 2 completes, the space up to the end is free", 2, 3, 150, 1, EPlace::Placed, 300},
						   {"submission 3 itself holds what is missing", 2, 3, 600, 1, EPlace::Full, 0},
						   {"once 3 completes, everything is free", 3, 4, 10, 1, EPlace::Placed, 0},
						   {"alignment skips to the next multiple", 3, 4, 10, 256, EPlace::Placed, 256},
						   {"more than the ring holds needs a larger one", 4, 5, 1001, 1, EPlace::Full, 0},
					   });
	}

	TEST(RHIUploadRingSpace, AFullRingNeverHandsOutTheSpaceItHolds)
	{
		FVulkanRingSpace Ring(1000);
		RunSteps(Ring, {
						   {"one submission fills the ring exactly", 0, 1, 1000, 1, EPlace::Placed, 0},
						   {"a byte more waits for it", 0, 2, 1, 1, EPlace::WaitForOlder, 1},
						   {"a request of the same submission asks to grow", 0, 1, 1, 1, EPlace::Full, 0},
						   {"once it completes the ring starts over", 1, 2, 1, 1, EPlace::Placed, 0},
					   });
	}

	TEST(RHIUploadRingSpace, ABlockThatWouldMeetTheTailWaits)
	{
		// |-- 1: 400 --|-- 2: 400 --|200|: after 1 completes, 400 would end exactly where 2 begins.
		FVulkanRingSpace Ring(1000);
		RunSteps(Ring, {
						   {"submission 1", 0, 1, 400, 1, EPlace::Placed, 0},
						   {"submission 2", 0, 2, 400, 1, EPlace::Placed, 400},
						   {"meeting the tail would make a full ring look empty", 1, 3, 400, 1, EPlace::WaitForOlder, 2},
						   {"399 stop short of it", 1, 3, 399, 1, EPlace::Placed, 0},
					   });
	}
} // namespace
