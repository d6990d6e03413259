#pragma once

#include "CoreMinimal.h"

#include <filesystem>

class USubdivInfo;

/**
 * A small project of packages that refer to each other, under the demo project's names so that a
 * hostile file made from a demo project takes the place of one of them: the asset
 * /Game/Demo/WavyTorus (levels in its sidecar), the skeletal mesh /Game/Demo/TorusMesh whose
 * subdivision user data names it, and the map /Game/Demo/DemoMap, where a plain actor is rooted at
 * a subdivision component of the asset and another places the mesh.
 */
namespace FuzzProject
{
	constexpr const TCHAR* AssetPackage = TEXT("/Game/Demo/WavyTorus");
	constexpr const TCHAR* MeshPackage = TEXT("/Game/Demo/TorusMesh");
	constexpr const TCHAR* MapPackage = TEXT("/Game/Demo/DemoMap");

	/** Package file of each of the three, relative to the content folder. */
	constexpr const char* AssetFile = "Demo/WavyTorus.uasset";
	constexpr const char* MeshFile = "Demo/TorusMesh.uasset";
	constexpr const char* MapFile = "Demo/DemoMap.umap";

	/** Saves the three packages into ContentDir and lets them go; false when a save fails. */
	bool Save(const std::filesystem::path& ContentDir);

	/** A Subdiv asset of NumLevels small levels whose counts and arrays agree, in a package of its own. */
	USubdivInfo* MakeAsset(const FString& PackageName, int32 NumLevels, bool bWithSlotsAndSources);
}
