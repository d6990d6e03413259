/*
 * Implements a stop-the-world mark-and-sweep collector over GUObjectArray. CollectGarbage flags
 * every object Unreachable, then marks roots, objects with KeepFlags, and whatever the registered
 * FGCObject instances report. It then drains a work stack through VisitReferences, which follows
 * each object's outer, class, reflected properties and native AddReferencedObjects. Objects still
 * flagged Unreachable go to DestroyObjects. FGCObject instances sit in a mutex-guarded global list
 * for their lifetime, and GIsCollecting rejects re-entry. StaticExit reuses the destroy path for
 * every object.
 */
#include "UObject/GarbageCollection.h"

#include "UObject/Class.h"
#include "UObject/Object.h"
#include "UObject/UObjectArray.h"

#include <algorithm>
#include <mutex>
#include <unordered_set>
#include <vector>

namespace
{
	// True only inside CollectGarbage or StaticExit. Both check it first, so a nested collection
	// fails its check.
	bool GIsCollecting = false;

	// The function-local static gives the registry a defined construction point even if an
	// FGCObject is built during static initialisation.
	std::vector<FGCObject*>& GetGCObjects()
	{
		static std::vector<FGCObject*> Objects;
		return Objects;
	}

	std::mutex& GetGCObjectsMutex()
	{
		static std::mutex Mutex;
		return Mutex;
	}

	/**
	 * Marks what it is shown as reachable and queues it; clears references to garbage, except to
	 * garbage an outside referencer holds, which stays alive with the references to it.
	 */
	class FMarkingCollector final : public FReferenceCollector
	{
	public:
		// Work stack of objects that have just been marked and whose own references are still to
		// be visited.
		std::vector<UObject*> Pending;
		/** Whether the references shown come from outside referencers (FGCObject). */
		bool bVisitingOutsideReferencers = false;
		// Garbage objects that an FGCObject referenced during this pass; references to them from
		// other objects are kept instead of nulled.
		std::unordered_set<const UObject*> HeldGarbage;

		virtual void HandleObjectReference(UObject*& Object, const UObject*) override
		{
			if (!Object)
			{
				return;
			}
			// Skips a reference whose GUObjectArray slot is empty or holds another object, so a
			// stale pointer is neither marked nor cleared.
			FUObjectItem* Item = GUObjectArray.IndexToObjectItem(Object->GetUniqueID());
			if (!Item || Item->Object != Object)
			{
				return;
			}
			// Rooted garbage is treated as live.
			if (EnumHasAnyFlags(Item->Flags, EInternalObjectFlags::Garbage) && !EnumHasAnyFlags(Item->Flags, EInternalObjectFlags::RootSet))
			{
				if (bVisitingOutsideReferencers)
				{
					HeldGarbage.insert(Object);
				}
				else if (!HeldGarbage.count(Object))
				{
					// Nulls the referencing field itself, because Object is a reference into the
					// holder's memory.
					Object = nullptr;
					return;
				}
			}
			Mark(Object, *Item);
		}

		void Mark(UObject* Object, FUObjectItem& Item)
		{
			// Clearing Unreachable here stops an object from being pushed twice, so each object is
			// visited at most once however many paths reach it.
			if (EnumHasAnyFlags(Item.Flags, EInternalObjectFlags::Unreachable))
			{
				Item.Flags &= ~EInternalObjectFlags::Unreachable;
				Pending.push_back(Object);
			}
		}
	};

	void VisitReferences(UObject* Object, FMarkingCollector& Collector)
	{
		UObject* Outer = Object->GetOuter();
		Collector.HandleObjectReference(Outer, Object);
		UObject* Class = Object->GetClass();
		Collector.HandleObjectReference(Class, Object);
		Object->GetClass()->AddStructReferencedObjects(Object, Collector);
		// Walks from the most derived class upward and calls only the first
		// ClassAddReferencedObjects that is not UObject's empty base. A super class's own override
		// then runs only if that one calls it.
		for (UClass* Class2 = Object->GetClass(); Class2; Class2 = Class2->GetSuperClass())
		{
			if (Class2->ClassAddReferencedObjects && Class2->ClassAddReferencedObjects != &UObject::AddReferencedObjects)
			{
				Class2->ClassAddReferencedObjects(Object, Collector);
				break;
			}
		}
	}

	int32 OuterDepth(const UObject* Object)
	{
		int32 Depth = 0;
		for (const UObject* Outer = Object->GetOuter(); Outer; Outer = Outer->GetOuter())
		{
			++Depth;
		}
		return Depth;
	}

	/**
	 * Destroys the objects: every BeginDestroy, then every FinishDestroy, then the memory. Inner
	 * objects go before their outers, and types last, since every object reads its class.
	 */
	void DestroyObjects(std::vector<UObject*> Objects)
	{
		for (UObject* Object : Objects)
		{
			Object->ConditionalBeginDestroy();
		}
		for (UObject* Object : Objects)
		{
			Object->ConditionalFinishDestroy();
		}
		struct FDoomed
		{
			UObject* Object;
			bool bIsType;
			int32 Depth;
			SIZE_T Alignment;
		};
		std::vector<FDoomed> Doomed;
		for (UObject* Object : Objects)
		{
			// The class and alignment are read now, before any memory is freed, because a class
			// object may itself be in this batch.
			Doomed.push_back({Object, Object->IsA(UStruct::StaticClass()), OuterDepth(Object), static_cast<SIZE_T>(Object->GetClass()->GetMinAlignment())});
		}
		std::stable_sort(Doomed.begin(), Doomed.end(), [](const FDoomed& A, const FDoomed& B) {
			// Non-types sort before types, and within each group deeper objects come first. For
			// example, a non-type at depth 2, a non-type at depth 1 and a class at depth 1 are
			// freed in that order.
			return A.bIsType != B.bIsType ? !A.bIsType : A.Depth > B.Depth;
		});
		for (const FDoomed& Entry : Doomed)
		{
			Entry.Object->~UObject();
			::operator delete(static_cast<void*>(Entry.Object), std::align_val_t(Entry.Alignment));
		}
	}
}

FGCObject::FGCObject()
{
	std::lock_guard<std::mutex> Lock(GetGCObjectsMutex());
	GetGCObjects().push_back(this);
}

// A copy registers itself as a new entry; it does not share the source's registration.
FGCObject::FGCObject(const FGCObject&)
	: FGCObject()
{
}

FGCObject::~FGCObject()
{
	std::lock_guard<std::mutex> Lock(GetGCObjectsMutex());
	std::vector<FGCObject*>& Objects = GetGCObjects();
	// Removes every occurrence of this pointer, so the registry keeps no entry for a destroyed
	// referencer.
	Objects.erase(std::remove(Objects.begin(), Objects.end(), this), Objects.end());
}

bool IsGarbageCollecting()
{
	return GIsCollecting;
}

void CollectGarbage(EObjectFlags KeepFlags, bool)
{
	check(!GIsCollecting);
	TGuardValue<bool> Guard(GIsCollecting, true);
	FMarkingCollector Collector;

	// Everything starts unreachable; roots, kept flags and outside referencers are marked first.
	std::vector<UObject*> AllObjects;
	GUObjectArray.ForEachObject([&AllObjects](UObject* Object) {
		AllObjects.push_back(Object);
		return true;
	});
	for (UObject* Object : AllObjects)
	{
		GUObjectArray.IndexToObjectItem(Object->GetUniqueID())->Flags |= EInternalObjectFlags::Unreachable;
	}
	for (UObject* Object : AllObjects)
	{
		FUObjectItem& Item = *GUObjectArray.IndexToObjectItem(Object->GetUniqueID());
		const bool bGarbage = EnumHasAnyFlags(Item.Flags, EInternalObjectFlags::Garbage);
		// Rooted objects are kept even if they are garbage; KeepFlags protect only objects not
		// marked as garbage.
		if (EnumHasAnyFlags(Item.Flags, EInternalObjectFlags::RootSet) || (!bGarbage && Object->HasAnyFlags(KeepFlags)))
		{
			Collector.Mark(Object, Item);
		}
	}
	{
		// The lock is held across every AddReferencedObjects call. Because std::mutex is not
		// recursive, an implementation that constructs or destroys an FGCObject there would
		// deadlock.
		std::lock_guard<std::mutex> Lock(GetGCObjectsMutex());
		// Every outside referencer is asked before any object is visited, so no reference to garbage
		// one of them holds is cleared first.
		TGuardValue<bool> Outside(Collector.bVisitingOutsideReferencers, true);
		for (FGCObject* External : GetGCObjects())
		{
			External->AddReferencedObjects(Collector);
		}
	}
	// Depth-first: the most recently marked object is visited next.
	while (!Collector.Pending.empty())
	{
		UObject* Object = Collector.Pending.back();
		Collector.Pending.pop_back();
		VisitReferences(Object, Collector);
	}

	std::vector<UObject*> Unreachable;
	for (UObject* Object : AllObjects)
	{
		if (Object->IsUnreachable())
		{
			Unreachable.push_back(Object);
		}
	}
	DestroyObjects(MoveTemp(Unreachable));
}

void StaticExit()
{
	check(!GIsCollecting);
	TGuardValue<bool> Guard(GIsCollecting, true);
	std::vector<UObject*> AllObjects;
	GUObjectArray.ForEachObject([&AllObjects](UObject* Object) {
		AllObjects.push_back(Object);
		return true;
	});
	// Every object is flagged unreachable before destruction starts, so IsValid reports false for
	// any object during teardown, rooted ones included.
	for (UObject* Object : AllObjects)
	{
		GUObjectArray.IndexToObjectItem(Object->GetUniqueID())->Flags |= EInternalObjectFlags::Unreachable;
	}
	DestroyObjects(MoveTemp(AllObjects));
}
