/*
 * Holds elements in one block that TArray allocates with the C allocator and fills with placement
 * new. It tracks a built count (ArrayNum) and a capacity (ArrayMax). Adding paths make room
 * through GrowForOneMore, Reserve or AddUninitializedImpl, all ending in ResizeAllocation, then
 * construct into the raw tail; removing paths destroy through DestructItems and move later
 * elements down. ResizeAllocation reallocates in place for trivially copyable types and otherwise
 * moves each element into a fresh block, so any pointer or reference into the array is invalidated
 * whenever capacity changes. Ranged-for uses TCheckedIterator, which stops the walk and reports
 * when Num changes underneath it.
 */
#pragma once

#include "CoreTypes.h"
#include "Misc/AssertionMacros.h"
#include "Templates/TypeHash.h"
#include "Templates/UnrealTemplate.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <limits>
#include <new>
#include <type_traits>

// Reported by RangeCheck with the offending index and the count at the time of the access.
CORE_API void ArrayIndexOutOfBounds(int32 Index, int32 Num);
// Reported by TCheckedIterator::operator!= when the array's count differs from the count captured
// when the iterator was made.
CORE_API void ArrayModifiedDuringIteration();

/**
 * The engine's dynamic array: contiguous, int32-counted, growing geometrically. Empty() frees the
 * allocation, Reset() keeps it; moving leaves the source empty. A ranged-for over an array that
 * changes size underneath reports it (ensure), as the engine's checked iterators do.
 */
template <typename InElementType>
class TArray
{
public:
	using ElementType = InElementType;
	using SizeType = int32;

	TArray() = default;

	// Reserves the exact list size first, so the Adds below never reallocate.
	TArray(std::initializer_list<ElementType> List)
	{
		Reserve(static_cast<int32>(List.size()));
		for (const ElementType& Item : List)
		{
			Add(Item);
		}
	}

	TArray(const ElementType* Source, int32 Count)
	{
		Append(Source, Count);
	}

	// Starts empty and appends, so the copy's capacity equals Other's count rather than Other's
	// capacity; copying an empty array allocates nothing.
	TArray(const TArray& Other)
	{
		Append(Other.GetData(), Other.Num());
	}

	// Takes Other's block as it is; Other is left with no allocation and can be reused.
	TArray(TArray&& Other) noexcept
		: Data(Other.Data), ArrayNum(Other.ArrayNum), ArrayMax(Other.ArrayMax)
	{
		Other.Data = nullptr;
		Other.ArrayNum = 0;
		Other.ArrayMax = 0;
	}

	~TArray()
	{
		DestructItems(0, ArrayNum);
		std::free(Data);
	}

	// Reset keeps this array's block when it already holds Other.Num() slots and grows it
	// otherwise, so repeated assignment reuses memory; the self check stops Reset from destroying
	// the source before it is read.
	TArray& operator=(const TArray& Other)
	{
		if (this != &Other)
		{
			Reset(Other.Num());
			Append(Other.GetData(), Other.Num());
		}
		return *this;
	}

	// Frees this array's own elements and block before adopting Other's; without the self check
	// the array would free the very block it then adopts.
	TArray& operator=(TArray&& Other) noexcept
	{
		if (this != &Other)
		{
			DestructItems(0, ArrayNum);
			std::free(Data);
			Data = Other.Data;
			ArrayNum = Other.ArrayNum;
			ArrayMax = Other.ArrayMax;
			Other.Data = nullptr;
			Other.ArrayNum = 0;
			Other.ArrayMax = 0;
		}
		return *this;
	}

	// Like copy assignment, keeps the current block when it is large enough for the list.
	TArray& operator=(std::initializer_list<ElementType> List)
	{
		Reset(static_cast<int32>(List.size()));
		for (const ElementType& Item : List)
		{
			Add(Item);
		}
		return *this;
	}

	// Size and storage

	FORCEINLINE int32 Num() const { return ArrayNum; }
	FORCEINLINE int32 Max() const { return ArrayMax; }
	FORCEINLINE bool IsEmpty() const { return ArrayNum == 0; }
	FORCEINLINE ElementType* GetData() { return Data; }
	FORCEINLINE const ElementType* GetData() const { return Data; }
	static constexpr uint32 GetTypeSize() { return sizeof(ElementType); }
	// Counts capacity, not used elements: ArrayMax 10 of 8-byte elements reports 80 bytes.
	SIZE_T GetAllocatedSize() const { return static_cast<SIZE_T>(ArrayMax) * sizeof(ElementType); }
	int32 GetSlack() const { return ArrayMax - ArrayNum; }
	FORCEINLINE bool IsValidIndex(int32 Index) const { return Index >= 0 && Index < ArrayNum; }

	// Both subscripts go through RangeCheck, which also catches negative indices.
	FORCEINLINE ElementType& operator[](int32 Index)
	{
		RangeCheck(Index);
		return Data[Index];
	}

	FORCEINLINE const ElementType& operator[](int32 Index) const
	{
		RangeCheck(Index);
		return Data[Index];
	}

	// IndexFromTheEnd 0 is the last element; with 5 elements Last(1) reads index 3, and an empty
	// array fails RangeCheck with index -1.
	ElementType& Last(int32 IndexFromTheEnd = 0) { return (*this)[ArrayNum - IndexFromTheEnd - 1]; }
	const ElementType& Last(int32 IndexFromTheEnd = 0) const { return (*this)[ArrayNum - IndexFromTheEnd - 1]; }
	ElementType& Top() { return Last(); }
	const ElementType& Top() const { return Last(); }

	// Adding

	int32 Add(const ElementType& Item) { return Emplace(Item); }
	int32 Add(ElementType&& Item) { return Emplace(MoveTemp(Item)); }
	void Push(const ElementType& Item) { Add(Item); }
	void Push(ElementType&& Item) { Add(MoveTemp(Item)); }

	template <typename... ArgTypes>
	int32 Emplace(ArgTypes&&... Args)
	{
		// The count grows only once the element is built, so a constructor that throws leaves the
		// array as it was. Arguments may refer into this array: build first when it must grow.
		if (ArrayNum == ArrayMax)
		{
			ElementType Element(Forward<ArgTypes>(Args)...);
			GrowForOneMore();
			new (Data + ArrayNum) ElementType(MoveTemp(Element));
		}
		else
		{
			new (Data + ArrayNum) ElementType(Forward<ArgTypes>(Args)...);
		}
		// Post-increment returns the slot the element was just built in, which is the old Num.
		return ArrayNum++;
	}

	template <typename... ArgTypes>
	ElementType& Emplace_GetRef(ArgTypes&&... Args)
	{
		// Data is read after the call: the call may move the elements.
		const int32 Index = Emplace(Forward<ArgTypes>(Args)...);
		return Data[Index];
	}

	ElementType& Add_GetRef(const ElementType& Item) { return Emplace_GetRef(Item); }
	ElementType& Add_GetRef(ElementType&& Item) { return Emplace_GetRef(MoveTemp(Item)); }

	// Linear search with ==, so cost grows with Num; an equal element already present returns its
	// index and nothing is added.
	int32 AddUnique(const ElementType& Item)
	{
		const int32 Existing = Find(Item);
		return Existing != INDEX_NONE ? Existing : Add(Item);
	}

	/** Adds Count elements whose memory is left as it is; returns the index of the first. */
	int32 AddUninitialized(int32 Count = 1)
	{
		// The caller must write every new element before reading it; the static_assert keeps types
		// with constructors out.
		static_assert(std::is_trivially_copyable_v<ElementType>, "AddUninitialized needs a trivially copyable type");
		return AddUninitializedImpl(Count);
	}

	// Sets every byte of the new elements to zero without running any constructor.
	int32 AddZeroed(int32 Count = 1)
	{
		const int32 Index = AddUninitializedImpl(Count);
		std::memset(static_cast<void*>(Data + Index), 0, static_cast<SIZE_T>(Count) * sizeof(ElementType));
		return Index;
	}

	// The Count slots are claimed first, then each is value-constructed in place.
	int32 AddDefaulted(int32 Count = 1)
	{
		const int32 Index = AddUninitializedImpl(Count);
		for (int32 I = Index; I < Index + Count; ++I)
		{
			new (Data + I) ElementType();
		}
		return Index;
	}

	ElementType& AddDefaulted_GetRef()
	{
		const int32 Index = AddDefaulted(1);
		return Data[Index];
	}

	// Count 0 returns before Reserve, so a null Source with no elements is accepted; otherwise
	// Reserve grows to the exact total, not geometrically, and elements are copy-constructed
	// straight into the raw tail before ArrayNum is raised.
	void Append(const ElementType* Source, int32 Count)
	{
		check(Count >= 0 && (Count == 0 || Source != nullptr));
		if (Count == 0)
		{
			return;
		}
		Reserve(ArrayNum + Count);
		for (int32 I = 0; I < Count; ++I)
		{
			new (Data + ArrayNum + I) ElementType(Source[I]);
		}
		ArrayNum += Count;
	}

	void Append(const TArray& Other) { Append(Other.GetData(), Other.Num()); }

	// Moves each element out of Other, then Empty destroys the moved-from shells and frees Other's
	// block.
	void Append(TArray&& Other)
	{
		Reserve(ArrayNum + Other.Num());
		for (int32 I = 0; I < Other.Num(); ++I)
		{
			new (Data + ArrayNum + I) ElementType(MoveTemp(Other.Data[I]));
		}
		ArrayNum += Other.Num();
		Other.Empty();
	}

	// Unlike the pointer overload this does not reserve first, so capacity follows the geometric
	// step of each Add.
	void Append(std::initializer_list<ElementType> List)
	{
		for (const ElementType& Item : List)
		{
			Add(Item);
		}
	}

	TArray& operator+=(const TArray& Other)
	{
		Append(Other);
		return *this;
	}

	// The copy is made before any growth, so Item may be an element of this array even if the
	// block moves.
	int32 Insert(const ElementType& Item, int32 Index)
	{
		ElementType Copy(Item);
		return Insert(MoveTemp(Copy), Index);
	}

	// AddUninitializedImpl raises Num by one, leaving a raw slot at the end; MoveItemsUp then
	// shifts [Index, old Num) up one place, leaving slot Index raw for the new element. Index ==
	// Num simply appends.
	int32 Insert(ElementType&& Item, int32 Index)
	{
		check(Index >= 0 && Index <= ArrayNum);
		AddUninitializedImpl(1);
		MoveItemsUp(Index, 1);
		new (Data + Index) ElementType(MoveTemp(Item));
		return Index;
	}

	// Removing

	void RemoveAt(int32 Index, int32 Count = 1, EAllowShrinking AllowShrinking = EAllowShrinking::Yes)
	{
		// Destroys the removed range first, then moves each later element down Count places and
		// destroys its old slot, so the order of the remaining elements is kept.
		check(Count >= 0 && Index >= 0 && Index + Count <= ArrayNum);
		if (Count == 0)
		{
			return;
		}
		// The removed slots must be destroyed before they become targets of placement new below.
		DestructItems(Index, Count);
		for (int32 I = Index; I + Count < ArrayNum; ++I)
		{
			new (Data + I) ElementType(MoveTemp(Data[I + Count]));
			Data[I + Count].~ElementType();
		}
		ArrayNum -= Count;
		// Shrinking only happens at zero elements: removing 3 of 10 keeps the full capacity.
		if (AllowShrinking == EAllowShrinking::Yes && ArrayNum == 0)
		{
			Empty();
		}
	}

	// Each removed slot is refilled from the current last element, so order is not kept but only
	// Count moves happen. Example: [A,B,C,D,E] with RemoveAtSwap(1,2) puts E into slot 1, then D
	// into slot 2, giving [A,E,D].
	void RemoveAtSwap(int32 Index, int32 Count = 1, EAllowShrinking AllowShrinking = EAllowShrinking::Yes)
	{
		check(Count >= 0 && Index >= 0 && Index + Count <= ArrayNum);
		for (int32 I = 0; I < Count; ++I)
		{
			const int32 LastIndex = ArrayNum - 1;
			if (Index + I != LastIndex)
			{
				Data[Index + I] = MoveTemp(Data[LastIndex]);
			}
			Data[LastIndex].~ElementType();
			--ArrayNum;
		}
		if (AllowShrinking == EAllowShrinking::Yes && ArrayNum == 0)
		{
			Empty();
		}
	}

	// Compacts in one pass: kept elements are move-assigned down to Write, then the leftover tail
	// [Write, OldNum) is destroyed. Kept elements keep their order and capacity is never reduced.
	// Removing evens from [1,2,3,4] leaves [1,3] and returns 2.
	template <typename PredicateType>
	int32 RemoveAll(PredicateType Predicate)
	{
		int32 Write = 0;
		const int32 OldNum = ArrayNum;
		for (int32 Read = 0; Read < OldNum; ++Read)
		{
			if (!Predicate(Data[Read]))
			{
				if (Write != Read)
				{
					Data[Write] = MoveTemp(Data[Read]);
				}
				++Write;
			}
		}
		DestructItems(Write, OldNum - Write);
		ArrayNum = Write;
		return OldNum - Write;
	}

	int32 Remove(const ElementType& Item)
	{
		// Item is copied first because it may be an element of this array, which the compaction
		// would overwrite.
		const ElementType Copy(Item);
		return RemoveAll([&Copy](const ElementType& Element) { return Element == Copy; });
	}

	// Removes only the first match and keeps capacity even if the array becomes empty.
	int32 RemoveSingle(const ElementType& Item)
	{
		const int32 Index = Find(Item);
		if (Index == INDEX_NONE)
		{
			return 0;
		}
		RemoveAt(Index, 1, EAllowShrinking::No);
		return 1;
	}

	int32 RemoveSwap(const ElementType& Item) { return Remove(Item); }

	// The last element is moved into Result before RemoveAt destroys its slot; with shrinking
	// allowed, popping the only element frees the block.
	ElementType Pop(EAllowShrinking AllowShrinking = EAllowShrinking::Yes)
	{
		check(ArrayNum > 0);
		ElementType Result = MoveTemp(Data[ArrayNum - 1]);
		RemoveAt(ArrayNum - 1, 1, AllowShrinking);
		return Result;
	}

	/** Destroys every element and frees the allocation unless Slack elements are asked for. */
	void Empty(int32 Slack = 0)
	{
		DestructItems(0, ArrayNum);
		ArrayNum = 0;
		// Any other Slack, smaller or larger, resizes to exactly Slack; the default 0 frees the
		// block.
		if (ArrayMax != Slack)
		{
			ResizeAllocation(Slack);
		}
	}

	/** Destroys every element but keeps the allocation (growing it to NewSize if needed). */
	void Reset(int32 NewSize = 0)
	{
		DestructItems(0, ArrayNum);
		ArrayNum = 0;
		// Only grows: Reset(2) on a capacity-10 array keeps all 10 slots.
		if (NewSize > ArrayMax)
		{
			ResizeAllocation(NewSize);
		}
	}

	// Sizing

	void Reserve(int32 Number)
	{
		// Grows to exactly Number, not geometrically; a Number at or below the capacity does
		// nothing.
		check(Number >= 0);
		if (Number > ArrayMax)
		{
			ResizeAllocation(Number);
		}
	}

	// Trims capacity to Num; with Num 0 this frees the block.
	void Shrink()
	{
		if (ArrayMax != ArrayNum)
		{
			ResizeAllocation(ArrayNum);
		}
	}

	// Growing default-constructs the new tail; shrinking goes through RemoveAt, which frees the
	// block only when NewNum is 0 and shrinking is allowed.
	void SetNum(int32 NewNum, EAllowShrinking AllowShrinking = EAllowShrinking::Yes)
	{
		check(NewNum >= 0);
		if (NewNum > ArrayNum)
		{
			AddDefaulted(NewNum - ArrayNum);
		}
		else if (NewNum < ArrayNum)
		{
			RemoveAt(NewNum, ArrayNum - NewNum, AllowShrinking);
		}
	}

	void SetNumZeroed(int32 NewNum, EAllowShrinking AllowShrinking = EAllowShrinking::Yes)
	{
		check(NewNum >= 0);
		if (NewNum > ArrayNum)
		{
			AddZeroed(NewNum - ArrayNum);
		}
		else if (NewNum < ArrayNum)
		{
			RemoveAt(NewNum, ArrayNum - NewNum, AllowShrinking);
		}
	}

	// New elements keep whatever bytes the allocation already held.
	void SetNumUninitialized(int32 NewNum, EAllowShrinking AllowShrinking = EAllowShrinking::Yes)
	{
		static_assert(std::is_trivially_copyable_v<ElementType>, "SetNumUninitialized needs a trivially copyable type");
		check(NewNum >= 0);
		if (NewNum > ArrayNum)
		{
			AddUninitializedImpl(NewNum - ArrayNum);
		}
		else if (NewNum < ArrayNum)
		{
			RemoveAt(NewNum, ArrayNum - NewNum, AllowShrinking);
		}
	}

	// Reset makes room for Count without running constructors, so each slot is copy-constructed
	// directly and ArrayNum is set only afterwards.
	void Init(const ElementType& Value, int32 Count)
	{
		Reset(Count);
		for (int32 I = 0; I < Count; ++I)
		{
			new (Data + I) ElementType(Value);
		}
		ArrayNum = Count;
	}

	// Searching

	int32 Find(const ElementType& Item) const
	{
		// Linear search from the front using ElementType's ==; INDEX_NONE when nothing matches.
		for (int32 I = 0; I < ArrayNum; ++I)
		{
			if (Data[I] == Item)
			{
				return I;
			}
		}
		return INDEX_NONE;
	}

	bool Find(const ElementType& Item, int32& OutIndex) const
	{
		OutIndex = Find(Item);
		return OutIndex != INDEX_NONE;
	}

	// Searches from the back, so with duplicates this returns the highest matching index.
	int32 FindLast(const ElementType& Item) const
	{
		for (int32 I = ArrayNum - 1; I >= 0; --I)
		{
			if (Data[I] == Item)
			{
				return I;
			}
		}
		return INDEX_NONE;
	}

	// Compares each element with Key through an == between ElementType and KeyType, so no
	// ElementType has to be built from the key.
	template <typename KeyType>
	int32 IndexOfByKey(const KeyType& Key) const
	{
		for (int32 I = 0; I < ArrayNum; ++I)
		{
			if (Data[I] == Key)
			{
				return I;
			}
		}
		return INDEX_NONE;
	}

	template <typename PredicateType>
	int32 IndexOfByPredicate(PredicateType Predicate) const
	{
		for (int32 I = 0; I < ArrayNum; ++I)
		{
			if (Predicate(Data[I]))
			{
				return I;
			}
		}
		return INDEX_NONE;
	}

	// The pointer points into the block, which any later growth moves.
	template <typename PredicateType>
	ElementType* FindByPredicate(PredicateType Predicate)
	{
		const int32 Index = IndexOfByPredicate(Predicate);
		return Index == INDEX_NONE ? nullptr : Data + Index;
	}

	template <typename PredicateType>
	const ElementType* FindByPredicate(PredicateType Predicate) const
	{
		const int32 Index = IndexOfByPredicate(Predicate);
		return Index == INDEX_NONE ? nullptr : Data + Index;
	}

	template <typename KeyType>
	ElementType* FindByKey(const KeyType& Key)
	{
		const int32 Index = IndexOfByKey(Key);
		return Index == INDEX_NONE ? nullptr : Data + Index;
	}

	// Copies the matching elements into a new array in their original order; this array is
	// unchanged.
	template <typename PredicateType>
	TArray FilterByPredicate(PredicateType Predicate) const
	{
		TArray Result;
		for (const ElementType& Item : *this)
		{
			if (Predicate(Item))
			{
				Result.Add(Item);
			}
		}
		return Result;
	}

	bool Contains(const ElementType& Item) const { return Find(Item) != INDEX_NONE; }

	template <typename PredicateType>
	bool ContainsByPredicate(PredicateType Predicate) const { return IndexOfByPredicate(Predicate) != INDEX_NONE; }

	// Ordering

	void Sort() { std::sort(Data, Data + ArrayNum); }
	// std::sort does not keep equal elements in order; StableSort does.
	template <typename PredicateType>
	void Sort(PredicateType Predicate) { std::sort(Data, Data + ArrayNum, Predicate); }
	void StableSort() { std::stable_sort(Data, Data + ArrayNum); }
	template <typename PredicateType>
	void StableSort(PredicateType Predicate) { std::stable_sort(Data, Data + ArrayNum, Predicate); }
	// Both indices are range-checked before the global Swap exchanges the two elements.
	void Swap(int32 A, int32 B)
	{
		RangeCheck(A);
		RangeCheck(B);
		::Swap(Data[A], Data[B]);
	}

	// Arrays of different counts are unequal without comparing elements; capacity plays no part.
	bool operator==(const TArray& Other) const
	{
		if (ArrayNum != Other.ArrayNum)
		{
			return false;
		}
		for (int32 I = 0; I < ArrayNum; ++I)
		{
			if (!(Data[I] == Other.Data[I]))
			{
				return false;
			}
		}
		return true;
	}

	bool operator!=(const TArray& Other) const { return !(*this == Other); }

	// Iteration: ranged-for checks that the array keeps its size while it is walked.

	template <typename PointerType>
	class TCheckedIterator
	{
	public:
		// Captures the array's count at creation; begin and end each capture their own.
		TCheckedIterator(const TArray& InArray, PointerType InPointer)
			: Array(InArray), Pointer(InPointer), InitialNum(InArray.Num())
		{
		}
		decltype(auto) operator*() const { return *Pointer; }
		PointerType operator->() const { return Pointer; }
		TCheckedIterator& operator++()
		{
			++Pointer;
			return *this;
		}
		// A changed count reports and then returns false, ending the ranged-for instead of walking
		// a block that may have moved or shrunk.
		bool operator!=(const TCheckedIterator& Other) const
		{
			if (Array.Num() != InitialNum)
			{
				ArrayModifiedDuringIteration();
				return false;
			}
			return Pointer != Other.Pointer;
		}
		bool operator==(const TCheckedIterator& Other) const { return !(*this != Other); }

	private:
		// Held by reference so Num is read live at every comparison.
		const TArray& Array;
		PointerType Pointer;
		int32 InitialNum;
	};

	TCheckedIterator<ElementType*> begin() { return {*this, Data}; }
	TCheckedIterator<ElementType*> end() { return {*this, Data + ArrayNum}; }
	TCheckedIterator<const ElementType*> begin() const { return {*this, Data}; }
	TCheckedIterator<const ElementType*> end() const { return {*this, Data + ArrayNum}; }

private:
	// Casting to unsigned folds the negative test into one compare: Index -1 becomes 4294967295,
	// which is never below a valid count.
	FORCEINLINE void RangeCheck(int32 Index) const
	{
		if (static_cast<uint32>(Index) >= static_cast<uint32>(ArrayNum)) [[unlikely]]
		{
			ArrayIndexOutOfBounds(Index, ArrayNum);
		}
	}

	// New capacity is ArrayMax + ArrayMax/2 + 4, computed in 64 bits and clamped to the int32
	// maximum: 0 grows to 4, 4 to 10, 10 to 19.
	void GrowForOneMore()
	{
		check(ArrayNum < std::numeric_limits<int32>::max());
		const int64 Grown = static_cast<int64>(ArrayMax) + ArrayMax / 2 + 4;
		ResizeAllocation(static_cast<int32>(std::min<int64>(Grown, std::numeric_limits<int32>::max())));
	}

	// Grows to the larger of the needed count and the geometric step, so a bulk add reallocates
	// once: Num 10 and Max 10 adding 20 needs 30 against a step of 19, so capacity becomes 30.
	// ArrayNum is raised before anything is built; callers construct into [OldNum, OldNum + Count)
	// themselves.
	int32 AddUninitializedImpl(int32 Count)
	{
		check(Count >= 0);
		const int32 OldNum = ArrayNum;
		const int64 NewNum = static_cast<int64>(OldNum) + Count;
		check(NewNum <= std::numeric_limits<int32>::max());
		if (NewNum > ArrayMax)
		{
			const int64 Grown = static_cast<int64>(ArrayMax) + ArrayMax / 2 + 4;
			ResizeAllocation(static_cast<int32>(std::min<int64>(std::max<int64>(NewNum, Grown), std::numeric_limits<int32>::max())));
		}
		ArrayNum = static_cast<int32>(NewNum);
		return OldNum;
	}

	// NewMax must cover every live element. Trivially copyable types with ordinary alignment go
	// through realloc, which keeps the bytes; other types get a new block aligned to at least
	// max_align_t with its size rounded up to a multiple of that alignment, and each element is
	// moved across and its old copy destroyed before the old block is freed. NewMax 0 frees the
	// block and leaves Data null.
	void ResizeAllocation(int32 NewMax)
	{
		check(NewMax >= ArrayNum);
		ElementType* NewData = nullptr;
		if (NewMax > 0)
		{
			const SIZE_T Bytes = static_cast<SIZE_T>(NewMax) * sizeof(ElementType);
			if constexpr (std::is_trivially_copyable_v<ElementType> && alignof(ElementType) <= alignof(std::max_align_t))
			{
				NewData = static_cast<ElementType*>(std::realloc(Data, Bytes));
				check(NewData != nullptr);
				Data = NewData;
				ArrayMax = NewMax;
				return;
			}
			NewData = static_cast<ElementType*>(std::aligned_alloc(alignof(std::max_align_t) > alignof(ElementType) ? alignof(std::max_align_t) : alignof(ElementType),
				(Bytes + alignof(std::max_align_t) - 1) / alignof(std::max_align_t) * alignof(std::max_align_t)));
			check(NewData != nullptr);
			for (int32 I = 0; I < ArrayNum; ++I)
			{
				new (NewData + I) ElementType(MoveTemp(Data[I]));
				Data[I].~ElementType();
			}
		}
		std::free(Data);
		Data = NewData;
		ArrayMax = NewMax;
	}

	// Example: Num 5 after growth, Index 1, Count 1: slots 4, 3 and 2 receive the elements from 3,
	// 2 and 1, leaving slot 1 raw.
	void MoveItemsUp(int32 Index, int32 Count)
	{
		// The last Count slots are raw memory; shift [Index, ArrayNum - Count) up into them.
		for (int32 I = ArrayNum - 1; I >= Index + Count; --I)
		{
			new (Data + I) ElementType(MoveTemp(Data[I - Count]));
			Data[I - Count].~ElementType();
		}
	}

	// For trivially destructible types nothing is done at all.
	void DestructItems(int32 Index, int32 Count)
	{
		if constexpr (!std::is_trivially_destructible_v<ElementType>)
		{
			for (int32 I = Index; I < Index + Count; ++I)
			{
				Data[I].~ElementType();
			}
		}
	}

	// Null exactly when ArrayMax is 0, since every resize to 0 frees and nulls it.
	ElementType* Data = nullptr;
	// Constructed elements occupy [0, ArrayNum) and slots up to ArrayMax are raw, except briefly
	// inside the adding methods, which raise the count before constructing.
	int32 ArrayNum = 0;
	int32 ArrayMax = 0;
};

// Folds each element's hash in array order, starting from 0, so an empty array hashes to 0.
template <typename T>
uint32 GetTypeHash(const TArray<T>& Array)
{
	uint32 Hash = 0;
	for (const T& Item : Array)
	{
		Hash = HashCombineFast(Hash, GetTypeHash(Item));
	}
	return Hash;
}
