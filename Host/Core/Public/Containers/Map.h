/*
 * Keeps key-value pairs densely in a TArray and maps each key to its pair's slot through a
 * std::unordered_map that hashes and compares with TEngineKeyFuncs. Lookups go through Index, then
 * to Pairs; adding appends a pair and records its slot. Removing swaps the last pair into the hole
 * and repoints that pair's key first, so the two containers stay in step. Sorting reorders Pairs
 * and rebuilds Index. Pointers returned by Find and Add point into Pairs and may move on the next
 * add or remove.
 */
#pragma once

#include "CoreTypes.h"
#include "Containers/Array.h"
#include "Containers/Set.h"
#include "Templates/Tuple.h"

#include <unordered_map>

/**
 * Key-value map with the engine's key rules (GetTypeHash and ==, so FString keys ignore case).
 * Iterates in insertion order until an element is removed.
 */
template <typename KeyType, typename ValueType>
class TMap
{
public:
	using ElementType = TPair<KeyType, ValueType>;

	TMap() = default;
	TMap(std::initializer_list<ElementType> List)
	{
		for (const ElementType& Pair : List)
		{
			Add(Pair.Key, Pair.Value);
		}
	}

	int32 Num() const { return Pairs.Num(); }
	bool IsEmpty() const { return Pairs.IsEmpty(); }

	/** Adds or replaces the value of Key; returns the stored value. */
	template <typename KeyInit, typename ValueInit = ValueType>
	ValueType& Add(KeyInit&& Key, ValueInit&& Value = ValueType())
	{
		/* An existing key keeps its slot and its stored key; only the value is replaced. */
		if (ValueType* Existing = Find(Key))
		{
			*Existing = Forward<ValueInit>(Value);
			return *Existing;
		}
		const int32 NewIndex = Pairs.Emplace(Forward<KeyInit>(Key), Forward<ValueInit>(Value));
		/* Index holds its own copy of the key and an int slot, so a later reallocation of Pairs
		   leaves it valid. */
		Index.emplace(Pairs[NewIndex].Key, NewIndex);
		return Pairs[NewIndex].Value;
	}

	template <typename KeyInit, typename ValueInit = ValueType>
	ValueType& Emplace(KeyInit&& Key, ValueInit&& Value = ValueType())
	{
		return Add(Forward<KeyInit>(Key), Forward<ValueInit>(Value));
	}

	ValueType& FindOrAdd(const KeyType& Key)
	{
		if (ValueType* Existing = Find(Key))
		{
			return *Existing;
		}
		return Add(Key, ValueType());
	}

	ValueType* Find(const KeyType& Key)
	{
		auto Found = Index.find(Key);
		return Found == Index.end() ? nullptr : &Pairs[Found->second].Value;
	}

	const ValueType* Find(const KeyType& Key) const
	{
		auto Found = Index.find(Key);
		return Found == Index.end() ? nullptr : &Pairs[Found->second].Value;
	}

	/* Returns a copy, or a default-constructed value when the key is missing. */
	ValueType FindRef(const KeyType& Key) const
	{
		const ValueType* Found = Find(Key);
		return Found ? *Found : ValueType();
	}

	ValueType& FindChecked(const KeyType& Key)
	{
		ValueType* Found = Find(Key);
		check(Found != nullptr);
		return *Found;
	}

	const ValueType& FindChecked(const KeyType& Key) const
	{
		const ValueType* Found = Find(Key);
		check(Found != nullptr);
		return *Found;
	}

	/* Linear scan over values in storage order; the first match wins. */
	const KeyType* FindKey(const ValueType& Value) const
	{
		for (const ElementType& Pair : Pairs)
		{
			if (Pair.Value == Value)
			{
				return &Pair.Key;
			}
		}
		return nullptr;
	}

	bool Contains(const KeyType& Key) const { return Index.count(Key) > 0; }

	int32 Remove(const KeyType& Key)
	{
		auto Found = Index.find(Key);
		if (Found == Index.end())
		{
			return 0;
		}
		/* Example: pairs A,B,C; removing A sets Index[C] to 0 before the array swap moves C into
		   slot 0, leaving the order C,B. */
		const int32 Hole = Found->second;
		Index.erase(Found);
		const int32 LastIndex = Pairs.Num() - 1;
		if (Hole != LastIndex)
		{
			Index[Pairs[LastIndex].Key] = Hole;
		}
		Pairs.RemoveAtSwap(Hole, 1, EAllowShrinking::No);
		return 1;
	}

	bool RemoveAndCopyValue(const KeyType& Key, ValueType& OutValue)
	{
		ValueType* Found = Find(Key);
		if (!Found)
		{
			return false;
		}
		/* The value is moved out before Remove destroys its slot. */
		OutValue = MoveTemp(*Found);
		Remove(Key);
		return true;
	}

	void Empty()
	{
		Pairs.Empty();
		Index.clear();
	}
	void Reset() { Empty(); }
	void Reserve(int32 Number)
	{
		Pairs.Reserve(Number);
		Index.reserve(static_cast<SIZE_T>(Number));
	}

	int32 GetKeys(TArray<KeyType>& OutKeys) const
	{
		OutKeys.Reset(Pairs.Num());
		for (const ElementType& Pair : Pairs)
		{
			OutKeys.Add(Pair.Key);
		}
		return OutKeys.Num();
	}
	void GenerateKeyArray(TArray<KeyType>& OutKeys) const { GetKeys(OutKeys); }
	void GenerateValueArray(TArray<ValueType>& OutValues) const
	{
		OutValues.Reset(Pairs.Num());
		for (const ElementType& Pair : Pairs)
		{
			OutValues.Add(Pair.Value);
		}
	}

	template <typename PredicateType>
	void KeySort(PredicateType Predicate)
	{
		/* Stable, so keys the predicate ranks equal keep their relative order; any slot may
		   change, hence the rebuild. */
		Pairs.StableSort([&Predicate](const ElementType& A, const ElementType& B) { return Predicate(A.Key, B.Key); });
		RebuildIndex();
	}

	/* An estimate: each hash node is taken as a key, an int and two pointers, and bucket arrays
	   are not counted. */
	SIZE_T GetAllocatedSize() const { return Pairs.GetAllocatedSize() + Index.size() * (sizeof(KeyType) + sizeof(int32) + 2 * sizeof(void*)); }

	/* Independent of order: the counts must match and every key must map to an equal value in
	   Other. */
	bool operator==(const TMap& Other) const
	{
		if (Num() != Other.Num())
		{
			return false;
		}
		for (const ElementType& Pair : Pairs)
		{
			const ValueType* OtherValue = Other.Find(Pair.Key);
			if (!OtherValue || !(*OtherValue == Pair.Value))
			{
				return false;
			}
		}
		return true;
	}

	/* Iterates Pairs with TArray's checked iterators, so adding or removing during a ranged-for
	   ends the loop. */
	auto begin() { return Pairs.begin(); }
	auto end() { return Pairs.end(); }
	auto begin() const { return Pairs.begin(); }
	auto end() const { return Pairs.end(); }

private:
	void RebuildIndex()
	{
		Index.clear();
		for (int32 I = 0; I < Pairs.Num(); ++I)
		{
			Index.emplace(Pairs[I].Key, I);
		}
	}

	TArray<ElementType> Pairs;
	/* Maps each key to the slot of its pair in Pairs. */
	std::unordered_map<KeyType, int32, UE::Core::Private::TEngineKeyFuncs<KeyType>, UE::Core::Private::TEngineKeyFuncs<KeyType>> Index;
};
