#pragma once

#include "CoreMinimal.h"

/**
 * One undoable step for the lifetime of the scope: objects Modify()'d inside it are restored
 * together by one undo. Nested scopes join the outermost. Without an editor engine it records nothing.
 */
class UNREALED_API FScopedTransaction
{
public:
	explicit FScopedTransaction(const FText& SessionName, const bool bShouldActuallyTransact = true);
	FScopedTransaction(const TCHAR* TransactionContext, const FText& SessionName, UObject* PrimaryObject, const bool bShouldActuallyTransact = true);
	~FScopedTransaction();

	/** Drops what the step recorded, as if it never began. */
	void Cancel();
	bool IsOutstanding() const { return bOutstanding; }

private:
	bool bOutstanding = false;
};
