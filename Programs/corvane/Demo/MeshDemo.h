#pragma once

#include "CoreMinimal.h"

/**
 * Imports one real FBX model from Debian's assimp-testmodels as a static and as a skeletal mesh
 * under /Game/Demo/Meshes, cooks the skeletal one to level 2 with CookFromSkeletalMesh, bakes level 2
 * of the static one into a generated static mesh, saves every package and prints the triangle
 * counts of the source, the cooked level and the baked mesh. Returns the exit code.
 */
int32 RunMeshDemo();
