#pragma once

#include "CoreMinimal.h"

class FShaderType;

/** Drops the compiled shaders of a type from every global shader map (the type is unregistering). */
void RemoveShaderTypeFromGlobalShaderMaps(const FShaderType* ShaderType);
