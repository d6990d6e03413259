#pragma once

#include "CoreMinimal.h"
#include "Shader.h"

#include <mutex>

/** What ShouldCompilePermutation and ModifyCompilationEnvironment are asked about. */
struct FGlobalShaderPermutationParameters
{
	FGlobalShaderPermutationParameters(FName InShaderType, EShaderPlatform InPlatform, int32 InPermutationId = 0)
		: ShaderType(InShaderType), Platform(InPlatform), PermutationId(InPermutationId) {}

	const FName ShaderType;
	const EShaderPlatform Platform;
	const int32 PermutationId;
};

/** The shader type of global shaders (one instance per shader class, see IMPLEMENT_GLOBAL_SHADER). */
class RENDERCORE_API FGlobalShaderType : public FShaderType
{
public:
	using CompiledShaderInitializerType = FShader::CompiledShaderInitializerType;
	using FShaderType::FShaderType;
};

/** Base of shaders that do not depend on a material or vertex factory. */
class RENDERCORE_API FGlobalShader : public FShader
{
public:
	using ShaderMetaType = FGlobalShaderType;

	FGlobalShader() = default;
	explicit FGlobalShader(const ShaderMetaType::CompiledShaderInitializerType& Initializer)
		: FShader(Initializer) {}

	/** By default a global shader compiles for every platform. */
	static bool ShouldCompilePermutation(const FGlobalShaderPermutationParameters&) { return true; }
	static void ModifyCompilationEnvironment(const FGlobalShaderPermutationParameters&, FShaderCompilerEnvironment&) {}
};

/**
 * The global shaders of one feature level. A type is compiled the first time the map is asked for
 * after the type registered (and only if it passes ShouldCompilePermutation for the map's
 * platform); a type that fails to compile is logged and stays absent. Thread-safe.
 */
class RENDERCORE_API FGlobalShaderMap
{
public:
	explicit FGlobalShaderMap(EShaderPlatform InPlatform)
		: Platform(InPlatform) {}
	~FGlobalShaderMap();
	FGlobalShaderMap(const FGlobalShaderMap&) = delete;
	FGlobalShaderMap& operator=(const FGlobalShaderMap&) = delete;

	EShaderPlatform GetShaderPlatform() const { return Platform; }

	/** The compiled shader, or null when the type was not compiled or failed to. */
	FShader* GetShader(FShaderType* ShaderType, int32 PermutationId = 0) const;
	bool HasShader(FShaderType* ShaderType, int32 PermutationId = 0) const { return GetShader(ShaderType, PermutationId) != nullptr; }

	template <typename ShaderType>
	TShaderRef<ShaderType> GetShader(int32 PermutationId = 0) const
	{
		return TShaderRef<ShaderType>(static_cast<ShaderType*>(GetShader(&ShaderType::GetStaticType(), PermutationId)));
	}

	/** Compiles every registered type not yet tried for this map. Called by GetGlobalShaderMap. */
	void CompilePendingTypes();
	/** Drops the shaders of one type (it unregisters) or all of them (the RHI shuts down). */
	void RemoveShaderType(const FShaderType* ShaderType);
	void Empty();

private:
	struct FEntry
	{
		const FShaderType* Type = nullptr;
		int32 PermutationId = 0;
		FShader* Shader = nullptr;
	};
	EShaderPlatform Platform;
	// Recursive: a type's hooks may look shaders up while the map compiles.
	mutable std::recursive_mutex Lock;
	TArray<FEntry> Entries;
	TSet<const FShaderType*> AttemptedTypes;
};

/**
 * The global shader map of FeatureLevel, compiling what is new since the last call. Any thread.
 * Levels above GMaxRHIFeatureLevel get the map of GMaxRHIFeatureLevel's platform.
 */
RENDERCORE_API FGlobalShaderMap* GetGlobalShaderMap(ERHIFeatureLevel::Type FeatureLevel);

/** Frees every compiled global shader; the next GetGlobalShaderMap compiles again. */
RENDERCORE_API void ResetGlobalShaderMaps();

/** A shader of a global shader map, looked up by class: TShaderMapRef<FMyCS> Shader(GetGlobalShaderMap(Level)). */
template <typename ShaderType>
class TShaderMapRef : public TShaderRef<ShaderType>
{
public:
	explicit TShaderMapRef(const typename ShaderType::ShaderMapType* ShaderMap, int32 PermutationId = 0)
		: TShaderRef<ShaderType>(Find(ShaderMap, PermutationId)) {}
	TShaderMapRef(const typename ShaderType::ShaderMapType* ShaderMap, const typename ShaderType::FPermutationDomain& PermutationVector)
		: TShaderRef<ShaderType>(Find(ShaderMap, PermutationVector.ToDimensionValueId())) {}

private:
	static TShaderRef<ShaderType> Find(const typename ShaderType::ShaderMapType* ShaderMap, int32 PermutationId)
	{
		checkf(PermutationId >= 0 && PermutationId < ShaderType::FPermutationDomain::PermutationCount, TEXT("Invalid shader permutation id %i."), PermutationId);
		return ShaderMap ? ShaderMap->template GetShader<ShaderType>(PermutationId) : TShaderRef<ShaderType>();
	}
};

/** Declares the static type of a global shader class; pair with IMPLEMENT_GLOBAL_SHADER in one .cpp. */
#define DECLARE_GLOBAL_SHADER(ShaderClass) \
public: \
	using ShaderMetaType = FGlobalShaderType; \
	using ShaderMapType = FGlobalShaderMap; \
	static ShaderMetaType& GetStaticType(); \
	static FShader* ConstructCompiledInstance(const FShader::CompiledShaderInitializerType& Initializer) \
	{ \
		return FShader::ConstructCompiledInstanceOf<ShaderClass>(Initializer); \
	}

/** Binds the shader to its FParameters struct, which SetShaderParameters binds by name. */
#define SHADER_USE_PARAMETER_STRUCT(ShaderClass, ShaderParentClass) \
public: \
	ShaderClass() = default; \
	explicit ShaderClass(const ShaderMetaType::CompiledShaderInitializerType& Initializer) \
		: ShaderParentClass(Initializer) \
	{ \
	} \
	static const FShaderParametersMetadata* GetRootParametersMetadata() \
	{ \
		return FParameters::FTypeInfo::GetStructMetadata(); \
	}

/**
 * Defines the static type: IMPLEMENT_GLOBAL_SHADER(FMyCS, "/Plugin/My/Private/My.usf", "MainCS", SF_Compute).
 * The type registers when the library loads and unregisters when it unloads.
 */
#define IMPLEMENT_GLOBAL_SHADER(ShaderClass, SourceFilename, FunctionName, Frequency) \
	ShaderClass::ShaderMetaType& ShaderClass::GetStaticType() \
	{ \
		static ShaderClass::ShaderMetaType StaticType(TEXT(#ShaderClass), TEXT(SourceFilename), TEXT(FunctionName), Frequency, \
			ShaderClass::FPermutationDomain::PermutationCount, &ShaderClass::ConstructCompiledInstance, \
			&ShaderClass::ShouldCompilePermutation, &ShaderClass::ModifyCompilationEnvironment, \
			&ShaderClass::GetRootParametersMetadata); \
		return StaticType; \
	} \
	[[maybe_unused]] static FShaderType& ANONYMOUS_VARIABLE(ShaderClass##StaticTypeRegistration) = ShaderClass::GetStaticType();
