#include "Editor/TransactionBuffer.h"

#include "Editor/EditorEngine.h"
#include "ScopedTransaction.h"
#include "UObject/Object.h"
#include "UObject/ObjectWriter.h"

struct FTransactionBuffer::FTransaction
{
	FText Description;
	TArray<FRecordedObject> Objects;
};

namespace
{
	/** Writes an object's state and notes every object it points to, so the history can keep them. */
	class FStateWriter final : public FObjectWriter
	{
	public:
		FStateWriter(TArray<uint8>& InBytes, TArray<UObject*>& InReferences)
			: FObjectWriter(InBytes)
			, References(InReferences)
		{
			SetIsPersistent(true);
			SetIsTransacting(true);
		}

		virtual FArchive& operator<<(UObject*& Value) override
		{
			if (Value)
			{
				References.AddUnique(Value);
			}
			return FObjectWriter::operator<<(Value);
		}
		using FObjectWriter::operator<<;

	private:
		TArray<UObject*>& References;
	};
} // namespace

void FTransactionBuffer::CaptureState(UObject& Object, FRecordedState& OutState)
{
	OutState.Bytes.Reset();
	OutState.References.Reset();
	OutState.bGarbage = Object.IsGarbage();
	FStateWriter Writer(OutState.Bytes, OutState.References);
	Object.Serialize(Writer);
}

void FTransactionBuffer::RestoreState(UObject& Object, const FRecordedState& State)
{
	FObjectReader Reader(State.Bytes);
	Reader.SetIsPersistent(true);
	Reader.SetIsTransacting(true);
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
		for (const FRecordedObject& Recorded : Open->Objects)
		{
			if (Recorded.Object == Object)
			{
				return;
			}
		}
		FRecordedObject& Recorded = Open->Objects.AddDefaulted_GetRef();
		Recorded.Object = Object;
		CaptureState(*Object, Recorded.Before);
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
	FTransaction& Transaction = *Transactions[Transactions.size() - 1 - UndoCount];
	for (int32 Index = Transaction.Objects.Num() - 1; Index >= 0; --Index)
	{
		FRecordedObject& Recorded = Transaction.Objects[Index];
		CaptureState(*Recorded.Object, Recorded.After);
		RestoreState(*Recorded.Object, Recorded.Before);
	}
	++UndoCount;
	NotifyRestored(Transaction);
	return true;
}

bool FTransactionBuffer::Redo()
{
	if (!CanRedo() || IsRecording())
	{
		return false;
	}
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
	if (bOutstanding && GEditor)
	{
		GEditor->EndTransaction();
	}
}

void FScopedTransaction::Cancel()
{
	if (bOutstanding && GEditor)
	{
		GEditor->CancelTransaction(0);
	}
	bOutstanding = false;
}
