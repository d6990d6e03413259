#pragma once

#include "CoreMinimal.h"
#include "RHIDefinitions.h"

RENDERCORE_API DECLARE_LOG_CATEGORY_EXTERN(LogShaderCompilers, Log, All)

/** The shader formats this host compiles for; all of them are Vulkan SPIR-V. */
enum EShaderPlatform : uint16
{
	SP_VULKAN_ES3_1_ANDROID = 0,
	SP_VULKAN_PCES3_1 = 1,
	SP_VULKAN_SM5 = 2,
	SP_VULKAN_SM6 = 3,
	SP_NumPlatforms = 4,
};

/** The platform shaders are compiled for: follows GMaxRHIFeatureLevel (see GetFeatureLevelShaderPlatform). */
extern RENDERCORE_API EShaderPlatform GMaxRHIShaderPlatform;

RENDERCORE_API ERHIFeatureLevel::Type GetMaxSupportedFeatureLevel(EShaderPlatform Platform);
/** Whether shaders compiled for Platform may use everything of FeatureLevel. */
RENDERCORE_API bool IsFeatureLevelSupported(EShaderPlatform Platform, ERHIFeatureLevel::Type FeatureLevel);
/** The Vulkan platform whose maximum level is FeatureLevel. */
RENDERCORE_API EShaderPlatform GetFeatureLevelShaderPlatform(ERHIFeatureLevel::Type FeatureLevel);
RENDERCORE_API const TCHAR* GetShaderPlatformName(EShaderPlatform Platform);

/** The engine's shader compiler flags. This host's compiler records them; none changes its output. */
enum ECompilerFlags
{
	CFLAG_PreferFlowControl = 0,
	CFLAG_Debug,
	CFLAG_AvoidFlowControl,
	CFLAG_SkipValidation,
	CFLAG_StandardOptimization,
	CFLAG_ForceOptimization,
	CFLAG_GenerateSymbols,
	CFLAG_ExtraShaderData,
	CFLAG_AllowUniqueSymbols,
	CFLAG_NoFastMath,
	CFLAG_ZeroInitialise,
	CFLAG_BoundsChecking,
	CFLAG_ForceRemoveUnusedInterpolators,
	CFLAG_VertexToGeometryShader,
	CFLAG_VertexToPrimitiveShader,
	CFLAG_VertexUseAutoCulling,
	CFLAG_Archive,
	CFLAG_UsesExternalTexture,
	CFLAG_UseEmulatedUB,
	CFLAG_WaveOperations,
	CFLAG_ForceDXC,
	CFLAG_SkipOptimizations,
	CFLAG_SkipOptimizationsDXC,
	CFLAG_AllowTypedUAVLoads,
	CFLAG_Wave32,
	CFLAG_AllowRealTypes,
	CFLAG_DisableSourceStripping,
	CFLAG_HLSL2021,
	CFLAG_Max,
};
static_assert(CFLAG_Max <= 64, "FShaderCompilerFlags keeps the flags in one 64-bit word");

/** A set of ECompilerFlags. */
struct FShaderCompilerFlags
{
	FShaderCompilerFlags() = default;
	explicit FShaderCompilerFlags(uint64 InData)
		: Data(InData) {}

	void Add(uint32 InFlag) { Data |= uint64(1) << InFlag; }
	void Remove(uint32 InFlag) { Data &= ~(uint64(1) << InFlag); }
	bool Contains(uint32 InFlag) const { return (Data & (uint64(1) << InFlag)) != 0; }
	void Append(const FShaderCompilerFlags& Other) { Data |= Other.Data; }
	uint64 GetData() const { return Data; }

private:
	uint64 Data = 0;
};

/** Preprocessor definitions and flags a shader is compiled with. */
class RENDERCORE_API FShaderCompilerEnvironment
{
public:
	void SetDefine(const TCHAR* Name, const TCHAR* Value);
	void SetDefine(const TCHAR* Name, const FString& Value) { SetDefine(Name, *Value); }
	void SetDefine(const TCHAR* Name, int32 Value);
	void SetDefine(const TCHAR* Name, uint32 Value);
	/** Defined as 1 or 0, as the engine does. */
	void SetDefine(const TCHAR* Name, bool Value);

	/** Definitions in the order first set; a later SetDefine of the same name replaces the value. */
	const TArray<TPair<FString, FString>>& GetDefinitions() const { return Definitions; }
	/** The value of Name, or null when it is not defined. */
	const FString* FindDefine(const TCHAR* Name) const;

	FShaderCompilerFlags CompilerFlags;

private:
	TArray<TPair<FString, FString>> Definitions;
};

/**
 * Maps a virtual shader directory ("/Plugin/Corvane") to a real folder, so that
 * "/Plugin/Corvane/Private/X.usf" names a file in it. A directory already mapped is refused with
 * an ensure. The virtual path starts with '/' and has no trailing '/'.
 */
RENDERCORE_API void AddShaderSourceDirectoryMapping(const FString& VirtualShaderDirectory, const FString& RealShaderDirectory);
RENDERCORE_API const TMap<FString, FString>& AllShaderSourceDirectoryMappings();
/** Forgets every mapping, then maps "/Engine" again (shutdown and tests). */
RENDERCORE_API void ResetAllShaderSourceDirectoryMappings();
/**
 * The real file of a virtual shader path, by its longest mapped directory. False when no mapping
 * covers it; the file itself is not checked.
 */
RENDERCORE_API bool ResolveVirtualShaderPath(const FString& VirtualFilePath, FString& OutRealFilePath);

/** Whether debug view modes (wireframe among them) may be used; they are in every build of this host. */
RENDERCORE_API bool AllowDebugViewmodes();
