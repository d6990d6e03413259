#pragma once

#include "CoreMinimal.h"
#include "RHIResources.h"
#include "ShaderCore.h"
#include "ShaderParameterMacros.h"
#include "ShaderReflection.h"

#include <type_traits>

class FShaderType;
struct FGlobalShaderPermutationParameters;

/** The permutation domain of a shader with a single permutation. */
struct FShaderPermutationNone
{
	static constexpr int32 PermutationCount = 1;

	FShaderPermutationNone() = default;
	explicit FShaderPermutationNone(int32 PermutationId) { checkf(PermutationId == 0, TEXT("Invalid shader permutation id %i."), PermutationId); }
	int32 ToDimensionValueId() const { return 0; }
	static void ModifyCompilationEnvironment(FShaderCompilerEnvironment&) {}
	static bool IsValidPermutationId(int32 PermutationId) { return PermutationId == 0; }
};

/**
 * One compiled shader of a shader type: its RHI object and what reflection found in it. Owned by
 * the shader map that compiled it; callers hold it through TShaderRef.
 */
class RENDERCORE_API FShader
{
public:
	using FPermutationDomain = FShaderPermutationNone;

	/** What the compiler hands a new shader instance. */
	struct CompiledShaderInitializerType
	{
		FShaderType* Type = nullptr;
		int32 PermutationId = 0;
		EShaderPlatform Platform = SP_VULKAN_SM5;
		/** The RHI shader of the type's frequency; the others stay null. */
		FComputeShaderRHIRef ComputeShader;
		FVertexShaderRHIRef VertexShader;
		FPixelShaderRHIRef PixelShader;
		FShaderReflection Reflection;
	};

	FShader() = default;
	explicit FShader(const CompiledShaderInitializerType& Initializer) { (void)Initializer; }
	virtual ~FShader();
	FShader(const FShader&) = delete;
	FShader& operator=(const FShader&) = delete;

	FShaderType* GetType() const { return Type; }
	int32 GetPermutationId() const { return PermutationId; }
	EShaderPlatform GetShaderPlatform() const { return Platform; }
	FRHIComputeShader* GetComputeShader() const { return ComputeShader.GetReference(); }
	FRHIVertexShader* GetVertexShader() const { return VertexShader.GetReference(); }
	FRHIPixelShader* GetPixelShader() const { return PixelShader.GetReference(); }
	/** The RHI shader, whatever its stage. */
	FRHIShader* GetRHIShader() const;
	const FShaderReflection& GetReflection() const { return Reflection; }

	/** FGlobalShader's default: every permutation compiles. */
	static bool ShouldCompilePermutation(const FGlobalShaderPermutationParameters&) { return true; }
	static void ModifyCompilationEnvironment(const FGlobalShaderPermutationParameters&, FShaderCompilerEnvironment&) {}
	/** Shaders without SHADER_USE_PARAMETER_STRUCT bind nothing by struct. */
	static const FShaderParametersMetadata* GetRootParametersMetadata() { return nullptr; }

	/** Builds ShaderClass and fills in what the compiler produced (used by DECLARE_GLOBAL_SHADER). */
	template <typename ShaderClass>
	static FShader* ConstructCompiledInstanceOf(const CompiledShaderInitializerType& Initializer)
	{
		FShader* Shader = nullptr;
		if constexpr (std::is_constructible_v<ShaderClass, const CompiledShaderInitializerType&>)
		{
			Shader = new ShaderClass(Initializer);
		}
		else
		{
			Shader = new ShaderClass();
		}
		Shader->SetCompiled(Initializer);
		return Shader;
	}

private:
	void SetCompiled(const CompiledShaderInitializerType& Initializer);

	FShaderType* Type = nullptr;
	int32 PermutationId = 0;
	EShaderPlatform Platform = SP_VULKAN_SM5;
	FComputeShaderRHIRef ComputeShader;
	FVertexShaderRHIRef VertexShader;
	FPixelShaderRHIRef PixelShader;
	FShaderReflection Reflection;
};

/**
 * A shader class's static description: source file, entry point, frequency and its hooks. The
 * instance is a static object of the library that defines the class (IMPLEMENT_GLOBAL_SHADER): it
 * registers itself while the library loads and unregisters when it unloads, which also drops its
 * compiled shaders from every shader map.
 */
class RENDERCORE_API FShaderType
{
public:
	using ConstructCompiledType = FShader* (*)(const FShader::CompiledShaderInitializerType&);
	using ShouldCompilePermutationType = bool (*)(const FGlobalShaderPermutationParameters&);
	using ModifyCompilationEnvironmentType = void (*)(const FGlobalShaderPermutationParameters&, FShaderCompilerEnvironment&);
	using GetRootParametersMetadataType = const FShaderParametersMetadata* (*)();

	FShaderType(const TCHAR* InName, const TCHAR* InSourceFilename, const TCHAR* InFunctionName, EShaderFrequency InFrequency,
		int32 InTotalPermutationCount, ConstructCompiledType InConstructCompiledRef, ShouldCompilePermutationType InShouldCompilePermutationRef,
		ModifyCompilationEnvironmentType InModifyCompilationEnvironmentRef, GetRootParametersMetadataType InRootParametersMetadataRef);
	virtual ~FShaderType();
	FShaderType(const FShaderType&) = delete;
	FShaderType& operator=(const FShaderType&) = delete;

	const TCHAR* GetName() const { return Name; }
	FName GetFName() const { return FName(Name); }
	/** The virtual path of the source, e.g. "/Plugin/Corvane/Private/EvalStencil.usf". */
	const TCHAR* GetShaderFilename() const { return SourceFilename; }
	const TCHAR* GetFunctionName() const { return FunctionName; }
	EShaderFrequency GetFrequency() const { return Frequency; }
	int32 GetPermutationCount() const { return TotalPermutationCount; }
	const FShaderParametersMetadata* GetRootParametersMetadata() const { return RootParametersMetadataRef ? RootParametersMetadataRef() : nullptr; }

	bool ShouldCompilePermutation(const FGlobalShaderPermutationParameters& Parameters) const;
	void ModifyCompilationEnvironment(const FGlobalShaderPermutationParameters& Parameters, FShaderCompilerEnvironment& Environment) const;
	FShader* ConstructCompiled(const FShader::CompiledShaderInitializerType& Initializer) const { return ConstructCompiledRef(Initializer); }

	/** Every registered type, in registration order. Safe from any thread. */
	static TArray<FShaderType*> GetTypeList();
	static FShaderType* GetShaderTypeByName(const TCHAR* Name);

private:
	const TCHAR* Name;
	const TCHAR* SourceFilename;
	const TCHAR* FunctionName;
	EShaderFrequency Frequency;
	int32 TotalPermutationCount;
	ConstructCompiledType ConstructCompiledRef;
	ShouldCompilePermutationType ShouldCompilePermutationRef;
	ModifyCompilationEnvironmentType ModifyCompilationEnvironmentRef;
	GetRootParametersMetadataType RootParametersMetadataRef;
};

/** A typed handle to a shader in a shader map; null when the map has no such shader. */
template <typename ShaderType>
class TShaderRef
{
public:
	TShaderRef() = default;
	explicit TShaderRef(ShaderType* InShader)
		: Shader(InShader) {}
	template <typename OtherShaderType, typename = std::enable_if_t<std::is_convertible_v<OtherShaderType*, ShaderType*>>>
	TShaderRef(const TShaderRef<OtherShaderType>& Other)
		: Shader(Other.GetShader()) {}

	bool IsValid() const { return Shader != nullptr; }
	bool IsNull() const { return Shader == nullptr; }
	explicit operator bool() const { return IsValid(); }

	ShaderType* GetShader() const { return Shader; }
	ShaderType* operator->() const
	{
		check(Shader);
		return Shader;
	}
	ShaderType& operator*() const
	{
		check(Shader);
		return *Shader;
	}
	FShaderType* GetType() const { return Shader ? Shader->GetType() : nullptr; }
	FRHIComputeShader* GetComputeShader() const
	{
		checkf(Shader, TEXT("GetComputeShader on a null shader reference"));
		return Shader->GetComputeShader();
	}
	FRHIVertexShader* GetVertexShader() const
	{
		checkf(Shader, TEXT("GetVertexShader on a null shader reference"));
		return Shader->GetVertexShader();
	}
	FRHIPixelShader* GetPixelShader() const
	{
		checkf(Shader, TEXT("GetPixelShader on a null shader reference"));
		return Shader->GetPixelShader();
	}

private:
	ShaderType* Shader = nullptr;
};
