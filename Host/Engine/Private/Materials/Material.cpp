/*
 * Implements materials whose game-thread state is mirrored to the render thread through a proxy,
 * together with a lazily filled table of per-domain default materials. A UMaterial makes its
 * FMaterialResourceProxy in PostInitProperties and pushes BaseColor to it by enqueueing a render
 * command after loading, duplication, edits and SetBaseColor. In BeginDestroy it hands the proxy's
 * deletion to the render thread. Relevance is derived from the domain and blend mode, and usage
 * checks are recorded in an atomic bitmask that can be set from any thread.
 */
#include "Materials/Material.h"

#include "Materials/MaterialRenderProxy.h"
#include "RenderingThread.h"
#include "UObject/Package.h"
#include "UObject/UObjectGlobals.h"
#include "UObject/UnrealType.h"

namespace
{
	// Each usage sets bit 1 << Usage in UsageFlags.
	static_assert(MATUSAGE_MAX <= 32, "the usage flags are one 32-bit mask");

	/** The render-thread copy of a UMaterial. */
	class FMaterialResourceProxy final : public FMaterialRenderProxy
	{
	public:
		FMaterialResourceProxy(UMaterial* InMaterial, const FLinearColor& InBaseColor)
			: FMaterialRenderProxy(InMaterial->GetName())
			, Material(InMaterial)
			, BaseColor(InBaseColor)
		{
		}

		virtual UMaterialInterface* GetMaterialInterface() const override { return Material; }
		virtual FLinearColor GetBaseColor_RenderThread() const override
		{
			check(IsInRenderingThread());
			return BaseColor;
		}

		/** Identity only: never dereferenced on the render thread. */
		UMaterial* Material;
		/** Written and read on the render thread only. */
		FLinearColor BaseColor;
	};

	/** The engine's default material of each domain; rooted, made on the game thread. */
	UMaterial* GDefaultMaterials[MD_MAX] = {};

	// Maps each domain to the object name of its default material in the engine materials package.
	// Any domain not listed falls through to DefaultMaterial.
	const TCHAR* GetDefaultMaterialName(EMaterialDomain Domain)
	{
		switch (Domain)
		{
		case MD_Surface: return TEXT("WorldGridMaterial");
		case MD_DeferredDecal: return TEXT("DefaultDeferredDecalMaterial");
		case MD_LightFunction: return TEXT("DefaultLightFunctionMaterial");
		case MD_Volume: return TEXT("DefaultVolumeMaterial");
		case MD_PostProcess: return TEXT("DefaultPostProcessMaterial");
		case MD_UI: return TEXT("DefaultUIMaterial");
		case MD_RuntimeVirtualTexture: return TEXT("DefaultVirtualTextureMaterial");
		default: return TEXT("DefaultMaterial");
		}
	}
}

FMaterialRelevance UMaterialInterface::GetRelevance(ERHIFeatureLevel::Type InFeatureLevel) const
{
	return GetRelevance_Concurrent(InFeatureLevel);
}

FMaterialRelevance UMaterialInterface::GetRelevance_Concurrent(ERHIFeatureLevel::Type InFeatureLevel) const
{
	(void)InFeatureLevel;
	// The base interface reports no relevance at any feature level.
	return FMaterialRelevance();
}

bool UMaterialInterface::CheckMaterialUsage_Concurrent(const EMaterialUsage Usage) const
{
	(void)Usage;
	// The base interface accepts every usage and records nothing.
	return true;
}

void UMaterialInterface::InitDefaultMaterials()
{
	check(IsInGameThread());
	// The Surface slot serves as the marker that the table is filled, since the loop below fills
	// every domain in one call.
	if (GDefaultMaterials[MD_Surface])
	{
		return;
	}
	UPackage* Package = CreatePackage(TEXT("/Engine/EngineMaterials"));
	for (int32 Domain = 0; Domain < MD_MAX; ++Domain)
	{
		// RF_Public plus AddToRoot keeps each default material reachable, so garbage collection
		// does not free the pointers cached in GDefaultMaterials.
		UMaterial* Material = NewObject<UMaterial>(Package, FName(GetDefaultMaterialName(EMaterialDomain(Domain))), RF_Public);
		Material->MaterialDomain = EMaterialDomain(Domain);
		Material->AddToRoot();
		GDefaultMaterials[Domain] = Material;
	}
}

UMaterial::UMaterial()
{
}

UMaterial* UMaterial::GetDefaultMaterial(EMaterialDomain Domain)
{
	// A domain outside 0 to MD_MAX - 1 asserts instead of indexing past the table.
	check(Domain >= 0 && Domain < MD_MAX);
	if (!GDefaultMaterials[Domain])
	{
		checkf(IsInGameThread(), TEXT("The default materials are made on the game thread before anything renders"));
		InitDefaultMaterials();
	}
	return GDefaultMaterials[Domain];
}

void UMaterial::PostInitProperties()
{
	Super::PostInitProperties();
	// The class default object gets no proxy, so for it RenderProxy stays null and both
	// UpdateRenderProxy and BeginDestroy do nothing.
	if (!HasAnyFlags(RF_ClassDefaultObject))
	{
		// The proxy starts with the current BaseColor; later changes reach it only through
		// UpdateRenderProxy.
		RenderProxy = new FMaterialResourceProxy(this, BaseColor);
	}
}

void UMaterial::PostLoad()
{
	Super::PostLoad();
	UpdateRenderProxy();
}

void UMaterial::PostDuplicate(bool bDuplicateForPIE)
{
	Super::PostDuplicate(bDuplicateForPIE);
	UpdateRenderProxy();
}

void UMaterial::PostEditChangeProperty(FPropertyChangedEvent& PropertyChangedEvent)
{
	Super::PostEditChangeProperty(PropertyChangedEvent);
	UpdateRenderProxy();
}

void UMaterial::SetBaseColor(const FLinearColor& NewColor)
{
	BaseColor = NewColor;
	UpdateRenderProxy();
}

void UMaterial::UpdateRenderProxy()
{
	check(IsInGameThread());
	if (!RenderProxy)
	{
		return;
	}
	FMaterialResourceProxy* Proxy = static_cast<FMaterialResourceProxy*>(RenderProxy);
	// The color is copied into the command by value, so the render thread never reads BaseColor on
	// the UMaterial, which the game thread may change again before the command runs.
	const FLinearColor NewColor = BaseColor;
	ENQUEUE_RENDER_COMMAND(UpdateMaterialRenderProxy)([Proxy, NewColor](FRHICommandListImmediate&) {
		Proxy->BaseColor = NewColor;
	});
}

void UMaterial::BeginDestroy()
{
	// Batches of frames already queued may still name the proxy: it goes after them.
	if (FMaterialRenderProxy* Proxy = RenderProxy)
	{
		// Clearing the pointer first stops any later UpdateRenderProxy from enqueueing a write to
		// a proxy already queued for deletion. Render commands run in order, so earlier color
		// updates finish before the delete.
		RenderProxy = nullptr;
		ENQUEUE_RENDER_COMMAND(DeleteMaterialRenderProxy)([Proxy](FRHICommandListImmediate&) {
			delete Proxy;
		});
	}
	Super::BeginDestroy();
}

FMaterialRelevance UMaterial::GetRelevance(ERHIFeatureLevel::Type InFeatureLevel) const
{
	return GetRelevance_Concurrent(InFeatureLevel);
}

FMaterialRelevance UMaterial::GetRelevance_Concurrent(ERHIFeatureLevel::Type InFeatureLevel) const
{
	(void)InFeatureLevel;
	FMaterialRelevance Relevance;
	// For a surface material with BLEND_Masked, only bMasked is set among the three blend flags.
	// Every blend mode other than opaque or masked counts as normal translucency.
	if (MaterialDomain == MD_Surface)
	{
		// One shading model: default lit.
		Relevance.ShadingModelMask = 1 << 1;
		Relevance.bOpaque = BlendMode == BLEND_Opaque;
		Relevance.bMasked = BlendMode == BLEND_Masked;
		Relevance.bNormalTranslucency = BlendMode != BLEND_Opaque && BlendMode != BLEND_Masked;
		Relevance.bTwoSided = TwoSided;
	}
	else if (MaterialDomain == MD_DeferredDecal)
	{
		// Decal and volume domains each set a single flag; every other domain returns the empty
		// relevance.
		Relevance.bDecal = true;
	}
	else if (MaterialDomain == MD_Volume)
	{
		Relevance.bHasVolumeMaterialDomain = true;
	}
	return Relevance;
}

bool UMaterial::CheckMaterialUsage_Concurrent(const EMaterialUsage Usage) const
{
	check(Usage >= 0 && Usage < MATUSAGE_MAX);
	// For Usage 3 this sets bit value 8. fetch_or lets several threads record usages at once
	// without losing bits, and the check always succeeds.
	UsageFlags.fetch_or(1u << uint32(Usage));
	return true;
}

bool UMaterial::GetUsageByFlag(EMaterialUsage Usage) const
{
	check(Usage >= 0 && Usage < MATUSAGE_MAX);
	// A usage reads as set only once CheckMaterialUsage_Concurrent has recorded it on this object.
	return (UsageFlags.load() & (1u << uint32(Usage))) != 0;
}
