#pragma once

#include "CoreMinimal.h"
#include "Tests/RendererTestControl.h"

/** What the renderer tells FRendererTestControl while it renders. Render thread. */
namespace RendererRecording
{
	/** The index of the family that starts rendering now. */
	int32 BeginFamily();
	void BeginFrame();
	bool ShouldReadBackVertexStreams();
	void AddDrawnBatch(FRendererDrawnBatch&& Batch);
	void AddVisiblePrimitive(const FRendererVisiblePrimitive& Primitive);
}
