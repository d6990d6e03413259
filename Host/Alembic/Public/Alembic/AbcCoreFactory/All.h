#pragma once

#include "Alembic/Abc/IArchive.h"

#include <string>

namespace Alembic::AbcCoreFactory
{
	class ALEMBIC_API IFactory
	{
	public:
		enum CoreType
		{
			kHDF5,
			kOgawa,
			kLayer,
			kUnknown
		};

		// Invalid archive for a file that is not Alembic (or cannot be opened); throws
		// Util::Exception for a damaged Ogawa file and for the unsupported HDF5 back end.
		Abc::IArchive getArchive(const std::string& iFileName) const;
		Abc::IArchive getArchive(const std::string& iFileName, CoreType& oType) const;
	};
} // namespace Alembic::AbcCoreFactory
