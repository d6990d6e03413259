#pragma once

#include "CoreMinimal.h"
#include "Misc/EnumClassFlags.h"

/** What a render-graph pass does and how the graph may schedule it. */
enum class ERDGPassFlags : uint16
{
	None = 0,
	Raster = 1 << 0,
	Compute = 1 << 1,
	AsyncCompute = 1 << 2,
	Copy = 1 << 3,
	/** Kept even though it produces no tracked resource. */
	NeverCull = 1 << 4,
	SkipRenderPass = 1 << 5,
	NeverMerge = 1 << 6,
	/** Recorded on the render thread's own command list, never on a parallel one. */
	NeverParallel = 1 << 7,
	Readback = Copy | NeverCull,
};
ENUM_CLASS_FLAGS(ERDGPassFlags)

/** A pass's name as profilers show it. */
class FRDGEventName
{
public:
	FRDGEventName() = default;
	explicit FRDGEventName(const TCHAR* InName)
		: Name(InName) {}
	template <typename... ArgTypes>
	explicit FRDGEventName(TCheckedFormatString<ArgTypes...> Format, ArgTypes&&... Args)
		: Name(FString::Printf(Format, Forward<ArgTypes>(Args)...)) {}

	const TCHAR* GetTCHAR() const { return *Name; }
	const FString& ToString() const { return Name; }

private:
	FString Name;
};

#define RDG_EVENT_NAME(Format, ...) FRDGEventName(TEXT(Format), ##__VA_ARGS__)
