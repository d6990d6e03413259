#include "Ogawa/OArchive.h"

#include "Alembic/Util/Exception.h"

namespace Alembic::Ogawa
{
	namespace
	{
		constexpr std::uint64_t HeaderSize = 16;
		constexpr std::size_t FrozenFlagOffset = 5;
		constexpr std::size_t RootOffsetField = 8;

		void putLittleEndian(std::uint64_t iValue, std::uint8_t* oBytes)
		{
			for (int i = 0; i < 8; ++i)
			{
				oBytes[i] = static_cast<std::uint8_t>(iValue >> (8 * i));
			}
		}
	} // namespace

	OGroupPtr OGroup::addGroup()
	{
		OGroupPtr Child(new OGroup(m_archive));
		m_children.push_back({Child, 0});
		return Child;
	}

	void OGroup::addEmptyGroup()
	{
		m_children.push_back({nullptr, EmptyGroupReference});
	}

	OGroup::ChildReference OGroup::addData(const void* iData, std::uint64_t iSize)
	{
		const ChildReference Reference =
			iSize == 0 ? EmptyDataReference : (EmptyDataReference | m_archive.append(iData, iSize));
		addDataReference(Reference);
		return Reference;
	}

	void OGroup::addDataReference(ChildReference iData)
	{
		m_children.push_back({nullptr, iData});
	}

	void OGroup::addEmptyData()
	{
		addDataReference(EmptyDataReference);
	}

	void OGroup::freeze()
	{
		if (m_frozen)
		{
			return;
		}
		std::vector<ChildReference> References(m_children.size());
		for (std::size_t i = 0; i < m_children.size(); ++i)
		{
			FChild& Child = m_children[i];
			if (Child.Group)
			{
				Child.Group->freeze();
				Child.Reference = Child.Group->getReference();
				Child.Group.reset();
			}
			References[i] = Child.Reference;
		}
		m_reference = References.empty() ? EmptyGroupReference : m_archive.appendGroup(References);
		m_frozen = true;
	}

	OArchive::OArchive(const std::string& iFileName)
		: m_fileName(iFileName)
	{
		m_stream.open(iFileName, std::ios::binary | std::ios::trunc);
		if (!m_stream)
		{
			ABC_THROW("Could not open file \"" << iFileName << "\" for writing");
		}
		// Frozen flag and root offset stay zero until close, as a crashed writer leaves them.
		const std::uint8_t Header[HeaderSize] = {'O', 'g', 'a', 'w', 'a', 0x00, 0x00, 0x01};
		m_stream.write(reinterpret_cast<const char*>(Header), HeaderSize);
		m_position = HeaderSize;
		m_root.reset(new OGroup(*this));
	}

	OArchive::~OArchive()
	{
		try
		{
			close();
		}
		catch (const Util::Exception&)
		{
			// A destructor cannot report; the file stays marked as not cleanly closed.
		}
	}

	std::uint64_t OArchive::append(const void* iData, std::uint64_t iSize)
	{
		const std::uint64_t Offset = m_position;
		std::uint8_t SizeField[8];
		putLittleEndian(iSize, SizeField);
		m_stream.write(reinterpret_cast<const char*>(SizeField), 8);
		if (iSize > 0)
		{
			m_stream.write(static_cast<const char*>(iData), static_cast<std::streamsize>(iSize));
		}
		m_position += 8 + iSize;
		return Offset;
	}

	std::uint64_t OArchive::appendGroup(const std::vector<OGroup::ChildReference>& iChildren)
	{
		std::vector<std::uint8_t> Bytes(8 * iChildren.size());
		for (std::size_t i = 0; i < iChildren.size(); ++i)
		{
			putLittleEndian(iChildren[i], Bytes.data() + 8 * i);
		}
		// A group is its child count followed by the references: the same shape as a data block
		// whose size field holds the count instead of the byte length.
		const std::uint64_t Offset = m_position;
		std::uint8_t CountField[8];
		putLittleEndian(iChildren.size(), CountField);
		m_stream.write(reinterpret_cast<const char*>(CountField), 8);
		m_stream.write(reinterpret_cast<const char*>(Bytes.data()), static_cast<std::streamsize>(Bytes.size()));
		m_position += 8 + Bytes.size();
		return Offset;
	}

	void OArchive::close()
	{
		if (m_closed)
		{
			return;
		}
		m_closed = true;
		m_root->freeze();
		std::uint8_t RootOffset[8];
		putLittleEndian(m_root->getReference(), RootOffset);
		m_stream.seekp(RootOffsetField);
		m_stream.write(reinterpret_cast<const char*>(RootOffset), 8);
		// The frozen flag goes last: a reader trusts the root offset only once it is set.
		const char Frozen = static_cast<char>(0xFF);
		m_stream.seekp(FrozenFlagOffset);
		m_stream.write(&Frozen, 1);
		m_stream.close();
		if (m_stream.fail())
		{
			ABC_THROW("Could not finish writing \"" << m_fileName << "\"");
		}
	}
} // namespace Alembic::Ogawa
