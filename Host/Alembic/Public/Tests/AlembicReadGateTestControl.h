#pragma once

#include "Alembic/Util/Export.h"

/**
 * Test control: a gate on array-sample reads. While it is closed, a read made on any thread other than
 * the one that closed it stops at the gate until the gate opens, so a test can hold a background reader
 * in the middle of a read. Nothing under Source/ includes it.
 */
namespace AlembicReadGateTestControl
{
	/** Closes the gate; reads from the calling thread still pass. */
	ALEMBIC_API void Close();

	/** Opens the gate and lets every held reader go on. */
	ALEMBIC_API void Open();

	/** Blocks until at least one reader is held at the closed gate. */
	ALEMBIC_API void WaitForHeldReader();

	/** Called by the library at the start of every array-sample read. */
	ALEMBIC_API void PassGate();
}
