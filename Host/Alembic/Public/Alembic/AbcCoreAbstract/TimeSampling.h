#pragma once

#include "Alembic/AbcCoreAbstract/TimeSamplingType.h"

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

namespace Alembic::AbcCoreAbstract
{
	class ALEMBIC_API TimeSampling
	{
	public:
		// Uniform, one sample per second from time 0 (sampling 0 of every archive).
		TimeSampling();
		// Throws Util::Exception when the times do not fit the type (not increasing, wrong count...).
		TimeSampling(const TimeSamplingType& iType, const std::vector<chrono_t>& iStoredTimes);
		// Uniform.
		TimeSampling(chrono_t iTimePerCycle, chrono_t iStartTime);

		std::size_t getNumStoredTimes() const { return m_storedTimes.size(); }
		const std::vector<chrono_t>& getStoredTimes() const { return m_storedTimes; }
		const TimeSamplingType& getTimeSamplingType() const { return m_type; }

		// Acyclic indices past the stored times throw.
		chrono_t getSampleTime(index_t iIndex) const;

		// Index and its time, clamped to [0, iNumSamples - 1]; absolute tolerance 1e-5.
		std::pair<index_t, chrono_t> getFloorIndex(chrono_t iTime, index_t iNumSamples) const;
		std::pair<index_t, chrono_t> getCeilIndex(chrono_t iTime, index_t iNumSamples) const;
		// The closer of floor and ceiling; ties go to the floor.
		std::pair<index_t, chrono_t> getNearIndex(chrono_t iTime, index_t iNumSamples) const;

		bool operator==(const TimeSampling& iOther) const
		{
			return m_type == iOther.m_type && m_storedTimes == iOther.m_storedTimes;
		}

	private:
		void init();

		TimeSamplingType m_type;
		std::vector<chrono_t> m_storedTimes;
	};

	using TimeSamplingPtr = std::shared_ptr<TimeSampling>;
} // namespace Alembic::AbcCoreAbstract
