#pragma once

#include "CoreMinimal.h"
#include "RenderGraphDefinitions.h"
#include "Templates/Function.h"
#include "Templates/UniquePtr.h"

#include <type_traits>

class FRHICommandListImmediate;

/**
 * Records passes for one frame's work and runs them in order on Execute, on the render thread, with
 * the immediate command list. Resources are not tracked: a pass's body does its own transitions.
 */
class RENDERCORE_API FRDGBuilder
{
public:
	explicit FRDGBuilder(FRHICommandListImmediate& InRHICmdList, FRDGEventName InName = FRDGEventName());
	~FRDGBuilder();
	FRDGBuilder(const FRDGBuilder&) = delete;
	FRDGBuilder& operator=(const FRDGBuilder&) = delete;

	/** Parameters live as long as the builder, so passes may point at them. */
	template <typename ParameterStructType>
	ParameterStructType* AllocParameters()
	{
		TUniquePtr<FAllocation> Allocation = MakeUnique<TTypedAllocation<ParameterStructType>>();
		ParameterStructType* Parameters = &static_cast<TTypedAllocation<ParameterStructType>*>(Allocation.Get())->Value;
		Allocations.Add(MoveTemp(Allocation));
		return Parameters;
	}

	template <typename ParameterStructType, typename ExecuteLambdaType>
	void AddPass(FRDGEventName&& Name, const ParameterStructType* ParameterStruct, ERDGPassFlags Flags, ExecuteLambdaType&& ExecuteLambda)
	{
		static_assert(std::is_invocable_v<std::decay_t<ExecuteLambdaType>&, FRHICommandListImmediate&>,
			"A pass body takes (FRHICommandListImmediate& RHICmdList).");
		AddPassInternal(MoveTemp(Name), ParameterStruct, Flags,
			TUniqueFunction<void(FRHICommandListImmediate&)>(Forward<ExecuteLambdaType>(ExecuteLambda)));
	}

	/** Runs the recorded passes in order; a builder executes once. Render thread only. */
	void Execute();

	FRHICommandListImmediate& RHICmdList;

private:
	struct FAllocation
	{
		virtual ~FAllocation() = default;
	};
	template <typename T>
	struct TTypedAllocation : FAllocation
	{
		T Value{};
	};
	struct FPass
	{
		FRDGEventName Name;
		ERDGPassFlags Flags = ERDGPassFlags::None;
		TUniqueFunction<void(FRHICommandListImmediate&)> Body;
	};

	void AddPassInternal(FRDGEventName&& Name, const void* ParameterStruct, ERDGPassFlags Flags, TUniqueFunction<void(FRHICommandListImmediate&)>&& Body);

	FRDGEventName Name;
	TArray<FPass> Passes;
	TArray<TUniquePtr<FAllocation>> Allocations;
	bool bExecuted = false;
};
