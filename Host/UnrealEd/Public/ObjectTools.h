#pragma once

#include "CoreMinimal.h"

namespace ObjectTools
{
	/** InObjectName with every character an object name may not hold (INVALID_OBJECTNAME_CHARACTERS) replaced by '_'. */
	UNREALED_API FString SanitizeObjectName(const FString& InObjectName);
}
