/*
 * Walks every live USubdivComponent and marks those that are registered and point at Asset for a
 * render-state rebuild; a null Asset does nothing.
 */
#include "Editor/SubdivComponentRedraw.h"

#include "SubdivComponent.h"
#include "SubdivInfo.h"
#include "UObject/UObjectIterator.h"

void RedrawComponentsShowing(const USubdivInfo* Asset)
{
	check(IsInGameThread());
	if (!Asset)
	{
		return;
	}
	for (TObjectIterator<USubdivComponent> It; It; ++It)
	{
		if (It->SubdivInfo == Asset && It->IsRegistered())
		{
			It->MarkRenderStateDirty();
		}
	}
}
