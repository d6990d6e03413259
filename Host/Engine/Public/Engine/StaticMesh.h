#pragma once

#include "CoreMinimal.h"
#include "Engine/EngineTypes.h"
#include "Interfaces/Interface_AssetUserData.h"
#include "StaticMeshResources.h"
#include "Templates/UniquePtr.h"
#include "UObject/Object.h"
#include "UObject/ObjectPtr.h"

#include "StaticMesh.generated.h"

class FMeshDescription;
class UAssetImportData;
class UAssetUserData;
class UMaterialInterface;

/** One material slot of a static mesh. */
USTRUCT(BlueprintType)
struct FStaticMaterial
{
	GENERATED_BODY()

	FStaticMaterial() = default;
	FStaticMaterial(UMaterialInterface* InMaterialInterface, FName InMaterialSlotName = NAME_None, FName InImportedMaterialSlotName = NAME_None)
		: MaterialInterface(InMaterialInterface)
		, MaterialSlotName(InMaterialSlotName)
		, ImportedMaterialSlotName(InImportedMaterialSlotName)
	{
	}

	UPROPERTY(EditAnywhere, BlueprintReadOnly, Category = StaticMesh)
	TObjectPtr<UMaterialInterface> MaterialInterface = nullptr;

	UPROPERTY(EditAnywhere, BlueprintReadOnly, Category = StaticMesh)
	FName MaterialSlotName;

	/** The slot's name in the file it was imported from. */
	UPROPERTY(VisibleAnywhere, BlueprintReadOnly, Category = StaticMesh)
	FName ImportedMaterialSlotName;
};

/** How a source model's description becomes render data. */
USTRUCT(BlueprintType)
struct FMeshBuildSettings
{
	GENERATED_BODY()

	UPROPERTY(EditAnywhere, Category = BuildSettings)
	bool bUseMikkTSpace = true;

	UPROPERTY(EditAnywhere, Category = BuildSettings)
	bool bRecomputeNormals = true;

	UPROPERTY(EditAnywhere, Category = BuildSettings)
	bool bRecomputeTangents = true;

	/** Triangles with two corners at one position, or of no area, are left out of the render data. */
	UPROPERTY(EditAnywhere, Category = BuildSettings)
	bool bRemoveDegenerates = true;

	UPROPERTY(EditAnywhere, Category = BuildSettings)
	bool bGenerateLightmapUVs = true;

	UPROPERTY(EditAnywhere, Category = BuildSettings)
	int32 SrcLightmapIndex = 0;

	UPROPERTY(EditAnywhere, Category = BuildSettings)
	int32 DstLightmapIndex = 1;

	bool operator==(const FMeshBuildSettings& Other) const = default;
};

/** Nanite settings. The host keeps the flag only: it has no Nanite build, so the render data is the same either way. */
USTRUCT(BlueprintType)
struct FMeshNaniteSettings
{
	GENERATED_BODY()

	UPROPERTY(EditAnywhere, Category = Nanite)
	bool bEnabled = false;

	bool operator==(const FMeshNaniteSettings& Other) const = default;
};

/** One level of detail's source: its build settings and, once created, its mesh description. */
struct ENGINE_API FStaticMeshSourceModel
{
	FStaticMeshSourceModel();
	~FStaticMeshSourceModel();
	FStaticMeshSourceModel(FStaticMeshSourceModel&&);
	FStaticMeshSourceModel& operator=(FStaticMeshSourceModel&&);

	FMeshBuildSettings BuildSettings;

	/** The editable geometry, or null until created. The source model owns it. */
	TUniquePtr<FMeshDescription> MeshDescription;
};

/** Options of CommitMeshDescription. */
struct FCommitMeshDescriptionParams
{
	bool bMarkPackageDirty = true;
	bool bUseHashAsGuid = false;
};

/** A rigid mesh asset. */
UCLASS(BlueprintType)
class ENGINE_API UStaticMesh : public UObject, public IInterface_AssetUserData
{
	GENERATED_BODY()

public:
	UStaticMesh();
	virtual ~UStaticMesh() override;

	/** The material slots, in slot order; render sections refer to them by index. */
	TArray<FStaticMaterial>& GetStaticMaterials() { return StaticMaterials; }
	const TArray<FStaticMaterial>& GetStaticMaterials() const { return StaticMaterials; }
	void SetStaticMaterials(const TArray<FStaticMaterial>& InStaticMaterials) { StaticMaterials = InStaticMaterials; }

	/** The render resources, or null when none were built. The mesh owns them. */
	FStaticMeshRenderData* GetRenderData() const { return RenderData.Get(); }

	/** Hands the mesh its render resources, replacing any it had. */
	void SetRenderData(TUniquePtr<FStaticMeshRenderData>&& InRenderData) { RenderData = MoveTemp(InRenderData); }

	/** Triangles of LOD LODIndex's render data; 0 without it. */
	int32 GetNumTriangles(int32 LODIndex) const;

	/** Where the mesh was imported from, or null for a mesh that was not imported. */
	UAssetImportData* GetAssetImportData() const { return AssetImportData; }
	void SetAssetImportData(UAssetImportData* InAssetImportData) { AssetImportData = InAssetImportData; }

	const FMeshNaniteSettings& GetNaniteSettings() const { return NaniteSettings; }
	void SetNaniteSettings(const FMeshNaniteSettings& InNaniteSettings) { NaniteSettings = InNaniteSettings; }
	bool IsNaniteEnabled() const { return NaniteSettings.bEnabled; }
	/** Whether the render data holds Nanite data: never here, as nothing builds it. */
	bool HasValidNaniteData() const { return false; }

	int32 GetLightMapCoordinateIndex() const { return LightMapCoordinateIndex; }
	void SetLightMapCoordinateIndex(int32 InIndex) { LightMapCoordinateIndex = InIndex; }
	int32 GetLightMapResolution() const { return LightMapResolution; }
	void SetLightMapResolution(int32 InResolution) { LightMapResolution = InResolution; }

	// Source models and their mesh descriptions

	int32 GetNumSourceModels() const { return SourceModels.Num(); }
	/** Keeps the first Num models, adding default ones as needed. */
	void SetNumSourceModels(int32 Num);
	FStaticMeshSourceModel& GetSourceModel(int32 Index) { return SourceModels[Index]; }
	const FStaticMeshSourceModel& GetSourceModel(int32 Index) const { return SourceModels[Index]; }

	/** The description of LOD LodIndex, or null when it has none or the LOD does not exist. */
	FMeshDescription* GetMeshDescription(int32 LodIndex) const;
	/** A new, empty description for an existing LOD, replacing any it had; null for a LOD that does not exist. */
	FMeshDescription* CreateMeshDescription(int32 LodIndex);
	/** Makes the LOD's description the one its next Build uses; marks the package dirty when the params say so. */
	void CommitMeshDescription(int32 LodIndex, const FCommitMeshDescriptionParams& Params = FCommitMeshDescriptionParams());
	/** Copies the LOD's description into OutMeshDescription; false when the LOD has none. */
	bool CloneMeshDescription(int32 LodIndex, FMeshDescription& OutMeshDescription) const;

	/**
	 * Rebuilds the render data from LOD 0's committed description with LOD 0's build settings:
	 * render vertices split where normals or UVs differ, a section per polygon group that keeps a
	 * triangle (its material the static material with the group's slot name, else the group index),
	 * degenerate triangles removed when the settings ask. Without a description, or when it yields
	 * no triangle, the render data ends up with no LOD. Unless bInSilent, a failure is logged.
	 */
	void Build(bool bInSilent = false, TArray<FText>* OutErrors = nullptr);

	/** Waits until an asynchronous build releases the properties it writes; the host builds synchronously. */
	void WaitUntilAsyncPropertyReleased() const {}

	//~ Begin IInterface_AssetUserData Interface
	virtual const TArray<TObjectPtr<UAssetUserData>>* GetAssetUserDataArray() const override { return &AssetUserData; }
	//~ End IInterface_AssetUserData Interface

	//~ Begin UObject Interface
	virtual void Serialize(FArchive& Ar) override;
	virtual void Serialize(FStructuredArchive::FRecord Record) override;
	//~ End UObject Interface

protected:
	//~ Begin IInterface_AssetUserData Interface
	virtual TArray<TObjectPtr<UAssetUserData>>& GetMutableAssetUserDataArray() override { return AssetUserData; }
	//~ End IInterface_AssetUserData Interface

private:
	UPROPERTY(EditAnywhere, Category = StaticMesh)
	TArray<FStaticMaterial> StaticMaterials;

	UPROPERTY(VisibleAnywhere, Instanced, Category = ImportSettings)
	TObjectPtr<UAssetImportData> AssetImportData = nullptr;

	UPROPERTY(EditAnywhere, Category = Nanite)
	FMeshNaniteSettings NaniteSettings;

	UPROPERTY(EditAnywhere, Category = StaticMesh)
	int32 LightMapCoordinateIndex = 0;

	UPROPERTY(EditAnywhere, Category = StaticMesh)
	int32 LightMapResolution = 4;

	UPROPERTY(EditAnywhere, AdvancedDisplay, Instanced, Category = StaticMesh)
	TArray<TObjectPtr<UAssetUserData>> AssetUserData;

	/** Build settings of each source model, stored with the tagged properties; the descriptions follow them. */
	UPROPERTY()
	TArray<FMeshBuildSettings> SourceModelBuildSettings;

	TArray<FStaticMeshSourceModel> SourceModels;
	TUniquePtr<FStaticMeshRenderData> RenderData;
};
