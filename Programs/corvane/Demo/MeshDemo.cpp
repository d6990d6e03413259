/*
 * Imports one FBX model twice, as a static mesh and as a skeletal mesh, and saves each. It then
 * cooks the skeletal mesh into a USubdivInfo asset at DemoMeshLevel and bakes that level of the
 * static mesh into a new static mesh. Last, it prints a table of point and triangle counts read
 * back from all four objects. ImportOrSay does the shared create-package, import, register and
 * save steps for both mesh types. Any failed step ends the run with exit code 1.
 */
#include "MeshDemo.h"

#include "AssetRegistry/AssetRegistryModule.h"
#include "Engine/SkeletalMesh.h"
#include "Engine/StaticMesh.h"
#include "FbxMeshImporter.h"
#include "MeshAssets.h"
#include "Rendering/SkeletalMeshRenderData.h"
#include "SubdivCookBPF.h"
#include "SubdivInfo.h"
#include "UObject/Package.h"
#include "UObject/UObjectGlobals.h"

#include <cstdio>

namespace
{
	/** A model with several materials and both quads and triangles, from the package scripts/setup installs. */
	const TCHAR* const DemoModelPath = TEXT("/usr/share/assimp/models/FBX/spider.fbx");
	// This is the level that is both cooked and baked. It also indexes Cooked->Levels, so the cook
	// must yield at least DemoMeshLevel + 1 levels. The printed row labels say "level 2" as
	// literal text.
	constexpr int32 DemoMeshLevel = 2;

	// Counts LOD 0 only, summing each render section's count. It needs render data with at least
	// one LOD, and a mesh with no sections gives 0.
	int32 CountSkeletalTriangles(const USkeletalMesh& Mesh)
	{
		int32 NumTriangles = 0;
		for (const FSkelMeshRenderSection& Section : Mesh.GetResourceForRendering()->LODRenderData[0].RenderSections)
		{
			NumTriangles += static_cast<int32>(Section.NumTriangles);
		}
		return NumTriangles;
	}

	// Import is either importer entry point. The object is named after the package's last path
	// segment, so "/Game/Demo/Meshes/SpiderStatic" yields an object named "SpiderStatic".
	template <typename TMesh>
	TMesh* ImportOrSay(TMesh* (*Import)(const FString&, UObject*, FName, EObjectFlags, FString&), const TCHAR* PackageName)
	{
		FString Error;
		TMesh* Mesh = Import(DemoModelPath, CreatePackage(PackageName), FName(*FPaths::GetBaseFilename(PackageName)), RF_Public | RF_Standalone, Error);
		if (Mesh == nullptr)
		{
			std::fprintf(stderr, "Could not import %s: %s\n", TCHAR_TO_UTF8(DemoModelPath), TCHAR_TO_UTF8(*Error));
			return nullptr;
		}
		// The new asset is registered before its package is saved.
		FAssetRegistryModule::AssetCreated(Mesh);
		// A failed save also returns null, with no message from this function.
		return SaveAssetPackage(*Mesh, "demo") ? Mesh : nullptr;
	}
}

int32 RunMeshDemo()
{
	std::printf("\nMesh assets from %s:\n", TCHAR_TO_UTF8(DemoModelPath));
	UStaticMesh* Static = ImportOrSay(&UnFbx::FFbxMeshImporter::ImportStaticMesh, TEXT("/Game/Demo/Meshes/SpiderStatic"));
	USkeletalMesh* Skeletal = ImportOrSay(&UnFbx::FFbxMeshImporter::ImportSkeletalMesh, TEXT("/Game/Demo/Meshes/SpiderSkeletal"));
	// Both imports are attempted before this check.
	if (Static == nullptr || Skeletal == nullptr)
	{
		return 1;
	}
	// The cooked asset gets its own package. It is public and standalone, like the imports, and is
	// saved the same way.
	USubdivInfo* Cooked = NewObject<USubdivInfo>(CreatePackage(TEXT("/Game/Demo/Meshes/SpiderSkeletal_Subdiv")), TEXT("SpiderSkeletal_Subdiv"),
		RF_Public | RF_Standalone);
	// Each entry point logs why it refused.
	if (!USubdivCookBPF::CookFromSkeletalMesh(Skeletal, DemoMeshLevel, Cooked) || !SaveAssetPackage(*Cooked, "demo"))
	{
		std::fprintf(stderr, "Could not cook %s\n", TCHAR_TO_UTF8(*Skeletal->GetPathName()));
		return 1;
	}
	UStaticMesh* Baked = USubdivCookBPF::CookStaticMeshToAsset(Static, DemoMeshLevel, TEXT("/Game/Demo/Meshes/SpiderStatic_2_Subdiv"), false, FString());
	if (Baked == nullptr || !SaveAssetPackage(*Baked, "demo") || !SaveAssetPackage(*Static, "demo"))
	{
		std::fprintf(stderr, "Could not bake %s\n", TCHAR_TO_UTF8(*Static->GetPathName()));
		return 1;
	}
	std::printf("  %-44s %8s %10s\n", "mesh", "points", "triangles");
	std::printf("  %-44s %8d %10d\n", "source, skeletal import (LOD 0)", static_cast<int32>(Skeletal->GetResourceForRendering()->LODRenderData[0].GetNumVertices()),
		CountSkeletalTriangles(*Skeletal));
	std::printf("  %-44s %8d %10d\n", "source, static import (LOD 0)", Static->GetRenderData()->LODResources[0].GetNumVertices(), Static->GetNumTriangles(0));
	// The cage row pairs the cage vertex count with level 0's render triangles.
	std::printf("  %-44s %8d %10d\n", "cage of the skeletal cook", Cooked->NumCageVertices, Cooked->Levels[0].NumRenderTriangles);
	std::printf("  %-44s %8d %10d\n", "cooked level 2 (skeletal)", Cooked->Levels[DemoMeshLevel].NumOutVerts, Cooked->Levels[DemoMeshLevel].NumRenderTriangles);
	std::printf("  %-44s %8d %10d\n", "baked static mesh, level 2 (LOD 0)", Baked->GetRenderData()->LODResources[0].GetNumVertices(), Baked->GetNumTriangles(0));
	// Compares the size of the control-point-to-render-vertex table with the render vertex count.
	std::printf("  the skeletal cook gathers %d cage points from %d render vertices\n", Cooked->CtrlPointToRenderVertex.Num(), Cooked->NumRenderVertices);
	return 0;
}
