#include "CoreMinimal.h"
#include "Cook/SubdivCageFitting.h"
#include "Cook/SubdivCageValidation.h"
#include "Cook/SubdivCookMemory.h"
#include "Cook/SubdivMeshBuilder.h"
#include "Cook/SubdivStaticMeshWriter.h"
#include "Cook/SubdivStencilCook.h"
#include "EditorFramework/AssetImportData.h"
#include "Engine/StaticMesh.h"
#include "Fbx/SubdivFbxReader.h"
#include "Matching/SubdivCageWinding.h"
#include "Matching/SubdivRenderMatching.h"
#include "Matching/SubdivSkeletalReader.h"
#include "Matching/SubdivStaticReader.h"
#include "MeshDescription.h"
#include "SubdivCookBPF.h"

namespace
{
	/** The mesh's material list, or one unassigned slot named "Default" when it has none. */
	TArray<FStaticMaterial> GetBakeMaterials(const UStaticMesh& Mesh)
	{
		TArray<FStaticMaterial> Materials = Mesh.GetStaticMaterials();
		if (Materials.IsEmpty())
		{
			Materials.Add(FStaticMaterial(nullptr, FName(TEXT("Default")), NAME_None));
		}
		return Materials;
	}

	/**
	 * Refuses, before the cook, a bake of Level whose package would pass what a package file holds. A
	 * level or a cage the cook refuses is left for BuildAllLevels to report.
	 */
	bool CanHoldBakedPackage(const FSubdivCage& Cage, int32 Level, FString& OutError)
	{
		FString CookRefusal;
		if (!IsCookableLevel(Level, CookRefusal) || !ValidateCage(Cage, CookRefusal))
		{
			return true;
		}
		TArray<FSubdivLevelSizes> Sizes;
		EstimateLevelSizes(Cage, Level, Sizes);
		return CanHoldStaticBakePackage(Level, EstimateStaticBakePackageBytes(Sizes[Level]), OutError);
	}

	/**
	 * Ties the cage to the mesh's LOD 0 for winding and materials, through a fitted copy of its
	 * positions; the cage keeps its own positions. Every failure is a warning, the FBX alone then
	 * deciding, except render positions matching cannot place, or a cage none of whose points lies on
	 * the mesh (another model's): false with OutError, the bake refused.
	 */
	bool TransferFromRenderData(const UStaticMesh& Mesh, FSubdivCage& Cage, FString& OutError)
	{
		FSubdivRenderMeshData RenderData;
		TArray<uint32> Indices;
		TArray<int32> TriMaterials;
		const bool bHasRenderData = ReadStaticRenderData(&Mesh, RenderData, Indices, TriMaterials);
		// The positions are read even when the index buffer is refused; damaged ones refuse the bake either way.
		if (!ValidateRenderPositions(Mesh.GetPathName(), RenderData.RenderPositions, OutError))
		{
			return false;
		}
		if (!bHasRenderData)
		{
			UE_LOG(LogTemp, Warning, TEXT("CookStaticMeshToAsset: no static LOD0 render data, winding transfer skipped"));
			return true;
		}
		const TArray<FVector3f> Fitted = FitPositionsToRenderBounds(Cage, RenderData);
		FString Error;
		TArray<int32> CtrlPointToRenderVertex;
		int32 NumMatched = 0;
		if (!MapCageToRenderVertices(Fitted, RenderData.RenderPositions, CtrlPointToRenderVertex, NumMatched, Error))
		{
			if (NumMatched == 0)
			{
				OutError = FString::Printf(TEXT("cage->render map failed: %s"), *Error);
				return false;
			}
			UE_LOG(LogTemp, Warning, TEXT("CookStaticMeshToAsset: cage->render map failed, winding transfer skipped: %s"), *Error);
		}
		else if (!FixCageWindingFromRenderData(Indices, RenderData.RenderPositions, CtrlPointToRenderVertex, Cage, Error))
		{
			UE_LOG(LogTemp, Warning, TEXT("CookStaticMeshToAsset: winding transfer skipped: %s"), *Error);
		}
		int32 NumCorrected = 0;
		if (!AssignCageMaterialsFromRender(Indices, TriMaterials, RenderData.RenderPositions, Fitted, Cage, NumCorrected, Error))
		{
			UE_LOG(LogTemp, Warning, TEXT("CookStaticMeshToAsset: render material transfer skipped (%s) -- per-face materials keep the FBX name match"),
				*Error);
		}
		return true;
	}
}

UStaticMesh* USubdivCookBPF::CookStaticMeshToAsset(UStaticMesh* Mesh, int32 Level, const FString& OutputPackagePath, bool bNanite,
	const FString& FbxPathOverride)
{
	check(IsInGameThread());
	if (Mesh == nullptr)
	{
		UE_LOG(LogTemp, Error, TEXT("CookStaticMeshToAsset: null Mesh"));
		return nullptr;
	}
	if (OutputPackagePath.IsEmpty())
	{
		UE_LOG(LogTemp, Error, TEXT("CookStaticMeshToAsset: no output package path"));
		return nullptr;
	}
	FString FbxPath = FbxPathOverride;
	if (FbxPath.IsEmpty() && Mesh->GetAssetImportData() != nullptr)
	{
		FbxPath = Mesh->GetAssetImportData()->GetFirstFilename();
	}
	if (FbxPath.IsEmpty())
	{
		UE_LOG(LogTemp, Error, TEXT("CookStaticMeshToAsset: no source FBX path (import path empty and no override)"));
		return nullptr;
	}
	FString Error;
	FSubdivCage Cage;
	if (!FSubdivFbxReader::ReadCage(FbxPath, Cage, Error))
	{
		UE_LOG(LogTemp, Error, TEXT("CookStaticMeshToAsset: FBX cage read failed: %s"), *Error);
		return nullptr;
	}
	if (!CanHoldBakedPackage(Cage, Level, Error))
	{
		UE_LOG(LogTemp, Error, TEXT("CookStaticMeshToAsset: %s"), *Error);
		return nullptr;
	}

	const TArray<FStaticMaterial> Materials = GetBakeMaterials(*Mesh);
	TArray<FString> SlotNameStrings;
	TArray<FName> SlotNames;
	for (const FStaticMaterial& Material : Materials)
	{
		SlotNameStrings.Add(Material.MaterialSlotName.ToString());
		SlotNames.Add(Material.MaterialSlotName);
	}
	RemapCageMaterialsToSlots(Cage, SlotNameStrings);
	if (!TransferFromRenderData(*Mesh, Cage, Error))
	{
		UE_LOG(LogTemp, Error, TEXT("CookStaticMeshToAsset: static read failed: %s"), *Error);
		return nullptr;
	}

	TArray<SubdivCookedLevel> Levels;
	if (!BuildAllLevels(Cage, Level, Levels, Error))
	{
		UE_LOG(LogTemp, Error, TEXT("CookStaticMeshToAsset: BuildAllLevels failed: %s"), *Error);
		return nullptr;
	}
	if (!Levels.IsValidIndex(Level))
	{
		UE_LOG(LogTemp, Error, TEXT("CookStaticMeshToAsset: level %d missing from the refined result"), Level);
		return nullptr;
	}
	FMeshDescription Description;
	if (!BuildMeshDescriptionFromLevel(Levels[Level], SlotNames, true, Description, Error))
	{
		UE_LOG(LogTemp, Error, TEXT("CookStaticMeshToAsset: mesh build failed: %s"), *Error);
		return nullptr;
	}

	FSubdivStaticMeshWriteRequest Request;
	Request.SourceMesh = Mesh;
	Request.OutputPackagePath = OutputPackagePath;
	Request.Materials = Materials;
	Request.bNanite = bNanite;
	Request.Level = Level;
	if (!CanWriteStaticMesh(Request, Error))
	{
		UE_LOG(LogTemp, Error, TEXT("CookStaticMeshToAsset: %s"), *Error);
		return nullptr;
	}
	UStaticMesh* Generated = WriteStaticMeshAsset(MoveTemp(Description), Request, Error);
	if (Generated == nullptr)
	{
		UE_LOG(LogTemp, Error, TEXT("CookStaticMeshToAsset: %s"), *Error);
	}
	return Generated;
}
