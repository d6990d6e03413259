#pragma once

#include "CoreMinimal.h"
#include "Engine/EngineTypes.h"
#include "MaterialDomain.h"
#include "Materials/MaterialRelevance.h"
#include "RHIDefinitions.h"
#include "UObject/Object.h"

#include "MaterialInterface.generated.h"

class FMaterialRenderProxy;
class UMaterial;

/** A material that can be assigned to a mesh section. */
UCLASS(Abstract, BlueprintType)
class ENGINE_API UMaterialInterface : public UObject
{
	GENERATED_BODY()

public:
	/** The render-thread side the mesh batches name; owned by the material. Null for a bare interface. */
	virtual FMaterialRenderProxy* GetRenderProxy() const { return nullptr; }

	/** The base material this one draws with. */
	virtual UMaterial* GetMaterial() { return nullptr; }
	virtual const UMaterial* GetMaterial() const { return nullptr; }

	/** The render paths the material needs at InFeatureLevel. Game thread. */
	virtual FMaterialRelevance GetRelevance(ERHIFeatureLevel::Type InFeatureLevel) const;
	/** The same, from any thread. */
	virtual FMaterialRelevance GetRelevance_Concurrent(ERHIFeatureLevel::Type InFeatureLevel) const;

	/**
	 * Whether the material may draw with meshes of kind Usage. Materials record each kind they are
	 * asked for, as the editor does (which then compiles the shaders), so the answer is yes. Any thread.
	 */
	virtual bool CheckMaterialUsage_Concurrent(const EMaterialUsage Usage) const;

	virtual EBlendMode GetBlendMode() const { return BLEND_Opaque; }
	virtual bool IsTwoSided() const { return false; }

	/** Makes the engine's default materials (one per domain). Game thread; does nothing the second time. */
	static void InitDefaultMaterials();
};
