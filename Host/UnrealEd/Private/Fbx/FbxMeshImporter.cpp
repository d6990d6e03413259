#include "FbxMeshImporter.h"

#include "EditorFramework/AssetImportData.h"
#include "Engine/SkeletalMesh.h"
#include "Engine/StaticMesh.h"
#include "Materials/Material.h"
#include "MeshBuild.h"
#include "MeshDescription.h"
#include "ObjectTools.h"
#include "UObject/UObjectGlobals.h"

namespace
{
	UAssetImportData* MakeImportData(UObject* Asset, const FString& Filename)
	{
		UAssetImportData* ImportData = NewObject<UAssetImportData>(Asset, FName(TEXT("AssetImportData")));
		ImportData->Update(Filename);
		return ImportData;
	}

	/**
	 * The name of the material made for SlotName: the FBX name with what object names may not hold
	 * ("Material.001") sanitised, unique in Mesh. The slot keeps the FBX name.
	 */
	FName MakeMaterialObjectName(UObject* Mesh, FName SlotName)
	{
		const FName Sanitized(*ObjectTools::SanitizeObjectName(SlotName.ToString()));
		return StaticFindObjectFast(nullptr, Mesh, Sanitized) ? MakeUniqueObjectName(Mesh, UMaterial::StaticClass(), Sanitized) : Sanitized;
	}

	/** One slot per name, each with a new material made inside the mesh so that it is saved with it. */
	template <typename TMaterialSlot>
	TArray<TMaterialSlot> MakeSlots(UObject* Mesh, const TArray<FName>& SlotNames)
	{
		TArray<TMaterialSlot> Slots;
		for (const FName SlotName : SlotNames)
		{
			Slots.Add(TMaterialSlot(NewObject<UMaterial>(Mesh, MakeMaterialObjectName(Mesh, SlotName)), SlotName, SlotName));
		}
		return Slots;
	}
}

UStaticMesh* UnFbx::FFbxMeshImporter::ImportStaticMesh(const FString& Filename, UObject* InParent, FName Name, EObjectFlags Flags, FString& OutError)
{
	check(IsInGameThread());
	FMeshDescription Description;
	TArray<FName> SlotNames;
	if (!ReadMeshDescription(Filename, Description, SlotNames, OutError))
	{
		return nullptr;
	}
	UStaticMesh* Mesh = NewObject<UStaticMesh>(InParent, Name, Flags);
	Mesh->SetStaticMaterials(MakeSlots<FStaticMaterial>(Mesh, SlotNames));
	Mesh->SetAssetImportData(MakeImportData(Mesh, Filename));
	Mesh->SetNumSourceModels(1);
	// The importer supplies normals, so the build keeps them.
	Mesh->GetSourceModel(0).BuildSettings.bRecomputeNormals = false;
	*Mesh->CreateMeshDescription(0) = MoveTemp(Description);
	Mesh->CommitMeshDescription(0);
	Mesh->Build(true);
	return Mesh;
}

USkeletalMesh* UnFbx::FFbxMeshImporter::ImportSkeletalMesh(const FString& Filename, UObject* InParent, FName Name, EObjectFlags Flags,
	FString& OutError)
{
	check(IsInGameThread());
	FMeshDescription Description;
	TArray<FName> SlotNames;
	FMeshBuildGeometry Geometry;
	if (!ReadMeshDescription(Filename, Description, SlotNames, OutError) || !BuildMeshRenderGeometry(Description, false, Geometry, OutError))
	{
		return nullptr;
	}
	USkeletalMesh* Mesh = NewObject<USkeletalMesh>(InParent, Name, Flags);
	Mesh->SetMaterials(MakeSlots<FSkeletalMaterial>(Mesh, SlotNames));
	Mesh->SetAssetImportData(MakeImportData(Mesh, Filename));

	TUniquePtr<FSkeletalMeshRenderData> RenderData = MakeUnique<FSkeletalMeshRenderData>();
	FSkeletalMeshLODRenderData& LOD = RenderData->LODRenderData.AddDefaulted_GetRef();
	LOD.StaticVertexBuffers.PositionVertexBuffer.Init(Geometry.Positions);
	// Small meshes keep 16-bit indices, as the engine's skeletal build does.
	LOD.MultiSizeIndexContainer.RebuildIndexBuffer(Geometry.Positions.Num() <= 0x10000 ? sizeof(uint16) : sizeof(uint32), Geometry.Indices);
	for (const FMeshBuildSection& Built : Geometry.Sections)
	{
		FSkelMeshRenderSection& Section = LOD.RenderSections.AddDefaulted_GetRef();
		Section.MaterialIndex = static_cast<uint16>(Built.PolygonGroupIndex);
		Section.BaseIndex = Built.FirstIndex;
		Section.NumTriangles = Built.NumTriangles;
		Section.BaseVertexIndex = Built.MinVertexIndex;
		Section.NumVertices = Built.MaxVertexIndex - Built.MinVertexIndex + 1;
	}
	Mesh->SetResourceForRendering(MoveTemp(RenderData));
	return Mesh;
}
