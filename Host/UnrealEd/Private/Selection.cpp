/*
 * Keeps an ordered, duplicate-free list of weakly held objects and broadcasts one shared event
 * when the list changes. Inside nested batches a change is only flagged, and a single broadcast
 * follows when the outermost batch ends with notification asked for. Destroyed objects drop out of
 * reads without any event.
 */
#include "Selection.h"

FOnSelectionChanged USelection::SelectionChangedEvent;

void USelection::Select(UObject* InObject)
{
	if (!InObject || IsSelected(InObject))
	{
		return;
	}
	SelectedObjects.Add(InObject);
	MarkChanged();
}

void USelection::Select(UObject* InObject, bool bSelect)
{
	if (bSelect)
	{
		Select(InObject);
	}
	else
	{
		Deselect(InObject);
	}
}

void USelection::Deselect(UObject* InObject)
{
	// Every entry for the object is removed. A null argument also matches entries whose objects
	// are gone.
	if (SelectedObjects.RemoveAll([InObject](const TWeakObjectPtr<UObject>& Selected) { return Selected.Get() == InObject; }) > 0)
	{
		MarkChanged();
	}
}

void USelection::DeselectAll()
{
	if (!SelectedObjects.IsEmpty())
	{
		SelectedObjects.Reset();
		MarkChanged();
	}
}

bool USelection::IsSelected(const UObject* InObject) const
{
	return InObject && SelectedObjects.ContainsByPredicate([InObject](const TWeakObjectPtr<UObject>& Selected) { return Selected.Get() == InObject; });
}

int32 USelection::Num() const
{
	// Only live objects are counted, so entries for destroyed objects are left out.
	return GetSelectedObjectsInOrder().Num();
}

TArray<UObject*> USelection::GetSelectedObjectsInOrder() const
{
	TArray<UObject*> Objects;
	for (const TWeakObjectPtr<UObject>& Selected : SelectedObjects)
	{
		if (UObject* Object = Selected.Get())
		{
			Objects.Add(Object);
		}
	}
	return Objects;
}

void USelection::BeginBatchSelectOperation()
{
	if (BatchDepth++ == 0)
	{
		bChangedInBatch = false;
	}
}

void USelection::EndBatchSelectOperation(bool bNotify)
{
	if (!ensureMsgf(BatchDepth > 0, TEXT("EndBatchSelectOperation without a batch")))
	{
		return;
	}
	if (--BatchDepth == 0 && bChangedInBatch && bNotify)
	{
		SelectionChangedEvent.Broadcast(this);
	}
}

void USelection::MarkChanged()
{
	if (BatchDepth > 0)
	{
		bChangedInBatch = true;
		return;
	}
	SelectionChangedEvent.Broadcast(this);
}
