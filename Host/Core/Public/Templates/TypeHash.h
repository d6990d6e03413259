/*
 * Produces 32-bit hashes for integers, enums, floating-point values and pointers, and gives two
 * ways to merge two hashes: HashCombine mixes them over many steps, while HashCombineFast does it
 * in one expression.
 */
#pragma once

#include "CoreTypes.h"

#include <cstring>
#include <type_traits>

FORCEINLINE constexpr uint32 HashCombine(uint32 A, uint32 C)
{
	uint32 B = 0x9e3779b9;
	A += B;
	A -= B;
	A -= C;
	A ^= (C >> 13);
	B -= C;
	B -= A;
	B ^= (A << 8);
	C -= A;
	C -= B;
	C ^= (B >> 13);
	A -= B;
	A -= C;
	A ^= (C >> 12);
	B -= C;
	B -= A;
	B ^= (A << 16);
	C -= A;
	C -= B;
	C ^= (B >> 5);
	A -= B;
	A -= C;
	A ^= (C >> 3);
	B -= C;
	B -= A;
	B ^= (A << 10);
	C -= A;
	C -= B;
	C ^= (B >> 15);
	return C;
}

FORCEINLINE constexpr uint32 HashCombineFast(uint32 A, uint32 B)
{
	return A ^ (B + 0x9e3779b9 + (A << 6) + (A >> 2));
}

template <typename T>
FORCEINLINE std::enable_if_t<std::is_integral_v<T> || std::is_enum_v<T>, uint32> GetTypeHash(T Value)
{
	// The engine's hashes: narrow values as themselves, 64-bit ones folded as low + 23 * high.
	if constexpr (sizeof(T) <= sizeof(uint32))
	{
		return static_cast<uint32>(Value);
	}
	else
	{
		const uint64 Wide = static_cast<uint64>(Value);
		// For 0x0000000100000002 this gives 2 + 1 * 23 = 25.
		return static_cast<uint32>(Wide) + static_cast<uint32>(Wide >> 32) * 23;
	}
}

FORCEINLINE uint32 GetTypeHash(float Value)
{
	uint32 Bits;
	std::memcpy(&Bits, &Value, sizeof(Bits));
	// The two zeros compare equal but have different bits, so 0.0f and -0.0f both hash to 0.
	return Value == 0.0f ? 0u : Bits;
}

FORCEINLINE uint32 GetTypeHash(double Value)
{
	uint64 Bits;
	std::memcpy(&Bits, &Value, sizeof(Bits));
	return Value == 0.0 ? 0u : GetTypeHash(Bits);
}

FORCEINLINE uint32 GetTypeHash(const void* Pointer)
{
	// The low four bits are dropped, so for example 0x1000 and 0x100F both hash to 0x100.
	return GetTypeHash(reinterpret_cast<UPTRINT>(Pointer) >> 4);
}

template <typename T>
FORCEINLINE uint32 GetTypeHash(T* Pointer)
{
	return GetTypeHash(static_cast<const void*>(Pointer));
}
