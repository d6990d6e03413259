#pragma once

#include "CoreMinimal.h"

class UObject;

/** The undo transaction being recorded: objects about to change hand it their state first. */
class ITransaction
{
public:
	virtual ~ITransaction() = default;
	/** Records Object's state before its change; an object already recorded in this transaction is kept as first seen. */
	virtual void SaveObject(UObject* Object) = 0;
};

/** The transaction being recorded, or null when none is (outside the editor, or between transactions). */
extern COREUOBJECT_API ITransaction* GUndo;
