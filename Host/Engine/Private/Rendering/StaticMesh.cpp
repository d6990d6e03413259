/*
 * Implements a static mesh with editable source models and render data. Each source model holds
 * build settings and an optional mesh description, and the render data is either built from LOD 0
 * or restored from a package. Build turns the description into one render LOD and maps polygon
 * groups to material slots by imported slot name. Serialization copies the build settings into
 * SourceModelBuildSettings before the tagged properties are saved, and rebuilds SourceModels from
 * it after they are loaded. It then streams each model's description and the render LODs in a
 * fixed order that load and save must share.
 */
#include "Engine/StaticMesh.h"

#include "Engine/AssetUserData.h"
#include "MeshBuild.h"
#include "MeshDescription.h"
#include "Rendering/MeshRenderDataSerialization.h"
#include "StaticMeshAttributes.h"
#include "UObject/Package.h"

FStaticMeshSourceModel::FStaticMeshSourceModel() = default;
FStaticMeshSourceModel::~FStaticMeshSourceModel() = default;
FStaticMeshSourceModel::FStaticMeshSourceModel(FStaticMeshSourceModel&&) = default;
FStaticMeshSourceModel& FStaticMeshSourceModel::operator=(FStaticMeshSourceModel&&) = default;

UStaticMesh::UStaticMesh() = default;
UStaticMesh::~UStaticMesh() = default;

int32 UStaticMesh::GetNumTriangles(int32 LODIndex) const
{
	// No render data, or an out-of-range LOD, gives 0.
	return RenderData && RenderData->LODResources.IsValidIndex(LODIndex) ? RenderData->LODResources[LODIndex].GetNumTriangles() : 0;
}

void UStaticMesh::SetNumSourceModels(int32 Num)
{
	// A negative count clamps to zero models.
	SourceModels.SetNum(FMath::Max(Num, 0));
}

FMeshDescription* UStaticMesh::GetMeshDescription(int32 LodIndex) const
{
	return SourceModels.IsValidIndex(LodIndex) ? SourceModels[LodIndex].MeshDescription.Get() : nullptr;
}

FMeshDescription* UStaticMesh::CreateMeshDescription(int32 LodIndex)
{
	if (!SourceModels.IsValidIndex(LodIndex))
	{
		return nullptr;
	}
	// Replaces any existing description of that LOD, which frees the old one.
	SourceModels[LodIndex].MeshDescription = MakeUnique<FMeshDescription>();
	return SourceModels[LodIndex].MeshDescription.Get();
}

void UStaticMesh::CommitMeshDescription(int32 LodIndex, const FCommitMeshDescriptionParams& Params)
{
	// The description is built from where it lives, so committing only records the change.
	if (SourceModels.IsValidIndex(LodIndex) && Params.bMarkPackageDirty)
	{
		MarkPackageDirty();
	}
}

bool UStaticMesh::CloneMeshDescription(int32 LodIndex, FMeshDescription& OutMeshDescription) const
{
	const FMeshDescription* Description = GetMeshDescription(LodIndex);
	if (Description == nullptr)
	{
		return false;
	}
	// The caller receives a full copy; the stored description is unchanged.
	OutMeshDescription = *Description;
	return true;
}

void UStaticMesh::Build(bool bInSilent, TArray<FText>* OutErrors)
{
	TUniquePtr<FStaticMeshRenderData> NewRenderData = MakeUnique<FStaticMeshRenderData>();
	const FMeshDescription* Description = GetMeshDescription(0);
	FMeshBuildGeometry Geometry;
	// This is the default message for a missing description; BuildMeshRenderGeometry may overwrite
	// it when building fails.
	FString Error = TEXT("LOD 0 has no mesh description");
	const bool bBuilt =
		Description != nullptr && BuildMeshRenderGeometry(*Description, SourceModels[0].BuildSettings.bRemoveDegenerates, Geometry, Error);
	// A successful build with no indices is reported below as every triangle being degenerate, and
	// no LOD is added.
	if (bBuilt && !Geometry.Indices.IsEmpty())
	{
		TPolygonGroupAttributesRef<FName> SlotNames = FStaticMeshAttributes(*const_cast<FMeshDescription*>(Description)).GetPolygonGroupMaterialSlotNames();
		FStaticMeshLODResources& LOD = NewRenderData->LODResources.AddDefaulted_GetRef();
		LOD.VertexBuffers.PositionVertexBuffer.Init(Geometry.Positions);
		LOD.IndexBuffer.SetIndices(Geometry.Indices);
		for (const FMeshBuildSection& Built : Geometry.Sections)
		{
			FStaticMeshSection& Section = LOD.Sections.AddDefaulted_GetRef();
			Section.MaterialIndex = Built.PolygonGroupIndex;
			// The section starts with its polygon group index. If the group's slot name matches a
			// StaticMaterials entry, the first match replaces it: for example, group 2 whose name
			// matches entry 0 gets material 0.
			const FName SlotName = SlotNames.IsValid() ? SlotNames.Get(FPolygonGroupID(Built.PolygonGroupIndex)) : NAME_None;
			for (int32 Material = 0; SlotName != NAME_None && Material < StaticMaterials.Num(); ++Material)
			{
				if (StaticMaterials[Material].ImportedMaterialSlotName == SlotName)
				{
					Section.MaterialIndex = Material;
					break;
				}
			}
			Section.FirstIndex = Built.FirstIndex;
			Section.NumTriangles = Built.NumTriangles;
			Section.MinVertexIndex = Built.MinVertexIndex;
			Section.MaxVertexIndex = Built.MaxVertexIndex;
		}
	}
	else
	{
		Error = bBuilt ? TEXT("every triangle of LOD 0 is degenerate") : Error;
		if (!bInSilent)
		{
			UE_LOG(LogTemp, Warning, TEXT("%s: %s"), *GetName(), *Error);
		}
		if (OutErrors)
		{
			OutErrors->Add(FText::FromString(Error));
		}
	}
	// Render data is replaced even on failure, leaving it with no LODs.
	RenderData = MoveTemp(NewRenderData);
}

void UStaticMesh::Serialize(FStructuredArchive::FRecord Record)
{
	Serialize(Record.GetUnderlyingArchive());
}

void UStaticMesh::Serialize(FArchive& Ar)
{
	Ar.UsingCustomVersion(FEngineMeshCustomVersion::Key);
	const bool bMovesData = Ar.IsLoading() || Ar.IsSaving();
	if (Ar.IsSaving())
	{
		// The copy is made before Super::Serialize so the saved properties carry the current
		// settings of every model.
		SourceModelBuildSettings.Reset();
		for (const FStaticMeshSourceModel& Model : SourceModels)
		{
			SourceModelBuildSettings.Add(Model.BuildSettings);
		}
	}
	Super::Serialize(Ar);
	// Only a real load or save of a package at or above RenderDataAfterProperties reads or writes
	// the data after the properties.
	if (!bMovesData || Ar.IsError() || (Ar.IsLoading() && Ar.CustomVer(FEngineMeshCustomVersion::Key) < FEngineMeshCustomVersion::RenderDataAfterProperties))
	{
		return;
	}
	if (Ar.IsLoading())
	{
		// One model is made per loaded settings entry; descriptions follow in the same order.
		SourceModels.Reset();
		SourceModels.SetNum(SourceModelBuildSettings.Num());
		for (int32 Model = 0; Model < SourceModels.Num(); ++Model)
		{
			SourceModels[Model].BuildSettings = SourceModelBuildSettings[Model];
		}
	}
	for (FStaticMeshSourceModel& Model : SourceModels)
	{
		bool bHasDescription = Model.MeshDescription.IsValid();
		// Each model writes or reads a presence flag, so a model without a description costs only
		// the flag.
		Ar << bHasDescription;
		if (Ar.IsLoading())
		{
			Model.MeshDescription = bHasDescription ? MakeUnique<FMeshDescription>() : nullptr;
		}
		// After an archive error, a loaded model keeps an empty description that was never read.
		if (bHasDescription && !Ar.IsError())
		{
			Model.MeshDescription->Serialize(Ar);
		}
	}

	TArray<FStoredMeshLOD> Stored;
	bool bHasRenderData = RenderData.IsValid();
	Ar << bHasRenderData;
	if (Ar.IsSaving() && bHasRenderData)
	{
		for (const FStaticMeshLODResources& LOD : RenderData->LODResources)
		{
			FStoredMeshLOD& Entry = Stored.AddDefaulted_GetRef();
			for (uint32 Vertex = 0; Vertex < LOD.VertexBuffers.PositionVertexBuffer.GetNumVertices(); ++Vertex)
			{
				Entry.Positions.Add(LOD.VertexBuffers.PositionVertexBuffer.VertexPosition(Vertex));
			}
			LOD.IndexBuffer.GetCopy(Entry.Indices);
			for (const FStaticMeshSection& Section : LOD.Sections)
			{
				Entry.Sections.Add({Section.MaterialIndex, Section.FirstIndex, Section.NumTriangles, Section.MinVertexIndex, Section.MaxVertexIndex});
			}
		}
	}
	if (bHasRenderData && !Ar.IsError())
	{
		SerializeStoredMeshLODs(Ar, Stored);
	}
	if (!Ar.IsLoading())
	{
		return;
	}
	// Loading always drops the current render data, so a failed load leaves the mesh with none.
	RenderData.Reset();
	if (bHasRenderData && !Ar.IsError())
	{
		RenderData = MakeUnique<FStaticMeshRenderData>();
		for (const FStoredMeshLOD& Entry : Stored)
		{
			FStaticMeshLODResources& LOD = RenderData->LODResources.AddDefaulted_GetRef();
			LOD.VertexBuffers.PositionVertexBuffer.Init(Entry.Positions);
			LOD.IndexBuffer.SetIndices(Entry.Indices);
			for (const FStoredMeshLOD::FSection& Section : Entry.Sections)
			{
				// Stored sections map field for field onto the static mesh sections, with no
				// conversion.
				LOD.Sections.Add({Section.MaterialIndex, Section.FirstIndex, Section.NumTriangles, Section.MinVertexIndex, Section.MaxVertexIndex});
			}
		}
	}
}
