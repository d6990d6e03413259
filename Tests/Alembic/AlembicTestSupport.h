/*
 * Shared helpers for the reader tests. TestDataDir gives the shared cache folder, or an empty path
 * when that is not a directory. The macro declares that path under the caller's name and skips the
 * test when it is empty, and Open reads any file through the format-detecting factory.
 */
#pragma once

#include "Alembic/AbcCoreFactory/All.h"
#include "Alembic/AbcGeom/All.h"
#include "TestResources.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace AlembicTest
{
	// The shared real-world caches, beside the project; empty when absent.
	inline std::filesystem::path TestDataDir()
	{
		const std::filesystem::path Dir = GetSharedTestDataPath("alembic");
		return std::filesystem::is_directory(Dir) ? Dir : std::filesystem::path();
	}

#define ALEMBIC_REQUIRE_TESTDATA(DIR) \
	const std::filesystem::path DIR = AlembicTest::TestDataDir(); \
	if (DIR.empty()) \
	{ \
		CORVANE_SKIP_WITHOUT(ETestResource::SharedTestData, GetSharedTestDataPath("alembic") << " is absent"); \
	}

	inline Alembic::Abc::IArchive Open(const std::filesystem::path& iPath)
	{
		return Alembic::AbcCoreFactory::IFactory().getArchive(iPath.string());
	}
} // namespace AlembicTest
