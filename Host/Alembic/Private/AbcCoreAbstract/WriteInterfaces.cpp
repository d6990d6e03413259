#include "Alembic/AbcCoreAbstract/WriteInterfaces.h"

namespace Alembic::AbcCoreAbstract
{
	// Out of line so the vtables and type information live once, in this library.
	ArchiveWriter::~ArchiveWriter() = default;
	ObjectWriter::~ObjectWriter() = default;
	BasePropertyWriter::~BasePropertyWriter() = default;
} // namespace Alembic::AbcCoreAbstract
