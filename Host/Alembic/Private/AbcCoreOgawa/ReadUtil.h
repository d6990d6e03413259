#pragma once

#include "Alembic/AbcCoreAbstract/All.h"
#include "Ogawa/IGroup.h"

#include <string>
#include <vector>

namespace Alembic::AbcCoreOgawa
{
	namespace AbcA = ::Alembic::AbcCoreAbstract;

	// Reads fields from a byte block; every read is checked against the block's end.
	class ByteCursor
	{
	public:
		ByteCursor(const std::vector<std::uint8_t>& iBytes, const char* iWhat)
			: m_bytes(iBytes), m_what(iWhat) {}

		bool atEnd() const { return m_pos >= m_bytes.size(); }
		std::size_t remaining() const { return m_bytes.size() - m_pos; }
		std::size_t pos() const { return m_pos; }
		std::uint64_t readUInt(std::size_t iBytes);
		double readF64();
		std::string readString(std::size_t iLength);

	private:
		const std::vector<std::uint8_t>& m_bytes;
		const char* m_what;
		std::size_t m_pos = 0;
	};

	// A property header plus what only the core layer needs.
	struct PropertyHeaderInfo
	{
		AbcA::PropertyHeader header;
		std::uint32_t numSamples = 0;
		std::uint32_t firstChangedIndex = 0;
		std::uint32_t lastChangedIndex = 0;
		std::uint32_t timeSamplingIndex = 0;
		bool isScalarLike = false;
	};

	struct TimeSamplingEntry
	{
		AbcA::TimeSamplingPtr timeSampling;
		std::uint32_t maxSamples = 0;
	};

	std::vector<TimeSamplingEntry> readTimeSamplings(const Ogawa::IData& iData);
	std::vector<AbcA::MetaData> readIndexedMetaData(const Ogawa::IData& iData);
	AbcA::MetaData lookUpMetaData(const std::vector<AbcA::MetaData>& iTable, std::uint32_t iIndex);

	// Child headers of an object; the hashes after them go to oHashes (32 bytes, zero when absent).
	std::vector<AbcA::ObjectHeader> readObjectHeaders(const Ogawa::IData& iData, const std::string& iParentFullName,
		const std::vector<AbcA::MetaData>& iMetaDataTable, std::uint8_t oHashes[32]);

	std::vector<PropertyHeaderInfo> readPropertyHeaders(const Ogawa::IData& iData,
		const std::vector<AbcA::MetaData>& iMetaDataTable, const std::vector<TimeSamplingEntry>& iTimeSamplings);

	// Stored sample for a logical index, following the first/last changed indices.
	std::size_t storedSampleIndex(const PropertyHeaderInfo& iInfo, AbcA::index_t iIndex);
} // namespace Alembic::AbcCoreOgawa
