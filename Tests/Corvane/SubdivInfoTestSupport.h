#pragma once

#include "CoreMinimal.h"
#include "SubdivInfo.h"

#include <filesystem>
#include <functional>

/** One of a level's nine large arrays and its payload, viewed without knowing the element type. */
struct FSubdivBulkPairView
{
	const char* Name = "";
	int32 ElementBytes = 0;
	std::function<int32()> ArrayNum;
	std::function<const void*()> ArrayData;
	std::function<void()> EmptyArray;
	/** Puts Count elements of recognisable bytes into the payload (in memory only). */
	std::function<void(int32 Count)> SetPayloadElements;
	FBulkData* Bulk = nullptr;
};

/** The nine pairs of Level in stream order: counts, offsets, indices, weights, render indices, unwelded indices, UVs, map, positions. */
TArray<FSubdivBulkPairView> ViewBulkPairs(FSubdivLevel& Level);

/**
 * Level LevelIndex of a made-up asset, its arrays sized as the level's counts say: 4 + 3L points
 * of two stencil weights each, 2 + 2L triangles, 5 + 3L unwelded vertices, two sections. Every
 * value depends on the level and the array, so a payload read into the wrong place shows.
 */
FSubdivLevel MakeFixtureLevel(int32 LevelIndex);

/** A cooked-looking asset with NumLevels fixture levels, in Outer (RF_Public | RF_Standalone). */
USubdivInfo* MakeFixtureAsset(UObject* Outer, const TCHAR* Name, int32 NumLevels);
/**
 * A fixture asset in the transient package, named NamePrefix and a serial number, whose levels above 0 can be released:
 * their payloads hold the arrays, as after a save.
 */
USubdivInfo* MakeReleasableFixtureAsset(const TCHAR* NamePrefix, int32 NumLevels);

/** The array's bytes as they sit in memory. */
TArray<uint8> ArrayBytes(FSubdivBulkPairView& Pair);

/** The payload's bytes, without changing whether it is resident; empty when it cannot be had. */
TArray<uint8> PayloadBytes(FBulkData& Bulk);

/** Whether every one of the nine arrays of A holds exactly the bytes of B's. */
void ExpectSameArrays(FSubdivLevel& Actual, FSubdivLevel& Expected);

/** Whether every one of the nine arrays of the level is empty. */
bool AreAllArraysEmpty(FSubdivLevel& Level);

/** Counts, box and sections equal. */
void ExpectSameResidentFields(const FSubdivLevel& Actual, const FSubdivLevel& Expected);

/** A directory of its own for one test, removed with the object. */
class FScopedTestDirectory
{
public:
	FScopedTestDirectory();
	~FScopedTestDirectory();
	FScopedTestDirectory(const FScopedTestDirectory&) = delete;
	FScopedTestDirectory& operator=(const FScopedTestDirectory&) = delete;

	FString File(const char* Name) const;

private:
	std::filesystem::path Path;
};

/**
 * Saves the package holding Asset to Filename as a package save does (PreSave, payloads to the
 * sidecar); returns whether it saved.
 */
bool SaveAssetPackage(USubdivInfo* Asset, const FString& Filename);

/** Collects every unreferenced object (the saved copy included), then loads the asset Name from Filename. */
USubdivInfo* ReloadAsset(const FString& Filename, const TCHAR* Name);
