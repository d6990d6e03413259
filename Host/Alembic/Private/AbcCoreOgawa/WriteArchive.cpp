/*
 * Writes an Ogawa archive. The constructor opens the file and adds three children to the root: the
 * archive version block, the library version block and the group for the top object. It also
 * registers a default time sampling as index 0. Meanwhile, writers use addSampleData to share
 * identical sample blocks across the whole archive, and noteSamples to track each sampling's
 * largest sample count. The destructor finishes the top object, appends the archive metadata, the
 * time-sampling table and the indexed metadata table to the root, and then closes the file.
 */
#include "AbcCoreOgawa/WriteImpl.h"
#include "Alembic/AbcCoreOgawa/All.h"

namespace Alembic::AbcCoreOgawa
{
	namespace
	{
		// The core-layer version every Ogawa archive carries, and the library release we write as.
		constexpr std::int32_t ArchiveVersion = 0;
		constexpr std::int32_t LibraryVersion = 10812;
		constexpr const char* LibraryVersionText = "Alembic 1.8.12";
	} // namespace

	AwImpl::AwImpl(const std::string& iFileName, const AbcA::MetaData& iMetaData)
		: m_fileName(iFileName), m_metaData(iMetaData)
	{
		// Set before any top header is built, since getTop and the destructor give the top object
		// a copy of m_metaData.
		m_metaData.set("_ai_AlembicVersion", LibraryVersionText);
		m_archive = std::make_unique<Ogawa::OArchive>(iFileName);
		Ogawa::OGroupPtr Root = m_archive->getGroup();
		ByteWriter Versions;
		Versions.putU32(static_cast<std::uint32_t>(ArchiveVersion));
		Root->addData(Versions.bytes().data(), 4);
		ByteWriter Library;
		Library.putU32(static_cast<std::uint32_t>(LibraryVersion));
		Root->addData(Library.bytes().data(), 4);
		m_topGroup = Root->addGroup();
		// Index 0 is a default TimeSampling; m_maxSamples runs parallel to this vector with one
		// count per sampling.
		m_timeSamplings.push_back(std::make_shared<AbcA::TimeSampling>());
		m_maxSamples.push_back(0);
	}

	AwImpl::~AwImpl()
	{
		try
		{
			// If the top was requested, it is finished and released here; otherwise a temporary
			// top is finished so that the top group is still written.
			if (m_top)
			{
				m_top->finish();
				m_top.reset();
			}
			else
			{
				// An archive whose top was never asked for still has an (empty) top object.
				OwImpl Top(*this, m_topGroup, AbcA::ObjectHeader("ABC", "/", m_metaData));
				Top.finish();
			}
			Ogawa::OGroupPtr Root = m_archive->getGroup();
			// These three blocks follow the top group among the root's children: metadata, then
			// samplings, then the table.
			const std::string MetaData = m_metaData.serialize();
			Root->addData(MetaData.data(), MetaData.size());
			ByteWriter Samplings;
			// Each sampling is written with its entry in m_maxSamples, the largest count
			// noteSamples recorded for it.
			for (std::size_t i = 0; i < m_timeSamplings.size(); ++i)
			{
				writeTimeSampling(*m_timeSamplings[i], m_maxSamples[i], Samplings);
			}
			Root->addData(Samplings.bytes().data(), Samplings.bytes().size());
			const std::vector<std::uint8_t> Table = m_metaDataTable.serialize();
			Root->addData(Table.data(), Table.size());
			m_archive->close();
		}
		catch (const Util::Exception&)
		{
			// A destructor cannot report; the file stays marked as not cleanly closed.
		}
	}

	// The top object is created on the first call; later calls return the same object.
	AbcA::ObjectWriterPtr AwImpl::getTop()
	{
		if (!m_top)
		{
			m_top = std::make_shared<OwImpl>(*this, m_topGroup, AbcA::ObjectHeader("ABC", "/", m_metaData));
		}
		return m_top;
	}

	// An equal sampling reuses its index, so adding the default sampling again returns 0; a new
	// one is appended with a maximum count of 0.
	std::uint32_t AwImpl::addTimeSampling(const AbcA::TimeSampling& iTimeSampling)
	{
		for (std::size_t i = 0; i < m_timeSamplings.size(); ++i)
		{
			if (*m_timeSamplings[i] == iTimeSampling)
			{
				return static_cast<std::uint32_t>(i);
			}
		}
		m_timeSamplings.push_back(std::make_shared<AbcA::TimeSampling>(iTimeSampling));
		m_maxSamples.push_back(0);
		return static_cast<std::uint32_t>(m_timeSamplings.size() - 1);
	}

	AbcA::TimeSamplingPtr AwImpl::getTimeSampling(std::uint32_t iIndex) const
	{
		if (iIndex >= m_timeSamplings.size())
		{
			ABC_THROW("Time sampling index " << iIndex << " past the " << m_timeSamplings.size() << " of the archive");
		}
		return m_timeSamplings[iIndex];
	}

	// Empty payloads get an empty data child and stay out of the map. The map key is the digest
	// together with the payload size, so each (key, size) pair is written once per archive. For
	// example, a 12-byte payload becomes a 28-byte block with the 16-byte key first.
	Ogawa::OGroup::ChildReference AwImpl::addSampleData(Ogawa::OGroup& iGroup, const Util::Digest& iKey,
		const std::vector<std::uint8_t>& iPayload)
	{
		if (iPayload.empty())
		{
			iGroup.addEmptyData();
			return Ogawa::OGroup::EmptyDataReference;
		}
		const auto Found = m_writtenSamples.find({iKey, iPayload.size()});
		if (Found != m_writtenSamples.end())
		{
			iGroup.addDataReference(Found->second);
			return Found->second;
		}
		std::vector<std::uint8_t> Block(16 + iPayload.size());
		std::copy(iKey.d, iKey.d + 16, Block.begin());
		std::copy(iPayload.begin(), iPayload.end(), Block.begin() + 16);
		const Ogawa::OGroup::ChildReference Reference = iGroup.addData(Block.data(), Block.size());
		m_writtenSamples.emplace(std::make_pair(iKey, iPayload.size()), Reference);
		return Reference;
	}

	// Only ever raises a count; an index past the table is ignored.
	void AwImpl::noteSamples(std::uint32_t iTimeSamplingIndex, std::uint32_t iNumSamples)
	{
		if (iTimeSamplingIndex < m_maxSamples.size() && m_maxSamples[iTimeSamplingIndex] < iNumSamples)
		{
			m_maxSamples[iTimeSamplingIndex] = iNumSamples;
		}
	}

	AbcA::ArchiveWriterPtr WriteArchive::operator()(const std::string& iFileName, const AbcA::MetaData& iMetaData) const
	{
		return std::make_shared<AwImpl>(iFileName, iMetaData);
	}
} // namespace Alembic::AbcCoreOgawa
