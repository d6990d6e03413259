/*
 * Replaces plain AActor instances whose root is a USubdivComponent without a source skeletal mesh
 * with ASubdivActor, in place. ConvertWorld collects candidates and hands each to ConvertActor.
 * ConvertActor snapshots the old actor into an FLegacyActorRecord, renames it to free its object
 * name, and spawns the new actor with that name and GUID in the same level. It then replays the
 * record onto the new actor and destroys the old one. Actors in external packages, with extra
 * components, in locked levels or in closed level instances are skipped with a warning.
 */
#include "SubdivActorConversion.h"

#include "Engine/Level.h"
#include "Engine/World.h"
#include "EngineUtils.h"
#include "GameFramework/Actor.h"
#include "LevelInstance/LevelInstanceInterface.h"
#include "LevelInstance/LevelInstanceSubsystem.h"
#include "SubdivActor.h"
#include "SubdivComponent.h"

namespace
{
	/** Everything of the old actor the new one takes over, read before anything changes. */
	struct FLegacyActorRecord
	{
		// RecordActor dereferences this, so only actors whose root is a USubdivComponent may be
		// recorded; IsLegacyAlembicActor ensures that.
		USubdivComponent* Root = nullptr;
		FName ObjectName;
		/** What messages call the actor: its label in the editor. */
		FString Label;
#if WITH_EDITOR
		FName FolderPath;
#endif
		FTransform Transform;
		TArray<FName> Tags;
		TArray<FName> Layers;
#if WITH_EDITOR
		bool bLockLocation = false;
		bool bHiddenEd = false;
		bool bHiddenEdLayer = false;
		bool bIsEditorOnlyActor = false;
#endif
		AActor* AttachParent = nullptr;
		FName AttachSocket;
		// Parallel to ChildSockets: the same index gives a child and the socket it was attached
		// to.
		TArray<AActor*> Children;
		TArray<FName> ChildSockets;
	};

	FLegacyActorRecord RecordActor(AActor& Actor)
	{
		FLegacyActorRecord Record;
		Record.Root = Cast<USubdivComponent>(Actor.GetRootComponent());
		Record.ObjectName = Actor.GetFName();
		Record.Label = Actor.GetActorNameOrLabel();
#if WITH_EDITOR
		Record.FolderPath = Actor.GetFolderPath();
#endif
		// The root component's world transform, which ApplyRecord sets on the new actor.
		Record.Transform = Record.Root->GetComponentTransform();
		Record.Tags = Actor.Tags;
		Record.Layers = Actor.Layers;
#if WITH_EDITOR
		Record.bLockLocation = Actor.IsLockLocation();
		Record.bHiddenEd = Actor.bHiddenEd;
		Record.bHiddenEdLayer = Actor.bHiddenEdLayer;
		Record.bIsEditorOnlyActor = Actor.bIsEditorOnlyActor;
#endif
		Record.AttachParent = Actor.GetAttachParentActor();
		Record.AttachSocket = Actor.GetAttachParentSocketName();
		// Captured while the old actor still exists, so ApplyRecord can reattach these children to
		// the new one.
		Actor.GetAttachedActors(Record.Children);
		for (const AActor* Child : Record.Children)
		{
			// A null child still gets an entry, NAME_None, so the two arrays keep the same
			// indices.
			Record.ChildSockets.Add(Child ? Child->GetAttachParentSocketName() : NAME_None);
		}
		return Record;
	}

	void ApplyRecord(ASubdivActor& NewActor, const FLegacyActorRecord& Record)
	{
		// No sweep and no teleport flag: the actor is simply placed where the old root was.
		NewActor.SetActorTransform(Record.Transform, false, nullptr, ETeleportType::None);
#if WITH_EDITOR
		NewActor.SetActorLabel(Record.Label, true);
		NewActor.SetFolderPath(Record.FolderPath);
#endif
		NewActor.Tags = Record.Tags;
		NewActor.Layers = Record.Layers;
#if WITH_EDITOR
		NewActor.bHiddenEd = Record.bHiddenEd;
		NewActor.bHiddenEdLayer = Record.bHiddenEdLayer;
		NewActor.bIsEditorOnlyActor = Record.bIsEditorOnlyActor;
		NewActor.SetLockLocation(Record.bLockLocation);
#endif
		if (USubdivComponent* Component = NewActor.GetSubdivComponent())
		{
			// Copies the old root's instance state, then dirties the render state so the proxy is
			// rebuilt with it.
			Component->CopyInstanceStateFrom(*Record.Root);
			Component->MarkRenderStateDirty();
		}
		if (Record.AttachParent)
		{
			// KeepWorldTransform keeps the transform set above while attaching.
			NewActor.AttachToActor(Record.AttachParent, FAttachmentTransformRules::KeepWorldTransform, Record.AttachSocket);
		}
		for (int32 Index = 0; Index < Record.Children.Num(); ++Index)
		{
			if (AActor* Child = Record.Children[Index])
			{
				Child->AttachToActor(&NewActor, FAttachmentTransformRules::KeepWorldTransform, Record.ChildSockets[Index]);
			}
		}
	}

	/** Whether the level belongs to a level instance that is not open for editing. */
	bool IsInClosedLevelInstance(const UWorld& World, const ULevel& Level)
	{
		const ULevelInstanceSubsystem* LevelInstances = World.GetSubsystem<ULevelInstanceSubsystem>();
		const ILevelInstanceInterface* Owner = LevelInstances ? LevelInstances->GetOwningLevelInstance(&Level) : nullptr;
		// A level owned by no level instance counts as open.
		return Owner && !Owner->IsEditing();
	}
}

bool SubdivActorConversion::LooksLikeLegacySubdivActor(const AActor* Actor)
{
	// An exact class match: any AActor subclass, ASubdivActor included, is never treated as
	// legacy.
	if (!IsValid(Actor) || Actor->IsUnreachable() || Actor->GetClass() != AActor::StaticClass())
	{
		return false;
	}
	const USubdivComponent* Root = Cast<USubdivComponent>(Actor->GetRootComponent());
	// A root that follows a skeletal mesh source is not treated as legacy.
	return Root && !Root->SourceSkeletalMeshComponent;
}

bool SubdivActorConversion::IsLegacyAlembicActor(const AActor* Actor)
{
	// Actors saved in their own package are excluded; ConvertWorld warns about them instead.
	if (!LooksLikeLegacySubdivActor(Actor) || Actor->IsPackageExternal())
	{
		return false;
	}
	TArray<UActorComponent*> Components;
	Actor->GetComponents(Components);
	// The subdiv root must be the only component; anything extra would be lost in the swap.
	return Components.Num() == 1;
}

ASubdivActor* SubdivActorConversion::ConvertActor(AActor* Actor)
{
	if (!IsLegacyAlembicActor(Actor))
	{
		return nullptr;
	}
	UWorld* World = Actor->GetWorld();
	ULevel* Level = Actor->GetLevel();
	if (!World || !Level)
	{
		return nullptr;
	}
	if (Level->bLocked)
	{
		UE_LOG(LogTemp, Warning, TEXT("Corvane: '%s' lives in a locked level; skipped -- unlock it and convert by hand."), *Actor->GetActorNameOrLabel());
		return nullptr;
	}
	if (IsInClosedLevelInstance(*World, *Level))
	{
		UE_LOG(LogTemp, Warning, TEXT("Corvane: '%s' lives in a Level Instance that is not open for editing; skipped."), *Actor->GetActorNameOrLabel());
		return nullptr;
	}

	// Recorded before unregistering or renaming changes anything about the old actor.
	const FLegacyActorRecord Record = RecordActor(*Actor);
	const FGuid ActorGuid = Actor->GetActorGuid();
	constexpr uint32 RenameFlags = REN_DoNotDirty | REN_DontCreateRedirectors;
	// The new actor takes the old one's object name, so the old one steps aside first.
	Actor->UnregisterAllComponents();
	// A null name makes Rename pick a fresh one, freeing ObjectName for the spawn; no dirtying, no
	// redirector.
	Actor->Rename(nullptr, nullptr, RenameFlags);

	FActorSpawnParameters Parameters;
	Parameters.Name = Record.ObjectName;
	// If the name is still taken, the spawn returns null instead of choosing another name.
	Parameters.NameMode = ESpawnActorNameMode::Required_ErrorAndReturnNull;
	Parameters.OverrideLevel = Level;
	Parameters.OverrideActorGuid = ActorGuid;
	// AlwaysSpawn keeps collision checks from refusing or moving the spawn.
	Parameters.SpawnCollisionHandlingOverride = ESpawnActorCollisionHandlingMethod::AlwaysSpawn;
	ASubdivActor* NewActor = World->SpawnActor<ASubdivActor>(Parameters);
	if (!NewActor)
	{
		// Undoes the rename and unregistration, in reverse order, so the old actor is back as it
		// was.
		Actor->Rename(*Record.ObjectName.ToString(), nullptr, RenameFlags);
		Actor->RegisterAllComponents();
		UE_LOG(LogTemp, Warning, TEXT("Corvane: could not convert legacy subdiv actor '%s' -- spawn failed."), *Record.Label);
		return nullptr;
	}

	ApplyRecord(*NewActor, Record);
	// Destroyed only after ApplyRecord has moved its children to the new actor.
	World->EditorDestroyActor(Actor, true);
	UE_LOG(LogTemp, Log, TEXT("Corvane: converted legacy subdiv actor '%s' to ASubdivActor."), *Record.Label);
	UE_LOG(LogTemp, Warning,
		TEXT("Corvane: '%s' -- if this conversion is undone, the original actor's name is NOT restored (Sequencer bindings would need reconverting)."), *Record.Label);
	return NewActor;
}

int32 SubdivActorConversion::ConvertWorld(UWorld* World)
{
	if (!World)
	{
		return 0;
	}
	// Collected first: converting spawns and destroys actors, which the iteration must not see.
	TArray<AActor*> Legacy;
	for (AActor* Actor : TActorRange<AActor>(World))
	{
		// The candidate list and the warnings below are built in one pass over the world.
		if (IsLegacyAlembicActor(Actor))
		{
			Legacy.Add(Actor);
		}
		else if (LooksLikeLegacySubdivActor(Actor))
		{
			// Here the actor failed IsLegacyAlembicActor, so it is external, has extra components,
			// or both; the external package is reported first.
			if (Actor->IsPackageExternal())
			{
				UE_LOG(LogTemp, Warning,
					TEXT("Corvane: '%s' looks like a legacy subdiv actor but its package is external (World Partition / One File Per Actor); skipped -- it must be converted by hand, this plugin will not rewrite it."),
					*Actor->GetActorNameOrLabel());
			}
			else
			{
				UE_LOG(LogTemp, Warning,
					TEXT("Corvane: '%s' looks like a legacy subdiv actor but carries extra components; skipped -- it must be converted by hand so those components are not silently lost."),
					*Actor->GetActorNameOrLabel());
			}
		}
	}
	int32 Converted = 0;
	for (AActor* Actor : Legacy)
	{
		// ConvertActor can still refuse (locked level, closed level instance, spawn failure), so
		// only non-null results are counted.
		if (ConvertActor(Actor))
		{
			++Converted;
		}
	}
	return Converted;
}
