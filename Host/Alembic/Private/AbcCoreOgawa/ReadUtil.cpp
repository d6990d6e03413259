/*
 * Parses the byte blocks of an Ogawa archive into the core layer's tables: time samplings, indexed
 * metadata, child object headers and property headers. Each parser reads its whole block into
 * memory and walks it with a ByteCursor. The cursor checks each read against the block's end and
 * throws Util::Exception naming the block; bad counts, names, codes and indices throw the same
 * way. Header parsing needs the metadata table and the time-sampling table already read, since
 * headers refer to them by index. storedSampleIndex then uses the changed indices that
 * readPropertyHeaders records to map a logical sample to a stored one.
 */
#include "AbcCoreOgawa/ReadUtil.h"

#include <cstring>
#include <set>

namespace Alembic::AbcCoreOgawa
{
	namespace
	{
		// Metadata tables larger than this are refused, as the library does.
		constexpr std::uint64_t MaxMetaDataTableBytes = 65536;
	} // namespace

	// Copies the iBytes bytes into the first bytes of a zeroed 64-bit value, which gives the
	// little-endian field value on a little-endian host. The end check comes first, so a 4-byte
	// read at position 10 of a 12-byte block throws instead of reading past it.
	std::uint64_t ByteCursor::readUInt(std::size_t iBytes)
	{
		if (iBytes > remaining())
		{
			ABC_THROW("Truncated " << m_what << ": field of " << iBytes << " bytes at " << m_pos << " past its end ("
								   << m_bytes.size() << " bytes)");
		}
		std::uint64_t Value = 0;
		std::memcpy(&Value, m_bytes.data() + m_pos, iBytes);
		m_pos += iBytes;
		return Value;
	}

	double ByteCursor::readF64()
	{
		// The 8 bytes are copied rather than cast, so the double takes the stored bit pattern
		// exactly.
		const std::uint64_t Bits = readUInt(8);
		double Value;
		std::memcpy(&Value, &Bits, 8);
		return Value;
	}

	std::string ByteCursor::readString(std::size_t iLength)
	{
		if (iLength > remaining())
		{
			ABC_THROW("Truncated " << m_what << ": string of " << iLength << " bytes at " << m_pos << " past its end ("
								   << m_bytes.size() << " bytes)");
		}
		std::string Text(reinterpret_cast<const char*>(m_bytes.data() + m_pos), iLength);
		m_pos += iLength;
		return Text;
	}

	// Each entry is a 4-byte maxSamples, an 8-byte time per cycle, a 4-byte count and that many
	// 8-byte times, repeated to the end of the block; for example, an entry with 2 times takes 4 +
	// 8 + 4 + 16 = 32 bytes.
	std::vector<TimeSamplingEntry> readTimeSamplings(const Ogawa::IData& iData)
	{
		const std::vector<std::uint8_t> Bytes = iData.readAll();
		ByteCursor Cursor(Bytes, "time sampling table");
		std::vector<TimeSamplingEntry> Entries;
		while (!Cursor.atEnd())
		{
			TimeSamplingEntry Entry;
			Entry.maxSamples = static_cast<std::uint32_t>(Cursor.readUInt(4));
			const double TimePerCycle = Cursor.readF64();
			const std::uint64_t Count = Cursor.readUInt(4);
			// Comparing against remaining / 8 instead of multiplying Count by 8 cannot overflow,
			// and it rejects an oversized count before any vector is allocated; a zero count is
			// refused too.
			if (Count == 0 || Count > Cursor.remaining() / 8)
			{
				ABC_THROW("Time sampling " << Entries.size() << " claims " << Count << " stored times, which do not fit its "
										   << Bytes.size() << "-byte table");
			}
			std::vector<AbcA::chrono_t> Times(static_cast<std::size_t>(Count));
			for (auto& Time : Times)
			{
				Time = Cursor.readF64();
			}
			// A time per cycle equal to the acyclic marker gives an acyclic sampling; any other
			// value gives a sampling of Count samples per cycle with that period.
			const AbcA::TimeSamplingType Type = TimePerCycle == AbcA::TimeSamplingType::AcyclicTimePerCycle()
				? AbcA::TimeSamplingType(AbcA::TimeSamplingType::kAcyclic)
				: AbcA::TimeSamplingType(static_cast<std::uint32_t>(Count), TimePerCycle);
			// Errors from the TimeSampling constructor are rethrown with the entry's index added.
			try
			{
				Entry.timeSampling = std::make_shared<AbcA::TimeSampling>(Type, Times);
			}
			catch (const Util::Exception& Error)
			{
				ABC_THROW("Time sampling " << Entries.size() << " is invalid: " << Error.what());
			}
			Entries.push_back(std::move(Entry));
		}
		// An empty block yields no entries, which is rejected because index 0 is the default every
		// property header falls back to.
		if (Entries.empty())
		{
			ABC_THROW("The archive has no time sampling 0");
		}
		return Entries;
	}

	std::vector<AbcA::MetaData> readIndexedMetaData(const Ogawa::IData& iData)
	{
		// The size is checked before readAll, so an oversized table is never loaded.
		if (iData.getSize() > MaxMetaDataTableBytes)
		{
			ABC_THROW("Indexed metadata table of " << iData.getSize() << " bytes exceeds " << MaxMetaDataTableBytes);
		}
		const std::vector<std::uint8_t> Bytes = iData.readAll();
		ByteCursor Cursor(Bytes, "indexed metadata table");
		// Starts with one empty entry, so the first stored string becomes index 1 and index 0
		// means no metadata.
		std::vector<AbcA::MetaData> Table(1);
		while (!Cursor.atEnd())
		{
			// The length is one byte, so each serialized entry is at most 255 bytes.
			const std::size_t Length = static_cast<std::size_t>(Cursor.readUInt(1));
			AbcA::MetaData Entry;
			Entry.deserialize(Cursor.readString(Length));
			Table.push_back(std::move(Entry));
		}
		return Table;
	}

	AbcA::MetaData lookUpMetaData(const std::vector<AbcA::MetaData>& iTable, std::uint32_t iIndex)
	{
		if (iIndex >= iTable.size())
		{
			ABC_THROW("Metadata index " << iIndex << " is past the " << iTable.size() - 1 << "-entry metadata table");
		}
		return iTable[iIndex];
	}

	std::vector<AbcA::ObjectHeader> readObjectHeaders(const Ogawa::IData& iData, const std::string& iParentFullName,
		const std::vector<AbcA::MetaData>& iMetaDataTable, std::uint8_t oHashes[32])
	{
		// Zeroed first so oHashes is defined on every return path, including a block shorter than
		// 32 bytes, which yields no children and no hashes.
		std::memset(oHashes, 0, 32);
		std::vector<AbcA::ObjectHeader> Headers;
		if (iData.getSize() <= 32)
		{
			if (iData.getSize() == 32)
			{
				iData.read(32, oHashes, 0);
			}
			return Headers;
		}
		std::vector<std::uint8_t> Bytes = iData.readAll();
		// The last 32 bytes are the hashes; they are copied out and cut off before the headers are
		// parsed.
		std::memcpy(oHashes, Bytes.data() + Bytes.size() - 32, 32);
		Bytes.resize(Bytes.size() - 32);
		ByteCursor Cursor(Bytes, "object headers");
		std::set<std::string> Names;
		while (!Cursor.atEnd())
		{
			const std::size_t NameLength = static_cast<std::size_t>(Cursor.readUInt(4));
			if (NameLength == 0)
			{
				ABC_THROW("Object header " << Headers.size() << " under " << iParentFullName << " has an empty name");
			}
			const std::string Name = Cursor.readString(NameLength);
			// Full names are built by joining names with '/', so a slash inside a name would fake
			// an extra level; NUL is refused as well.
			if (Name.find('/') != std::string::npos || Name.find('\0') != std::string::npos)
			{
				ABC_THROW("Object name under " << iParentFullName << " contains '/' or NUL");
			}
			if (!Names.insert(Name).second)
			{
				ABC_THROW("Two child objects named \"" << Name << "\" under " << iParentFullName);
			}
			const std::uint32_t MetaDataIndex = static_cast<std::uint32_t>(Cursor.readUInt(1));
			AbcA::MetaData MetaData;
			// Index 0xFF means the metadata follows inline with a 4-byte length; any other value
			// indexes the table.
			if (MetaDataIndex == 0xFF)
			{
				const std::size_t Length = static_cast<std::size_t>(Cursor.readUInt(4));
				MetaData.deserialize(Cursor.readString(Length));
			}
			else
			{
				MetaData = lookUpMetaData(iMetaDataTable, MetaDataIndex);
			}
			// Under the root "/", the child "a" becomes "/a"; under "/a", the child "b" becomes
			// "/a/b".
			const std::string FullName = iParentFullName == "/" ? "/" + Name : iParentFullName + "/" + Name;
			Headers.emplace_back(Name, FullName, MetaData);
		}
		return Headers;
	}

	std::vector<PropertyHeaderInfo> readPropertyHeaders(const Ogawa::IData& iData,
		const std::vector<AbcA::MetaData>& iMetaDataTable, const std::vector<TimeSamplingEntry>& iTimeSamplings)
	{
		const std::vector<std::uint8_t> Bytes = iData.readAll();
		ByteCursor Cursor(Bytes, "property headers");
		std::vector<PropertyHeaderInfo> Infos;
		std::set<std::string> Names;
		while (!Cursor.atEnd())
		{
			// The info word packs kind (bits 0-1), width code (2-3), POD code (4-7), extent
			// (12-19) and metadata index (20-27), plus flag bits 0x100, 0x200 and 0x800. For
			// example, 0x00101045 is kind 1, width code 1, POD code 4, extent 1 and metadata index
			// 1, with no flags.
			const std::uint32_t Info = static_cast<std::uint32_t>(Cursor.readUInt(4));
			const std::uint32_t Kind = Info & 0x3;
			const std::uint32_t WidthCode = (Info >> 2) & 0x3;
			if (WidthCode == 3)
			{
				ABC_THROW("Property header " << Infos.size() << " has the invalid width code 3");
			}
			// Width codes 0, 1 and 2 give 1, 2 or 4 bytes for every later count, index and length
			// in this header.
			const std::size_t Width = std::size_t(1) << WidthCode;
			const std::uint32_t MetaDataIndex = (Info >> 20) & 0xFF;

			PropertyHeaderInfo Result;
			if (Kind != 0)
			{
				const auto Pod = static_cast<Util::PlainOldDataType>((Info >> 4) & 0xF);
				if (Pod >= Util::kNumPlainOldDataTypes)
				{
					ABC_THROW("Property header " << Infos.size() << " has the invalid POD code " << int(Pod));
				}
				const std::uint32_t Extent = (Info >> 12) & 0xFF;
				if (Extent == 0)
				{
					ABC_THROW("Property header " << Infos.size() << " has extent 0");
				}
				Result.numSamples = static_cast<std::uint32_t>(Cursor.readUInt(Width));
				// Flag 0x200 stores both changed indices explicitly, while 0x800 or zero samples
				// sets both to 0, the constant case. Otherwise every sample is stored: 5 samples
				// give 1..4, and storedSampleIndex maps each index to itself.
				if (Info & 0x200)
				{
					Result.firstChangedIndex = static_cast<std::uint32_t>(Cursor.readUInt(Width));
					Result.lastChangedIndex = static_cast<std::uint32_t>(Cursor.readUInt(Width));
				}
				else if ((Info & 0x800) || Result.numSamples == 0)
				{
					Result.firstChangedIndex = Result.lastChangedIndex = 0;
				}
				else
				{
					Result.firstChangedIndex = 1;
					Result.lastChangedIndex = Result.numSamples - 1;
				}
				if (Result.firstChangedIndex > Result.lastChangedIndex || Result.lastChangedIndex > Result.numSamples
					|| (Result.numSamples > 0 && Result.lastChangedIndex >= Result.numSamples))
				{
					ABC_THROW("Property header " << Infos.size() << " has changed indices " << Result.firstChangedIndex
												 << ".." << Result.lastChangedIndex << " for " << Result.numSamples
												 << " samples");
				}
				// Without flag 0x100, the property keeps time sampling 0.
				if (Info & 0x100)
				{
					Result.timeSamplingIndex = static_cast<std::uint32_t>(Cursor.readUInt(Width));
				}
				if (Result.timeSamplingIndex >= iTimeSamplings.size())
				{
					ABC_THROW("Property header " << Infos.size() << " uses time sampling " << Result.timeSamplingIndex
												 << " of " << iTimeSamplings.size());
				}
				// Kind 1 is scalar; kinds 2 and 3 are arrays, with 3 marking the array as
				// scalar-like.
				Result.isScalarLike = Kind == 3;
				Result.header.setPropertyType(Kind == 1 ? AbcA::kScalarProperty : AbcA::kArrayProperty);
				Result.header.setDataType(AbcA::DataType(Pod, static_cast<std::uint8_t>(Extent)));
				Result.header.setTimeSampling(iTimeSamplings[Result.timeSamplingIndex].timeSampling);
			}
			else
			{
				// Kind 0 is a compound: no sample fields are read, but the name and inline
				// metadata below still use the width code.
				Result.header.setPropertyType(AbcA::kCompoundProperty);
			}
			const std::size_t NameLength = static_cast<std::size_t>(Cursor.readUInt(Width));
			if (NameLength == 0)
			{
				ABC_THROW("Property header " << Infos.size() << " has an empty name");
			}
			Result.header.setName(Cursor.readString(NameLength));
			if (!Names.insert(Result.header.getName()).second)
			{
				ABC_THROW("Two properties named \"" << Result.header.getName() << "\" in one compound");
			}
			AbcA::MetaData MetaData;
			if (MetaDataIndex == 0xFF)
			{
				// The inline metadata length here is Width bytes wide, unlike the fixed 4 bytes
				// used in object headers.
				const std::size_t Length = static_cast<std::size_t>(Cursor.readUInt(Width));
				MetaData.deserialize(Cursor.readString(Length));
			}
			else
			{
				MetaData = lookUpMetaData(iMetaDataTable, MetaDataIndex);
			}
			Result.header.setMetaData(MetaData);
			Infos.push_back(std::move(Result));
		}
		return Infos;
	}

	// Example with first 2, last 4 and 7 samples: indices 0 and 1 read stored 0, index 2 reads 1,
	// index 3 reads 2, and indices 4 to 6 all read 3, so four samples are stored.
	std::size_t storedSampleIndex(const PropertyHeaderInfo& iInfo, AbcA::index_t iIndex)
	{
		if (iIndex < 0 || static_cast<std::uint64_t>(iIndex) >= iInfo.numSamples)
		{
			ABC_THROW("Sample " << iIndex << " of property \"" << iInfo.header.getName() << "\" is outside its "
								<< iInfo.numSamples << " samples");
		}
		const auto Index = static_cast<std::uint64_t>(iIndex);
		const std::uint32_t First = iInfo.firstChangedIndex;
		const std::uint32_t Last = iInfo.lastChangedIndex;
		// Indices before the first change share stored sample 0, and both indices at 0 sends every
		// index there.
		if (Index < First || (First == 0 && Last == 0))
		{
			return 0;
		}
		if (Index >= Last)
		{
			return Last - First + 1;
		}
		return static_cast<std::size_t>(Index - First + 1);
	}
} // namespace Alembic::AbcCoreOgawa
