#pragma once

#include "CoreMinimal.h"
#include "Interfaces/Interface_AssetUserData.h"
#include "Rendering/SkeletalMeshRenderData.h"
#include "Templates/UniquePtr.h"
#include "UObject/Object.h"
#include "UObject/ObjectPtr.h"

#include "SkeletalMesh.generated.h"

class UAssetImportData;
class UAssetUserData;
class UMaterialInterface;

/** One material slot of a skeletal mesh. */
USTRUCT(BlueprintType)
struct FSkeletalMaterial
{
	GENERATED_BODY()

	FSkeletalMaterial() = default;
	FSkeletalMaterial(UMaterialInterface* InMaterialInterface, FName InMaterialSlotName = NAME_None, FName InImportedMaterialSlotName = NAME_None)
		: MaterialInterface(InMaterialInterface)
		, MaterialSlotName(InMaterialSlotName)
		, ImportedMaterialSlotName(InImportedMaterialSlotName)
	{
	}

	UPROPERTY(EditAnywhere, BlueprintReadOnly, Category = SkeletalMesh)
	TObjectPtr<UMaterialInterface> MaterialInterface = nullptr;

	UPROPERTY(EditAnywhere, BlueprintReadOnly, Category = SkeletalMesh)
	FName MaterialSlotName;

	/** The slot's name in the file it was imported from. */
	UPROPERTY(VisibleAnywhere, BlueprintReadOnly, Category = SkeletalMesh)
	FName ImportedMaterialSlotName;
};

/** A skinned mesh asset. */
UCLASS(BlueprintType)
class ENGINE_API USkeletalMesh : public UObject, public IInterface_AssetUserData
{
	GENERATED_BODY()

public:
	/** The material slots, in slot order; render sections refer to them by index. */
	TArray<FSkeletalMaterial>& GetMaterials() { return Materials; }
	const TArray<FSkeletalMaterial>& GetMaterials() const { return Materials; }
	void SetMaterials(const TArray<FSkeletalMaterial>& InMaterials) { Materials = InMaterials; }

	/** The render resources, or null when none were built. The mesh owns them. */
	FSkeletalMeshRenderData* GetResourceForRendering() const { return SkeletalMeshRenderData.Get(); }

	/** Hands the mesh its render resources, replacing (and first releasing) any it had. Game thread. */
	void SetResourceForRendering(TUniquePtr<FSkeletalMeshRenderData>&& InRenderData);

	/** Empty render resources, ready to be filled; any it had are released first. Game thread. */
	void AllocateResourceForRendering();

	/**
	 * Uploads the render resources (LOD 0's positions, with a float view) on the render thread, as a
	 * loaded mesh has them; needs the RHI. Game thread; a second call does nothing.
	 */
	void InitResources();
	/** Queues the release of the render resources. Game thread. */
	void ReleaseResources();
	bool AreRenderResourcesInitialized() const { return bRenderResourcesInitialized; }

	/** The bounds of LOD 0's positions in the mesh's space; zero bounds without render data. */
	FBoxSphereBounds GetBounds() const;

	/** Where the mesh was imported from, or null for a mesh that was not imported. */
	UAssetImportData* GetAssetImportData() const { return AssetImportData; }
	void SetAssetImportData(UAssetImportData* InAssetImportData) { AssetImportData = InAssetImportData; }

	//~ Begin IInterface_AssetUserData Interface
	virtual const TArray<TObjectPtr<UAssetUserData>>* GetAssetUserDataArray() const override { return &AssetUserData; }
	//~ End IInterface_AssetUserData Interface

	//~ Begin UObject Interface
	virtual void BeginDestroy() override;
	virtual void FinishDestroy() override;
	/** The tagged properties, then LOD render data (positions, indices, sections) when the mesh has any. */
	virtual void Serialize(FArchive& Ar) override;
	virtual void Serialize(FStructuredArchive::FRecord Record) override;
	//~ End UObject Interface

protected:
	//~ Begin IInterface_AssetUserData Interface
	virtual TArray<TObjectPtr<UAssetUserData>>& GetMutableAssetUserDataArray() override { return AssetUserData; }
	//~ End IInterface_AssetUserData Interface

private:
	UPROPERTY(EditAnywhere, Category = SkeletalMesh)
	TArray<FSkeletalMaterial> Materials;

	UPROPERTY(VisibleAnywhere, Instanced, Category = ImportSettings)
	TObjectPtr<UAssetImportData> AssetImportData = nullptr;

	UPROPERTY(EditAnywhere, AdvancedDisplay, Instanced, Category = SkeletalMesh)
	TArray<TObjectPtr<UAssetUserData>> AssetUserData;

	TUniquePtr<FSkeletalMeshRenderData> SkeletalMeshRenderData;
	bool bRenderResourcesInitialized = false;
};
