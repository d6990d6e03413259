/*
 * Keeps one global shader map per shader platform and compiles every registered shader type's
 * wanted permutations into it, but only once a device exists. GetGlobalShaderMap turns a feature
 * level into a platform and creates that map under the registry mutex. It then compiles any
 * pending types under the map's own recursive lock. A type is marked attempted before its
 * permutations compile, so one that fails is logged once and not retried until RemoveShaderType or
 * Empty clears the mark. Maps own their compiled shaders and delete them in Empty, which the RHI
 * pre-exit delegate calls before the device goes.
 */
#include "GlobalShader.h"

#include "GlobalShaderMaps.h"
#include "RHI.h"
#include "ShaderCompiler.h"
#include "ShaderReflectionReader.h"

namespace
{
	// Registry indexed by EShaderPlatform. Mutex guards only the Maps array; each map's contents
	// are guarded by that map's own lock.
	struct FGlobalShaderMaps
	{
		std::mutex Mutex;
		// One per platform, created on first use and never freed, so pointers handed out stay valid.
		FGlobalShaderMap* Maps[SP_NumPlatforms] = {};
	};

	FGlobalShaderMaps& GetMaps()
	{
		// Heap-allocated and never deleted, so calls made during static destruction still find the
		// registry.
		static FGlobalShaderMaps* Maps = new FGlobalShaderMaps;
		return *Maps;
	}

	/** The shader maps hold RHI objects, which must go before the device does. */
	struct FReleaseShaderMapsBeforeRHIExit
	{
		FDelegateHandle Handle;
		// Registers the reset at static initialisation time; the destructor unhooks it again.
		FReleaseShaderMapsBeforeRHIExit() { Handle = GetRHIPreExitDelegate().AddStatic(&ResetGlobalShaderMaps); }
		~FReleaseShaderMapsBeforeRHIExit() { GetRHIPreExitDelegate().Remove(Handle); }
	} GReleaseShaderMapsBeforeRHIExit;

	/** Defines every shader of a platform sees before its type's ModifyCompilationEnvironment. */
	void SetPlatformDefines(EShaderPlatform Platform, EShaderFrequency Frequency, FShaderCompilerEnvironment& Environment)
	{
		// At most one of the three profile defines is true, chosen from the platform's highest
		// feature level. For example, an SM5 platform gets SM5_PROFILE 1 and the other two 0.
		const ERHIFeatureLevel::Type MaxLevel = GetMaxSupportedFeatureLevel(Platform);
		Environment.SetDefine(TEXT("SM6_PROFILE"), MaxLevel == ERHIFeatureLevel::SM6);
		Environment.SetDefine(TEXT("SM5_PROFILE"), MaxLevel == ERHIFeatureLevel::SM5);
		Environment.SetDefine(TEXT("ES3_1_PROFILE"), MaxLevel == ERHIFeatureLevel::ES3_1);
		Environment.SetDefine(TEXT("COMPILER_VULKAN"), true);
		Environment.SetDefine(TEXT("COMPUTESHADER"), Frequency == SF_Compute);
		Environment.SetDefine(TEXT("VERTEXSHADER"), Frequency == SF_Vertex);
		Environment.SetDefine(TEXT("PIXELSHADER"), Frequency == SF_Pixel);
	}

	/** Compiles, reflects and creates one permutation; null, with the reason logged, on any failure. */
	FShader* CompilePermutation(FShaderType& Type, EShaderPlatform Platform, int32 PermutationId)
	{
		const FGlobalShaderPermutationParameters Parameters(Type.GetFName(), Platform, PermutationId);
		FShaderCompilerInput Input;
		Input.VirtualSourceFilePath = Type.GetShaderFilename();
		Input.EntryPointName = Type.GetFunctionName();
		Input.Frequency = Type.GetFrequency();
		// Platform defines go in first so the type's ModifyCompilationEnvironment can override
		// them.
		SetPlatformDefines(Platform, Input.Frequency, Input.Environment);
		Type.ModifyCompilationEnvironment(Parameters, Input.Environment);

		const TCHAR* PlatformName = GetShaderPlatformName(Platform);
		// Checked before compiling so an unsupported stage costs no compile. The switch below
		// treats every remaining frequency as compute.
		if (Input.Frequency != SF_Compute && Input.Frequency != SF_Vertex && Input.Frequency != SF_Pixel)
		{
			UE_LOG(LogShaderCompilers, Error, TEXT("%s (%s): only compute, vertex and pixel shaders are supported"), Type.GetName(), *Input.VirtualSourceFilePath);
			return nullptr;
		}
		FShaderCompilerOutput Output;
		CompileShader(Input, Output);
		if (!Output.bSucceeded)
		{
			UE_LOG(LogShaderCompilers, Error, TEXT("Failed to compile %s from %s for %s:\n%s"), Type.GetName(), *Input.VirtualSourceFilePath, PlatformName, *Output.Errors);
			return nullptr;
		}
		FShader::CompiledShaderInitializerType Initializer;
		FString ReflectionError;
		if (!ReflectShader(Output.SpirV, Initializer.Reflection, ReflectionError))
		{
			UE_LOG(LogShaderCompilers, Error, TEXT("%s from %s: %s"), Type.GetName(), *Input.VirtualSourceFilePath, *ReflectionError);
			return nullptr;
		}
		// Reflection reports the stage of the entry point it found; a mismatch would send the
		// module to the wrong RHI create call.
		if (Initializer.Reflection.Frequency != Input.Frequency)
		{
			UE_LOG(LogShaderCompilers, Error, TEXT("%s from %s: the entry point %s is not of the shader type's stage"), Type.GetName(), *Input.VirtualSourceFilePath,
				*Initializer.Reflection.EntryPoint);
			return nullptr;
		}
		// The RHI validates the module before the driver sees it and logs why it refuses one.
		const TArray<FRHIShaderBinding> Bindings = Initializer.Reflection.MakeRHIBindings();
		const FString& EntryPoint = Initializer.Reflection.EntryPoint;
		bool bCreated = false;
		switch (Input.Frequency)
		{
		case SF_Vertex:
			Initializer.VertexShader = RHICreateVertexShader(Output.SpirV, EntryPoint, Bindings, Initializer.Reflection.VertexInputs);
			bCreated = Initializer.VertexShader.IsValid();
			break;
		case SF_Pixel:
			Initializer.PixelShader = RHICreatePixelShader(Output.SpirV, EntryPoint, Bindings);
			bCreated = Initializer.PixelShader.IsValid();
			break;
		default:
			Initializer.ComputeShader = RHICreateComputeShader(Output.SpirV, EntryPoint, Bindings);
			bCreated = Initializer.ComputeShader.IsValid();
			break;
		}
		if (!bCreated)
		{
			UE_LOG(LogShaderCompilers, Error, TEXT("%s from %s: the RHI refused the compiled shader"), Type.GetName(), *Input.VirtualSourceFilePath);
			return nullptr;
		}
		Initializer.Type = &Type;
		Initializer.PermutationId = PermutationId;
		Initializer.Platform = Platform;
		// The initializer carries the RHI shader and its reflection into the type's constructor.
		// The returned shader is then owned by the map that stores it.
		return Type.ConstructCompiled(Initializer);
	}
} // namespace

FGlobalShaderMap::~FGlobalShaderMap()
{
	Empty();
}

FShader* FGlobalShaderMap::GetShader(FShaderType* ShaderType, int32 PermutationId) const
{
	// Recursive, so a map method can call another while the lock is held.
	std::lock_guard<std::recursive_mutex> ScopeLock(Lock);
	for (const FEntry& Entry : Entries)
	{
		if (Entry.Type == ShaderType && Entry.PermutationId == PermutationId)
		{
			return Entry.Shader;
		}
	}
	return nullptr;
}

void FGlobalShaderMap::CompilePendingTypes()
{
	std::lock_guard<std::recursive_mutex> ScopeLock(Lock);
	if (!IsRHIInitialized())
	{
		// Nothing can be created yet; the types stay pending until there is a device.
		return;
	}
	for (FShaderType* Type : FShaderType::GetTypeList())
	{
		if (AttemptedTypes.Contains(Type))
		{
			continue;
		}
		// Marked before compiling, so a type whose permutations all fail is not recompiled on
		// every GetGlobalShaderMap call.
		AttemptedTypes.Add(Type);
		const double StartSeconds = FPlatformTime::Seconds();
		int32 NumCompiled = 0;
		for (int32 PermutationId = 0; PermutationId < Type->GetPermutationCount(); ++PermutationId)
		{
			// Permutations the type rejects for this platform get no entry, and GetShader returns
			// null for them.
			if (!Type->ShouldCompilePermutation(FGlobalShaderPermutationParameters(Type->GetFName(), Platform, PermutationId)))
			{
				continue;
			}
			if (FShader* Shader = CompilePermutation(*Type, Platform, PermutationId))
			{
				Entries.Add(FEntry{Type, PermutationId, Shader});
				++NumCompiled;
			}
		}
		if (NumCompiled > 0)
		{
			UE_LOG(LogShaderCompilers, Log, TEXT("Compiled %s (%s, %d permutation(s)) for %s in %.2f ms"), Type->GetName(), Type->GetShaderFilename(),
				NumCompiled, GetShaderPlatformName(Platform), (FPlatformTime::Seconds() - StartSeconds) * 1000.0);
		}
	}
}

void FGlobalShaderMap::RemoveShaderType(const FShaderType* ShaderType)
{
	std::lock_guard<std::recursive_mutex> ScopeLock(Lock);
	// Walks backwards so RemoveAt never shifts an entry not yet visited.
	for (int32 Index = Entries.Num() - 1; Index >= 0; --Index)
	{
		if (Entries[Index].Type == ShaderType)
		{
			delete Entries[Index].Shader;
			Entries.RemoveAt(Index);
		}
	}
	// Clearing the mark lets the type compile afresh if it is registered again.
	AttemptedTypes.Remove(ShaderType);
}

void FGlobalShaderMap::Empty()
{
	std::lock_guard<std::recursive_mutex> ScopeLock(Lock);
	for (FEntry& Entry : Entries)
	{
		delete Entry.Shader;
	}
	Entries.Empty();
	AttemptedTypes.Empty();
}

FGlobalShaderMap* GetGlobalShaderMap(ERHIFeatureLevel::Type FeatureLevel)
{
	// Levels at or above the RHI maximum use the current shader platform; lower levels use that
	// level's own platform.
	const EShaderPlatform Platform = FeatureLevel >= GMaxRHIFeatureLevel ? GMaxRHIShaderPlatform : GetFeatureLevelShaderPlatform(FeatureLevel);
	check(Platform < SP_NumPlatforms);
	FGlobalShaderMap* Map = nullptr;
	{
		FGlobalShaderMaps& Maps = GetMaps();
		std::lock_guard<std::mutex> ScopeLock(Maps.Mutex);
		if (!Maps.Maps[Platform])
		{
			Maps.Maps[Platform] = new FGlobalShaderMap(Platform);
		}
		Map = Maps.Maps[Platform];
	}
	// Runs outside the registry mutex, so a long compile does not hold up lookups of maps for
	// other platforms.
	Map->CompilePendingTypes();
	return Map;
}

void ResetGlobalShaderMaps()
{
	FGlobalShaderMaps& Maps = GetMaps();
	std::lock_guard<std::mutex> ScopeLock(Maps.Mutex);
	// Empties the maps but keeps them, so pointers already handed out stay valid and their types
	// compile again on the next lookup.
	for (FGlobalShaderMap* Map : Maps.Maps)
	{
		if (Map)
		{
			Map->Empty();
		}
	}
}

void RemoveShaderTypeFromGlobalShaderMaps(const FShaderType* ShaderType)
{
	FGlobalShaderMaps& Maps = GetMaps();
	std::lock_guard<std::mutex> ScopeLock(Maps.Mutex);
	for (FGlobalShaderMap* Map : Maps.Maps)
	{
		if (Map)
		{
			Map->RemoveShaderType(ShaderType);
		}
	}
}
