/*
 * Turns a read request into a sample index, either a fixed index or a time with a rounding rule
 * that getIndex resolves against a property's time sampling and sample count. A default-built
 * selector has index -1, time 0 and near rounding, so it asks for the sample nearest time 0.
 */
#pragma once

#include "Alembic/Abc/Foundation.h"

namespace Alembic::Abc
{
	class ISampleSelector
	{
	public:
		enum TimeIndexType
		{
			kFloorIndex,
			kCeilIndex,
			kNearIndex
		};

		ISampleSelector() = default;
		ISampleSelector(index_t iRequestedIndex)
			: m_requestedIndex(iRequestedIndex) {}
		ISampleSelector(chrono_t iRequestedTime, TimeIndexType iType = kNearIndex)
			: m_requestedTime(iRequestedTime), m_requestedTimeIndexType(iType)
		{
		}

		index_t getRequestedIndex() const { return m_requestedIndex; }
		chrono_t getRequestedTime() const { return m_requestedTime; }
		TimeIndexType getRequestedTimeIndexType() const { return m_requestedTimeIndexType; }

		// The index into a property with iNumSamples samples on iTimeSampling, clamped to [0, n - 1].
		index_t getIndex(const TimeSamplingPtr& iTimeSampling, index_t iNumSamples) const
		{
			if (iNumSamples <= 0)
			{
				return 0;
			}
			// A non-negative index takes priority over the time and is clamped at the top, so
			// index 7 with 5 samples gives 4.
			if (m_requestedIndex >= 0)
			{
				return m_requestedIndex >= iNumSamples ? iNumSamples - 1 : m_requestedIndex;
			}
			// A time request with no sampling to look it up in falls back to the first sample.
			if (!iTimeSampling)
			{
				return 0;
			}
			switch (m_requestedTimeIndexType)
			{
			case kFloorIndex:
				return iTimeSampling->getFloorIndex(m_requestedTime, iNumSamples).first;
			case kCeilIndex:
				return iTimeSampling->getCeilIndex(m_requestedTime, iNumSamples).first;
			default:
				return iTimeSampling->getNearIndex(m_requestedTime, iNumSamples).first;
			}
		}

	private:
		// -1 marks a time request, so the index constructor given any negative value also reads by
		// time.
		index_t m_requestedIndex = -1;
		chrono_t m_requestedTime = 0.0;
		TimeIndexType m_requestedTimeIndexType = kNearIndex;
	};
} // namespace Alembic::Abc
