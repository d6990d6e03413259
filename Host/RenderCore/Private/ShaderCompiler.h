#pragma once

#include "CoreMinimal.h"
#include "ShaderCore.h"

/** One HLSL source to compile: its virtual path, entry point, stage and environment. */
struct FShaderCompilerInput
{
	FString VirtualSourceFilePath;
	FString EntryPointName;
	EShaderFrequency Frequency = SF_Compute;
	FShaderCompilerEnvironment Environment;
};

struct FShaderCompilerOutput
{
	bool bSucceeded = false;
	TArray<uint8> SpirV;
	/** The compiler's messages, each naming the virtual file and line. */
	FString Errors;
};

/** The first descriptor binding of a pixel shader's resources; the vertex shader's start at 0. */
constexpr uint32 PixelShaderBindingBase = 16;

/**
 * Compiles HLSL to Vulkan SPIR-V with shaderc: HLSL mode, automatic bindings, debug info so that
 * names survive, no optimisation. Includes resolve through the shader directory mappings, relative
 * to the including file or absolute virtual paths. Matrices pack by rows. Vertex and pixel shaders
 * keep their semantics and map their stage locations in declaration order; a pixel shader's
 * resources start at PixelShaderBindingBase. Any thread; one compiler serves the process.
 */
void CompileShader(const FShaderCompilerInput& Input, FShaderCompilerOutput& Output);
