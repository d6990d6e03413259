/*
 * Registers the Corvane module using the engine's default module implementation.
 */
#include "CoreMinimal.h"
#include "Modules/ModuleManager.h"

IMPLEMENT_MODULE(FDefaultModuleImpl, Corvane)
