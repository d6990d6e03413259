#pragma once

#include "CoreMinimal.h"
#include "Templates/Function.h"

#include <type_traits>
#include <utility>

class FRHICommandListImmediate;

/**
 * Frames begun on the render thread. Written only by render commands, so the game thread reads it
 * inside a command or after FlushRenderingCommands.
 */
extern RENDERCORE_API uint32 GFrameNumberRenderThread;

/** Starts the one dedicated render thread; does nothing when it already runs. Game thread only. */
RENDERCORE_API void StartRenderingThread();

/**
 * Runs every command queued so far, then joins the render thread; later commands run inline on their
 * caller again. Does nothing when the thread is not running. Game thread only.
 */
RENDERCORE_API void StopRenderingThread();

/** True between StartRenderingThread and StopRenderingThread. */
RENDERCORE_API bool IsRenderingThreadRunning();

/** Returns once every command enqueued before the call has run. Game thread only. */
RENDERCORE_API void FlushRenderingCommands();

/** Enqueues the command that begins a render-thread frame (advances GFrameNumberRenderThread). */
RENDERCORE_API void AdvanceRenderThreadFrame();

/**
 * Queues one command for the render thread, or runs it at once when there is no render thread or
 * the caller is the render thread (as the engine does, so a command may enqueue others without
 * deadlocking on its own queue). Name must outlive the command: the macro passes a literal.
 */
RENDERCORE_API void EnqueueRenderCommand(const TCHAR* Name, TUniqueFunction<void(FRHICommandListImmediate&)>&& Command);

/** The name of the command running on the calling thread, or null outside one (for diagnostics). */
RENDERCORE_API const TCHAR* GetCurrentRenderCommandName();

/** Takes the lambda that follows ENQUEUE_RENDER_COMMAND(Name) and queues it under that name. */
struct FRenderCommandEnqueuer
{
	const TCHAR* Name;

	template <typename LambdaType>
	void operator()(LambdaType&& Lambda) const
	{
		static_assert(std::is_invocable_v<std::decay_t<LambdaType>&, FRHICommandListImmediate&>,
			"A render command takes (FRHICommandListImmediate& RHICmdList).");
		EnqueueRenderCommand(Name, TUniqueFunction<void(FRHICommandListImmediate&)>(std::forward<LambdaType>(Lambda)));
	}
};

/** ENQUEUE_RENDER_COMMAND(Name)([Captures](FRHICommandListImmediate& RHICmdList) { ... }); */
#define ENQUEUE_RENDER_COMMAND(Type) \
	FRenderCommandEnqueuer { TEXT(#Type) }
