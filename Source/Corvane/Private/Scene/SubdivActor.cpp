/*
 * Actor whose root is a movable USubdivComponent; its editor hooks bypass the usual AActor
 * handling when the edited property is its SubdivComponent member.
 */
#include "SubdivActor.h"

#include "SubdivComponent.h"
#include "UObject/UnrealType.h"

ASubdivActor::ASubdivActor()
{
	SubdivComponent = CreateDefaultSubobject<USubdivComponent>(TEXT("SubdivComponent"));
	SubdivComponent->SetMobility(EComponentMobility::Movable);
	SetRootComponent(SubdivComponent);
}

ASubdivActor::~ASubdivActor() = default;

bool ASubdivActor::IsSubdivComponentChange(const FProperty* Property)
{
	// Both the name and the owning class must match, so a same-named property declared by another
	// class does not count.
	return Property && Property->GetFName() == FName(TEXT("SubdivComponent"))
		&& Property->GetOwnerStruct() == ASubdivActor::StaticClass();
}

#if WITH_EDITOR
void ASubdivActor::PreEditChange(FProperty* PropertyAboutToChange)
{
	if (IsSubdivComponentChange(PropertyAboutToChange))
	{
		// Calls UObject's version directly and skips the Super chain, in step with
		// PostEditChangeProperty below.
		UObject::PreEditChange(PropertyAboutToChange);
		return;
	}
	Super::PreEditChange(PropertyAboutToChange);
}

void ASubdivActor::PostEditChangeProperty(FPropertyChangedEvent& PropertyChangedEvent)
{
	// Reconstructing the actor would re-register the component the edit is about.
	if (IsSubdivComponentChange(PropertyChangedEvent.Property))
	{
		UObject::PostEditChangeProperty(PropertyChangedEvent);
		return;
	}
	Super::PostEditChangeProperty(PropertyChangedEvent);
}
#endif
