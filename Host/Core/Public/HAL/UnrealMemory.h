/*
 * Thin static wrappers that send allocation and byte operations to the C runtime; only the
 * zero-size cases are changed.
 */
#pragma once

#include "CoreTypes.h"

#include <cstdlib>
#include <cstring>

/** The engine's allocator entry points, over the C allocator. */
struct FMemory
{
	/* A zero-byte request is raised to one byte, so the result never depends on how the C runtime
	   handles malloc(0); Realloc does the same. */
	static void* Malloc(SIZE_T Count) { return std::malloc(Count > 0 ? Count : 1); }
	static void* Realloc(void* Original, SIZE_T Count) { return std::realloc(Original, Count > 0 ? Count : 1); }
	static void Free(void* Original) { std::free(Original); }
	/* A zero count skips the C call and returns Dest unchanged; Memmove does the same. */
	static void* Memcpy(void* Dest, const void* Src, SIZE_T Count) { return Count > 0 ? std::memcpy(Dest, Src, Count) : Dest; }
	static void* Memmove(void* Dest, const void* Src, SIZE_T Count) { return Count > 0 ? std::memmove(Dest, Src, Count) : Dest; }
	static void* Memset(void* Dest, uint8 Value, SIZE_T Count) { return std::memset(Dest, Value, Count); }
	static void* Memzero(void* Dest, SIZE_T Count) { return std::memset(Dest, 0, Count); }
	static int32 Memcmp(const void* A, const void* B, SIZE_T Count) { return std::memcmp(A, B, Count); }
};
