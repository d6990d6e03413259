#pragma once

#include "CoreMinimal.h"
#include "Misc/Optional.h"

#include "CorvaneEditorTesting.h"

class IPropertyHandle;
class UObject;
class USubdivComponent;

/** First and last frame of an Alembic-driven component's cache. */
struct FSubdivFrameRange
{
	int32 FirstFrame = 0;
	int32 LastFrame = 0;
};

/** The frame range of the component's cache: only for an Alembic-driven component with an asset whose last frame is not below its first. */
CORVANEEDITOR_TESTING_API TOptional<FSubdivFrameRange> GetAlembicFrameRange(const USubdivComponent* Component);

/** Limits the Frame property's slider and clamp to the component's frame range; without a range the handle is left alone. */
CORVANEEDITOR_TESTING_API void ApplyFrameRangeMetadata(const USubdivComponent* Component, IPropertyHandle& FrameHandle);

/** The subdivision components directly attached to the skeletal mesh components among Objects, each once, in order. */
CORVANEEDITOR_TESTING_API TArray<USubdivComponent*> FindAttachedSubdivComponents(const TArray<UObject*>& Objects);
