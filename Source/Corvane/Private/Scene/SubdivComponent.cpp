#include "SubdivComponent.h"

#include "Components/SkeletalMeshComponent.h"
#include "Engine/SkeletalMesh.h"
#include "Engine/World.h"
#include "GameFramework/GameModeBase.h"
#include "Materials/Material.h"
#include "Materials/MaterialInterface.h"
#include "Scene/SubdivRenderProxy.h"
#include "SubdivAlembicStream.h"
#include "SubdivInfo.h"
#include "SubdivLevelResidency.h"
#include "SubdivRenderBuffers.h"
#include "UObject/UnrealType.h"

namespace
{
	/** Whether World renders a movie: its authority game mode's class, or a parent class, is the movie pipeline's. */
	bool IsMovieRender(const UWorld* World)
	{
		const AGameModeBase* GameMode = World ? World->GetAuthGameMode() : nullptr;
		for (const UClass* Class = GameMode ? GameMode->GetClass() : nullptr; Class; Class = Class->GetSuperClass())
		{
			if (Class->GetName().Equals(TEXT("MoviePipelineGameMode"), ESearchCase::IgnoreCase))
			{
				return true;
			}
		}
		return false;
	}

	FBoxSphereBounds MakeBounds(const FBox3f& Box)
	{
		return FBoxSphereBounds(FBox(Box));
	}
}

USubdivComponent::USubdivComponent()
{
	PrimaryComponentTick.bCanEverTick = true;
	PrimaryComponentTick.bStartWithTickEnabled = true;
	PrimaryComponentTick.TickGroup = TG_PrePhysics;
	// Playback and source following are wanted in editor viewports as much as in play.
	bTickInEditor = true;
	SetCollisionEnabled(ECollisionEnabled::NoCollision);
	CastShadow = true;
}

USubdivComponent::~USubdivComponent() = default;

int32 USubdivComponent::GetEffectiveSubdivLevel() const
{
	if (bSubdivOnlyRender && IsMovieRender(GetWorld()))
	{
		// Lowered to the top cooked level, never raised; an asset with no levels loaded leaves it alone.
		if (SubdivInfo && SubdivInfo->Levels.Num() > 0)
		{
			return FMath::Min(RenderSubdivLevel, SubdivInfo->Levels.Num() - 1);
		}
		return RenderSubdivLevel;
	}
	return SubdivLevel;
}

bool USubdivComponent::IsSubdivInfoUsable() const
{
	if (!SubdivInfo)
	{
		return false;
	}
	if (SubdivInfo->StencilFormatVersion == USubdivInfo::CurrentStencilFormatVersion)
	{
		return true;
	}
	if (!bWarnedStaleFormat)
	{
		const_cast<USubdivComponent*>(this)->bWarnedStaleFormat = true;
		UE_LOG(LogTemp, Warning, TEXT("Corvane: '%s' eski stencil formatida (v%d, kutilgani v%d) — chizilmaydi. Assetni qayta cook qiling."),
			*SubdivInfo->GetName(), SubdivInfo->StencilFormatVersion, USubdivInfo::CurrentStencilFormatVersion);
	}
	return false;
}

bool USubdivComponent::IsAlembicSource() const
{
	return SubdivInfo && !SubdivInfo->SourceAlembicPath.IsEmpty();
}

bool USubdivComponent::WillDrawSubdivision() const
{
	if (!IsSubdivInfoUsable())
	{
		return false;
	}
	const int32 Level = GetEffectiveSubdivLevel();
	// The render buffers' own checks too: a proxy whose buffers refuse the level draws nothing.
	return Level != 0 && SubdivInfo->Levels.IsValidIndex(Level) && SubdivInfo->Levels[Level].NumOutVerts > 0 && IsShownLevelLoaded()
		&& FSubdivRenderBuffers::IsDrawableLevel(SubdivInfo, Level);
}

bool USubdivComponent::IsShownLevelLoaded() const
{
	const int32 Level = GetEffectiveSubdivLevel();
	if (SubdivInfo->AreLevelsLoaded(Level))
	{
		return true;
	}
	// Asked again at every render-state change; one warning is enough for the user.
	if (!bWarnedLevelNotLoaded)
	{
		const_cast<USubdivComponent*>(this)->bWarnedLevelNotLoaded = true;
		UE_LOG(LogTemp, Warning, TEXT("Corvane: '%s' draws nothing: level %d of '%s' could not be loaded from its bulk data."), *GetPathName(), Level,
			*SubdivInfo->GetName());
	}
	return false;
}

UMeshComponent* USubdivComponent::GetSourceMeshComponent() const
{
	return SourceSkeletalMeshComponent;
}

USkeletalMeshComponent* USubdivComponent::ResolveSource() const
{
	USkeletalMeshComponent* Source = SourceSkeletalMeshComponent;
	return IsValid(Source) ? Source : nullptr;
}

UMaterialInterface* USubdivComponent::GetEffectiveSectionMaterial(const int32 SlotIndex) const
{
	if (OverrideMaterials.IsValidIndex(SlotIndex) && OverrideMaterials[SlotIndex])
	{
		return OverrideMaterials[SlotIndex];
	}
	if (const USkeletalMeshComponent* Source = ResolveSource())
	{
		if (UMaterialInterface* SourceMaterial = Source->GetMaterial(SlotIndex))
		{
			return SourceMaterial;
		}
	}
	if (SubdivInfo && SubdivInfo->MaterialSlots.IsValidIndex(SlotIndex))
	{
		const TSoftObjectPtr<UMaterialInterface>& Reference = SubdivInfo->MaterialSlots[SlotIndex].Material;
		UMaterialInterface* Material = Reference.Get();
		// Loading blocks on the package: only the game thread may do it. A render-state worker sees
		// what OnRegister already loaded.
		if (!Material && !Reference.IsNull() && IsInGameThread())
		{
			Material = Reference.LoadSynchronous();
		}
		if (Material)
		{
			return Material;
		}
	}
	return UMaterial::GetDefaultMaterial(MD_Surface);
}

UMaterialInterface* USubdivComponent::GetEffectiveOverlayMaterial() const
{
	if (OverlayMaterial)
	{
		return OverlayMaterial;
	}
	if (const USkeletalMeshComponent* Source = ResolveSource())
	{
		return Source->GetOverlayMaterial();
	}
	return nullptr;
}

UMaterialInterface* USubdivComponent::GetMaterial(const int32 SlotIndex) const
{
	return GetEffectiveSectionMaterial(SlotIndex);
}

int32 USubdivComponent::GetNumMaterials() const
{
	return SubdivInfo ? SubdivInfo->MaterialSlots.Num() : 0;
}

TArray<FName> USubdivComponent::GetMaterialSlotNames() const
{
	TArray<FName> Names;
	if (SubdivInfo)
	{
		for (const FSubdivMaterialSlot& Slot : SubdivInfo->MaterialSlots)
		{
			Names.Add(Slot.SlotName);
		}
	}
	return Names;
}

void USubdivComponent::GetUsedMaterials(TArray<UMaterialInterface*>& OutMaterials, const bool bGetDebugMaterials) const
{
	(void)bGetDebugMaterials;
	for (int32 SlotIndex = 0; SlotIndex < GetNumMaterials(); ++SlotIndex)
	{
		OutMaterials.Add(GetEffectiveSectionMaterial(SlotIndex));
	}
	if (UMaterialInterface* Overlay = GetEffectiveOverlayMaterial())
	{
		OutMaterials.Add(Overlay);
	}
}

FBoxSphereBounds USubdivComponent::CalcBounds(const FTransform& LocalToWorld) const
{
	if (const USkeletalMeshComponent* Source = ResolveSource())
	{
		if (Source->IsRegistered() && Source->GetSceneProxy() && Source->MeshObject)
		{
			FBoxSphereBounds SourceBounds = Source->Bounds;
			SourceBounds.BoxExtent *= BoundsScale;
			SourceBounds.SphereRadius *= BoundsScale;
			return SourceBounds;
		}
	}
	// A cage streamed for an earlier, Alembic-sourced asset says nothing about this one.
	if (IsAlembicSource() && StreamedCage.IsValid() && StreamedCage->Num() > 0)
	{
		FBox3f CageBox(ForceInit);
		for (const FVector3f& Point : *StreamedCage)
		{
			CageBox += Point;
		}
		FBoxSphereBounds CageBounds = MakeBounds(CageBox).TransformBy(LocalToWorld);
		CageBounds.BoxExtent *= BoundsScale;
		CageBounds.SphereRadius *= BoundsScale;
		return CageBounds;
	}
	if (SubdivInfo && SubdivInfo->Levels.Num() > 0)
	{
		const FSubdivLevel& Level = SubdivInfo->Levels[FMath::Clamp(GetEffectiveSubdivLevel(), 0, SubdivInfo->Levels.Num() - 1)];
		if (Level.Bounds.IsValid)
		{
			return MakeBounds(Level.Bounds).TransformBy(LocalToWorld);
		}
		if (Level.RefLimitPositions.Num() > 0)
		{
			FBox3f PositionsBox(ForceInit);
			for (const FVector3f& Point : Level.RefLimitPositions)
			{
				PositionsBox += Point;
			}
			return MakeBounds(PositionsBox).TransformBy(LocalToWorld);
		}
	}
	return FBoxSphereBounds(FVector::ZeroVector, FVector::ZeroVector, 0.0).TransformBy(LocalToWorld);
}

bool USubdivComponent::IsVisible() const
{
	if (const USkeletalMeshComponent* Source = ResolveSource())
	{
		return GetVisibleFlag() && Source->IsVisible();
	}
	return Super::IsVisible();
}

void USubdivComponent::UpdateVisibility()
{
	USkeletalMeshComponent* Source = ResolveSource();
	if (!Source)
	{
		return;
	}
	// Only a proxy that will draw may take the source's place: an unusable asset or a level the asset
	// lacks would otherwise leave nothing on screen.
	const bool bDraw = WillDrawSubdivision();
	Source->SetRenderInMainPass(!bDraw);
	Source->SetRenderInDepthPass(!bDraw);
	Source->SetCastShadow(!bDraw);
	SetVisibility(bDraw, true);
}

void USubdivComponent::RestoreSourceVisibility()
{
	if (USkeletalMeshComponent* Source = ResolveSource())
	{
		Source->SetRenderInMainPass(true);
		Source->SetRenderInDepthPass(true);
		Source->SetCastShadow(true);
	}
}

void USubdivComponent::OnRegister()
{
	Super::OnRegister();
	if (SubdivInfo)
	{
		SubdivInfo->EnsureLevelsLoaded(GetEffectiveSubdivLevel());
	}
	UpdateVisibility();
	LastMaterials = MakeMaterialList();
}

void USubdivComponent::CreateRenderState_Concurrent(FRegisterComponentContext* Context)
{
	// Off the game thread (concurrent registration) OnRegister has just loaded the level and set the visibility.
	if (IsInGameThread())
	{
		ResetStreamUnlessAlembicSource();
		if (SubdivInfo)
		{
			SubdivInfo->EnsureLevelsLoaded(GetEffectiveSubdivLevel());
		}
		// The render state is not created yet, so the visibility change does not ask for another rebuild.
		UpdateVisibility();
	}
	Super::CreateRenderState_Concurrent(Context);
}

void USubdivComponent::OnUnregister()
{
	RestoreSourceVisibility();
	ResetAlembicStreamState();
	Super::OnUnregister();
	if (FSubdivLevelResidency::ShouldHooksRequestSweep())
	{
		FSubdivLevelResidency::RequestSweep();
	}
}

FPrimitiveSceneProxy* USubdivComponent::CreateSceneProxy()
{
	// Whatever this proxy shows, the levels other proxies stopped showing may now go.
	if (FSubdivLevelResidency::ShouldHooksRequestSweep())
	{
		FSubdivLevelResidency::RequestSweep();
	}
	if (!IsSubdivInfoUsable())
	{
		return nullptr;
	}
	const int32 Level = GetEffectiveSubdivLevel();
	// A render-state worker relies on OnRegister having loaded the level: loading blocks.
	if (IsInGameThread())
	{
		SubdivInfo->EnsureLevelsLoaded(Level);
	}
	if (!SubdivInfo->Levels.IsValidIndex(Level) || SubdivInfo->Levels[Level].NumOutVerts <= 0 || !IsShownLevelLoaded())
	{
		return nullptr;
	}
	if (SubdivInfo->MaterialSlots.Num() == 0 && !bWarnedNoMaterialSlots)
	{
		bWarnedNoMaterialSlots = true;
		UE_LOG(LogTemp, Warning,
			TEXT("Corvane: '%s' has no MaterialSlots recorded (cooked before named material slots were added) -- every section will render the default surface material, and any live source-mesh material will be ignored. Re-cook this asset to fix."),
			*SubdivInfo->GetName());
	}
	for (int32 SlotIndex = 0; SlotIndex < GetNumMaterials(); ++SlotIndex)
	{
		GetEffectiveSectionMaterial(SlotIndex)->CheckMaterialUsage_Concurrent(MATUSAGE_GeometryCache);
	}
	if (const UMaterialInterface* Overlay = GetEffectiveOverlayMaterial())
	{
		Overlay->CheckMaterialUsage_Concurrent(MATUSAGE_GeometryCache);
	}
	ProxySourceMesh = SourceSkeletalMeshComponent ? SourceSkeletalMeshComponent->GetSkeletalMeshAsset() : nullptr;
	return new FSubdivRenderProxy(this);
}

TArray<TWeakObjectPtr<UMaterialInterface>> USubdivComponent::MakeMaterialList() const
{
	TArray<TWeakObjectPtr<UMaterialInterface>> Materials;
	for (int32 SlotIndex = 0; SlotIndex < GetNumMaterials(); ++SlotIndex)
	{
		Materials.Add(GetEffectiveSectionMaterial(SlotIndex));
	}
	Materials.Add(GetEffectiveOverlayMaterial());
	return Materials;
}

void USubdivComponent::RefreshMaterialsIfChanged()
{
	TArray<TWeakObjectPtr<UMaterialInterface>> Materials = MakeMaterialList();
	if (Materials != LastMaterials)
	{
		LastMaterials = MoveTemp(Materials);
		MarkRenderStateDirty();
	}
}

void USubdivComponent::RefreshLightingChannelsIfChanged()
{
	const USkeletalMeshComponent* Source = ResolveSource();
	if (!Source)
	{
		return;
	}
	const FLightingChannels& Theirs = Source->LightingChannels;
	if (Theirs.bChannel0 != LightingChannels.bChannel0 || Theirs.bChannel1 != LightingChannels.bChannel1 || Theirs.bChannel2 != LightingChannels.bChannel2)
	{
		LightingChannels = Theirs;
		MarkRenderStateDirty();
	}
}

void USubdivComponent::TickComponent(const float DeltaTime, const ELevelTick TickType, FActorComponentTickFunction* ThisTickFunction)
{
	Super::TickComponent(DeltaTime, TickType, ThisTickFunction);
	if (IsAlembicSource())
	{
		RefreshAlembicFrame();
	}
	else if (ResetStreamUnlessAlembicSource())
	{
		UpdateBounds();
		MarkRenderTransformDirty();
	}
	if (const USkeletalMeshComponent* Source = ResolveSource())
	{
		// The surface follows the animated source's bounds and transform.
		if (Source->IsRegistered() && Source->GetSceneProxy() && Source->MeshObject)
		{
			UpdateBounds();
			MarkRenderTransformDirty();
		}
		// A proxy made while the source drew another mesh decided the wrong way whether to gather from it.
		if (SceneProxy && Source->GetSkeletalMeshAsset() != ProxySourceMesh.Get())
		{
			MarkRenderStateDirty();
		}
	}
	RefreshMaterialsIfChanged();
	RefreshLightingChannelsIfChanged();
}

void USubdivComponent::Serialize(FArchive& Ar)
{
	Super::Serialize(Ar);
	// Only the latch writes a base, and it sets the flag with it: a base without the flag comes from a
	// stream saved before the flag existed, whose hand-set Frame must not snap back to the start.
	if (Ar.IsLoading() && FrameNumberingBase != -1)
	{
		bHasFrameNumberingBase = true;
	}
}

#if WITH_EDITOR
void USubdivComponent::PostEditChangeProperty(FPropertyChangedEvent& PropertyChangedEvent)
{
	Super::PostEditChangeProperty(PropertyChangedEvent);
	if (PropertyChangedEvent.GetPropertyName() == FName(TEXT("Frame")))
	{
		if (IsAlembicSource() && SubdivInfo->AlembicEndFrame >= SubdivInfo->AlembicStartFrame)
		{
			// A NaN frame would pass the clamp untouched; it plays the start frame.
			Frame = FMath::IsNaN(Frame) ? float(SubdivInfo->AlembicStartFrame)
										: FMath::Clamp(Frame, float(SubdivInfo->AlembicStartFrame), float(SubdivInfo->AlembicEndFrame));
		}
		// Scrubbing never recreates the proxy; playback of the frame is the stream's.
		RefreshAlembicFrame();
		return;
	}
	SubdivLevel = SubdivInfo ? FMath::Clamp(SubdivLevel, 0, SubdivInfo->MaxLevel) : FMath::Max(SubdivLevel, 0);
	RenderSubdivLevel = SubdivInfo ? FMath::Clamp(RenderSubdivLevel, 0, SubdivInfo->MaxLevel) : FMath::Max(RenderSubdivLevel, 0);
	if (SubdivInfo)
	{
		SubdivInfo->EnsureLevelsLoaded(GetEffectiveSubdivLevel());
	}
	UpdateVisibility();
	MarkRenderStateDirty();
}
#endif
