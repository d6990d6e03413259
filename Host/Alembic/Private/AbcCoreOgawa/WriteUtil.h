#pragma once

#include "Alembic/AbcCoreAbstract/ObjectHeader.h"
#include "Alembic/AbcCoreAbstract/PropertyHeader.h"
#include "Alembic/Util/Digest.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace Alembic::Util
{
	class SpookyHash;
}

namespace Alembic::AbcCoreOgawa
{
	namespace AbcA = ::Alembic::AbcCoreAbstract;

	// Little-endian byte building for headers, tables and payloads.
	class ByteWriter
	{
	public:
		void putU8(std::uint8_t iValue) { m_bytes.push_back(iValue); }
		void putU32(std::uint32_t iValue);
		void putU64(std::uint64_t iValue);
		void putF64(double iValue);
		void putBytes(const void* iData, std::size_t iSize);
		void putString(const std::string& iText) { putBytes(iText.data(), iText.size()); }
		// A header field of 1, 2 or 4 bytes, by width code 0, 1 or 2.
		void putSized(std::uint32_t iValue, std::uint32_t iWidthCode);

		const std::vector<std::uint8_t>& bytes() const { return m_bytes; }
		std::vector<std::uint8_t>& bytes() { return m_bytes; }

	private:
		std::vector<std::uint8_t> m_bytes;
	};

	// The archive's table of serialized metadata shared by object and property headers.
	class MetaDataTable
	{
	public:
		// Index to store in a header: 0 for empty, 1..254 for a table entry, 255 for "inline".
		std::uint8_t indexOf(const std::string& iSerialized);
		// The table block: each entry as u8 length + bytes, in index order.
		std::vector<std::uint8_t> serialize() const;

		static constexpr std::uint8_t InlineIndex = 255;

	private:
		std::map<std::string, std::uint8_t> m_indices;
		std::vector<std::string> m_entries;
	};

	// What a finished scalar or array property reports to its compound.
	struct PropertyRecord
	{
		AbcA::PropertyHeader Header;
		std::uint32_t TimeSamplingIndex = 0;
		std::uint32_t NumSamples = 0;
		std::uint32_t FirstChangedIndex = 0;
		std::uint32_t LastChangedIndex = 0;
		bool bScalarLike = true;
		bool bHomogeneous = true;
		Util::Digest Hash;
	};

	// Appends one property header to a compound's header block.
	void writePropertyHeader(const PropertyRecord& iRecord, MetaDataTable& ioTable, ByteWriter& ioBlock);
	// Appends one entry of an object's child-header block.
	void writeObjectHeader(const AbcA::ObjectHeader& iHeader, MetaDataTable& ioTable, ByteWriter& ioBlock);
	// Feeds what identifies a property beside its samples: name, metadata, and for scalar and array
	// properties the data type, the kind and the time sampling.
	void hashPropertyHeader(const AbcA::PropertyHeader& iHeader, Util::SpookyHash& ioHash);
	// A time-sampling table entry.
	void writeTimeSampling(const AbcA::TimeSampling& iSampling, std::uint32_t iMaxSamples, ByteWriter& ioBlock);
	// Throws unless the name can be stored: non-empty, no '/'.
	void validateName(const std::string& iName, const char* iWhat);
} // namespace Alembic::AbcCoreOgawa
