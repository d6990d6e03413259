#pragma once

#include "CoreMinimal.h"
#include "SubdivCage.h"
#include "SubdivInfo.h"
#include "UObject/Package.h"
#include "UObject/UObjectGlobals.h"

#include "Alembic/AbcCoreOgawa/All.h"
#include "Alembic/Abc/All.h"

#include <filesystem>
#include <functional>
#include <string>

#include <unistd.h>

/** A folder of fixtures for one test program's process: ctest runs each test in its own process, possibly side by side. */
inline std::filesystem::path MakeAlembicFixtureDir(const std::string& TestName)
{
	const std::filesystem::path Dir = std::filesystem::temp_directory_path() / (TestName + "-" + std::to_string(getpid()));
	std::filesystem::create_directories(Dir);
	return Dir;
}

/**
 * Writes Dir/Name.abc with our writer and returns its path. Write gets the open archive; the file is
 * complete once every object it made has gone, which is when Write returns.
 */
inline FString WriteAlembicCache(const std::filesystem::path& Dir, const std::string& Name, const std::function<void(Alembic::Abc::OArchive&)>& Write)
{
	const std::filesystem::path Path = Dir / (Name + ".abc");
	{
		Alembic::Abc::OArchive Archive(Alembic::AbcCoreOgawa::WriteArchive(), Path.string());
		Write(Archive);
	}
	return FromUTF8(Path.string());
}

/**
 * A transient asset holding what the frame stream reads of an Alembic cook, from the cage reader's own
 * output for the cache at Path: the cage, the mesh paths, the point remap and the counts. Game thread.
 */
inline USubdivInfo* MakeStreamableAsset(const FString& Path, const FSubdivCage& Cage, const FSubdivAlembicMeta& Meta)
{
	USubdivInfo* Info = NewObject<USubdivInfo>();
	Info->SourceAlembicPath = Path;
	Info->CageVertices = Cage.Positions;
	Info->NumCageVertices = Cage.Positions.Num();
	Info->AlembicMeshObjects = Meta.MeshObjects;
	Info->AlembicPointRemap = Meta.PointRemap;
	Info->AlembicNumRawPoints = Meta.NumRawPoints;
	Info->AlembicNumSamples = Meta.NumSamples;
	return Info;
}
