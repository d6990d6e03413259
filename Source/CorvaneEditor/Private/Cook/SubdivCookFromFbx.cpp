/*
 * Two cook entry points of USubdivCookBPF that turn an FBX cage into a published asset through
 * BuildAndPublishCook. CookFromFbx reads the cage from a file and names one slot per cage
 * material. CookFromSkeletalMesh first reads the skeletal mesh's render data, then reads the cage
 * from the mesh's import path or an override. It renames cage materials to the mesh's slots, fits
 * the cage onto the render positions, maps control points to render vertices and transfers
 * winding, all before building. Each refuses a null asset and an uncookable level before any file
 * is read, and each lambda runs inside PublishCook, after the new cage is written.
 */
#include "CoreMinimal.h"
#include "Engine/SkeletalMesh.h"
#include "Matching/SubdivCageWinding.h"
#include "SubdivCookBPF.h"
#include "Cook/SubdivCookPublish.h"
#include "Cook/SubdivCageFitting.h"
#include "Fbx/SubdivFbxReader.h"
#include "SubdivInfo.h"
#include "Matching/SubdivRenderMatching.h"
#include "Matching/SubdivSkeletalReader.h"
#include "Cook/SubdivStencilCook.h"

bool USubdivCookBPF::CookFromFbx(const FString& FbxPath, int32 Level, USubdivInfo* Out)
{
	check(IsInGameThread());
	if (Out == nullptr)
	{
		UE_LOG(LogTemp, Error, TEXT("CookFromFbx: null Out"));
		return false;
	}
	// A level the refiner cannot hold is refused before the file is opened.
	if (!IsCookableLevelOrLog(Level, TEXT("Cook")))
	{
		return false;
	}
	FString Error;
	FSubdivCage Cage;
	if (!FSubdivFbxReader::ReadCage(FbxPath, Cage, Error))
	{
		UE_LOG(LogTemp, Error, TEXT("CookFromFbx: FBX read failed: %s"), *Error);
		return false;
	}
	TArray<FSubdivMaterialSlot> MaterialSlots = MakeNamedMaterialSlots(Cage.MaterialNames);
	// PublishCook sets NumCageVertices from the new cage before it calls this lambda, so the check
	// below compares a kept map with the new cage's count, not the old one's.
	return BuildAndPublishCook(Cage, Level, MoveTemp(MaterialSlots), *Out, TEXT("Cook"), TEXT("CookFromFbx"), [&](USubdivInfo& Info) {
		Info.SourceFbxPath = FbxPath;
		// Clearing the Alembic fields keeps an earlier Alembic cook's remap and frame range from
		// staying on an asset that is now sourced from FBX.
		ClearAlembicSource(Info);
		// A skeletal cook's gather map is kept for the same cage; a map of another length would make the
		// runtime gather from the wrong render vertices, so it goes with the old cage.
		if (Info.CtrlPointToRenderVertex.Num() != Info.NumCageVertices)
		{
			Info.CtrlPointToRenderVertex.Empty();
			// The render vertex count described the mesh the map pointed into, so it is zeroed
			// with the map.
			Info.NumRenderVertices = 0;
		}
		// The reader's X negation leaves each face's corner-order cross product pointing inwards, as the
		// Alembic and skeletal cooks deliver theirs; normals must point against it whatever an earlier
		// cook left in the asset, or the surface is lit from inside.
		Info.bFlipNormals = true;
	});
}

bool USubdivCookBPF::CookFromSkeletalMesh(USkeletalMesh* Mesh, int32 Level, USubdivInfo* Out, const FString& FbxPathOverride)
{
	check(IsInGameThread());
	if (Out == nullptr)
	{
		UE_LOG(LogTemp, Error, TEXT("CookFromSkeletalMesh: null Out"));
		return false;
	}
	if (Mesh == nullptr)
	{
		UE_LOG(LogTemp, Error, TEXT("CookFromSkeletalMesh: null Mesh"));
		return false;
	}
	if (!IsCookableLevelOrLog(Level, TEXT("Cook")))
	{
		return false;
	}
	FString Error;
	FSubdivRenderMeshData RenderData;
	if (!ReadSkeletalRenderData(Mesh, RenderData, Error))
	{
		UE_LOG(LogTemp, Error, TEXT("CookFromSkeletalMesh: skeletal read failed: %s"), *Error);
		return false;
	}
	if (!ValidateRenderPositions(Mesh->GetPathName(), RenderData.RenderPositions, Error))
	{
		UE_LOG(LogTemp, Error, TEXT("CookFromSkeletalMesh: skeletal read failed: %s"), *Error);
		return false;
	}
	// The override wins when given; with an empty override the mesh's own import path is used, and
	// an empty result from both is refused.
	const FString FbxPath = FbxPathOverride.IsEmpty() ? RenderData.SourceFilePath : FbxPathOverride;
	if (FbxPath.IsEmpty())
	{
		UE_LOG(LogTemp, Error, TEXT("CookFromSkeletalMesh: no source FBX path (asset import path empty and no override)"));
		return false;
	}
	FSubdivCage Cage;
	if (!FSubdivFbxReader::ReadCage(FbxPath, Cage, Error))
	{
		UE_LOG(LogTemp, Error, TEXT("CookFromSkeletalMesh: FBX cage read failed: %s"), *Error);
		return false;
	}

	// SlotNames follows the mesh's material order, so position i names slot i; the same list names
	// MaterialSlots below.
	TArray<FString> SlotNames;
	for (const FSkeletalMaterial& Material : Mesh->GetMaterials())
	{
		SlotNames.Add(Material.MaterialSlotName.ToString());
	}
	RemapCageMaterialsToSlots(Cage, SlotNames);
	// The fitted positions are what the map and the winding transfer match against, so fitting
	// must come before them.
	FitCageToRenderData(Cage.Positions, RenderData.RenderPositions);

	TArray<int32> CtrlPointToRenderVertex;
	if (!MapCageToRenderVertices(Cage.Positions, RenderData.RenderPositions, CtrlPointToRenderVertex, Error))
	{
		UE_LOG(LogTemp, Error, TEXT("CookFromSkeletalMesh: ctrl-point map failed: %s"), *Error);
		return false;
	}
	if (!FixCageWindingFromSkeletalMesh(Mesh, RenderData, CtrlPointToRenderVertex, Cage, Error))
	{
		UE_LOG(LogTemp, Error, TEXT("CookFromSkeletalMesh: winding transfer failed: %s"), *Error);
		return false;
	}
	TArray<uint32> RenderIndices;
	TArray<int32> TriMaterials;
	// A failed read only warns: the cook goes on with the per-face materials from the name remap
	// above.
	if (!ReadRenderTriangleMaterials(Mesh, RenderIndices, TriMaterials, Error))
	{
		UE_LOG(LogTemp, Warning, TEXT("CookFromSkeletalMesh: render triangle materials unavailable (%s) -- per-face materials keep the FBX name match"),
			*Error);
	}
	else
	{
		int32 NumCorrected = 0;
		if (!AssignCageMaterialsFromRender(RenderIndices, TriMaterials, RenderData.RenderPositions, Cage.Positions, Cage, NumCorrected, Error))
		{
			UE_LOG(LogTemp, Warning, TEXT("CookFromSkeletalMesh: render material transfer skipped (%s) -- per-face materials keep the FBX name match"),
				*Error);
		}
	}

	// One slot per render material, named from SlotNames where that index exists; for example, 3
	// render materials and 2 names give slot 2 the name NAME_None.
	TArray<FSubdivMaterialSlot> MaterialSlots;
	for (int32 Slot = 0; Slot < RenderData.Materials.Num(); ++Slot)
	{
		FSubdivMaterialSlot& NewSlot = MaterialSlots.AddDefaulted_GetRef();
		NewSlot.SlotName = SlotNames.IsValidIndex(Slot) ? FName(*SlotNames[Slot]) : NAME_None;
		NewSlot.Material = RenderData.Materials[Slot];
	}
	return BuildAndPublishCook(Cage, Level, MoveTemp(MaterialSlots), *Out, TEXT("Cook"), TEXT("CookFromSkeletalMesh"), [&](USubdivInfo& Info) {
		Info.SourceFbxPath = FbxPath;
		Info.CtrlPointToRenderVertex = CtrlPointToRenderVertex;
		Info.NumRenderVertices = RenderData.NumRenderVertices;
		Info.SourceSkeletalMesh = Mesh;
		ClearAlembicSource(Info);
		Info.bFlipNormals = true;
	});
}
