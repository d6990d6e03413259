#pragma once

#include "CoreMinimal.h"

class ULevel;

/** An actor that places a level inside another one and can open it for editing in place. */
class ENGINE_API ILevelInstanceInterface
{
public:
	virtual ~ILevelInstanceInterface() = default;

	/** The level this instance placed; null until loaded. */
	virtual ULevel* GetLoadedLevel() const = 0;
	/** Whether the instance's level is open for editing. */
	virtual bool IsEditing() const = 0;
};
