#pragma once

#include "CoreTypes.h"

/** Facts about the running application. */
class CORE_API FApp
{
public:
	/** True when no person is there to answer a prompt (the engine's -unattended). */
	static bool IsUnattended();
	static void SetUnattended(bool bInUnattended);
};
