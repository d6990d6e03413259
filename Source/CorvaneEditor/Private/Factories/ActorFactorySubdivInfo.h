#pragma once

#include "ActorFactories/ActorFactory.h"
#include "CoreMinimal.h"

#include "CorvaneEditorTesting.h"

#include "ActorFactorySubdivInfo.generated.h"

/**
 * Lets an Alembic-cooked USubdivInfo be dragged from the content browser straight into a level.
 * Before it, the Alembic path produced only a data asset and the artist had to spawn an actor and
 * wire the component by hand. PostSpawnActor only configures the component that already exists.
 */
UCLASS(config = Editor, collapsecategories, hidecategories = Object, EditInlineNew)
class CORVANEEDITOR_TESTING_API UActorFactorySubdivInfo : public UActorFactory
{
	GENERATED_BODY()

public:
	UActorFactorySubdivInfo();

	//~ Begin UActorFactory Interface
	/** Accepts only Subdiv Info assets cooked from an Alembic cache; a refusal always says why. */
	virtual bool CanCreateActorFrom(const FAssetData& AssetData, FText& OutErrorMsg) override;
	/** Public for callers that spawn through it directly; the actor stands at InTransform. */
	virtual AActor* SpawnActor(UObject* InAsset, ULevel* InLevel, const FTransform& InTransform, const FActorSpawnParameters& InSpawnParams) override;
	/** Shows Asset on the actor's own component at the cage level; calling it again changes nothing more. */
	virtual void PostSpawnActor(UObject* Asset, AActor* NewActor) override;
	//~ End UActorFactory Interface
};
