#pragma once

#include "Alembic/Abc/OObject.h"

#include <string>

namespace Alembic::Abc
{
	// A new archive: OArchive(Alembic::AbcCoreOgawa::WriteArchive(), "cache.abc"). The file is
	// complete when this and every object and property of it have gone away.
	class ALEMBIC_API OArchive
	{
	public:
		OArchive() = default;
		explicit OArchive(const AbcA::ArchiveWriterPtr& iPtr)
			: m_archive(iPtr) {}
		template <class ARCHIVE_CTOR>
		OArchive(ARCHIVE_CTOR iCtor, const std::string& iFileName, const MetaData& iMetaData = MetaData())
			: m_archive(iCtor(iFileName, iMetaData))
		{
		}

		bool valid() const { return m_archive != nullptr; }
		explicit operator bool() const { return valid(); }
		void reset() { m_archive.reset(); }

		const std::string& getName() const;
		OObject getTop() const;
		// Index for properties and schemas to use; an equal sampling already added is reused.
		std::uint32_t addTimeSampling(const TimeSampling& iTimeSampling);
		TimeSamplingPtr getTimeSampling(std::uint32_t iIndex) const;
		std::uint32_t getNumTimeSamplings() const;

		AbcA::ArchiveWriterPtr getPtr() const { return m_archive; }

	private:
		void require() const;

		AbcA::ArchiveWriterPtr m_archive;
	};
} // namespace Alembic::Abc
