/*
 * Reads Ogawa files through a POSIX file descriptor and pread, and checks every offset and size
 * taken from the file against the file size before using it. IStreams owns the descriptor and does
 * bounds-checked reads. IArchive checks the 16-byte header and builds the root IGroup; its
 * getGroup and getData create child IGroup and IData objects that share the same IStreams. Offset
 * 0 stands for an empty group or data block and is accepted without any read. Each IGroup carries
 * its ancestors' offsets, so a cycle or too deep a nesting throws instead of recursing.
 */
#include "Ogawa/IGroup.h"

#include "Alembic/Util/Exception.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Alembic::Ogawa
{
	namespace
	{
		// Header layout as read below: bytes 0 to 4 the magic, byte 5 the freeze flag, bytes 6 and
		// 7 the version, bytes 8 to 15 the root group offset; no group or data block may start
		// inside it.
		constexpr std::uint64_t HeaderSize = 16;
	}

	IStreams::IStreams(const std::string& iFileName)
		: m_fileName(iFileName)
	{
		m_fd = ::open(iFileName.c_str(), O_RDONLY | O_CLOEXEC);
		// A failed open throws nothing and leaves m_fd negative; IArchive checks isOpen and
		// returns without reading.
		if (m_fd < 0)
		{
			return;
		}
		struct stat Status;
		// Only regular files are kept, because st_size is taken as the readable length; for
		// anything else the descriptor is closed and m_fd reset to -1, as if the open had failed.
		if (::fstat(m_fd, &Status) != 0 || !S_ISREG(Status.st_mode))
		{
			::close(m_fd);
			m_fd = -1;
			return;
		}
		m_size = static_cast<std::uint64_t>(Status.st_size);
	}

	IStreams::~IStreams()
	{
		if (m_fd >= 0)
		{
			::close(m_fd);
		}
	}

	void IStreams::read(std::uint64_t iOffset, std::uint64_t iSize, void* oData) const
	{
		// Written as a subtraction so iOffset + iSize cannot wrap: with m_size 100, iOffset 90 and
		// iSize 20, 20 > 10 throws.
		if (iOffset > m_size || iSize > m_size - iOffset)
		{
			ABC_THROW("Read of " << iSize << " bytes at offset " << iOffset << " runs past the end of the "
								 << m_size << "-byte file " << m_fileName);
		}
		auto* Out = static_cast<char*>(oData);
		// pread may return fewer bytes than asked, so the loop advances buffer and offset by what
		// arrived; an interrupted call is retried, and an error or a 0 return (end of file before
		// the requested bytes) throws.
		while (iSize > 0)
		{
			const ssize_t Got = ::pread(m_fd, Out, static_cast<std::size_t>(iSize), static_cast<off_t>(iOffset));
			if (Got < 0 && errno == EINTR)
			{
				continue;
			}
			if (Got <= 0)
			{
				ABC_THROW("Could not read " << iSize << " bytes at offset " << iOffset << " of " << m_fileName);
			}
			Out += Got;
			iOffset += static_cast<std::uint64_t>(Got);
			iSize -= static_cast<std::uint64_t>(Got);
		}
	}

	std::uint64_t IStreams::readU64(std::uint64_t iOffset) const
	{
		std::uint64_t Value = 0;
		read(iOffset, 8, &Value);
		return Value;
	}

	IData::IData(const IStreamsPtr& iStreams, std::uint64_t iOffset)
		: m_streams(iStreams), m_offset(iOffset)
	{
		// Offset 0 is the empty block: no bounds check and no read.
		if (iOffset == 0)
		{
			return;
		}
		const std::uint64_t FileSize = iStreams->getSize();
		// The block must start after the 16-byte header and leave room for its 8-byte size prefix.
		if (iOffset < HeaderSize || iOffset > FileSize || FileSize - iOffset < 8)
		{
			ABC_THROW("Data block offset " << iOffset << " is outside the " << FileSize << "-byte file");
		}
		m_size = iStreams->readU64(iOffset);
		// The payload after the prefix must fit: at offset 80 in a 100-byte file, a size of 20
		// exceeds the 12 bytes left and throws.
		if (m_size > FileSize - iOffset - 8)
		{
			ABC_THROW("Data block at " << iOffset << " claims " << m_size << " bytes, past the end of the file");
		}
	}

	void IData::read(std::uint64_t iSize, void* oData, std::uint64_t iOffset) const
	{
		if (iOffset > m_size || iSize > m_size - iOffset)
		{
			ABC_THROW("Read of " << iSize << " bytes at " << iOffset << " leaves the " << m_size
								 << "-byte data block at offset " << m_offset);
		}
		// A zero-byte read never reaches the stream, so an empty block reads fine even at offset
		// 0, and readAll gives an empty vector for it.
		if (iSize > 0)
		{
			m_streams->read(getPos() + iOffset, iSize, oData);
		}
	}

	std::vector<std::uint8_t> IData::readAll() const
	{
		std::vector<std::uint8_t> Bytes(static_cast<std::size_t>(m_size));
		read(m_size, Bytes.data(), 0);
		return Bytes;
	}

	IGroup::IGroup(const IStreamsPtr& iStreams, std::uint64_t iOffset, std::vector<std::uint64_t> iAncestors)
		: m_streams(iStreams), m_offset(iOffset), m_ancestors(std::move(iAncestors))
	{
		if (iOffset == 0)
		{
			return;
		}
		// Depth counts ancestors, so a group reached through MaxGroupDepth ancestors throws before
		// anything is read.
		if (m_ancestors.size() >= MaxGroupDepth)
		{
			ABC_THROW("Groups nest deeper than " << MaxGroupDepth << " levels at offset " << iOffset);
		}
		const std::uint64_t FileSize = iStreams->getSize();
		if (iOffset < HeaderSize || iOffset > FileSize || FileSize - iOffset < 8)
		{
			ABC_THROW("Group offset " << iOffset << " is outside the " << FileSize << "-byte file");
		}
		const std::uint64_t Count = iStreams->readU64(iOffset);
		// A count of 0 is rejected; the upper bound divides instead of multiplying so it cannot
		// overflow: at offset 16 in a 100-byte file at most (100 - 16 - 8) / 8 = 9 children fit.
		if (Count == 0 || Count > (FileSize - iOffset - 8) / 8)
		{
			ABC_THROW("Group at " << iOffset << " claims " << Count << " children, which do not fit the file");
		}
		m_children.resize(static_cast<std::size_t>(Count));
		// Child references are copied raw, in host byte order, from the bytes right after the
		// count.
		iStreams->read(iOffset + 8, Count * 8, m_children.data());
	}

	IGroupPtr IGroup::getGroup(std::size_t i) const
	{
		if (!isChildGroup(i))
		{
			ABC_THROW("Group at " << m_offset << " has no child group " << i);
		}
		const std::uint64_t Offset = m_children[i];
		// Refusing the group's own offset and every ancestor's offset keeps a reference loop from
		// making traversal endless.
		if (Offset == m_offset || std::find(m_ancestors.begin(), m_ancestors.end(), Offset) != m_ancestors.end())
		{
			ABC_THROW("Group at " << m_offset << " refers back to its ancestor at " << Offset);
		}
		// Each child gets its own copy of the path extended by this group, so siblings never share
		// or change each other's ancestor lists.
		std::vector<std::uint64_t> Ancestors = m_ancestors;
		Ancestors.push_back(m_offset);
		return std::make_shared<IGroup>(m_streams, Offset, std::move(Ancestors));
	}

	IDataPtr IGroup::getData(std::size_t i) const
	{
		if (!isChildData(i))
		{
			ABC_THROW("Group at " << m_offset << " has no child data " << i);
		}
		// Clearing DataBit leaves the block offset that the IData constructor then validates.
		return std::make_shared<IData>(m_streams, m_children[i] & ~DataBit);
	}

	IArchive::IArchive(const std::string& iFileName)
		: m_streams(std::make_shared<IStreams>(iFileName))
	{
		if (!m_streams->isOpen())
		{
			return;
		}
		const std::uint64_t FileSize = m_streams->getSize();
		std::uint8_t Header[HeaderSize] = {};
		// At most 16 bytes are read, so a shorter file can still be classified; header bytes that
		// were not read stay zero.
		const std::uint64_t Got = std::min<std::uint64_t>(FileSize, HeaderSize);
		m_streams->read(0, Got, Header);
		static const std::uint8_t Hdf5Magic[8] = {0x89, 'H', 'D', 'F', '\r', '\n', 0x1a, '\n'};
		// A file with the HDF5 signature gets its own error instead of being treated as an unknown
		// file.
		if (Got >= 8 && std::memcmp(Header, Hdf5Magic, 8) == 0)
		{
			ABC_THROW("HDF5 Alembic not supported: " << iFileName << " uses the older HDF5 back end");
		}
		// Any other file without the "Ogawa" magic returns quietly, before m_isOgawa is set and
		// without a root.
		if (Got < 5 || std::memcmp(Header, "Ogawa", 5) != 0)
		{
			return;
		}
		m_isOgawa = true;
		// From here the file is known to be Ogawa, so a short header is an error and not a sign of
		// another format.
		if (Got < HeaderSize)
		{
			ABC_THROW("Ogawa file " << iFileName << " is truncated: " << FileSize << " bytes, shorter than its header");
		}
		if (Header[5] != 0xFF)
		{
			ABC_THROW("Ogawa file " << iFileName << " was not cleanly closed (not frozen)");
		}
		// Big-endian: bytes 0x00 and 0x01 give version 1, the only one accepted.
		const unsigned Version = (unsigned(Header[6]) << 8) | Header[7];
		if (Version != 1)
		{
			ABC_THROW("Unsupported Ogawa version " << Version << " in " << iFileName);
		}
		std::uint64_t RootOffset = 0;
		// The root offset is copied in host byte order; the IGroup constructor checks its bounds.
		std::memcpy(&RootOffset, Header + 8, 8);
		if (RootOffset == 0)
		{
			ABC_THROW("Ogawa file " << iFileName << " has no root group");
		}
		m_root = std::make_shared<IGroup>(m_streams, RootOffset, std::vector<std::uint64_t>());
	}
} // namespace Alembic::Ogawa
