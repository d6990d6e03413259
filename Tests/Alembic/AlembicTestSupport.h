#pragma once

#include "Alembic/AbcCoreFactory/All.h"
#include "Alembic/AbcGeom/All.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace AlembicTest
{
// The shared real-world caches, beside the project; empty when absent.
inline std::filesystem::path TestDataDir()
{
	const char* Source = std::getenv("CORVANE_SOURCE_DIR");
	if (!Source)
	{
		return {};
	}
	const std::filesystem::path Dir = std::filesystem::path(Source) / ".." / "shared" / "testdata" / "alembic";
	return std::filesystem::is_directory(Dir) ? Dir : std::filesystem::path();
}

#define ALEMBIC_REQUIRE_TESTDATA(DIR)                                                                    \
	const std::filesystem::path DIR = AlembicTest::TestDataDir();                                      \
	if (DIR.empty())                                                                                   \
	{                                                                                                  \
		GTEST_SKIP() << "Alembic test data not found: set CORVANE_SOURCE_DIR so that "                 \
						"${CORVANE_SOURCE_DIR}/../shared/testdata/alembic exists";                      \
	}

inline Alembic::Abc::IArchive Open(const std::filesystem::path& iPath)
{
	return Alembic::AbcCoreFactory::IFactory().getArchive(iPath.string());
}
} // namespace AlembicTest
