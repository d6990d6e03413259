#pragma once

#include "CoreMinimal.h"
#include "GameFramework/Actor.h"

#include "SubdivActor.generated.h"

class USubdivComponent;

/**
 * The actor an Alembic-cooked subdivision asset is placed as. Its own class exists because the
 * details panel shows the selected actor and customisations are registered per class: the
 * plug-in's class reaches the component's settings from the actor, whereas a layout for every
 * plain actor would apply to every actor of a project and collide with other plug-ins.
 */
UCLASS(config = Engine, hidecategories = (Input), ConversionRoot, meta = (IgnoreCategoryKeywordsInSubclasses = "true"))
class CORVANE_API ASubdivActor : public AActor
{
	GENERATED_BODY()

public:
	/** Makes the root component: a movable USubdivComponent named "SubdivComponent". */
	ASubdivActor();
	virtual ~ASubdivActor() override;

	/** The root component; null only if it was never created. */
	USubdivComponent* GetSubdivComponent() const { return SubdivComponent; }

	/** Whether Property is this class's own SubdivComponent property (false for null or any other). */
	static bool IsSubdivComponentChange(const FProperty* Property);

#if WITH_EDITOR
	//~ Begin UObject Interface
	/** An edit through the component property takes the object path only: the actor is not reconstructed. */
	virtual void PreEditChange(FProperty* PropertyAboutToChange) override;
	virtual void PostEditChangeProperty(FPropertyChangedEvent& PropertyChangedEvent) override;
	//~ End UObject Interface
#endif

private:
	UPROPERTY(Category = SubdivActor, VisibleAnywhere, BlueprintReadOnly, Instanced, meta = (AllowPrivateAccess = "true", EditInline = "true"))
	TObjectPtr<USubdivComponent> SubdivComponent;
};
