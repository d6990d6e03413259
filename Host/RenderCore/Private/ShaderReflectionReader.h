#pragma once

#include "CoreMinimal.h"
#include "ShaderReflection.h"

/**
 * Reads from a SPIR-V module (whole 32-bit words) its entry point and stage, a vertex shader's
 * ATTRIBUTEn inputs with their locations, the buffers its entry point
 * uses with their set, binding, kind and typed format, and the "$Global" block of loose parameters
 * with each member's offset. False with OutError when the module cannot be parsed or uses a kind of
 * resource this host does not bind (textures, samplers, push constants, other uniform blocks).
 */
bool ReflectShader(const TArray<uint8>& SpirV, FShaderReflection& OutReflection, FString& OutError);
