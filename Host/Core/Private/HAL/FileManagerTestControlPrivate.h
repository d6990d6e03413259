#pragma once

#include "CoreTypes.h"

namespace UE::FileManager::Private
{
	enum class EForcedFailure : uint8
	{
		Write,
		OpenForRead,
		Move,
		Copy,
		Delete,
		MakeDirectory,
		/** A file opened for writing takes only so many bytes. */
		WriteLimit,
		/** A file opened for writing fails to reach the disk on a full flush. */
		FullFlush,
	};

	/**
	 * Whether a test switch makes this operation on Path (or, for a move or copy, on Path or OtherPath)
	 * fail now; the operation is counted once either way.
	 */
	bool ShouldForceFailure(EForcedFailure Operation, const TCHAR* Path, const TCHAR* OtherPath = nullptr);

	/** Bytes a file opened for writing at Path may hold under a test switch, or -1 when unlimited; counts the switch when it applies. */
	int64 GetForcedWriteLimit(const TCHAR* Path);
}
