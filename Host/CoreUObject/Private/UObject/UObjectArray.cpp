/*
 * Gives each object a slot index and a serial number in one shared table. A recursive mutex guards
 * the table, so a caller already holding it can call back in, as in-place reconstruction does.
 * Freed slots are reused, but serial numbers keep rising. An (index, serial) pair kept by a
 * reference therefore stops matching once its object is freed and the slot is reused.
 */
#include "UObject/UObjectArray.h"

FUObjectArray& GetUObjectArray()
{
	static FUObjectArray Array;
	return Array;
}

int32 FUObjectArray::AllocateIndex(UObject* Object)
{
	std::lock_guard<std::recursive_mutex> Lock(Mutex);
	int32 Index;
	if (!FreeIndices.empty())
	{
		// Last freed first, as the engine reuses slots.
		Index = FreeIndices.back();
		FreeIndices.pop_back();
	}
	else
	{
		Index = static_cast<int32>(Items.size());
		Items.emplace_back();
	}
	FUObjectItem& Item = Items[static_cast<SIZE_T>(Index)];
	Item.Object = Object;
	Item.SerialNumber = NextSerialNumber++;
	Item.Flags = EInternalObjectFlags::None;
	++NumLive;
	return Index;
}

void FUObjectArray::FreeIndex(int32 Index)
{
	std::lock_guard<std::recursive_mutex> Lock(Mutex);
	FUObjectItem& Item = Items[static_cast<SIZE_T>(Index)];
	Item.Object = nullptr;
	// A freed slot's serial drops to zero, so no stored non-zero serial matches it until the slot
	// is reallocated.
	Item.SerialNumber = 0;
	Item.Flags = EInternalObjectFlags::None;
	FreeIndices.push_back(Index);
	--NumLive;
}

UObject* FUObjectArray::GetObjectIfSerialMatches(int32 Index, int32 SerialNumber) const
{
	std::lock_guard<std::recursive_mutex> Lock(Mutex);
	if (Index < 0 || Index >= static_cast<int32>(Items.size()))
	{
		return nullptr;
	}
	const FUObjectItem& Item = Items[static_cast<SIZE_T>(Index)];
	return Item.SerialNumber == SerialNumber ? Item.Object : nullptr;
}

int32 FUObjectArray::AllocateSerialNumber(int32 Index)
{
	// Every object gets its serial number when its slot is allocated, so there is nothing left to allocate.
	return GetSerialNumber(Index);
}

int32 FUObjectArray::GetSerialNumber(int32 Index) const
{
	std::lock_guard<std::recursive_mutex> Lock(Mutex);
	// An index out of range reports serial 0 instead of failing.
	return Index >= 0 && Index < static_cast<int32>(Items.size()) ? Items[static_cast<SIZE_T>(Index)].SerialNumber : 0;
}

FUObjectItem* FUObjectArray::IndexToObjectItem(int32 Index)
{
	std::lock_guard<std::recursive_mutex> Lock(Mutex);
	return Index >= 0 && Index < static_cast<int32>(Items.size()) ? &Items[static_cast<SIZE_T>(Index)] : nullptr;
}

const FUObjectItem* FUObjectArray::IndexToObjectItem(int32 Index) const
{
	std::lock_guard<std::recursive_mutex> Lock(Mutex);
	return Index >= 0 && Index < static_cast<int32>(Items.size()) ? &Items[static_cast<SIZE_T>(Index)] : nullptr;
}

int32 FUObjectArray::GetObjectArrayNum() const
{
	std::lock_guard<std::recursive_mutex> Lock(Mutex);
	return static_cast<int32>(Items.size());
}

int32 FUObjectArray::GetObjectArrayNumMinusAvailable() const
{
	std::lock_guard<std::recursive_mutex> Lock(Mutex);
	// This counts live objects only; GetObjectArrayNum also counts free slots.
	return NumLive;
}
