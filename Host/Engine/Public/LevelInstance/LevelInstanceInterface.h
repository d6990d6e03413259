#pragma once

#include "CoreMinimal.h"
#include "UObject/Interface.h"
#include "LevelInstanceInterface.generated.h"

class ULevel;

UINTERFACE(MinimalAPI)
class ULevelInstanceInterface : public UInterface
{
	GENERATED_BODY()
};

/** An actor that places a level inside another one and can open it for editing in place. */
class ENGINE_API ILevelInstanceInterface
{
	GENERATED_BODY()

public:
	virtual ~ILevelInstanceInterface() = default;

	/** The level this instance placed; null until loaded. */
	virtual ULevel* GetLoadedLevel() const = 0;
	/** Whether the instance's level is open for editing. */
	virtual bool IsEditing() const = 0;
};
