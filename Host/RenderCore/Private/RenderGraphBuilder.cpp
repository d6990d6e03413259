/*
 * Records passes in a builder and runs them in insertion order, once, on the rendering thread.
 * Each executed pass's name and flags go into a process-wide list that FRDGTestControl reads and
 * clears. A builder that holds passes must execute before it is destroyed, and no pass may be
 * added after it has executed.
 */
#include "RenderGraphBuilder.h"

#include "HAL/CriticalSection.h"
#include "Misc/ScopeLock.h"
#include "Tests/RenderGraphTestControl.h"

namespace
{
	FCriticalSection& ExecutedPassesLock()
	{
		static FCriticalSection Lock;
		return Lock;
	}

	TArray<FRDGTestControl::FExecutedPass>& ExecutedPasses()
	{
		static TArray<FRDGTestControl::FExecutedPass> Passes;
		return Passes;
	}

	void RecordExecutedPass(const FString& Name, ERDGPassFlags Flags)
	{
		// One lock guards the shared list, because test code reads it from outside the rendering
		// thread.
		FScopeLock Lock(&ExecutedPassesLock());
		ExecutedPasses().Add({Name, Flags});
	}
}

FRDGBuilder::FRDGBuilder(FRHICommandListImmediate& InRHICmdList, FRDGEventName InName)
	: RHICmdList(InRHICmdList), Name(MoveTemp(InName))
{
}

FRDGBuilder::~FRDGBuilder()
{
	// The engine checks this too: recorded work that never ran is a lost frame.
	ensureMsgf(bExecuted || Passes.Num() == 0, TEXT("Render graph '%s' was destroyed with %d passes that never ran"),
		*Name.ToString(), Passes.Num());
}

void FRDGBuilder::AddPassInternal(FRDGEventName&& PassName, const void* ParameterStruct, ERDGPassFlags Flags, TUniqueFunction<void(FRHICommandListImmediate&)>&& Body)
{
	checkf(ParameterStruct, TEXT("Pass '%s' needs a parameter structure (FEmptyShaderParameters when it has none)"), *PassName.ToString());
	checkf(!bExecuted, TEXT("Pass '%s' added after the graph executed"), *PassName.ToString());
	Passes.Add(FPass{MoveTemp(PassName), Flags, MoveTemp(Body)});
}

void FRDGBuilder::Execute()
{
	checkf(IsInRenderingThread(), TEXT("Render graph '%s' must execute on the rendering thread"), *Name.ToString());
	checkf(!bExecuted, TEXT("Render graph '%s' executed twice"), *Name.ToString());
	// Set before any body runs, so a pass that adds a pass or calls Execute again hits the checks.
	bExecuted = true;
	for (FPass& Pass : Passes)
	{
		RecordExecutedPass(Pass.Name.ToString(), Pass.Flags);
		Pass.Body(RHICmdList);
	}
	// Frees the bodies and their captures once all have run.
	Passes.Empty();
}

TArray<FRDGTestControl::FExecutedPass> FRDGTestControl::GetExecutedPasses()
{
	FScopeLock Lock(&ExecutedPassesLock());
	return ExecutedPasses();
}

void FRDGTestControl::Reset()
{
	FScopeLock Lock(&ExecutedPassesLock());
	ExecutedPasses().Empty();
}
