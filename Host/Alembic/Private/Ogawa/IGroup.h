#pragma once

#include "Ogawa/IStreams.h"

#include <memory>
#include <vector>

namespace Alembic::Ogawa
{
	class IGroup;
	class IData;
	using IGroupPtr = std::shared_ptr<IGroup>;
	using IDataPtr = std::shared_ptr<IData>;

	constexpr std::uint64_t DataBit = 0x8000000000000000ull;
	// Deeper nesting than any real file has; it bounds hostile chains of groups.
	constexpr std::size_t MaxGroupDepth = 256;

	// A byte string inside the file; its range was checked when the parent handed it out.
	class IData
	{
	public:
		IData(const IStreamsPtr& iStreams, std::uint64_t iOffset);

		std::uint64_t getSize() const { return m_size; }
		// File offset of the payload's first byte.
		std::uint64_t getPos() const { return m_offset + 8; }
		// Throws when [iOffset, iOffset + iSize) is not inside the payload.
		void read(std::uint64_t iSize, void* oData, std::uint64_t iOffset) const;
		std::vector<std::uint8_t> readAll() const;

	private:
		IStreamsPtr m_streams;
		std::uint64_t m_offset = 0;
		std::uint64_t m_size = 0;
	};

	// An ordered list of children; children are made on request and checked then.
	class IGroup
	{
	public:
		// iAncestors: offsets of the groups above, to refuse cycles.
		IGroup(const IStreamsPtr& iStreams, std::uint64_t iOffset, std::vector<std::uint64_t> iAncestors);

		std::size_t getNumChildren() const { return m_children.size(); }
		bool isChildGroup(std::size_t i) const { return i < m_children.size() && (m_children[i] & DataBit) == 0; }
		bool isChildData(std::size_t i) const { return i < m_children.size() && (m_children[i] & DataBit) != 0; }
		bool isEmptyChildGroup(std::size_t i) const { return i < m_children.size() && m_children[i] == 0; }
		std::uint64_t getOffset() const { return m_offset; }
		std::size_t getDepth() const { return m_ancestors.size(); }

		// Throws when child i is missing, of the other kind, out of the file, or a cycle.
		IGroupPtr getGroup(std::size_t i) const;
		IDataPtr getData(std::size_t i) const;

	private:
		IStreamsPtr m_streams;
		std::uint64_t m_offset = 0;
		std::vector<std::uint64_t> m_ancestors;
		std::vector<std::uint64_t> m_children;
	};

	// The container: header checks and the root group.
	class IArchive
	{
	public:
		// Throws for a damaged Ogawa file; isOgawa() is false for any other file.
		explicit IArchive(const std::string& iFileName);

		bool isOgawa() const { return m_isOgawa; }
		const IStreamsPtr& getStreams() const { return m_streams; }
		IGroupPtr getGroup() const { return m_root; }

	private:
		IStreamsPtr m_streams;
		IGroupPtr m_root;
		bool m_isOgawa = false;
	};
} // namespace Alembic::Ogawa
