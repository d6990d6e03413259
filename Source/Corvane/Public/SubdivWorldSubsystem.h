#pragma once

#include "CoreMinimal.h"
#include "Engine/EngineTypes.h"
#include "Engine/TimerHandle.h"
#include "Subsystems/WorldSubsystem.h"

#include "SubdivWorldSubsystem.generated.h"

class AActor;
class UMeshComponent;
class USubdivComponent;
class USubdivInfo;
struct FPropertyChangedEvent;

/**
 * Gives every placed skeletal mesh whose skeletal mesh asset carries a USubdivAssetUserData a USubdivComponent, attached to that
 * skeletal mesh component and configured from the user data, so that dropping a cooked skeletal mesh into a level shows its
 * subdivision surface with no further step. Static meshes are not touched: their cook bakes a separate static mesh asset, and
 * placing the low-poly source must place the low-poly source. The subsystem exists in game, editor, play-in-editor and
 * editor-preview worlds, so the asset editor's preview viewport shows the surface too. In editor worlds it also runs the legacy
 * actor conversion once after the map opens.
 */
UCLASS()
class CORVANE_API USubdivWorldSubsystem : public UWorldSubsystem
{
	GENERATED_BODY()

public:
	virtual ~USubdivWorldSubsystem() override;

	//~ Begin USubsystem Interface
	/** True for a world of type Game, Editor, PIE or EditorPreview; false for any other world or outer. */
	virtual bool ShouldCreateSubsystem(UObject* Outer) const override;
	/** Listens for spawned actors and edited mesh assets, and sets the one-shot start-up scan 0.1 s ahead. */
	virtual void Initialize(FSubsystemCollectionBase& Collection) override;
	/** Lets go of every binding and the start-up timer. */
	virtual void Deinitialize() override;
	//~ End USubsystem Interface

	/** Processes every actor of the world again (after a cook changed an asset). Game thread. */
	void RescanActors();

	/** An auto-attached component takes the user data's asset and level when it is new, or always in an EditorPreview world. */
	static bool AutoAttachAppliesAssetDefaults(bool bIsNewComponent, EWorldType::Type WorldType);
	/** RF_Transient in an EditorPreview world (never saved), RF_Transactional otherwise (saved and undoable). */
	static EObjectFlags AutoAttachComponentFlags(EWorldType::Type WorldType);
	/**
	 * Points Component at SourceMesh (kept as the source only when it is a skeletal mesh component), mirrors its lighting
	 * channels, takes Info and Level (clamped to the asset's levels) when bApplyAssetDefaults, and loads the displayed level
	 * and those below it. A null Component is left alone. Game thread.
	 */
	static void ConfigureAutoAttachComponent(USubdivComponent* Component, USubdivInfo* Info, UMeshComponent* SourceMesh, int32 Level,
		bool bApplyAssetDefaults);

private:
	/** Queues the actor for ProcessActor on the next tick, never inside the spawn notification. */
	void HandleActorSpawned(AActor* Actor);
	/** An edited mesh asset or subdivision user data rescans the world. */
	void HandleObjectPropertyChanged(UObject* Object, FPropertyChangedEvent& Event);
	void ScanAllActors();
	/** Attaches or refreshes a USubdivComponent on each of Actor's skeletal mesh components whose asset carries user data. */
	void ProcessActor(AActor* Actor);
	/** In the editor's own editor worlds (no commandlet, no automation test), converts the legacy actors when the variable allows. */
	void ConvertLegacySubdivActors();

	FDelegateHandle ActorSpawnedHandle;
	FTimerHandle StartupTimerHandle;
	FDelegateHandle ObjectPropertyChangedHandle;
};
