/*
 * Low-level encoding for the writer: little-endian byte building, the shared metadata table, and
 * packed property and object header entries. It also supplies the header bytes fed into property
 * hashes, time-sampling table entries, and name checks. A property header packs kind, width code,
 * POD, extent, metadata index and flags into one 32-bit word. Variable-width fields follow, with
 * their size chosen from the largest value any of them must hold.
 */
#include "AbcCoreOgawa/WriteUtil.h"

#include "Alembic/AbcCoreAbstract/ObjectHeader.h"
#include "Util/SpookyHash.h"

#include <algorithm>
#include <cstring>

namespace Alembic::AbcCoreOgawa
{
	namespace
	{
		// Entries of 256 bytes or more do not fit the table's one-byte length.
		constexpr std::size_t MaxIndexedLength = 255;
		// Index 0 means empty and 255 means inline, so at most 254 entries can take indices 1 to
		// 254.
		constexpr std::size_t MaxTableEntries = 254;

		// The kind occupies the low two bits of the info word; the flag bits are separate masks
		// from 0x100 up.
		constexpr std::uint32_t KindCompound = 0;
		constexpr std::uint32_t KindScalar = 1;
		constexpr std::uint32_t KindArray = 2;
		constexpr std::uint32_t KindScalarLikeArray = 3;
		constexpr std::uint32_t TimeSamplingBit = 0x100;
		constexpr std::uint32_t ChangedIndicesBit = 0x200;
		constexpr std::uint32_t HomogeneousBit = 0x400;
		constexpr std::uint32_t ConstantBit = 0x800;

		// Width code 0, 1 or 2 makes putSized write 1, 2 or 4 bytes. For example, a 300-character
		// name gives code 1, and 70000 samples give code 2.
		std::uint32_t widthCodeFor(std::size_t iLargest)
		{
			if (iLargest <= 0xFF)
			{
				return 0;
			}
			return iLargest <= 0xFFFF ? 1 : 2;
		}
	} // namespace

	void ByteWriter::putU32(std::uint32_t iValue)
	{
		for (int i = 0; i < 4; ++i)
		{
			m_bytes.push_back(static_cast<std::uint8_t>(iValue >> (8 * i)));
		}
	}

	void ByteWriter::putU64(std::uint64_t iValue)
	{
		for (int i = 0; i < 8; ++i)
		{
			m_bytes.push_back(static_cast<std::uint8_t>(iValue >> (8 * i)));
		}
	}

	void ByteWriter::putF64(double iValue)
	{
		// The double's bit pattern is copied unchanged and written like any u64.
		std::uint64_t Bits = 0;
		std::memcpy(&Bits, &iValue, sizeof(Bits));
		putU64(Bits);
	}

	void ByteWriter::putBytes(const void* iData, std::size_t iSize)
	{
		const std::uint8_t* Bytes = static_cast<const std::uint8_t*>(iData);
		m_bytes.insert(m_bytes.end(), Bytes, Bytes + iSize);
	}

	void ByteWriter::putSized(std::uint32_t iValue, std::uint32_t iWidthCode)
	{
		// Only the low 1 << code bytes are kept, so the caller must pick a code wide enough for
		// the value.
		const int NumBytes = 1 << iWidthCode;
		for (int i = 0; i < NumBytes; ++i)
		{
			m_bytes.push_back(static_cast<std::uint8_t>(iValue >> (8 * i)));
		}
	}

	std::uint8_t MetaDataTable::indexOf(const std::string& iSerialized)
	{
		if (iSerialized.empty())
		{
			return 0;
		}
		const auto Found = m_indices.find(iSerialized);
		if (Found != m_indices.end())
		{
			return Found->second;
		}
		// Overlong entries, and new entries once the table is full, are not added; the caller then
		// writes the metadata inline.
		if (iSerialized.size() > MaxIndexedLength || m_entries.size() >= MaxTableEntries)
		{
			return InlineIndex;
		}
		m_entries.push_back(iSerialized);
		// Indices are 1-based: the first entry gets 1, which keeps 0 for empty metadata.
		const std::uint8_t Index = static_cast<std::uint8_t>(m_entries.size());
		m_indices.emplace(iSerialized, Index);
		return Index;
	}

	std::vector<std::uint8_t> MetaDataTable::serialize() const
	{
		ByteWriter Block;
		for (const std::string& Entry : m_entries)
		{
			// The length fits one byte because indexOf refuses entries longer than 255.
			Block.putU8(static_cast<std::uint8_t>(Entry.size()));
			Block.putString(Entry);
		}
		return std::move(Block.bytes());
	}

	void writePropertyHeader(const PropertyRecord& iRecord, MetaDataTable& ioTable, ByteWriter& ioBlock)
	{
		const AbcA::PropertyHeader& Header = iRecord.Header;
		const std::string MetaData = Header.getMetaData().serialize();
		const std::uint8_t MetaDataIndex = ioTable.indexOf(MetaData);

		// The metadata size counts even when it goes in the table. Compounds leave out the sample
		// count and time-sampling index because neither is written for them.
		std::size_t Largest = std::max(MetaData.size(), Header.getName().size());
		if (Header.isSimple())
		{
			Largest = std::max<std::size_t>({Largest, iRecord.NumSamples, iRecord.TimeSamplingIndex});
		}
		const std::uint32_t WidthCode = widthCodeFor(Largest);

		// Info layout: kind in bits 0-1 and width code in bits 2-3. The POD is shifted by 4, the
		// extent by 12 and the metadata index by 20, plus the flag bits.
		std::uint32_t Info = (WidthCode << 2) | (static_cast<std::uint32_t>(MetaDataIndex) << 20);
		const bool bConstant = iRecord.FirstChangedIndex == 0 && iRecord.LastChangedIndex == 0;
		// Implicit changes means the range runs from sample 1 to the last sample, e.g. 10 samples
		// with first 1 and last 9; then no indices are written. First 3 and last 7 instead sets
		// ChangedIndicesBit and stores both values.
		const bool bImplicitChanges = iRecord.FirstChangedIndex == 1 && iRecord.LastChangedIndex + 1 == iRecord.NumSamples;
		if (Header.isSimple())
		{
			if (Header.isScalar())
			{
				Info |= KindScalar;
			}
			else
			{
				Info |= iRecord.bScalarLike ? KindScalarLikeArray : KindArray;
			}
			Info |= static_cast<std::uint32_t>(Header.getDataType().getPod()) << 4;
			Info |= static_cast<std::uint32_t>(Header.getDataType().getExtent()) << 12;
			if (iRecord.TimeSamplingIndex != 0)
			{
				Info |= TimeSamplingBit;
			}
			// Constant covers a property with no change at all, including one with zero samples.
			if (bConstant)
			{
				Info |= ConstantBit;
			}
			else if (!bImplicitChanges)
			{
				Info |= ChangedIndicesBit;
			}
			if (iRecord.bHomogeneous)
			{
				Info |= HomogeneousBit;
			}
		}
		else
		{
			Info |= KindCompound;
		}

		// Fields after the info word, in order: sample count, optional change range, optional
		// time-sampling index, then the name. Metadata follows only when the table could not hold
		// it.
		ioBlock.putU32(Info);
		if (Header.isSimple())
		{
			ioBlock.putSized(iRecord.NumSamples, WidthCode);
			if ((Info & ChangedIndicesBit) != 0)
			{
				ioBlock.putSized(iRecord.FirstChangedIndex, WidthCode);
				ioBlock.putSized(iRecord.LastChangedIndex, WidthCode);
			}
			if ((Info & TimeSamplingBit) != 0)
			{
				ioBlock.putSized(iRecord.TimeSamplingIndex, WidthCode);
			}
		}
		ioBlock.putSized(static_cast<std::uint32_t>(Header.getName().size()), WidthCode);
		ioBlock.putString(Header.getName());
		if (MetaDataIndex == MetaDataTable::InlineIndex)
		{
			ioBlock.putSized(static_cast<std::uint32_t>(MetaData.size()), WidthCode);
			ioBlock.putString(MetaData);
		}
	}

	void writeObjectHeader(const AbcA::ObjectHeader& iHeader, MetaDataTable& ioTable, ByteWriter& ioBlock)
	{
		const std::string MetaData = iHeader.getMetaData().serialize();
		const std::uint8_t MetaDataIndex = ioTable.indexOf(MetaData);
		// Object entries use fixed u32 lengths and a u8 metadata index, unlike the width-coded
		// property fields.
		ioBlock.putU32(static_cast<std::uint32_t>(iHeader.getName().size()));
		ioBlock.putString(iHeader.getName());
		ioBlock.putU8(MetaDataIndex);
		if (MetaDataIndex == MetaDataTable::InlineIndex)
		{
			ioBlock.putU32(static_cast<std::uint32_t>(MetaData.size()));
			ioBlock.putString(MetaData);
		}
	}

	void hashPropertyHeader(const AbcA::PropertyHeader& iHeader, Util::SpookyHash& ioHash)
	{
		ByteWriter Bytes;
		Bytes.putString(iHeader.getName());
		Bytes.putString(iHeader.getMetaData().serialize());
		if (iHeader.isSimple())
		{
			Bytes.putU8(static_cast<std::uint8_t>(iHeader.getDataType().getPod()));
			Bytes.putU8(iHeader.getDataType().getExtent());
			// Tells a scalar from an array of the same type.
			if (iHeader.isScalar())
			{
				Bytes.putU8(0);
			}
			const AbcA::TimeSamplingPtr Sampling = iHeader.getTimeSampling();
			const AbcA::TimeSampling Default;
			// A header without time sampling hashes as a default TimeSampling.
			const AbcA::TimeSampling& Used = Sampling ? *Sampling : Default;
			Bytes.putF64(Used.getTimeSamplingType().getTimePerCycle());
			Bytes.putU32(static_cast<std::uint32_t>(Used.getNumStoredTimes()));
			for (const AbcA::chrono_t Time : Used.getStoredTimes())
			{
				Bytes.putF64(Time);
			}
		}
		ioHash.update(Bytes.bytes().data(), Bytes.bytes().size());
	}

	void writeTimeSampling(const AbcA::TimeSampling& iSampling, std::uint32_t iMaxSamples, ByteWriter& ioBlock)
	{
		ioBlock.putU32(iMaxSamples);
		ioBlock.putF64(iSampling.getTimeSamplingType().getTimePerCycle());
		ioBlock.putU32(static_cast<std::uint32_t>(iSampling.getNumStoredTimes()));
		for (const AbcA::chrono_t Time : iSampling.getStoredTimes())
		{
			ioBlock.putF64(Time);
		}
	}

	void validateName(const std::string& iName, const char* iWhat)
	{
		if (iName.empty())
		{
			ABC_THROW(iWhat << " name is empty");
		}
		// '/' separates the parts of a full object name, so a single name cannot contain it.
		if (iName.find('/') != std::string::npos)
		{
			ABC_THROW(iWhat << " name \"" << iName << "\" contains '/'");
		}
	}
} // namespace Alembic::AbcCoreOgawa
