#pragma once

#include <cstdint>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace Alembic::Ogawa
{
	class OArchive;
	class OGroup;
	using OGroupPtr = std::shared_ptr<OGroup>;

	// A group under construction. Data children are written to the file as they are added; the group
	// itself is written when frozen, after its child groups, so children precede their parent.
	class OGroup
	{
	public:
		// A child reference as stored in a group: bit 63 set for data, offset in the remaining bits.
		using ChildReference = std::uint64_t;
		static constexpr ChildReference EmptyGroupReference = 0;
		static constexpr ChildReference EmptyDataReference = 0x8000000000000000ULL;

		// New child group in the next slot; it is frozen with this group at the latest.
		OGroupPtr addGroup();
		void addEmptyGroup();
		// Writes iSize bytes as a new data block (an empty one becomes the empty-data reference)
		// and returns its reference, so identical payloads elsewhere can point at the same block.
		ChildReference addData(const void* iData, std::uint64_t iSize);
		// Appends a reference to an already written block.
		void addDataReference(ChildReference iData);
		void addEmptyData();

		std::size_t getNumChildren() const { return m_children.size(); }
		bool isFrozen() const { return m_frozen; }
		// Writes the group (a group without children is not written: its reference is 0).
		void freeze();
		// Valid once frozen.
		ChildReference getReference() const { return m_reference; }

	private:
		friend class OArchive;
		explicit OGroup(OArchive& iArchive)
			: m_archive(iArchive) {}

		struct FChild
		{
			OGroupPtr Group;
			ChildReference Reference = 0;
		};

		OArchive& m_archive;
		std::vector<FChild> m_children;
		bool m_frozen = false;
		ChildReference m_reference = 0;
	};

	// Writes an Ogawa file. The root group is written and the header completed when the archive is
	// closed (explicitly or on destruction); until then the file reads as not cleanly closed.
	class OArchive
	{
	public:
		// Throws Util::Exception when the file cannot be created.
		explicit OArchive(const std::string& iFileName);
		~OArchive();
		OArchive(const OArchive&) = delete;
		OArchive& operator=(const OArchive&) = delete;

		OGroupPtr getGroup() { return m_root; }
		void close();

	private:
		friend class OGroup;
		// Appends a block (u64 size, payload) and returns its file offset.
		std::uint64_t append(const void* iData, std::uint64_t iSize);
		std::uint64_t appendGroup(const std::vector<OGroup::ChildReference>& iChildren);

		std::ofstream m_stream;
		std::string m_fileName;
		std::uint64_t m_position = 0;
		OGroupPtr m_root;
		bool m_closed = false;
	};
} // namespace Alembic::Ogawa
