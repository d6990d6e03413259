/*
 * Wraps a shared archive reader as a copyable value. Copies share the reader, a
 * default-constructed or reset IArchive is invalid, and valid and the bool conversion only test
 * whether a reader is held.
 */
#pragma once

#include "Alembic/Abc/IObject.h"

namespace Alembic::Abc
{
	class ALEMBIC_API IArchive
	{
	public:
		IArchive() = default;
		explicit IArchive(const AbcA::ArchiveReaderPtr& iPtr)
			: m_archive(iPtr) {}

		bool valid() const { return m_archive != nullptr; }
		explicit operator bool() const { return valid(); }
		void reset() { m_archive.reset(); }

		std::string getName() const;
		IObject getTop() const;
		std::uint32_t getNumTimeSamplings() const;
		// Null for an index past the table.
		TimeSamplingPtr getTimeSampling(std::uint32_t iIndex) const;
		index_t getMaxNumSamplesForTimeSamplingIndex(std::uint32_t iIndex) const;
		std::int32_t getArchiveVersion() const;
		MetaData getMetaData() const;

		AbcA::ArchiveReaderPtr getPtr() const { return m_archive; }

	private:
		void require() const;

		AbcA::ArchiveReaderPtr m_archive;
	};
} // namespace Alembic::Abc
