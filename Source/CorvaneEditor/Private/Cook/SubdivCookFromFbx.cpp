#include "CoreMinimal.h"
#include "Engine/SkeletalMesh.h"
#include "Matching/SubdivCageWinding.h"
#include "SubdivCookBPF.h"
#include "Cook/SubdivCookPublish.h"
#include "Fbx/SubdivFbxReader.h"
#include "SubdivInfo.h"
#include "Matching/SubdivRenderMatching.h"
#include "Matching/SubdivSkeletalReader.h"
#include "Cook/SubdivStencilCook.h"

namespace
{
	/** Axis-aligned box of Positions in double precision; invalid when empty. */
	FBox3d BoundsInDouble(const TArray<FVector3f>& Positions)
	{
		FBox3d Box(ForceInit);
		for (const FVector3f& Position : Positions)
		{
			Box += FVector3d(Position.X, Position.Y, Position.Z);
		}
		return Box;
	}

	/**
	 * Scales and moves the cage so that its box matches the render data's: FBX cages come in the file's
	 * units and placement, render data in the engine's. Boxes without extent leave the cage as read.
	 */
	void FitCageToRenderData(TArray<FVector3f>& InOutCagePositions, const TArray<FVector3f>& RenderPositions)
	{
		constexpr float MinDiagonal = 0.0001f;
		const FBox3d CageBox = BoundsInDouble(InOutCagePositions);
		const FBox3d RenderBox = BoundsInDouble(RenderPositions);
		const double CageDiagonal = (CageBox.Max - CageBox.Min).Size();
		const double RenderDiagonal = (RenderBox.Max - RenderBox.Min).Size();
		if (!(CageDiagonal > double(MinDiagonal) && RenderDiagonal > double(MinDiagonal)))
		{
			return;
		}
		const float Scale = static_cast<float>(RenderDiagonal / CageDiagonal);
		const FVector3d CageCentreD = (CageBox.Min + CageBox.Max) / 2.0;
		const FVector3d RenderCentreD = (RenderBox.Min + RenderBox.Max) / 2.0;
		const FVector3f CageCentre(float(CageCentreD.X), float(CageCentreD.Y), float(CageCentreD.Z));
		const FVector3f RenderCentre(float(RenderCentreD.X), float(RenderCentreD.Y), float(RenderCentreD.Z));
		for (FVector3f& Position : InOutCagePositions)
		{
			Position = (Position - CageCentre) * Scale + RenderCentre;
		}
	}

	/** Face materials become mesh slots: each cage material goes to the slot of the same (short) name. */
	void RemapCageMaterialsToSlots(FSubdivCage& Cage, const TArray<FString>& SlotNames)
	{
		if (Cage.MaterialNames.IsEmpty() || SlotNames.IsEmpty())
		{
			return;
		}
		const TArray<int32> Remap = RemapMaterialsByName(Cage.MaterialNames, SlotNames);
		for (int32& Material : Cage.FaceMaterialIndices)
		{
			Material = (Material >= 0 && Material < Remap.Num()) ? Remap[Material] : 0;
		}
	}
}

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
	return BuildAndPublishCook(Cage, Level, MoveTemp(MaterialSlots), *Out, TEXT("Cook"), TEXT("CookFromFbx"), [&](USubdivInfo& Info) {
		Info.SourceFbxPath = FbxPath;
		ClearAlembicSource(Info);
		// A skeletal cook's gather map is kept for the same cage; a map of another length would make the
		// runtime gather from the wrong render vertices, so it goes with the old cage.
		if (Info.CtrlPointToRenderVertex.Num() != Info.NumCageVertices)
		{
			Info.CtrlPointToRenderVertex.Empty();
			Info.NumRenderVertices = 0;
		}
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

	TArray<FString> SlotNames;
	for (const FSkeletalMaterial& Material : Mesh->GetMaterials())
	{
		SlotNames.Add(Material.MaterialSlotName.ToString());
	}
	RemapCageMaterialsToSlots(Cage, SlotNames);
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
