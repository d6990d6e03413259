#pragma once

#include "CoreMinimal.h"
#include "StaticMeshResources.h"
#include "Templates/UniquePtr.h"
#include "UObject/Object.h"
#include "UObject/ObjectPtr.h"

#include "StaticMesh.generated.h"

class UAssetImportData;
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

/** A rigid mesh asset. */
UCLASS(BlueprintType)
class ENGINE_API UStaticMesh : public UObject
{
	GENERATED_BODY()

public:
	/** The material slots, in slot order; render sections refer to them by index. */
	TArray<FStaticMaterial>& GetStaticMaterials() { return StaticMaterials; }
	const TArray<FStaticMaterial>& GetStaticMaterials() const { return StaticMaterials; }
	void SetStaticMaterials(const TArray<FStaticMaterial>& InStaticMaterials) { StaticMaterials = InStaticMaterials; }

	/** The render resources, or null when none were built. The mesh owns them. */
	FStaticMeshRenderData* GetRenderData() const { return RenderData.Get(); }

	/** Hands the mesh its render resources, replacing any it had. */
	void SetRenderData(TUniquePtr<FStaticMeshRenderData>&& InRenderData) { RenderData = MoveTemp(InRenderData); }

	/** Where the mesh was imported from, or null for a mesh that was not imported. */
	UAssetImportData* GetAssetImportData() const { return AssetImportData; }
	void SetAssetImportData(UAssetImportData* InAssetImportData) { AssetImportData = InAssetImportData; }

private:
	UPROPERTY(EditAnywhere, Category = StaticMesh)
	TArray<FStaticMaterial> StaticMaterials;

	UPROPERTY(VisibleAnywhere, Instanced, Category = ImportSettings)
	TObjectPtr<UAssetImportData> AssetImportData = nullptr;

	TUniquePtr<FStaticMeshRenderData> RenderData;
};
