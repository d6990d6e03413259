#pragma once

#include "CoreMinimal.h"

/** Who added a menu entry, so that everything one module added can be removed at once. */
struct FToolMenuOwner
{
	FToolMenuOwner() = default;
	FToolMenuOwner(const void* InPointer)
		: Pointer(InPointer) {}
	FToolMenuOwner(const FName InName)
		: Name(InName) {}

	bool IsSet() const { return Pointer != nullptr || Name != NAME_None; }
	bool operator==(const FToolMenuOwner& Other) const { return Pointer == Other.Pointer && Name == Other.Name; }

	const void* Pointer = nullptr;
	FName Name;
};
