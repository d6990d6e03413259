/*
 * Classifies a time sampling by its samples per cycle and the length of a cycle. A count of 1 is
 * uniform, the largest uint32 marks acyclic, and counts in between are cyclic. For acyclic
 * samplings both fields hold fixed marker values, so equality also identifies acyclic types.
 */
#pragma once

#include "Alembic/AbcCoreAbstract/Foundation.h"

#include <cstdint>
#include <limits>

namespace Alembic::AbcCoreAbstract
{
	class TimeSamplingType
	{
	public:
		enum AcyclicFlag
		{
			kAcyclic
		};

		// Uniform, one sample per time unit.
		TimeSamplingType() = default;
		// One sample every iTimePerCycle, so 1.0 / 24 gives 24 samples per time unit.
		explicit TimeSamplingType(chrono_t iTimePerCycle)
			: m_timePerCycle(iTimePerCycle) {}
		// For example, 3 samples per 1.0 time makes a cyclic type with three times in every cycle.
		TimeSamplingType(std::uint32_t iNumSamplesPerCycle, chrono_t iTimePerCycle)
			: m_numSamplesPerCycle(iNumSamplesPerCycle), m_timePerCycle(iTimePerCycle)
		{
		}
		explicit TimeSamplingType(AcyclicFlag)
			: m_numSamplesPerCycle(AcyclicNumSamples()), m_timePerCycle(AcyclicTimePerCycle())
		{
		}

		bool isUniform() const { return m_numSamplesPerCycle == 1; }
		// Excludes 1 and the acyclic marker, so 2 through one below the largest uint32 are cyclic.
		bool isCyclic() const { return m_numSamplesPerCycle > 1 && m_numSamplesPerCycle != AcyclicNumSamples(); }
		bool isAcyclic() const { return m_numSamplesPerCycle == AcyclicNumSamples(); }

		std::uint32_t getNumSamplesPerCycle() const { return m_numSamplesPerCycle; }
		chrono_t getTimePerCycle() const { return m_timePerCycle; }

		// The stored marker of an acyclic sampling: DBL_MAX / 32, bit pattern 0x7F9FFFFFFFFFFFFF.
		static chrono_t AcyclicTimePerCycle() { return std::numeric_limits<chrono_t>::max() / 32.0; }
		static std::uint32_t AcyclicNumSamples() { return std::numeric_limits<std::uint32_t>::max(); }

		bool operator==(const TimeSamplingType& iOther) const
		{
			// Exact double comparison, so cycle lengths that differ only by rounding count as
			// different types.
			return m_numSamplesPerCycle == iOther.m_numSamplesPerCycle && m_timePerCycle == iOther.m_timePerCycle;
		}

	private:
		std::uint32_t m_numSamplesPerCycle = 1;
		chrono_t m_timePerCycle = 1.0;
	};
} // namespace Alembic::AbcCoreAbstract
