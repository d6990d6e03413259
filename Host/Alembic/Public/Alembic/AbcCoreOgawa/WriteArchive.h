#pragma once

#include "Alembic/AbcCoreAbstract/WriteInterfaces.h"

#include <string>

namespace Alembic::AbcCoreOgawa
{
	// Makes the Ogawa writer for a new file: OArchive(WriteArchive(), "cache.abc"). Throws
	// Util::Exception when the file cannot be created.
	class ALEMBIC_API WriteArchive
	{
	public:
		WriteArchive() = default;
		AbcCoreAbstract::ArchiveWriterPtr operator()(const std::string& iFileName,
			const AbcCoreAbstract::MetaData& iMetaData) const;
	};
} // namespace Alembic::AbcCoreOgawa
