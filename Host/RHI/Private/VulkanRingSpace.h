#pragma once

#include "CoreMinimal.h"

#include <deque>

/**
 * The bookkeeping of a ring of Capacity bytes, without memory behind it: which ranges the
 * submissions still hold, oldest first. Each placement belongs to the submission being recorded
 * and is free again once that submission has completed. The used part runs from Tail to Head,
 * possibly wrapping; Head == Tail only when nothing is held.
 */
class FVulkanRingSpace
{
public:
	enum class EPlaceResult : uint8
	{
		/** OutOffset holds the placement. */
		Placed,
		/** Older submissions hold the space: wait for OutWaitSerial to complete and place again. */
		WaitForOlder,
		/** The submission being recorded holds everything that could make room: the ring must grow. */
		Full,
	};

	explicit FVulkanRingSpace(uint64 InCapacity = 0)
		: Capacity(InCapacity) {}

	uint64 GetCapacity() const { return Capacity; }

	/**
	 * Frees the ranges of the submissions up to CompletedSerial, then places Size bytes (at least
	 * one) at a multiple of Alignment (a power of two) for the submission RecordingSerial.
	 */
	EPlaceResult Place(uint64 CompletedSerial, uint64 RecordingSerial, uint64 Size, uint64 Alignment, uint64& OutOffset, uint64& OutWaitSerial)
	{
		Reclaim(CompletedSerial);
		Size = Size > 0 ? Size : 1;
		if (!TryPlace(Size, Alignment, OutOffset))
		{
			if (!Fences.empty() && Fences.front().Serial < RecordingSerial)
			{
				OutWaitSerial = Fences.front().Serial;
				return EPlaceResult::WaitForOlder;
			}
			return EPlaceResult::Full;
		}
		Head = OutOffset + Size;
		if (!Fences.empty() && Fences.back().Serial == RecordingSerial)
		{
			Fences.back().End = Head;
		}
		else
		{
			Fences.push_back(FFence{RecordingSerial, Head});
		}
		return EPlaceResult::Placed;
	}

private:
	static uint64 AlignUp(uint64 Value, uint64 Alignment) { return (Value + Alignment - 1) & ~(Alignment - 1); }

	void Reclaim(uint64 CompletedSerial)
	{
		while (!Fences.empty() && Fences.front().Serial <= CompletedSerial)
		{
			Tail = Fences.front().End;
			Fences.pop_front();
		}
		if (Fences.empty())
		{
			Head = 0;
			Tail = 0;
		}
	}

	bool TryPlace(uint64 Size, uint64 Alignment, uint64& OutOffset) const
	{
		if (Fences.empty())
		{
			OutOffset = 0;
			return Size <= Capacity;
		}
		const uint64 Start = AlignUp(Head, Alignment);
		if (Head > Tail)
		{
			// Used: [Tail, Head). Free: [Head, Capacity), then [0, Tail) after a wrap.
			if (Start + Size <= Capacity)
			{
				OutOffset = Start;
				return true;
			}
			// Strictly below Tail, so that Head never meets Tail while something is held.
			OutOffset = 0;
			return Size < Tail;
		}
		// Wrapped. Used: [Tail, Capacity) and [0, Head). Free: [Head, Tail).
		OutOffset = Start;
		return Start + Size < Tail;
	}

	struct FFence
	{
		uint64 Serial = 0;
		/** One past the last byte the submission holds. */
		uint64 End = 0;
	};
	uint64 Capacity = 0;
	uint64 Head = 0;
	uint64 Tail = 0;
	std::deque<FFence> Fences;
};
