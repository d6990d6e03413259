/*
 * Serializes properties, then seeks to TailOffset and streams Tail, unless errored.
 */
#include "SparseStreamTestObject.h"

void USparseStreamTestObject::Serialize(FArchive& Ar)
{
	Super::Serialize(Ar);
	if (Ar.IsError())
	{
		return;
	}
	Ar.Seek(TailOffset);
	Ar << Tail;
}
