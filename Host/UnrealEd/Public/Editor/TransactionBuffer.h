#pragma once

#include "CoreMinimal.h"
#include "Misc/ITransaction.h"
#include "UObject/WeakObjectPtr.h"

#include <memory>
#include <vector>

/**
 * The editor's undo history: a list of transactions, each the states of the objects it changed
 * as they were before it (and, once undone, after it, for redo). Beginning a transaction drops
 * whatever could still be redone. Game thread.
 */
class UNREALED_API FTransactionBuffer
{
public:
	FTransactionBuffer();
	~FTransactionBuffer();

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

private:
	struct FRecordedObject
	{
		TWeakObjectPtr<UObject> Object;
		TArray<uint8> Before;
		TArray<uint8> After;
	};
	struct FTransaction;
	class FRecorder;

	std::vector<std::unique_ptr<FTransaction>> Transactions;
	std::unique_ptr<FTransaction> Open;
	std::unique_ptr<FRecorder> Recorder;
	int32 Depth = 0;
	int32 UndoCount = 0;
};
