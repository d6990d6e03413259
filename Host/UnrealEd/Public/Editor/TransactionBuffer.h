#pragma once

#include "CoreMinimal.h"
#include "Misc/ITransaction.h"
#include "Serialization/LargeMemoryData.h"
#include "Templates/UniquePtr.h"
#include "UObject/GarbageCollection.h"

#include <memory>
#include <vector>

/**
 * The editor's undo history: a list of transactions, each the states of the objects it changed
 * as they were before it (and, once undone, after it, for redo), whether each was garbage
 * included, so undo takes away what a step made and brings back what it destroyed. The history
 * keeps every object it recorded, or that a recorded state points to, alive. Beginning a
 * transaction drops whatever could still be redone. A state is held in memory addressed in 64
 * bits, so a large asset's passes 2 GiB; one that cannot be held is left out with a warning (the
 * change cannot be undone, or the undone step redone). Game thread.
 */
class UNREALED_API FTransactionBuffer : public FGCObject
{
public:
	FTransactionBuffer();
	virtual ~FTransactionBuffer() override;

	/** Opens a transaction, or joins the open one; returns the nesting depth after opening. */
	int32 Begin(const FText& Description);
	/** Closes one level; the outermost keeps the transaction when it recorded anything. */
	void End();
	/** Drops the open transaction and what it recorded (objects keep their current state). */
	void Cancel();
	bool IsRecording() const { return Depth > 0; }

	bool CanUndo() const { return UndoCount < static_cast<int32>(Transactions.size()); }
	bool CanRedo() const { return UndoCount > 0; }
	/** Restores the objects of the newest transaction not yet undone; returns whether there was one. */
	bool Undo();
	/** Reapplies the oldest undone transaction; returns whether there was one. */
	bool Redo();
	/** Description of what Undo would undo, empty when nothing. */
	FText GetUndoDescription() const;
	/** Transactions kept, undone ones included. */
	int32 GetQueueLength() const { return static_cast<int32>(Transactions.size()); }
	void Reset();

	//~ Begin FGCObject Interface
	virtual void AddReferencedObjects(FReferenceCollector& Collector) override;
	virtual FString GetReferencerName() const override { return FString(TEXT("FTransactionBuffer")); }
	//~ End FGCObject Interface

private:
	/** One object's state; References are the objects the state points to, which the bytes name by index. */
	struct FRecordedState
	{
		TUniquePtr<FLargeMemoryData> Bytes;
		TArray<UObject*> References;
		bool bGarbage = false;
	};
	struct FRecordedObject
	{
		UObject* Object = nullptr;
		FRecordedState Before;
		FRecordedState After;
	};
	struct FTransaction;
	class FRecorder;

	/** Records the object's state; false, with a warning and OutState empty, when it cannot be held. */
	static bool CaptureState(UObject& Object, FRecordedState& OutState);
	/** Puts the state back, marking the object as garbage or clearing that as the state says. */
	static void RestoreState(UObject& Object, const FRecordedState& State);
	/** PostEditUndo on every object of the transaction, in the order they were recorded. */
	static void NotifyRestored(FTransaction& Transaction);

	std::vector<std::unique_ptr<FTransaction>> Transactions;
	std::unique_ptr<FTransaction> Open;
	std::unique_ptr<FRecorder> Recorder;
	int32 Depth = 0;
	int32 UndoCount = 0;
};
