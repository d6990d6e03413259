#pragma once

#include "CoreMinimal.h"
#include "RenderGraphDefinitions.h"

/** Test control: the passes render-graph builders have run, in order, since the last Reset. */
struct RENDERCORE_API FRDGTestControl
{
	struct FExecutedPass
	{
		FString Name;
		ERDGPassFlags Flags = ERDGPassFlags::None;
	};
	static TArray<FExecutedPass> GetExecutedPasses();
	static void Reset();
};
