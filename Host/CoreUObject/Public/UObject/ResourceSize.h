/*
 * Accumulates the bytes an object accounts for in three buckets: dedicated system memory,
 * dedicated video memory and unknown memory. The mode the caller picks tells the object how far to
 * count. Each Add method returns the struct so calls chain.
 */
#pragma once

#include "CoreMinimal.h"

namespace EResourceSizeMode
{
	enum Type
	{
		/** Only memory the object owns itself. */
		Exclusive,
		/** The object and what it references, estimated. */
		EstimatedTotal,
	};
}

/** Memory an object accounts for, by kind, as GetResourceSizeEx fills it. */
struct FResourceSizeEx
{
	FResourceSizeEx() = default;
	explicit FResourceSizeEx(EResourceSizeMode::Type InMode)
		: Mode(InMode) {}

	EResourceSizeMode::Type GetResourceSizeMode() const { return Mode; }
	FResourceSizeEx& AddDedicatedSystemMemoryBytes(SIZE_T Bytes)
	{
		DedicatedSystemMemoryBytes += Bytes;
		return *this;
	}
	FResourceSizeEx& AddUnknownMemoryBytes(SIZE_T Bytes)
	{
		UnknownMemoryBytes += Bytes;
		return *this;
	}
	FResourceSizeEx& AddDedicatedVideoMemoryBytes(SIZE_T Bytes)
	{
		DedicatedVideoMemoryBytes += Bytes;
		return *this;
	}
	SIZE_T GetDedicatedSystemMemoryBytes() const { return DedicatedSystemMemoryBytes; }
	SIZE_T GetDedicatedVideoMemoryBytes() const { return DedicatedVideoMemoryBytes; }
	SIZE_T GetUnknownMemoryBytes() const { return UnknownMemoryBytes; }
	/* Sum of the three buckets; e.g. AddDedicatedSystemMemoryBytes(100).AddUnknownMemoryBytes(20)
	   gives 120. */
	SIZE_T GetTotalMemoryBytes() const { return DedicatedSystemMemoryBytes + DedicatedVideoMemoryBytes + UnknownMemoryBytes; }

private:
	/* Defaults to Exclusive, so a default-built struct asks only for memory the object owns
	   itself. */
	EResourceSizeMode::Type Mode = EResourceSizeMode::Exclusive;
	SIZE_T DedicatedSystemMemoryBytes = 0;
	SIZE_T DedicatedVideoMemoryBytes = 0;
	SIZE_T UnknownMemoryBytes = 0;
};
