/*
 * Table-driven tests fix how a float playback frame maps onto an Alembic cache's samples, and test
 * the small state rules built on that mapping. SampleForFrame snaps to the nearest sample.
 * SampleTimeForFrame splits the frame into a sample and a blend alpha towards the next one, and
 * FSampleTime::GetSampleTime joins the two again in double precision. Both are checked for
 * clamping, NaN, infinities and int32 extremes, and a sweep checks that neither result goes
 * backwards as the frame grows. The remaining tests cover latching the frame numbering base, when
 * velocity history resets, the one-shot reseed when playback holds, and whether a streamed surface
 * may draw.
 */
#include "SubdivAlembicTime.h"

#include "CoreMinimal.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using SubdivAlembicTime::FSampleTime;

namespace
{
	// Edge values shared by the tables below: infinities and NaN in float for frames and in double
	// for sample times, and the int32 limits used to push Frame - StartFrame past what int32
	// holds.
	constexpr float Inf = std::numeric_limits<float>::infinity();
	constexpr float NaN = std::numeric_limits<float>::quiet_NaN();
	constexpr double NaNd = std::numeric_limits<double>::quiet_NaN();
	constexpr double Infd = std::numeric_limits<double>::infinity();
	constexpr int32 Int32Min = std::numeric_limits<int32>::min();
	constexpr int32 Int32Max = std::numeric_limits<int32>::max();

	/** A shot numbered from 1001, five samples: frames 1001 to 1005 are samples 0 to 4. */
	constexpr int32 S = 1001;
	constexpr int32 Five = 5;
}

TEST(SubdivAlembicTime, SampleTimeIsSamplePlusAlphaInDoublePrecision)
{
	// Each row names itself through SCOPED_TRACE, so a failing expectation reports which row
	// broke; the later tables follow the same pattern.
	struct FCase
	{
		const char* Name;
		FSampleTime Time;
		double Expected;
	};
	const FCase Cases[] = {
		{"default", FSampleTime(), 0.0},
		{"whole sample", FSampleTime{3, 0.0f}, 3.0},
		{"half way", FSampleTime{3, 0.5f}, 3.5},
		// Single precision would lose the half beyond 2^24 samples.
		{"large index keeps its fraction", FSampleTime{2147483646, 0.5f}, 2147483646.5},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		// EXPECT_EQ on doubles is exact: 3.5 and 2147483646.5 are both representable in double, so
		// any rounding through float would show as a mismatch.
		EXPECT_EQ(Case.Time.GetSampleTime(), Case.Expected);
	}
}

TEST(SubdivAlembicTime, SampleForFrameRoundsToTheNearestSampleInsideTheCache)
{
	struct FCase
	{
		const char* Name;
		float Frame;
		int32 StartFrame;
		int32 NumSamples;
		int32 Expected;
	};
	// The expected sample is Frame - StartFrame rounded half up and clamped to [0, NumSamples -
	// 1]. For example, 1002.5 - 1001 = 1.5 rounds to 2, and 1004.5 gives 3.5, which stays at the
	// last sample, 4. Zero or negative counts give 0, and so does NaN.
	const FCase Cases[] = {
		{"start frame", 1001.0f, S, Five, 0},
		{"whole frame", 1004.0f, S, Five, 3},
		{"last frame", 1005.0f, S, Five, 4},
		{"before the start", 991.0f, S, Five, 0},
		{"just before the start", 1000.6f, S, Five, 0},
		{"far past the end", 1101.0f, S, Five, 4},
		{"absurdly large frame", 3.0e38f, S, Five, 4},
		{"0.6 rounds up", 1001.6f, S, Five, 1},
		{"0.4 rounds down", 1001.4f, S, Five, 0},
		{"half rounds up at 0.5", 1001.5f, S, Five, 1},
		{"half rounds up at 1.5", 1002.5f, S, Five, 2},
		{"half rounds up at 2.5", 1003.5f, S, Five, 3},
		{"half past the last interval clamps", 1004.5f, S, Five, 4},
		{"start 0, frame 3", 3.0f, 0, Five, 3},
		{"non-uniform cache counts samples", 2.5f, 0, Five, 3},
		{"negative numbering, at the start", -24.0f, -24, Five, 0},
		{"negative numbering, half rounds up", -22.5f, -24, Five, 2},
		{"negative numbering, before the start", -30.0f, -24, Five, 0},
		{"negative numbering, at the end", -20.0f, -24, Five, 4},
		{"no samples", 1003.0f, S, 0, 0},
		{"negative sample count", 1003.0f, S, -3, 0},
		{"one sample", 1010.0f, S, 1, 0},
		{"NaN plays the start frame", NaN, S, Five, 0},
		{"NaN without samples", NaN, S, 0, 0},
		{"+inf clamps to the last sample", Inf, S, Five, 4},
		{"-inf clamps to the first sample", -Inf, S, Five, 0},
		// Frame - StartFrame does not fit in int32 at these extremes.
		{"lowest start frame", 0.0f, Int32Min, Five, 4},
		{"highest start frame, frame far below", -1.0e9f, Int32Max, Five, 0},
		{"highest start frame, frame just above", 2147483648.0f, Int32Max, Five, 1},
		{"largest sample count", 3.0e9f, 0, Int32Max, Int32Max - 1},
	};
	// At the extremes, StartFrame at int32 min puts frame 0 2^31 samples in, which must still
	// clamp to 4. StartFrame at int32 max puts frame 2^31 exactly one sample in, and a frame of
	// 3e9 against int32 max samples clamps to the last index.
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		EXPECT_EQ(SubdivAlembicTime::SampleForFrame(Case.Frame, Case.StartFrame, Case.NumSamples), Case.Expected);
	}
}

TEST(SubdivAlembicTime, SampleTimeForFrameBlendsTowardsTheNextSample)
{
	struct FCase
	{
		const char* Name;
		float Frame;
		int32 StartFrame;
		int32 NumSamples;
		int32 ExpectedSample;
		float ExpectedAlpha;
	};
	// Sample is the floor of Frame - StartFrame, kept inside the cache, and Alpha is the
	// remainder. At or past the last sample, and before the start, Alpha is 0: 1004.5 keeps sample
	// 3 with 0.5, while 1005.25 gives 4 with 0. A cache of one sample has nothing to blend
	// towards.
	const FCase Cases[] = {
		{"start frame", 1001.0f, S, Five, 0, 0.0f},
		{"whole frame 1", 1002.0f, S, Five, 1, 0.0f},
		{"whole frame 3", 1004.0f, S, Five, 3, 0.0f},
		{"half way", 1001.5f, S, Five, 0, 0.5f},
		{"a sixteenth", 1001.0625f, S, Five, 0, 0.0625f},
		// 1001.999f is 1001.9990234375 exactly; start 0 keeps 0.999f itself.
		{"just before sample 1", 1001.999f, S, Five, 0, 0.9990234375f},
		{"just before sample 1, start 0", 0.999f, 0, Five, 0, 0.999f},
		{"before the start", 990.0f, S, Five, 0, 0.0f},
		{"just before the start", 1000.75f, S, Five, 0, 0.0f},
		{"past the end", 1101.0f, S, Five, 4, 0.0f},
		{"last interval keeps its alpha", 1004.5f, S, Five, 3, 0.5f},
		{"last sample", 1005.0f, S, Five, 4, 0.0f},
		{"just past the last sample", 1005.25f, S, Five, 4, 0.0f},
		{"no samples", 1003.5f, S, 0, 0, 0.0f},
		{"negative sample count", 1003.5f, S, -1, 0, 0.0f},
		{"one sample, inside", 1001.5f, S, 1, 0, 0.0f},
		{"one sample, far away", 1100.0f, S, 1, 0, 0.0f},
		{"negative numbering", -21.25f, -24, Five, 2, 0.75f},
		{"non-uniform cache counts samples", 2.25f, 0, Five, 2, 0.25f},
		{"NaN plays the start frame", NaN, S, Five, 0, 0.0f},
		{"+inf clamps to the last sample", Inf, S, Five, 4, 0.0f},
		{"-inf clamps to the first sample", -Inf, S, Five, 0, 0.0f},
		{"absurdly large frame", 3.0e38f, S, Five, 4, 0.0f},
		{"lowest start frame", 0.0f, Int32Min, Five, 4, 0.0f},
		{"highest start frame", 2147483648.0f, Int32Max, Five, 1, 0.0f},
		// 99.99999999 leaves a fraction that rounds to 1.0f in single precision: that is sample 100 itself.
		{"fraction rounding to 1 moves to the next sample", -1.0e-8f, -100, 200, 100, 0.0f},
		{"fraction rounding to 1 before the last sample", -1.0e-8f, -4, Five, 4, 0.0f},
	};
	// In the last two rows, -1e-8 against start -100 is 99.99999999 samples. Its remainder rounds
	// to 1.0f, so the result must move on to sample 100 with alpha 0 rather than report alpha 1.
	// With start -4 and five samples, that next sample is the last one, 4.
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		const FSampleTime Time = SubdivAlembicTime::SampleTimeForFrame(Case.Frame, Case.StartFrame, Case.NumSamples);
		EXPECT_EQ(Time.Sample, Case.ExpectedSample);
		// Alpha is compared exactly: 0.0625 and 0.9990234375 are both float values, so the
		// remainder must come out without extra rounding.
		EXPECT_EQ(Time.Alpha, Case.ExpectedAlpha);
	}
}

TEST(SubdivAlembicTime, SampleTimeNeverDecreasesAndStaysInRange)
{
	struct FSweep
	{
		const char* Name;
		float FirstFrame;
		float LastFrame;
		int32 StartFrame;
		int32 NumSamples;
		bool bEveryFloat;
	};
	// Every frame of each sweep must give a Sample inside [0, NumSamples) and an Alpha inside [0,
	// 1), and neither the combined sample time nor the snapped sample may decrease from one frame
	// to the next.
	const FSweep Sweeps[] = {
		{"shot numbered from 1001, 1/64 steps", 995.0f, 1010.0f, S, Five, false},
		{"negative numbering, 1/64 steps", -30.0f, -15.0f, -24, Five, false},
		// Around -2^-25 the fraction 1 + Frame starts rounding to 1.0f; every float there is visited.
		{"fractions rounding to 1, every float", -3.0e-8f, -2.96e-8f, -100, 200, true},
	};
	for (const FSweep& Sweep : Sweeps)
	{
		SCOPED_TRACE(Sweep.Name);
		// -1 lies below any valid time or sample, so the first frame of a sweep always passes the
		// ordering checks.
		double PreviousTime = -1.0;
		int32 PreviousSnapped = -1;
		// 1/64 is a power of two, so at these magnitudes each step lands exactly. The every-float
		// sweep uses nextafter to visit each representable value in its range.
		for (float Frame = Sweep.FirstFrame; Frame <= Sweep.LastFrame; Frame = Sweep.bEveryFloat ? std::nextafter(Frame, Inf) : Frame + 1.0f / 64.0f)
		{
			const FSampleTime Time = SubdivAlembicTime::SampleTimeForFrame(Frame, Sweep.StartFrame, Sweep.NumSamples);
			const int32 Snapped = SubdivAlembicTime::SampleForFrame(Frame, Sweep.StartFrame, Sweep.NumSamples);
			ASSERT_GE(Time.Sample, 0) << "frame " << Frame;
			ASSERT_LT(Time.Sample, Sweep.NumSamples) << "frame " << Frame;
			ASSERT_GE(Time.Alpha, 0.0f) << "frame " << Frame;
			ASSERT_LT(Time.Alpha, 1.0f) << "frame " << Frame;
			// The combined sample time is compared, not Sample and Alpha apart, because Alpha
			// falls back to 0 whenever Sample rises.
			ASSERT_GE(Time.GetSampleTime(), PreviousTime) << "frame " << Frame;
			ASSERT_GE(Snapped, PreviousSnapped) << "frame " << Frame;
			PreviousTime = Time.GetSampleTime();
			PreviousSnapped = Snapped;
		}
	}
}

TEST(SubdivAlembicTime, FrameNumberingBaseSnapsFrameOnlyWhenTheNumberingChanges)
{
	struct FCase
	{
		const char* Name;
		int32 StartFrame;
		bool bHasBase;
		int32 Base;
		float Frame;
		bool bExpectedSnap;
		int32 ExpectedBase;
		float ExpectedFrame;
	};
	// A snap happens when no base is latched yet or the latched base differs from the cache's
	// StartFrame. The snap latches StartFrame and moves Frame to it: base 1001 re-exported from 1
	// puts 1037.5 at 1.0. An equal base leaves Frame alone, even outside the cache. A base of -1
	// is not read as unset; only bHasBase decides that.
	const FCase Cases[] = {
		{"new component snaps to the start", S, false, -1, 0.0f, true, S, 1001.0f},
		{"same numbering keeps a hand-set frame", S, true, S, 1037.5f, false, S, 1037.5f},
		{"same numbering keeps a frame outside the cache", S, true, S, 12.0f, false, S, 12.0f},
		{"re-exported from 1", 1, true, S, 1037.5f, true, 1, 1.0f},
		{"lost its frame rate: numbered from 0", 0, true, S, 1003.0f, true, 0, 0.0f},
		{"negative start", -24, true, -1, 3.0f, true, -24, -24.0f},
		{"a NaN frame is replaced on a snap", S, true, 0, NaN, true, S, 1001.0f},
		{"new component on a cache starting at -1 snaps", -1, false, -1, 7.0f, true, -1, -1.0f},
		{"authored against a start of -1 keeps a hand-set frame", -1, true, -1, 7.5f, false, -1, 7.5f},
		{"authored against a start of -1, re-exported from 0", 0, true, -1, 7.5f, true, 0, 0.0f},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		bool bHasBase = Case.bHasBase;
		int32 Base = Case.Base;
		float Frame = Case.Frame;
		// Base, Frame and bHasBase are in-out, so copies are passed, and bHasBase must come back
		// true after every call.
		EXPECT_EQ(SubdivAlembicTime::LatchFrameNumberingBase(Case.StartFrame, bHasBase, Base, Frame), Case.bExpectedSnap);
		EXPECT_TRUE(bHasBase);
		EXPECT_EQ(Base, Case.ExpectedBase);
		EXPECT_EQ(Frame, Case.ExpectedFrame);
	}
}

TEST(SubdivAlembicTime, VelocityHistoryIsKeptOnlyForForwardStepsOfAtMostOneSample)
{
	struct FCase
	{
		const char* Name;
		double PreviousTime;
		double Time;
		bool bExpectedReset;
	};
	// History is kept only when Time is ahead of PreviousTime by at most one sample plus 1e-4: 0
	// to 1.0001 keeps it, 0 to 1.00011 resets it. Equal or backward steps reset, as does any NaN
	// or infinity. A PreviousTime of -1 resets even for a half-sample step forward.
	const FCase Cases[] = {
		{"one sample forward from 0", 0.0, 1.0, false},
		{"one sample forward from 5", 5.0, 6.0, false},
		{"a sixteenth forward", 2.0, 2.0625, false},
		{"across a sample boundary", 0.9375, 1.0, false},
		{"exactly the tolerance", 0.0, 1.0001, false},
		{"half a sample forward", 4.0, 4.5, false},
		{"repeated frame", 3.0, 3.0, true},
		{"a tiny step backwards", 3.0, 2.9999, true},
		{"a whole sample backwards", 3.0, 2.0, true},
		{"two samples forward", 0.0, 2.0, true},
		{"just over one sample", 0.0, 1.002, true},
		{"just over the tolerance", 0.0, 1.00011, true},
		{"no previous time", -1.0, 0.0, true},
		{"no previous time, small step", -1.0, -0.5, true},
		{"NaN time", 3.0, NaNd, true},
		{"NaN previous time", NaNd, 3.0, true},
		{"infinite time", 3.0, Infd, true},
		{"both infinite", Infd, Infd, true},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		EXPECT_EQ(SubdivAlembicTime::ShouldResetVelocity(Case.PreviousTime, Case.Time), Case.bExpectedReset);
	}
}

TEST(SubdivAlembicTime, VelocityHistoryIsKeptAcrossInterpolatedPlayback)
{
	// Sub-frame playback at 1/16 of a frame: every step between consecutive sample times keeps the history.
	double PreviousTime = -1.0;
	// 65 steps cover frames 1001 to 1005 at 1/16 each. Only step 0 resets, because PreviousTime
	// starts at -1; each later step moves the sample time 0.0625 forward, including the steps that
	// cross into the next sample.
	for (int32 Step = 0; Step <= 4 * 16; ++Step)
	{
		const float Frame = 1001.0f + float(Step) / 16.0f;
		const double Time = SubdivAlembicTime::SampleTimeForFrame(Frame, S, Five).GetSampleTime();
		SCOPED_TRACE(Frame);
		EXPECT_EQ(SubdivAlembicTime::ShouldResetVelocity(PreviousTime, Time), Step == 0);
		PreviousTime = Time;
	}
}

TEST(SubdivAlembicTime, HoldStateReseedsOnceWhenPlaybackStops)
{
	struct FStep
	{
		const char* Name;
		bool bDispatched;
		bool bExpectedReseed;
		bool bExpectedState;
	};
	const FStep Steps[] = {
		{"nothing before any dispatch", false, false, false},
		{"dispatch", true, false, true},
		{"dispatch again", true, false, true},
		{"first frame held", false, true, false},
		{"still held", false, false, false},
		{"playing again", true, false, true},
		{"held again", false, true, false},
	};
	// bState is carried from row to row. It becomes true on each dispatch, and the first row
	// without a dispatch after one reports a reseed and clears it, so a second held frame does not
	// reseed again. A hold before any dispatch reseeds nothing.
	bool bState = false;
	for (const FStep& Step : Steps)
	{
		SCOPED_TRACE(Step.Name);
		EXPECT_EQ(SubdivAlembicTime::AdvanceHoldState(Step.bDispatched, bState), Step.bExpectedReseed);
		EXPECT_EQ(bState, Step.bExpectedState);
	}
}

TEST(SubdivAlembicTime, AlembicSurfacesWaitForTheirFirstFrame)
{
	struct FCase
	{
		const char* Name;
		bool bIsAlembicSource;
		bool bHasStreamedFrame;
		bool bExpectedDraw;
	};
	// Only an Alembic source waits for a streamed frame; any other source draws whatever the
	// streamed flag says.
	const FCase Cases[] = {
		{"Alembic, no frame yet", true, false, false},
		{"Alembic, frame streamed", true, true, true},
		{"not Alembic", false, false, true},
		{"not Alembic, stray streamed flag", false, true, true},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		EXPECT_EQ(SubdivAlembicTime::ShouldDrawStreamedSurface(Case.bIsAlembicSource, Case.bHasStreamedFrame), Case.bExpectedDraw);
	}
}
