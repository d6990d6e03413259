#pragma once
// Fixtures of the mesh-asset tests: FBX files of grid cubes, and mesh assets made from them.

#include "CoreMinimal.h"

#include <filesystem>
#include <string>

class UStaticMesh;

/**
 * Writes an ASCII FBX cube, Z up, of side 2 x Divisions centimetres, each face a Divisions x
 * Divisions grid of quads wound outwards (6 x Divisions^2 quads, 6 x Divisions^2 + 2 points), with
 * one UV per corner from the face's grid and, when MaterialName is not empty, one material of that
 * name on every face. Returns the file's path.
 *
 *        +------+------+------+
 *       /      /      /      /|   Divisions = 3: 54 quads, 56 points
 *      +------+------+------+ |
 *      |      |      |      | +
 */
std::string WriteGridCubeFbx(const std::filesystem::path& Path, int32 Divisions, const std::string& MaterialName);

/** A fresh folder for one test's files under the test program's temporary folder. */
std::filesystem::path MakeMeshTestDir(const char* Name);

/** A static mesh imported by the host's FBX importer into /Game/<PackagePath>; null fails the calling test. */
UStaticMesh* ImportStaticMeshForTest(const std::string& FbxPath, const TCHAR* PackagePath);
