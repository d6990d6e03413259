#pragma once

#include "CoreMinimal.h"

class AActor;
class ASubdivActor;
class UWorld;

/**
 * Replaces the plain actors Alembic-sourced surfaces were once placed as (a bare AActor whose only
 * component is a root USubdivComponent without a source mesh) by ASubdivActors that keep the old
 * actor's name, label, folder, transform, tags, layers, attachments and component state. Game thread.
 */
namespace SubdivActorConversion
{
	/** Whether Actor is live, exactly an AActor, rooted at a sourceless USubdivComponent; nothing else is checked. */
	CORVANE_API bool LooksLikeLegacySubdivActor(const AActor* Actor);

	/** The legacy shape, owning no other component, stored in its level's package. */
	CORVANE_API bool IsLegacyAlembicActor(const AActor* Actor);

	/**
	 * Converts one legacy actor; returns the new actor, or null when nothing was converted (not legacy,
	 * a locked level, a level instance not being edited, a failed spawn), the old actor then as it was.
	 */
	CORVANE_API ASubdivActor* ConvertActor(AActor* Actor);

	/** Converts every legacy actor of World's active levels; returns how many were converted. */
	CORVANE_API int32 ConvertWorld(UWorld* World);
}
