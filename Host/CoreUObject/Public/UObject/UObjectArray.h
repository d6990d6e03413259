#pragma once

#include "CoreMinimal.h"
#include "UObject/ObjectMacros.h"

#include <mutex>
#include <vector>

class UObject;

/** One slot of the object array: the object, its serial number and internal flags. */
struct FUObjectItem
{
	UObject* Object = nullptr;
	int32 SerialNumber = 0;
	EInternalObjectFlags Flags = EInternalObjectFlags::None;
};

/**
 * Every live object has a slot here. Freed slots are reused last-freed first; each use of a slot
 * gets a new serial number, so a weak pointer (index + serial) never resolves to a newer object.
 */
class COREUOBJECT_API FUObjectArray
{
public:
	int32 AllocateIndex(UObject* Object);
	void FreeIndex(int32 Index);

	/** The object at Index if its serial number is still SerialNumber, else null. */
	UObject* GetObjectIfSerialMatches(int32 Index, int32 SerialNumber) const;
	int32 GetSerialNumber(int32 Index) const;
	/** The serial number of the object at Index, which no later object in this slot gets; 0 for a free slot. */
	int32 AllocateSerialNumber(int32 Index);
	FUObjectItem* IndexToObjectItem(int32 Index);
	const FUObjectItem* IndexToObjectItem(int32 Index) const;
	int32 GetObjectArrayNum() const;
	int32 GetObjectArrayNumMinusAvailable() const;

	/** Visits every live object; Visitor returns false to stop. */
	template <typename VisitorType>
	void ForEachObject(VisitorType Visitor) const
	{
		std::lock_guard<std::recursive_mutex> Lock(Mutex);
		for (const FUObjectItem& Item : Items)
		{
			if (Item.Object && !Visitor(Item.Object))
			{
				return;
			}
		}
	}

	std::recursive_mutex& GetMutex() const { return Mutex; }

private:
	mutable std::recursive_mutex Mutex;
	std::vector<FUObjectItem> Items;
	std::vector<int32> FreeIndices;
	int32 NextSerialNumber = 1;
	int32 NumLive = 0;
};

COREUOBJECT_API FUObjectArray& GetUObjectArray();
#define GUObjectArray (GetUObjectArray())
