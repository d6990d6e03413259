/*
 * TPair stores a key and a value by value and compares them member by member. It hashes Key before
 * Value, so swapping the two changes the hash. MakeTuple decays its arguments, so references
 * become stored copies and arrays become pointers.
 */
#pragma once

#include "CoreTypes.h"
#include "Templates/TypeHash.h"
#include "Templates/UnrealTemplate.h"

/** A key and its value, as map elements are exposed. */
template <typename KeyType, typename ValueType>
struct TPair
{
	KeyType Key;
	ValueType Value;

	TPair() = default;
	template <typename KeyInit, typename ValueInit>
	TPair(KeyInit&& InKey, ValueInit&& InValue)
		: Key(Forward<KeyInit>(InKey)), Value(Forward<ValueInit>(InValue)) {}

	bool operator==(const TPair& Other) const { return Key == Other.Key && Value == Other.Value; }
	friend uint32 GetTypeHash(const TPair& Pair) { return HashCombine(GetTypeHash(Pair.Key), GetTypeHash(Pair.Value)); }
};

template <typename KeyType, typename ValueType>
TPair<std::decay_t<KeyType>, std::decay_t<ValueType>> MakeTuple(KeyType&& Key, ValueType&& Value)
{
	return {Forward<KeyType>(Key), Forward<ValueType>(Value)};
}
