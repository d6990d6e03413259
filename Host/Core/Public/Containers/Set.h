/*
 * Stores unique elements densely in a TArray, with a std::unordered_map from each element to its
 * slot that hashes through GetTypeHash and compares with ==. Add checks the map before appending;
 * Remove fills the hole with the last element and repoints that element's entry before the array
 * swap, so Elements and Index stay in step.
 */
#pragma once

#include "CoreTypes.h"
#include "Containers/Array.h"
#include "Templates/TypeHash.h"

#include <unordered_map>

namespace UE::Core::Private
{
	/** Hashes and compares keys the engine's way: GetTypeHash and ==. */
	template <typename KeyType>
	struct TEngineKeyFuncs
	{
		/* One struct serves as both the hash and the equality functor, told apart by the number of
		   arguments. */
		SIZE_T operator()(const KeyType& Key) const { return GetTypeHash(Key); }
		bool operator()(const KeyType& A, const KeyType& B) const { return A == B; }
	};
}

/** Unique elements in insertion order (until one is removed), hashed with GetTypeHash. */
template <typename ElementType>
class TSet
{
public:
	TSet() = default;
	TSet(std::initializer_list<ElementType> List)
	{
		for (const ElementType& Item : List)
		{
			Add(Item);
		}
	}

	int32 Num() const { return Elements.Num(); }
	bool IsEmpty() const { return Elements.IsEmpty(); }

	/** Adds the element unless an equal one is present; reports whether one was. */
	void Add(const ElementType& Item, bool* bIsAlreadyInSetPtr = nullptr)
	{
		/* Elements.Add returns the new slot, which becomes the mapped value. */
		const bool bFound = Index.count(Item) > 0;
		if (!bFound)
		{
			Index.emplace(Item, Elements.Add(Item));
		}
		if (bIsAlreadyInSetPtr)
		{
			*bIsAlreadyInSetPtr = bFound;
		}
	}

	void Append(const TArray<ElementType>& Items)
	{
		for (const ElementType& Item : Items)
		{
			Add(Item);
		}
	}

	bool Contains(const ElementType& Item) const { return Index.count(Item) > 0; }

	const ElementType* Find(const ElementType& Item) const
	{
		auto Found = Index.find(Item);
		return Found == Index.end() ? nullptr : &Elements[Found->second];
	}

	int32 Remove(const ElementType& Item)
	{
		auto Found = Index.find(Item);
		if (Found == Index.end())
		{
			return 0;
		}
		const int32 Hole = Found->second;
		Index.erase(Found);
		const int32 LastIndex = Elements.Num() - 1;
		if (Hole != LastIndex)
		{
			/* The moved element's slot is updated before RemoveAtSwap moves it into the hole. */
			Index[Elements[LastIndex]] = Hole;
		}
		Elements.RemoveAtSwap(Hole, 1, EAllowShrinking::No);
		return 1;
	}

	void Empty()
	{
		Elements.Empty();
		Index.clear();
	}
	void Reset() { Empty(); }
	void Reserve(int32 Number)
	{
		Elements.Reserve(Number);
		Index.reserve(static_cast<SIZE_T>(Number));
	}

	/* Returns a copy of the elements in storage order. */
	TArray<ElementType> Array() const { return Elements; }
	SIZE_T GetAllocatedSize() const { return Elements.GetAllocatedSize() + Index.size() * (sizeof(ElementType) + sizeof(int32) + 2 * sizeof(void*)); }

	/* Only const iteration is offered, so elements cannot be changed in place behind the hash
	   index. */
	auto begin() const { return Elements.begin(); }
	auto end() const { return Elements.end(); }

private:
	TArray<ElementType> Elements;
	std::unordered_map<ElementType, int32, UE::Core::Private::TEngineKeyFuncs<ElementType>, UE::Core::Private::TEngineKeyFuncs<ElementType>> Index;
};
