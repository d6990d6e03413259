#pragma once

#include "CoreMinimal.h"
#include "UObject/ObjectMacros.h"
#include "UObject/ObjectPtr.h"

class UObject;

/** Receives the object references an object holds, for reachability analysis. */
class COREUOBJECT_API FReferenceCollector
{
public:
	virtual ~FReferenceCollector() = default;

	/** Reports one reference; the collector may clear it when the object is garbage. */
	virtual void HandleObjectReference(UObject*& Object, const UObject* ReferencingObject) = 0;

	template <typename T>
	void AddReferencedObject(T*& Object, const UObject* ReferencingObject = nullptr)
	{
		HandleObjectReference(reinterpret_cast<UObject*&>(Object), ReferencingObject);
	}
	template <typename T>
	void AddReferencedObject(TObjectPtr<T>& Object, const UObject* ReferencingObject = nullptr)
	{
		HandleObjectReference(reinterpret_cast<UObject*&>(Object.GetRef()), ReferencingObject);
	}
	template <typename T>
	void AddReferencedObjects(TArray<T*>& Objects, const UObject* ReferencingObject = nullptr)
	{
		for (T*& Object : Objects)
		{
			AddReferencedObject(Object, ReferencingObject);
		}
	}
	template <typename T>
	void AddReferencedObjects(TArray<TObjectPtr<T>>& Objects, const UObject* ReferencingObject = nullptr)
	{
		for (TObjectPtr<T>& Object : Objects)
		{
			AddReferencedObject(Object, ReferencingObject);
		}
	}
};

/**
 * Something outside the object graph that keeps objects alive (the engine's FGCObject). An object
 * it holds survives even when marked as garbage, and references to it are kept, as the editor's
 * undo history needs for destroyed actors.
 */
class COREUOBJECT_API FGCObject
{
public:
	FGCObject();
	virtual ~FGCObject();
	FGCObject(const FGCObject&);
	FGCObject& operator=(const FGCObject&) = default;

	virtual void AddReferencedObjects(FReferenceCollector& Collector) = 0;
	virtual FString GetReferencerName() const = 0;
};

/**
 * Mark and sweep: objects reachable from the root set, from objects carrying KeepFlags and from
 * FGCObjects survive; the rest are destroyed and their slots freed. References to objects marked
 * as garbage are cleared, unless an FGCObject holds them. Game thread only.
 */
COREUOBJECT_API void CollectGarbage(EObjectFlags KeepFlags = RF_NoFlags, bool bPerformFullPurge = true);
COREUOBJECT_API bool IsGarbageCollecting();

/** Destroys every object, rooted or not, at process end; nothing may use the object system after it. */
COREUOBJECT_API void StaticExit();
