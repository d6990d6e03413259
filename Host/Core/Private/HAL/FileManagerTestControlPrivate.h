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
	};

	/** Whether a test switch makes this operation on this path fail now; counts the failure when it does. */
	bool ShouldForceFailure(EForcedFailure Operation, const TCHAR* Path);
}
