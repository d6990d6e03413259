/*
 * Writes a baked mesh description into a static mesh asset at a requested package path. The writer
 * either creates a new asset there or rewrites one it generated earlier from the same source, and
 * it refuses anything else. PreflightStaticMeshWrite makes that decision and is shared by
 * CanWriteStaticMesh and WriteStaticMeshAsset, so both answer the same question. Before touching
 * an existing mesh, WriteStaticMeshAsset snapshots it with FStaticMeshRollback. If the build
 * yields no triangles, it restores that snapshot, or it discards a newly made mesh, and returns
 * the package to its earlier dirty state.
 */
#include "Cook/SubdivStaticMeshWriter.h"

#include "AssetRegistry/AssetRegistryModule.h"
#include "MeshDescription.h"
#include "Misc/Optional.h"
#include "Misc/PackageName.h"
#include "Misc/Paths.h"
#include "SubdivAssetUserData.h"
#include "Templates/Casts.h"
#include "UObject/Package.h"
#include "UObject/UObjectGlobals.h"

namespace
{
	/** Build settings the bake gives source model 0; every other setting keeps its value. */
	void ApplyBakeBuildSettings(FMeshBuildSettings& Settings)
	{
		Settings.bRecomputeNormals = false;
		Settings.bUseMikkTSpace = true;
		Settings.bRecomputeTangents = true;
		Settings.bRemoveDegenerates = true;
		// Lightmap UVs are generated from UV channel 0 into channel 1, which is the channel the
		// writer later sets as the light map coordinate index.
		Settings.bGenerateLightmapUVs = true;
		Settings.SrcLightmapIndex = 0;
		Settings.DstLightmapIndex = 1;
	}

	/** Everything an update in place changes, taken before it changes anything. */
	struct FStaticMeshRollback
	{
		TArray<FStaticMaterial> Materials;
		FMeshNaniteSettings NaniteSettings;
		TArray<FMeshBuildSettings> BuildSettings;
		/** One per source model: its description's clone, or unset when it had none. */
		TArray<TOptional<FMeshDescription>> Descriptions;
		int32 LightMapCoordinateIndex = 0;
		int32 LightMapResolution = 0;
		bool bPackageWasDirty = false;

		// Call before the first change to the mesh; each source model gets one settings entry and
		// one description entry, so both arrays have the same length.
		void Take(const UStaticMesh& Mesh)
		{
			Materials = Mesh.GetStaticMaterials();
			NaniteSettings = Mesh.GetNaniteSettings();
			LightMapCoordinateIndex = Mesh.GetLightMapCoordinateIndex();
			LightMapResolution = Mesh.GetLightMapResolution();
			for (int32 Model = 0; Model < Mesh.GetNumSourceModels(); ++Model)
			{
				BuildSettings.Add(Mesh.GetSourceModel(Model).BuildSettings);
				FMeshDescription Copy;
				// A model whose description cannot be cloned stores an unset entry, and Restore
				// then leaves that model without a description.
				Descriptions.Add(Mesh.CloneMeshDescription(Model, Copy) ? TOptional<FMeshDescription>(MoveTemp(Copy)) : TOptional<FMeshDescription>());
			}
		}

		/** Puts every model back with its description and rebuilds, so the last good render data returns. */
		void Restore(UStaticMesh& Mesh, UPackage& PackageToClean, bool bPackageDirtyBefore) const
		{
			Mesh.SetStaticMaterials(Materials);
			Mesh.SetNaniteSettings(NaniteSettings);
			Mesh.SetLightMapCoordinateIndex(LightMapCoordinateIndex);
			Mesh.SetLightMapResolution(LightMapResolution);
			// Shrinking to zero first drops the written model, so every model is rebuilt from
			// fresh defaults plus the saved settings.
			Mesh.SetNumSourceModels(0);
			Mesh.SetNumSourceModels(BuildSettings.Num());
			for (int32 Model = 0; Model < BuildSettings.Num(); ++Model)
			{
				Mesh.GetSourceModel(Model).BuildSettings = BuildSettings[Model];
				if (Descriptions[Model].IsSet())
				{
					*Mesh.CreateMeshDescription(Model) = Descriptions[Model].GetValue();
					// The false parameter commits the description without marking the package
					// dirty; the package's dirty flag is set explicitly at the end instead.
					Mesh.CommitMeshDescription(Model, FCommitMeshDescriptionParams{false});
				}
			}
			Mesh.Build(true);
			Mesh.PostEditChange();
			PackageToClean.SetDirtyFlag(bPackageDirtyBefore);
		}
	};

	/** Takes a mesh made by a failed write out of its package, so the path is free again. */
	void DiscardNewMesh(UStaticMesh& Mesh, UPackage& Package, bool bPackageWasDirty)
	{
		// Without the Public and Standalone flags, nothing keeps the object alive, so garbage
		// collection can take it.
		Mesh.ClearFlags(RF_Public | RF_Standalone);
		// Moving the mesh into the transient package under a unique name frees its old name, so a
		// later preflight lookup at the same path finds nothing and returns Create.
		Mesh.Rename(*MakeUniqueObjectName(GetTransientPackage(), UStaticMesh::StaticClass()).ToString(), GetTransientPackage(),
			REN_DontCreateRedirectors | REN_NonTransactional | REN_DoNotDirty);
		Mesh.MarkAsGarbage();
		Package.SetDirtyFlag(bPackageWasDirty);
	}

	bool HasBuiltTriangles(const UStaticMesh& Mesh)
	{
		// A missing render data object or an empty LOD list counts as no triangles; only LOD 0 is
		// checked.
		const FStaticMeshRenderData* RenderData = Mesh.GetRenderData();
		return RenderData && !RenderData->LODResources.IsEmpty() && RenderData->LODResources[0].GetNumTriangles() > 0;
	}
}

bool ValidateOutputPackagePath(const FString& Path, FString& OutError)
{
	if (Path.IsEmpty())
	{
		OutError = TEXT("no output package path");
		return false;
	}
	FText Reason;
	// The true argument also accepts read-only roots; for example, "/Game/Meshes/Rock" passes,
	// while "Rock" fails because it has no leading root.
	if (!FPackageName::IsValidLongPackageName(Path, true, &Reason))
	{
		OutError = FString::Printf(TEXT("'%s' is not a valid asset path: %s"), *Path, *Reason.ToString());
		return false;
	}
	return true;
}

bool FindExistingOutputPackage(const FString& Path, UPackage*& OutPackage, FString& OutError)
{
	// An in-memory package wins; the disk is consulted only when none is loaded, so an unsaved
	// package is found too.
	OutPackage = FindPackage(nullptr, *Path);
	if (OutPackage == nullptr && FPackageName::DoesPackageExist(Path))
	{
		OutPackage = LoadPackage(nullptr, *Path, LOAD_None);
		if (OutPackage == nullptr)
		{
			OutError = FString::Printf(TEXT("'%s' already exists on disk but could not be loaded — refusing to overwrite it"), *Path);
			return false;
		}
	}
	return true;
}

ESubdivStaticMeshWriteDecision PreflightStaticMeshWrite(const FSubdivStaticMeshWriteRequest& Request, UPackage*& OutPackage,
	UStaticMesh*& OutExistingMesh, FString& OutError)
{
	OutPackage = nullptr;
	OutExistingMesh = nullptr;
	// The cheap request checks run before any package lookup, so a bad request never loads
	// anything.
	if (Request.SourceMesh == nullptr)
	{
		OutError = TEXT("no source mesh");
		return ESubdivStaticMeshWriteDecision::Refuse;
	}
	if (Request.OutputPackagePath.IsEmpty())
	{
		OutError = TEXT("no output package path");
		return ESubdivStaticMeshWriteDecision::Refuse;
	}
	if (Request.Materials.IsEmpty())
	{
		OutError = TEXT("no material slots");
		return ESubdivStaticMeshWriteDecision::Refuse;
	}
	if (!ValidateOutputPackagePath(Request.OutputPackagePath, OutError))
	{
		return ESubdivStaticMeshWriteDecision::Refuse;
	}
	UPackage* Package = nullptr;
	if (!FindExistingOutputPackage(Request.OutputPackagePath, Package, OutError))
	{
		return ESubdivStaticMeshWriteDecision::Refuse;
	}
	if (Package == nullptr)
	{
		return ESubdivStaticMeshWriteDecision::Create;
	}
	OutPackage = Package;
	// The asset is looked up by the path's last element, of any class; for example,
	// "/Game/Meshes/Rock_2_Subdiv" looks for "Rock_2_Subdiv" in that package.
	UObject* Existing = StaticFindObject(UObject::StaticClass(), Package, *FPaths::GetBaseFilename(Request.OutputPackagePath));
	if (Existing == nullptr)
	{
		return ESubdivStaticMeshWriteDecision::Create;
	}
	UStaticMesh* ExistingMesh = Cast<UStaticMesh>(Existing);
	const USubdivAssetUserData* Link = ExistingMesh ? ExistingMesh->GetAssetUserData<USubdivAssetUserData>() : nullptr;
	// Only a static mesh whose link names this exact source is rewritten; a non-mesh object, an
	// unlinked mesh or a mesh linked to another source falls through to Refuse.
	if (Link && Link->SourceMeshForSubdiv.Get() == Request.SourceMesh)
	{
		OutExistingMesh = ExistingMesh;
		return ESubdivStaticMeshWriteDecision::UpdateInPlace;
	}
	OutError = FString::Printf(TEXT("'%s' already exists and was not generated from '%s' — refusing to overwrite it"), *Request.OutputPackagePath,
		*Request.SourceMesh->GetName());
	return ESubdivStaticMeshWriteDecision::Refuse;
}

bool CanWriteStaticMesh(const FSubdivStaticMeshWriteRequest& Request, FString& OutError)
{
	UPackage* Package = nullptr;
	UStaticMesh* ExistingMesh = nullptr;
	return PreflightStaticMeshWrite(Request, Package, ExistingMesh, OutError) != ESubdivStaticMeshWriteDecision::Refuse;
}

UStaticMesh* WriteStaticMeshAsset(FMeshDescription&& Description, const FSubdivStaticMeshWriteRequest& Request, FString& OutError)
{
	check(IsInGameThread());
	UPackage* Package = nullptr;
	UStaticMesh* Mesh = nullptr;
	const ESubdivStaticMeshWriteDecision Decision = PreflightStaticMeshWrite(Request, Package, Mesh, OutError);
	if (Decision == ESubdivStaticMeshWriteDecision::Refuse)
	{
		return nullptr;
	}
	// Create with a null package means no package exists at the path, so it is made here; Create
	// with an existing package reuses it.
	if (Package == nullptr)
	{
		Package = CreatePackage(*Request.OutputPackagePath);
		if (Package == nullptr)
		{
			OutError = TEXT("could not create package");
			return nullptr;
		}
	}
	// Read before any change, so a failure can put the dirty flag back exactly as it was.
	const bool bPackageWasDirty = Package->IsDirty();
	FStaticMeshRollback Rollback;
	if (Decision == ESubdivStaticMeshWriteDecision::UpdateInPlace)
	{
		Rollback.Take(*Mesh);
		// Records the mesh for the current undo transaction before its properties change.
		Mesh->Modify(true);
	}
	else
	{
		Mesh = NewObject<UStaticMesh>(Package, FName(*FPaths::GetBaseFilename(Request.OutputPackagePath)), RF_Public | RF_Standalone);
		FAssetRegistryModule::AssetCreated(Mesh);
	}

	// Waits for any async build that still owns the mesh's properties before they are set.
	Mesh->WaitUntilAsyncPropertyReleased();
	Mesh->SetStaticMaterials(Request.Materials);
	// Only bEnabled changes; the rest of the Nanite settings keep the mesh's current values.
	FMeshNaniteSettings NaniteSettings = Mesh->GetNaniteSettings();
	NaniteSettings.bEnabled = Request.bNanite;
	Mesh->SetNaniteSettings(NaniteSettings);
	Mesh->SetNumSourceModels(1);
	ApplyBakeBuildSettings(Mesh->GetSourceModel(0).BuildSettings);
	Mesh->SetLightMapCoordinateIndex(1);
	// A source resolution of zero or less leaves the mesh's own value, which is the default for a
	// new mesh or the previous value for an updated one.
	if (Request.SourceMesh->GetLightMapResolution() > 0)
	{
		Mesh->SetLightMapResolution(Request.SourceMesh->GetLightMapResolution());
	}

	FMeshDescription* Slot = Mesh->CreateMeshDescription(0);
	if (Slot == nullptr)
	{
		OutError = TEXT("could not create the mesh description slot");
	}
	else
	{
		*Slot = MoveTemp(Description);
		Mesh->CommitMeshDescription(0);
		Mesh->Build(true);
		Mesh->PostEditChange();
		if (HasBuiltTriangles(*Mesh))
		{
			USubdivAssetUserData::LinkGeneratedMesh(Request.SourceMesh, Mesh, Request.Level);
			Request.SourceMesh->MarkPackageDirty();
			// Both packages are marked dirty so they can be saved; nothing is saved here.
			Mesh->MarkPackageDirty();
			return Mesh;
		}
		OutError = TEXT("static mesh build produced no render data");
	}

	// Reached when the slot could not be made or the build has no triangles; OutError was set on
	// both routes.
	if (Decision == ESubdivStaticMeshWriteDecision::UpdateInPlace)
	{
		Rollback.Restore(*Mesh, *Package, bPackageWasDirty);
	}
	else
	{
		DiscardNewMesh(*Mesh, *Package, bPackageWasDirty);
	}
	return nullptr;
}
