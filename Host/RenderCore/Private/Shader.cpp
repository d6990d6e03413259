/*
 * Keeps a process-wide list of shader types and the compiled state of each shader. Constructing an
 * FShaderType checks its callbacks and adds it to the list under a mutex; destroying it removes it
 * and then drops its shaders from the global shader maps. Lookups by name and full listings take
 * the same lock. FShader::SetCompiled copies the compiled stage shaders and reflection from an
 * initializer, and GetRHIShader hands back the stage that is set.
 */
#include "Shader.h"

#include "GlobalShader.h"
#include "GlobalShaderMaps.h"

#include <mutex>

namespace
{
	struct FShaderTypeRegistry
	{
		std::mutex Mutex;
		TArray<FShaderType*> Types;
	};

	// Reached through a function so the registry exists on first use, even when a type registers
	// during another file's static initialisation.
	FShaderTypeRegistry& GetRegistry()
	{
		// Never destroyed: types of libraries unloaded at exit unregister after RenderCore's statics are gone.
		static FShaderTypeRegistry* Registry = new FShaderTypeRegistry;
		return *Registry;
	}
} // namespace

FShader::~FShader() = default;

void FShader::SetCompiled(const CompiledShaderInitializerType& Initializer)
{
	Type = Initializer.Type;
	PermutationId = Initializer.PermutationId;
	Platform = Initializer.Platform;
	ComputeShader = Initializer.ComputeShader;
	VertexShader = Initializer.VertexShader;
	PixelShader = Initializer.PixelShader;
	Reflection = Initializer.Reflection;
}

// Checks compute, then vertex; anything else falls through to the pixel shader's reference.
FRHIShader* FShader::GetRHIShader() const
{
	if (ComputeShader)
	{
		return ComputeShader.GetReference();
	}
	if (VertexShader)
	{
		return VertexShader.GetReference();
	}
	return PixelShader.GetReference();
}

FShaderType::FShaderType(const TCHAR* InName, const TCHAR* InSourceFilename, const TCHAR* InFunctionName, EShaderFrequency InFrequency,
	int32 InTotalPermutationCount, ConstructCompiledType InConstructCompiledRef, ShouldCompilePermutationType InShouldCompilePermutationRef,
	ModifyCompilationEnvironmentType InModifyCompilationEnvironmentRef, GetRootParametersMetadataType InRootParametersMetadataRef)
	: Name(InName)
	, SourceFilename(InSourceFilename)
	, FunctionName(InFunctionName)
	, Frequency(InFrequency)
	, TotalPermutationCount(InTotalPermutationCount)
	, ConstructCompiledRef(InConstructCompiledRef)
	, ShouldCompilePermutationRef(InShouldCompilePermutationRef)
	, ModifyCompilationEnvironmentRef(InModifyCompilationEnvironmentRef)
	, RootParametersMetadataRef(InRootParametersMetadataRef)
{
	// The root-parameter metadata callback is the only one allowed to be null.
	check(ConstructCompiledRef && ShouldCompilePermutationRef && ModifyCompilationEnvironmentRef);
	check(TotalPermutationCount > 0);
	FShaderTypeRegistry& Registry = GetRegistry();
	std::lock_guard<std::mutex> Lock(Registry.Mutex);
	for (const FShaderType* Other : Registry.Types)
	{
		// FString's != ignores case, so "MyCS" and "mycs" count as duplicates here; the ensure
		// only reports it, and both stay registered.
		ensureMsgf(FString(Other->GetName()) != FString(Name), TEXT("Shader type %s is registered twice"), Name);
	}
	Registry.Types.Add(this);
}

FShaderType::~FShaderType()
{
	{
		// The inner scope drops the registry lock before the shader maps are touched, since
		// std::mutex is not recursive.
		FShaderTypeRegistry& Registry = GetRegistry();
		std::lock_guard<std::mutex> Lock(Registry.Mutex);
		Registry.Types.Remove(this);
	}
	// The shaders were built by the unloading library and must go while its code is still mapped.
	RemoveShaderTypeFromGlobalShaderMaps(this);
}

bool FShaderType::ShouldCompilePermutation(const FGlobalShaderPermutationParameters& Parameters) const
{
	return ShouldCompilePermutationRef(Parameters);
}

void FShaderType::ModifyCompilationEnvironment(const FGlobalShaderPermutationParameters& Parameters, FShaderCompilerEnvironment& Environment) const
{
	ModifyCompilationEnvironmentRef(Parameters, Environment);
}

// Returns a copy, so callers can iterate without the lock; its pointers are only good while those
// types stay registered.
TArray<FShaderType*> FShaderType::GetTypeList()
{
	FShaderTypeRegistry& Registry = GetRegistry();
	std::lock_guard<std::mutex> Lock(Registry.Mutex);
	return Registry.Types;
}

FShaderType* FShaderType::GetShaderTypeByName(const TCHAR* InName)
{
	FShaderTypeRegistry& Registry = GetRegistry();
	std::lock_guard<std::mutex> Lock(Registry.Mutex);
	// Case-sensitive, unlike the duplicate check; with two matches the earlier registration wins,
	// and no match gives nullptr.
	for (FShaderType* Type : Registry.Types)
	{
		if (FString(Type->GetName()).Equals(InName, ESearchCase::CaseSensitive))
		{
			return Type;
		}
	}
	return nullptr;
}
