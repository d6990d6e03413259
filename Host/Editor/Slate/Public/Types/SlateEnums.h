#pragma once

#include "CoreTypes.h"

/** How typed text was committed. */
namespace ETextCommit
{
	enum Type
	{
		Default,
		OnEnter,
		OnUserMovedFocus,
		OnCleared,
	};
} // namespace ETextCommit
