/*
 * Maps sample indices to times and times back to indices. Constructors validate through init.
 * Acyclic samplings index their stored times directly, while cyclic ones repeat the stored times
 * once per cycle. Floor, ceil and near lookups bisect over the sample times with a small
 * tolerance. The file also defines the reader interfaces' destructors out of line.
 */
#include "Alembic/AbcCoreAbstract/ReadInterfaces.h"
#include "Alembic/AbcCoreAbstract/TimeSampling.h"

#include <cmath>

namespace Alembic::AbcCoreAbstract
{
	namespace
	{
		// Lookups treat times within this distance of each other as equal.
		constexpr chrono_t TimeTolerance = 1e-5;
	}

	ArchiveReader::~ArchiveReader() = default;
	ObjectReader::~ObjectReader() = default;
	BasePropertyReader::~BasePropertyReader() = default;

	// One stored time at 0.0; init is not called on this path.
	TimeSampling::TimeSampling()
		: m_storedTimes(1, 0.0) {}

	TimeSampling::TimeSampling(const TimeSamplingType& iType, const std::vector<chrono_t>& iStoredTimes)
		: m_type(iType), m_storedTimes(iStoredTimes)
	{
		init();
	}

	TimeSampling::TimeSampling(chrono_t iTimePerCycle, chrono_t iStartTime)
		: m_type(iTimePerCycle), m_storedTimes(1, iStartTime)
	{
		init();
	}

	// The stored times must be finite and strictly increasing. For a cyclic type, the time per
	// cycle must also be positive and below AcyclicTimePerCycle(), there must be one stored time
	// per sample per cycle, and the times must span at most one cycle. Example: times {1.0, 1.5}
	// with cycle 1.0 pass; {1.0, 2.5} throw.
	void TimeSampling::init()
	{
		if (m_storedTimes.empty())
		{
			ABC_THROW("Time sampling has no stored times");
		}
		for (std::size_t i = 0; i < m_storedTimes.size(); ++i)
		{
			if (!std::isfinite(m_storedTimes[i]))
			{
				ABC_THROW("Time sampling stored time " << i << " is not finite");
			}
			if (i > 0 && !(m_storedTimes[i] > m_storedTimes[i - 1]))
			{
				ABC_THROW("Time sampling stored times are not strictly increasing at " << i);
			}
		}
		if (m_type.isAcyclic())
		{
			return;
		}
		const chrono_t TimePerCycle = m_type.getTimePerCycle();
		if (!(TimePerCycle > 0.0) || !(TimePerCycle < TimeSamplingType::AcyclicTimePerCycle()))
		{
			ABC_THROW("Time sampling has an invalid time per cycle " << TimePerCycle);
		}
		if (m_type.getNumSamplesPerCycle() != m_storedTimes.size())
		{
			ABC_THROW("Time sampling stores " << m_storedTimes.size() << " times for "
											  << m_type.getNumSamplesPerCycle() << " samples per cycle");
		}
		if (m_storedTimes.back() - m_storedTimes.front() > TimePerCycle)
		{
			ABC_THROW("Cyclic time sampling spans more than one cycle");
		}
	}

	chrono_t TimeSampling::getSampleTime(index_t iIndex) const
	{
		if (iIndex < 0)
		{
			ABC_THROW("Negative sample index " << iIndex);
		}
		if (m_type.isAcyclic())
		{
			if (static_cast<std::size_t>(iIndex) >= m_storedTimes.size())
			{
				ABC_THROW("Sample index " << iIndex << " past the " << m_storedTimes.size()
										  << " times of an acyclic time sampling");
			}
			return m_storedTimes[static_cast<std::size_t>(iIndex)];
		}
		// A cyclic index splits into a cycle count and a position within the cycle. With stored
		// {1.0, 1.25} and cycle 0.5, index 5 gives cycle 2 and position 1, so the time is 1.25 +
		// 0.5*2 = 2.25.
		const index_t PerCycle = static_cast<index_t>(m_storedTimes.size());
		const index_t Cycle = iIndex / PerCycle;
		return m_storedTimes[static_cast<std::size_t>(iIndex % PerCycle)]
			+ m_type.getTimePerCycle() * static_cast<chrono_t>(Cycle);
	}

	// Sample times increase with the index, so one bisection serves every sampling type.
	std::pair<index_t, chrono_t> TimeSampling::getFloorIndex(chrono_t iTime, index_t iNumSamples) const
	{
		index_t Count = iNumSamples;
		if (m_type.isAcyclic())
		{
			// An acyclic sampling has only its stored times, so the count is capped; a cyclic one
			// trusts iNumSamples.
			Count = std::min<index_t>(Count, static_cast<index_t>(m_storedTimes.size()));
		}
		// With zero or one sample, a NaN time, or a time at or before the first sample, the result
		// is index 0.
		if (Count <= 1 || std::isnan(iTime) || iTime <= getSampleTime(0) + TimeTolerance)
		{
			return {0, getSampleTime(0)};
		}
		index_t Low = 0;
		index_t High = Count - 1;
		// Times at or after the last sample, within tolerance, clamp to the last sample.
		if (getSampleTime(High) <= iTime + TimeTolerance)
		{
			return {High, getSampleTime(High)};
		}
		// Invariant: time(Low) <= iTime + tolerance < time(High).
		while (High - Low > 1)
		{
			const index_t Middle = Low + (High - Low) / 2;
			if (getSampleTime(Middle) <= iTime + TimeTolerance)
			{
				Low = Middle;
			}
			else
			{
				High = Middle;
			}
		}
		return {Low, getSampleTime(Low)};
	}

	std::pair<index_t, chrono_t> TimeSampling::getCeilIndex(chrono_t iTime, index_t iNumSamples) const
	{
		const auto [Floor, FloorTime] = getFloorIndex(iTime, iNumSamples);
		index_t Count = iNumSamples;
		if (m_type.isAcyclic())
		{
			Count = std::min<index_t>(Count, static_cast<index_t>(m_storedTimes.size()));
		}
		// The floor is returned as the ceiling when it already matches within tolerance, when the
		// time lies before it (clamped at the start), or when no next sample exists. Example:
		// samples at 0, 1, 2 and time 1.4 give floor 1 and ceiling 2.
		if (std::abs(FloorTime - iTime) <= TimeTolerance || iTime < FloorTime || Floor + 1 >= Count)
		{
			return {Floor, FloorTime};
		}
		return {Floor + 1, getSampleTime(Floor + 1)};
	}

	std::pair<index_t, chrono_t> TimeSampling::getNearIndex(chrono_t iTime, index_t iNumSamples) const
	{
		const auto Floor = getFloorIndex(iTime, iNumSamples);
		const auto Ceil = getCeilIndex(iTime, iNumSamples);
		if (Floor.first == Ceil.first)
		{
			return Floor;
		}
		// Ties go to the floor: with samples at 1.0 and 2.0, time 1.5 returns the 1.0 sample.
		return iTime - Floor.second <= Ceil.second - iTime ? Floor : Ceil;
	}
} // namespace Alembic::AbcCoreAbstract
