/*
 * Attaches a subdivision component to every skinned mesh component whose mesh asset carries
 * subdivision user data, in game, editor, PIE and editor-preview worlds. A scan of all actors runs
 * once shortly after start, for each spawned actor on the next tick, and whenever user data or a
 * mesh asset has a property changed. Every path goes through ProcessActor, which either
 * reconfigures the component already attached to the source or creates, attaches and registers a
 * new one. A reused component is compared before and after configuration, and its render state is
 * rebuilt only when something it shows has changed.
 */
#include "SubdivWorldSubsystem.h"

#include "Components/MeshComponent.h"
#include "Components/SkeletalMeshComponent.h"
#include "Engine/SkeletalMesh.h"
#include "Engine/StaticMesh.h"
#include "Engine/World.h"
#include "EngineUtils.h"
#include "GameFramework/Actor.h"
#include "SubdivActorConversion.h"
#include "SubdivAssetUserData.h"
#include "SubdivComponent.h"
#include "SubdivConsoleVariables.h"
#include "SubdivInfo.h"
#include "TimerManager.h"
#include "UObject/UObjectGlobals.h"
#include "UObject/WeakObjectPtr.h"

namespace
{
	/** Seconds between the subsystem's start and its first scan: the map's actors are loaded and registered by then. */
	constexpr float StartupScanDelaySeconds = 0.1f;

	/** What a reused component shows; any difference after configuring it asks for a new proxy. */
	struct FAutoAttachSnapshot
	{
		const USubdivInfo* Asset = nullptr;
		int32 EffectiveLevel = 0;
		const USkeletalMeshComponent* Source = nullptr;
		FLightingChannels LightingChannels;
		// Holds the asset's table change count, so a re-cook that keeps the same asset pointer
		// still counts as a difference.
		int32 TablesChangeCount = 0;

		bool operator==(const FAutoAttachSnapshot& Other) const
		{
			return Asset == Other.Asset && EffectiveLevel == Other.EffectiveLevel && Source == Other.Source
				&& LightingChannels == Other.LightingChannels && TablesChangeCount == Other.TablesChangeCount;
		}
	};

	// Before configuring, the caller passes the component's remembered count, and afterwards the
	// asset's current count. A count that has moved since the last pass therefore makes the two
	// snapshots differ.
	FAutoAttachSnapshot TakeSnapshot(const USubdivComponent& Component, int32 TablesChangeCount)
	{
		FAutoAttachSnapshot Snapshot;
		Snapshot.Asset = Component.SubdivInfo;
		Snapshot.EffectiveLevel = Component.GetEffectiveSubdivLevel();
		Snapshot.Source = Component.SourceSkeletalMeshComponent;
		Snapshot.LightingChannels = Component.LightingChannels;
		Snapshot.TablesChangeCount = TablesChangeCount;
		return Snapshot;
	}

	int32 CurrentTablesChangeCount(const USubdivComponent& Component)
	{
		// Returns zero without an asset, so an asset-less component whose remembered count is zero
		// compares equal.
		return Component.SubdivInfo ? Component.SubdivInfo->TablesChangeCount : 0;
	}

	/** The user data of S's asset when it names an asset; null otherwise. */
	USubdivAssetUserData* FindUsableUserData(const USkeletalMeshComponent& Source)
	{
		// Returns null when the mesh is unset, has no such user data, or its data names no asset,
		// so ProcessActor may use SubdivInfo unchecked.
		USkeletalMesh* Mesh = Source.GetSkeletalMeshAsset();
		USubdivAssetUserData* UserData = Mesh ? Cast<USubdivAssetUserData>(Mesh->GetAssetUserDataOfClass(USubdivAssetUserData::StaticClass())) : nullptr;
		return UserData && UserData->SubdivInfo ? UserData : nullptr;
	}
}

USubdivWorldSubsystem::~USubdivWorldSubsystem() = default;

bool USubdivWorldSubsystem::ShouldCreateSubsystem(UObject* Outer) const
{
	const UWorld* World = Cast<UWorld>(Outer);
	if (!World)
	{
		return false;
	}
	// Any world type not listed here gets no subsystem.
	switch (World->WorldType)
	{
	case EWorldType::Game:
	case EWorldType::Editor:
	case EWorldType::PIE:
	case EWorldType::EditorPreview:
		return true;
	default:
		return false;
	}
}

void USubdivWorldSubsystem::Initialize(FSubsystemCollectionBase& Collection)
{
	Super::Initialize(Collection);
	UWorld* World = GetWorld();
	if (!World)
	{
		return;
	}
	// Spawned actors are handled one tick later by HandleActorSpawned. The handle is kept so
	// Deinitialize can remove it.
	ActorSpawnedHandle = World->AddOnActorSpawnedHandler(FOnActorSpawned::FDelegate::CreateUObject(this, &USubdivWorldSubsystem::HandleActorSpawned));
	// The map's actors finish loading and registering after the subsystems start, so the first scan waits a moment.
	const FTimerDelegate StartupScan = FTimerDelegate::CreateWeakLambda(this, [this]() {
		// Conversion runs first, so the scan that follows sees the converted actors.
		ConvertLegacySubdivActors();
		ScanAllActors();
	});
	// Fires once, after the delay. The weak lambda does nothing if the subsystem is gone by then.
	World->GetTimerManager().SetTimer(StartupTimerHandle, StartupScan, StartupScanDelaySeconds, false, StartupScanDelaySeconds);
	// Property changes on every object arrive here, and HandleObjectPropertyChanged filters them
	// by class.
	ObjectPropertyChangedHandle =
		FCoreUObjectDelegates::OnObjectPropertyChanged.AddUObject(this, &USubdivWorldSubsystem::HandleObjectPropertyChanged);
}

void USubdivWorldSubsystem::Deinitialize()
{
	if (UWorld* World = GetWorld())
	{
		if (ActorSpawnedHandle.IsValid())
		{
			World->RemoveOnActorSpawnedHandler(ActorSpawnedHandle);
		}
		// The one-shot timer may already have fired, so its existence is checked before it is
		// cleared.
		if (World->GetTimerManager().TimerExists(StartupTimerHandle))
		{
			World->GetTimerManager().ClearTimer(StartupTimerHandle);
		}
		StartupTimerHandle.Invalidate();
	}
	ActorSpawnedHandle.Reset();
	if (ObjectPropertyChangedHandle.IsValid())
	{
		FCoreUObjectDelegates::OnObjectPropertyChanged.Remove(ObjectPropertyChangedHandle);
		ObjectPropertyChangedHandle.Reset();
	}
	Super::Deinitialize();
}

void USubdivWorldSubsystem::RescanActors()
{
	ScanAllActors();
}

// For example, a component already placed in an Editor world keeps its own asset and level
// (false). The same component in an EditorPreview world, or any new component, takes the user
// data's asset and level.
bool USubdivWorldSubsystem::AutoAttachAppliesAssetDefaults(bool bIsNewComponent, EWorldType::Type WorldType)
{
	// The preview viewport shows the asset as cooked; a placed component keeps what the user chose for it.
	return bIsNewComponent || WorldType == EWorldType::EditorPreview;
}

EObjectFlags USubdivWorldSubsystem::AutoAttachComponentFlags(EWorldType::Type WorldType)
{
	// Preview-world components are transient and are never saved. In other worlds they take part
	// in undo transactions.
	return WorldType == EWorldType::EditorPreview ? RF_Transient : RF_Transactional;
}

void USubdivWorldSubsystem::ConfigureAutoAttachComponent(USubdivComponent* Component, USubdivInfo* Info, UMeshComponent* SourceMesh, int32 Level,
	bool bApplyAssetDefaults)
{
	if (!Component)
	{
		return;
	}
	// The cast yields null for a mesh that is not skinned, which clears the source.
	Component->SourceSkeletalMeshComponent = Cast<USkeletalMeshComponent>(SourceMesh);
	if (SourceMesh)
	{
		Component->LightingChannels = SourceMesh->LightingChannels;
	}
	if (bApplyAssetDefaults)
	{
		Component->SubdivInfo = Info;
		// The level is clamped to the asset's range: for example, Level 5 with MaxLevel 3 becomes
		// 3. Without an asset, only negative levels are raised to 0.
		Component->SubdivLevel = Info ? FMath::Clamp(Level, 0, Info->MaxLevel) : FMath::Max(0, Level);
	}
	if (Component->SubdivInfo)
	{
		// The residency sweep may have released the shown level; it must be back before anything draws.
		Component->SubdivInfo->EnsureLevelsLoaded(Component->GetEffectiveSubdivLevel());
	}
}

void USubdivWorldSubsystem::HandleActorSpawned(AActor* Actor)
{
	UWorld* World = GetWorld();
	if (!World)
	{
		return;
	}
	// A spawned actor's components are not final inside the notification; the next tick sees the finished actor.
	TWeakObjectPtr<AActor> WeakActor(Actor);
	// Both the actor and the subsystem are held weakly. If either is destroyed before the next
	// tick, the work is skipped.
	const FTimerDelegate ProcessSpawned = FTimerDelegate::CreateWeakLambda(this, [this, WeakActor]() {
		if (AActor* SpawnedActor = WeakActor.Get())
		{
			ProcessActor(SpawnedActor);
		}
	});
	World->GetTimerManager().SetTimerForNextTick(ProcessSpawned);
}

void USubdivWorldSubsystem::HandleObjectPropertyChanged(UObject* Object, FPropertyChangedEvent& Event)
{
	(void)Event;
	// An edit to any user data, skeletal mesh or static mesh rescans the whole world. The scan is
	// not narrowed to actors that use Object.
	if (Object && (Object->IsA(USubdivAssetUserData::StaticClass()) || Object->IsA(USkeletalMesh::StaticClass()) || Object->IsA(UStaticMesh::StaticClass())))
	{
		ScanAllActors();
	}
}

void USubdivWorldSubsystem::ScanAllActors()
{
	UWorld* World = GetWorld();
	if (!World)
	{
		return;
	}
	// Processing adds components, never actors, so the walk stays valid.
	for (TActorIterator<AActor> It(World); It; ++It)
	{
		ProcessActor(*It);
	}
}

void USubdivWorldSubsystem::ProcessActor(AActor* Actor)
{
	// Actors pending destruction are skipped.
	if (!Actor || Actor->IsGarbage() || Actor->IsUnreachable())
	{
		return;
	}
	const UWorld* World = Actor->GetWorld();
	const EWorldType::Type WorldType = World ? World->WorldType : EWorldType::None;

	TArray<USkeletalMeshComponent*> SkeletalMeshes;
	Actor->GetComponents(SkeletalMeshes);
	// An actor without a skinned component has no source to attach to.
	if (SkeletalMeshes.IsEmpty())
	{
		return;
	}
	TArray<USubdivComponent*> Existing;
	Actor->GetComponents(Existing);

	for (USkeletalMeshComponent* Source : SkeletalMeshes)
	{
		USubdivAssetUserData* UserData = FindUsableUserData(*Source);
		if (!UserData)
		{
			continue;
		}
		USubdivInfo* Info = UserData->SubdivInfo;
		// For example, SubdivLevel 4 on an asset with MaxLevel 2 shows level 2.
		const int32 Level = FMath::Clamp(UserData->SubdivLevel, 0, Info->MaxLevel);

		// A component belongs to a source only when it is attached directly to it. When several
		// match, the first one is used.
		USubdivComponent** Found = Existing.FindByPredicate([Source](const USubdivComponent* Candidate) { return Candidate->GetAttachParent() == Source; });
		USubdivComponent* Component = Found ? *Found : nullptr;
		if (Component)
		{
			const FAutoAttachSnapshot Before = TakeSnapshot(*Component, Component->RememberedTablesChangeCount);
			ConfigureAutoAttachComponent(Component, Info, Source, Level, AutoAttachAppliesAssetDefaults(false, WorldType));
			const FAutoAttachSnapshot After = TakeSnapshot(*Component, CurrentTablesChangeCount(*Component));
			// Only a real difference rebuilds the proxy, so rescans caused by unrelated edits
			// leave drawing untouched.
			if (!(Before == After))
			{
				Component->MarkRenderStateDirty();
			}
		}
		else
		{
			// A new component always takes the asset defaults. It is added as an instance
			// component, attached with its relative transform kept, and registered last, so its
			// first proxy sees the finished configuration.
			Component = NewObject<USubdivComponent>(Actor, USubdivComponent::StaticClass(), NAME_None, AutoAttachComponentFlags(WorldType));
			Component->SetMobility(EComponentMobility::Movable);
			Component->CreationMethod = EComponentCreationMethod::Instance;
			ConfigureAutoAttachComponent(Component, Info, Source, Level, true);
			Actor->AddInstanceComponent(Component);
			Component->OnComponentCreated();
			Component->AttachToComponent(Source, FAttachmentTransformRules::KeepRelativeTransform, NAME_None);
			Component->RegisterComponent();
			Existing.Add(Component);
		}
		// Stored after either path, so the next pass compares against the table count shown now.
		Component->RememberedTablesChangeCount = CurrentTablesChangeCount(*Component);
		Component->UpdateVisibility();
	}
}

void USubdivWorldSubsystem::ConvertLegacySubdivActors()
{
	UWorld* World = GetWorld();
	// Conversion spawns and destroys actors and marks the map modified. For that reason it runs
	// only in an interactive editor world, outside commandlets and automation tests.
	if (!World || World->WorldType != EWorldType::Editor || !GIsEditor || IsRunningCommandlet() || GIsAutomationTesting)
	{
		return;
	}
	if (CVarCorvaneAutoConvertLegacyActors.GetValueOnGameThread() == 0)
	{
		return;
	}
	// The log below is written only when at least one actor was converted.
	const int32 NumConverted = SubdivActorConversion::ConvertWorld(World);
	if (NumConverted > 0)
	{
		UE_LOG(LogTemp, Log,
			TEXT("Corvane: converted %d legacy subdiv actor(s) in '%s'. The map is now modified -- save it to keep the upgrade. Set "
				 "r.Corvane.AutoConvertLegacyActors 0 to disable this."),
			NumConverted, *World->GetMapName());
	}
}
