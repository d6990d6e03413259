#pragma once

#include "CoreMinimal.h"

/**
 * Frame-time rules of Alembic playback. A component's Frame is a float in the cache's own numbering
 * (StartFrame is the number of sample 0; a cache without a frame rate is numbered from 0, so Frame
 * then counts samples). These turn it into a sample, or a sample and a blend weight towards the
 * next, and decide when the render proxy keeps or discards motion history. All pure; any thread.
 */
namespace SubdivAlembicTime
{
	/** A point in a cache's samples, passed by value from the component to the stream and the proxy. */
	struct FSampleTime
	{
		/** Zero-based sample index in [0, NumSamples - 1]; 0 for a cache without samples. */
		int32 Sample = 0;

		/** Weight of sample Sample + 1, in [0, 1); 0 is exactly sample Sample. */
		float Alpha = 0.0f;

		/** Sample plus Alpha: increases with the frame, one sample per 1.0. */
		double GetSampleTime() const
		{
			return double(Sample) + double(Alpha);
		}
	};
	static_assert(sizeof(FSampleTime) == 8, "FSampleTime travels by value with every pushed frame and stays two words");

	namespace Private
	{
		/** Frame minus StartFrame clamped to [0, NumSamples - 1]; NumSamples must be at least 1. */
		inline double ClampedSampleOffset(const float Frame, const int32 StartFrame, const int32 NumSamples)
		{
			// NaN fails every comparison, would pass the clamp and reach an int conversion (undefined); it plays the start frame.
			if (FMath::IsNaN(Frame))
			{
				return 0.0;
			}
			// Double keeps any StartFrame difference exact without int32 overflow, and infinities clamp to the ends.
			const double Offset = double(Frame) - double(StartFrame);
			return FMath::Max(FMath::Min(Offset, double(NumSamples - 1)), 0.0);
		}
	}

	/** The nearest sample to Frame, a half rounding up, clamped to the cache; 0 when NumSamples <= 0. Used when frames snap. */
	inline int32 SampleForFrame(const float Frame, const int32 StartFrame, const int32 NumSamples)
	{
		if (NumSamples <= 0)
		{
			return 0;
		}
		const double Offset = Private::ClampedSampleOffset(Frame, StartFrame, NumSamples);
		return int32(FMath::FloorToDouble(Offset + 0.5));
	}

	/**
	 * The sample at or before Frame and the weight of the next one, clamped to the cache: before the start
	 * (0, 0), at or past the last sample (last, 0); (0, 0) when NumSamples <= 0. Used when frames interpolate.
	 */
	inline FSampleTime SampleTimeForFrame(const float Frame, const int32 StartFrame, const int32 NumSamples)
	{
		if (NumSamples <= 0)
		{
			return FSampleTime();
		}
		const int32 LastSample = NumSamples - 1;
		const double Offset = Private::ClampedSampleOffset(Frame, StartFrame, NumSamples);
		const double Whole = FMath::FloorToDouble(Offset);
		if (Whole >= double(LastSample))
		{
			return FSampleTime{LastSample, 0.0f};
		}
		const int32 Sample = int32(Whole);
		const float Alpha = float(Offset - Whole);
		// A fraction within half a float step of 1 rounds up to 1.0f: that time is the next sample itself, and Alpha stays below 1.
		if (Alpha >= 1.0f)
		{
			return FSampleTime{Sample + 1, 0.0f};
		}
		return FSampleTime{Sample, Alpha};
	}

	/**
	 * The component's frame-numbering latch, before each sample choice: when Frame was authored against no
	 * start frame yet (bInOutHasBase false, a new component) or against another one than the cache's
	 * StartFrame, the base takes StartFrame and Frame snaps to it. Returns true when it snapped. The base is
	 * saved with the component, so reloads and re-cooks that keep the numbering never move a hand-set Frame.
	 * Every StartFrame, -1 included, is a real start frame.
	 */
	inline bool LatchFrameNumberingBase(const int32 StartFrame, bool& bInOutHasBase, int32& InOutFrameNumberingBase, float& InOutFrame)
	{
		if (bInOutHasBase && InOutFrameNumberingBase == StartFrame)
		{
			return false;
		}
		bInOutHasBase = true;
		InOutFrameNumberingBase = StartFrame;
		InOutFrame = float(StartFrame);
		return true;
	}

	/**
	 * Whether the render proxy discards motion history when it evaluates the cage of sample time Time after
	 * PreviousTime (negative: none yet). Only playback moving forward by at most one sample keeps it.
	 */
	inline bool ShouldResetVelocity(const double PreviousTime, const double Time)
	{
		// One sample, plus room for the float rounding of Alpha.
		constexpr double MaxKeptStep = 1.0001;
		const double Step = Time - PreviousTime;
		// Stated as "not kept" so that a NaN time, false in every comparison, resets.
		return !(PreviousTime >= 0.0 && Step > 0.0 && Step <= MaxKeptStep);
	}

	/**
	 * Advances the render proxy's hold state (initially false) by one frame. Returns true, once, on the first
	 * frame without a dispatch after a dispatched one: playback held, and the history must be reseeded.
	 */
	inline bool AdvanceHoldState(const bool bDispatched, bool& bInOutState)
	{
		if (bDispatched)
		{
			bInOutState = true;
			return false;
		}
		const bool bReseed = bInOutState;
		bInOutState = false;
		return bReseed;
	}

	/** Whether the surface may be drawn: an Alembic-sourced asset shows nothing until its first streamed frame. */
	inline bool ShouldDrawStreamedSurface(const bool bIsAlembicSource, const bool bHasStreamedFrame)
	{
		return !bIsAlembicSource || bHasStreamedFrame;
	}
}
