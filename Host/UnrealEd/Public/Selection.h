#pragma once

#include "CoreMinimal.h"
#include "Delegates/Delegate.h"
#include "UObject/Object.h"
#include "UObject/WeakObjectPtr.h"

#include "Selection.generated.h"

class USelection;
DECLARE_MULTICAST_DELEGATE_OneParam(FOnSelectionChanged, UObject*);

/**
 * An ordered set of selected objects. Each change notifies SelectionChangedEvent, except inside a
 * batch, which notifies once when it ends. Objects that were collected drop out. Game thread.
 */
UCLASS(Transient)
class UNREALED_API USelection : public UObject
{
	GENERATED_BODY()

public:
	/** Broadcast with the selection that changed. */
	static FOnSelectionChanged SelectionChangedEvent;

	void Select(UObject* InObject);
	void Select(UObject* InObject, bool bSelect);
	void Deselect(UObject* InObject);
	void DeselectAll();
	bool IsSelected(const UObject* InObject) const;
	/** Live selected objects. */
	int32 Num() const;
	/** Live selected objects in selection order. */
	TArray<UObject*> GetSelectedObjectsInOrder() const;
	template <typename T>
	int32 GetSelectedObjects(TArray<T*>& OutSelectedObjects) const
	{
		OutSelectedObjects.Reset();
		for (UObject* Object : GetSelectedObjectsInOrder())
		{
			if (T* Typed = Cast<T>(Object))
			{
				OutSelectedObjects.Add(Typed);
			}
		}
		return OutSelectedObjects.Num();
	}

	void BeginBatchSelectOperation();
	/** Ends a batch; the outermost end notifies once when anything changed and bNotify is set. */
	void EndBatchSelectOperation(bool bNotify = true);
	bool IsBatchSelecting() const { return BatchDepth > 0; }

private:
	void MarkChanged();

	TArray<TWeakObjectPtr<UObject>> SelectedObjects;
	int32 BatchDepth = 0;
	bool bChangedInBatch = false;
};
