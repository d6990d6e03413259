#pragma once

#include "CoreMinimal.h"

namespace fbxsdk
{
	class FbxLayerElementUV;
	class FbxMesh;
	class FbxNode;
}
struct FSubdivCage;

/** One placement of a mesh: the node that places it and the mesh; a shared mesh has one per node. */
struct FSubdivFbxMeshInstance
{
	fbxsdk::FbxNode* Node = nullptr;
	fbxsdk::FbxMesh* Mesh = nullptr;
};

/**
 * Material slot name to slot index in FSubdivCage::MaterialNames for one read. FString keys hash
 * and compare without regard to case, so names that differ only in case share a slot.
 */
using FSubdivFbxMaterialSlots = TMap<FString, int32>;

/**
 * The mesh's first UV set, or null when it has none or the set holds no value (exporters write
 * empty sets); a mesh without such a set is read as having no UVs.
 */
const fbxsdk::FbxLayerElementUV* FindFbxCageUVSet(const fbxsdk::FbxMesh* Mesh);

/**
 * Appends the node's and its descendants' meshes to OutInstances, depth first, parent before
 * children, children in index order. Node must not be null.
 */
void CollectFbxMeshes(fbxsdk::FbxNode* Node, TArray<FSubdivFbxMeshInstance>& OutInstances);

/**
 * Appends one mesh instance to Cage: the points its polygons use, placed by the instance's node
 * (global times geometric transform) and X negated; its polygons, corners reversed under a mirroring
 * transform; when bAnyMeshHasUVs one UV index per corner (zero UVs for a mesh without a UV set);
 * one material slot per face, named by the node's material. UVs come from FindFbxCageUVSet. False with OutError for a corner or
 * UV index outside the mesh, or a UV mapping by edge or without mapping; Cage may then hold part
 * of the mesh and must be discarded.
 */
bool ReadFbxMeshIntoCage(const FSubdivFbxMeshInstance& Instance, bool bAnyMeshHasUVs, FSubdivCage& Cage,
	FSubdivFbxMaterialSlots& MaterialSlots, FString& OutError);
