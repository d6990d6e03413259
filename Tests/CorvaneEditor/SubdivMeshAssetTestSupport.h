#pragma once
// Fixtures of the mesh-asset tests: FBX files of grid cubes, and mesh assets made from them.

#include "CoreMinimal.h"

#include <array>
#include <filesystem>
#include <string>

class UStaticMesh;

/** The scene around the grid cube: the file's axis system and the cube node's transform. */
struct FGridCubeScene
{
	// The engine's own import axes: Z up, -Y front, right-handed.
	int32 UpAxis = 2;
	int32 UpAxisSign = 1;
	int32 FrontAxis = 1;
	int32 FrontAxisSign = -1;
	int32 CoordAxis = 0;
	int32 CoordAxisSign = 1;
	std::array<double, 3> Translation = {0.0, 0.0, 0.0};
	std::array<double, 3> Rotation = {0.0, 0.0, 0.0};
	std::array<double, 3> Scaling = {1.0, 1.0, 1.0};
};

/**
 * Writes an ASCII FBX cube of side 2 x Divisions centimetres in the scene's axes under the
 * scene's node transform, each face a Divisions x Divisions grid of quads wound outwards (6 x Divisions^2 quads, 6 x Divisions^2 + 2 points), with
 * one UV per corner from the face's grid and, when MaterialName is not empty, one material of that
 * name on every face. Returns the file's path.
 *
 *        +------+------+------+
 *       /      /      /      /|   Divisions = 3: 54 quads, 56 points
 *      +------+------+------+ |
 *      |      |      |      | +
 */
std::string WriteGridCubeFbx(const std::filesystem::path& Path, int32 Divisions, const std::string& MaterialName, const FGridCubeScene& Scene = {});

/** A fresh folder for one test's files under the test program's temporary folder. */
std::filesystem::path MakeMeshTestDir(const char* Name);

/** A static mesh imported by the host's FBX importer into /Game/<PackagePath>; null fails the calling test. */
UStaticMesh* ImportStaticMeshForTest(const std::string& FbxPath, const TCHAR* PackagePath);
