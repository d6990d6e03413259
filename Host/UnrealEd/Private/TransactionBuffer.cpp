/*
 * Records undo history by serialising each object into memory the first time the open transaction
 * is handed it, and restores those states on undo and redo. Begin opens a possibly nested
 * transaction and installs the recorder as GUndo. The outermost End keeps the transaction only if
 * it recorded an object, and drops any undone steps. Undo captures each object's current state as
 * After and then restores Before, while Redo restores After. AddReferencedObjects keeps every
 * object referenced by a recorded state alive.
 */
#include "Editor/TransactionBuffer.h"

#include "Editor/EditorEngine.h"
#include "ScopedTransaction.h"
#include "Serialization/LargeMemoryReader.h"
#include "UObject/Object.h"
#include "UObject/SoftObjectPath.h"
#include "UObject/WeakObjectPtr.h"

DEFINE_LOG_CATEGORY_STATIC(LogEditorTransaction, Log, All)

struct FTransactionBuffer::FTransaction
{
	FText Description;
	// Each object appears at most once, in the order it was first saved.
	TArray<FRecordedObject> Objects;
};

namespace
{
	/**
	 * Writes an object's state into 64-bit memory and names each object it points to by its index in
	 * References, which the history keeps alive. Sets the error, writing nothing more, when the
	 * memory cannot be had.
	 */
	class FStateWriter final : public FMemoryArchive
	{
	public:
		FStateWriter(FLargeMemoryData& InBytes, TArray<UObject*>& InReferences)
			: Bytes(InBytes)
			, References(InReferences)
		{
			SetIsSaving(true);
			SetIsPersistent(true);
			SetIsTransacting(true);
		}

		virtual void Serialize(void* Data, int64 Num) override
		{
			if (Num <= 0 || IsError())
			{
				return;
			}
			if (!Bytes.Write(Data, Offset, Num))
			{
				SetError();
				return;
			}
			Offset += Num;
		}
		virtual int64 TotalSize() override { return Bytes.GetSize(); }

		using FMemoryArchive::operator<<;
		virtual FArchive& operator<<(UObject*& Value) override
		{
			// Each distinct object is stored once: writing A, B, A gives indices 0, 1, 0 and
			// References [A, B]. Null becomes INDEX_NONE.
			int32 Index = Value ? References.AddUnique(Value) : INDEX_NONE;
			return *this << Index;
		}
		virtual FArchive& operator<<(FSoftObjectPath& Value) override
		{
			// Soft paths are kept as text, so their targets need not be loaded or kept alive.
			FString Path = Value.ToString();
			return *this << Path;
		}
		virtual FArchive& operator<<(FWeakObjectPtr& Value) override
		{
			// Weak pointers are written as strong references, so the history also keeps their
			// targets alive.
			UObject* Object = Value.Get();
			return *this << Object;
		}
		virtual FString GetArchiveName() const override { return FString(TEXT("FTransactionBuffer state writer")); }

	private:
		FLargeMemoryData& Bytes;
		TArray<UObject*>& References;
	};

	/** Reads what FStateWriter wrote back into the object. */
	class FStateReader final : public FLargeMemoryReader
	{
	public:
		FStateReader(const FLargeMemoryData& Bytes, const TArray<UObject*>& InReferences)
			: FLargeMemoryReader(Bytes.GetData(), Bytes.GetSize(), /*bInIsPersistent=*/true)
			, References(InReferences)
		{
			SetIsTransacting(true);
		}

		using FLargeMemoryReader::operator<<;
		virtual FArchive& operator<<(UObject*& Value) override
		{
			int32 Index = INDEX_NONE;
			*this << Index;
			// An index outside References, such as INDEX_NONE, reads back as null.
			Value = References.IsValidIndex(Index) ? References[Index] : nullptr;
			return *this;
		}
		virtual FArchive& operator<<(FSoftObjectPath& Value) override
		{
			FString Path;
			*this << Path;
			Value.SetPath(Path);
			return *this;
		}
		virtual FArchive& operator<<(FWeakObjectPtr& Value) override
		{
			UObject* Object = nullptr;
			*this << Object;
			Value = Object;
			return *this;
		}
		virtual FString GetArchiveName() const override { return FString(TEXT("FTransactionBuffer state reader")); }

	private:
		const TArray<UObject*>& References;
	};
} // namespace

bool FTransactionBuffer::CaptureState(UObject& Object, FRecordedState& OutState)
{
	OutState.Bytes = MakeUnique<FLargeMemoryData>();
	OutState.References.Reset();
	// The garbage flag is kept beside the bytes so that RestoreState can mark or clear it. For
	// example, undoing a step that marked the object clears the flag again.
	OutState.bGarbage = Object.IsGarbage();
	FStateWriter Writer(*OutState.Bytes, OutState.References);
	Object.Serialize(Writer);
	if (Writer.IsError())
	{
		// A partial state would restore a damaged object; none leaves the object as it is.
		UE_LOG(LogEditorTransaction, Warning, TEXT("Undo cannot record %s: its state could not be held in memory (%lld bytes were written)"),
			*Object.GetFullName(), Writer.TotalSize());
		OutState.Bytes.Reset();
		OutState.References.Reset();
		return false;
	}
	return true;
}

void FTransactionBuffer::RestoreState(UObject& Object, const FRecordedState& State)
{
	check(State.Bytes.IsValid());
	FStateReader Reader(*State.Bytes, State.References);
	Object.Serialize(Reader);
	if (State.bGarbage && !Object.IsGarbage() && ensureMsgf(!Object.IsRooted(), TEXT("Undo cannot destroy rooted object %s"), *Object.GetName()))
	{
		Object.MarkAsGarbage();
	}
	else if (!State.bGarbage && Object.IsGarbage())
	{
		Object.ClearGarbage();
	}
}

/** Hands Modify()'d objects to the open transaction while it is GUndo. */
class FTransactionBuffer::FRecorder : public ITransaction
{
public:
	explicit FRecorder(FTransactionBuffer& InBuffer)
		: Buffer(InBuffer) {}

	virtual void SaveObject(UObject* Object) override
	{
		FTransaction* Open = Buffer.Open.get();
		if (!Open || !Object)
		{
			return;
		}
		// An object already in the transaction keeps its first capture, which is its state from
		// before the whole transaction.
		for (const FRecordedObject& Recorded : Open->Objects)
		{
			if (Recorded.Object == Object)
			{
				return;
			}
		}
		FRecordedState Before;
		// An object whose state cannot be held is left out, so undo will not touch it.
		if (!CaptureState(*Object, Before))
		{
			return;
		}
		FRecordedObject& Recorded = Open->Objects.AddDefaulted_GetRef();
		Recorded.Object = Object;
		Recorded.Before = MoveTemp(Before);
	}

private:
	FTransactionBuffer& Buffer;
};

FTransactionBuffer::FTransactionBuffer()
	: Recorder(std::make_unique<FRecorder>(*this))
{
}

FTransactionBuffer::~FTransactionBuffer()
{
	if (GUndo == Recorder.get())
	{
		GUndo = nullptr;
	}
}

int32 FTransactionBuffer::Begin(const FText& Description)
{
	// Nested Begins only deepen the count, and the outermost description names the step. A Begin
	// inside another returns 2.
	if (Depth++ == 0)
	{
		Open = std::make_unique<FTransaction>();
		Open->Description = Description;
		GUndo = Recorder.get();
	}
	return Depth;
}

void FTransactionBuffer::End()
{
	// Inner Ends only lower the depth. An End with no open transaction raises an ensure and is
	// ignored.
	if (!ensureMsgf(Depth > 0, TEXT("EndTransaction without a transaction")) || --Depth > 0)
	{
		return;
	}
	GUndo = nullptr;
	if (Open && !Open->Objects.IsEmpty())
	{
		// A new step makes the undone ones unreachable, as in any editor.
		Transactions.resize(Transactions.size() - UndoCount);
		UndoCount = 0;
		Transactions.push_back(MoveTemp(Open));
	}
	Open.reset();
}

void FTransactionBuffer::Cancel()
{
	// Every nesting level is closed at once, and changes already made stay as they are.
	Open.reset();
	Depth = 0;
	GUndo = nullptr;
}

bool FTransactionBuffer::Undo()
{
	if (!CanUndo() || IsRecording())
	{
		return false;
	}
	// Steps are kept oldest first, and the last UndoCount of them are undone. With 5 steps and 1
	// undone, this undoes index 3.
	FTransaction& Transaction = *Transactions[Transactions.size() - 1 - UndoCount];
	bool bRedoable = true;
	// Objects are restored in reverse of their recording order, and each After is captured just
	// before its restore so that Redo can return to it.
	for (int32 Index = Transaction.Objects.Num() - 1; Index >= 0; --Index)
	{
		FRecordedObject& Recorded = Transaction.Objects[Index];
		bRedoable &= CaptureState(*Recorded.Object, Recorded.After);
		RestoreState(*Recorded.Object, Recorded.Before);
	}
	++UndoCount;
	NotifyRestored(Transaction);
	if (!bRedoable)
	{
		// The step is undone, but what it made could not be recorded: it and the steps undone before it cannot come back.
		UE_LOG(LogEditorTransaction, Warning, TEXT("'%s' was undone and cannot be redone"), *Transaction.Description.ToString());
		// Example: with 5 steps and this one now the 2nd undone, the list drops to 3 and nothing
		// can be redone.
		Transactions.resize(Transactions.size() - UndoCount);
		UndoCount = 0;
	}
	return true;
}

bool FTransactionBuffer::Redo()
{
	if (!CanRedo() || IsRecording())
	{
		return false;
	}
	// This is the oldest undone step, index 3 of 5 when 2 are undone. Its objects are restored in
	// recording order.
	FTransaction& Transaction = *Transactions[Transactions.size() - UndoCount];
	for (FRecordedObject& Recorded : Transaction.Objects)
	{
		RestoreState(*Recorded.Object, Recorded.After);
	}
	--UndoCount;
	NotifyRestored(Transaction);
	return true;
}

void FTransactionBuffer::NotifyRestored(FTransaction& Transaction)
{
	// Only once every object has its state back: an actor re-registering reads its components.
	for (FRecordedObject& Recorded : Transaction.Objects)
	{
		Recorded.Object->PostEditUndo();
	}
}

void FTransactionBuffer::AddReferencedObjects(FReferenceCollector& Collector)
{
	// The open transaction's objects are kept alive as well as those of the kept steps.
	const auto AddTransaction = [&Collector](FTransaction& Transaction) {
		for (FRecordedObject& Recorded : Transaction.Objects)
		{
			Collector.AddReferencedObject(Recorded.Object);
			Collector.AddReferencedObjects(Recorded.Before.References);
			Collector.AddReferencedObjects(Recorded.After.References);
		}
	};
	for (const std::unique_ptr<FTransaction>& Transaction : Transactions)
	{
		AddTransaction(*Transaction);
	}
	if (Open)
	{
		AddTransaction(*Open);
	}
}

FText FTransactionBuffer::GetUndoDescription() const
{
	return CanUndo() ? Transactions[Transactions.size() - 1 - UndoCount]->Description : FText::GetEmpty();
}

void FTransactionBuffer::Reset()
{
	Cancel();
	Transactions.clear();
	UndoCount = 0;
}

FScopedTransaction::FScopedTransaction(const FText& SessionName, const bool bShouldActuallyTransact)
{
	// Without GEditor, or when told not to transact, the scope does nothing and its destructor
	// ends nothing.
	if (bShouldActuallyTransact && GEditor)
	{
		GEditor->BeginTransaction(SessionName);
		bOutstanding = true;
	}
}

FScopedTransaction::FScopedTransaction(const TCHAR*, const FText& SessionName, UObject*, const bool bShouldActuallyTransact)
	: FScopedTransaction(SessionName, bShouldActuallyTransact)
{
}

FScopedTransaction::~FScopedTransaction()
{
	// A scope ends only what it began, so a scope inside another only lowers the buffer's depth.
	if (bOutstanding && GEditor)
	{
		GEditor->EndTransaction();
	}
}

void FScopedTransaction::Cancel()
{
	// The buffer's Cancel closes every nesting level, not just this scope's, and this scope will
	// not call End when destroyed.
	if (bOutstanding && GEditor)
	{
		GEditor->CancelTransaction(0);
	}
	bOutstanding = false;
}
