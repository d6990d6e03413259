/*
 * Maps the Vulkan shader platforms to feature levels and names, and keeps the macro definitions of
 * a compilation environment. Setting a name again replaces its value in place rather than adding a
 * second entry.
 */
#include "ShaderCore.h"

#include "RHI.h"

DEFINE_LOG_CATEGORY(LogShaderCompilers)

EShaderPlatform GMaxRHIShaderPlatform = SP_VULKAN_SM5;

// Both ES3.1 platforms give ES3_1 and SM6 gives SM6; SM5 and any unlisted platform fall to SM5.
ERHIFeatureLevel::Type GetMaxSupportedFeatureLevel(EShaderPlatform Platform)
{
	switch (Platform)
	{
	case SP_VULKAN_ES3_1_ANDROID:
	case SP_VULKAN_PCES3_1:
		return ERHIFeatureLevel::ES3_1;
	case SP_VULKAN_SM6:
		return ERHIFeatureLevel::SM6;
	default:
		return ERHIFeatureLevel::SM5;
	}
}

bool IsFeatureLevelSupported(EShaderPlatform Platform, ERHIFeatureLevel::Type FeatureLevel)
{
	// Relies on the feature-level enum ordering, e.g. SP_VULKAN_SM5 supports ES3_1 and SM5 but not
	// SM6.
	return FeatureLevel <= GetMaxSupportedFeatureLevel(Platform);
}

EShaderPlatform GetFeatureLevelShaderPlatform(ERHIFeatureLevel::Type FeatureLevel)
{
	if (FeatureLevel >= ERHIFeatureLevel::SM6)
	{
		return SP_VULKAN_SM6;
	}
	// ES3_1 maps to the PC platform, never to SP_VULKAN_ES3_1_ANDROID.
	return FeatureLevel >= ERHIFeatureLevel::SM5 ? SP_VULKAN_SM5 : SP_VULKAN_PCES3_1;
}

const TCHAR* GetShaderPlatformName(EShaderPlatform Platform)
{
	switch (Platform)
	{
	case SP_VULKAN_ES3_1_ANDROID: return TEXT("SP_VULKAN_ES3_1_ANDROID");
	case SP_VULKAN_PCES3_1: return TEXT("SP_VULKAN_PCES3_1");
	case SP_VULKAN_SM5: return TEXT("SP_VULKAN_SM5");
	case SP_VULKAN_SM6: return TEXT("SP_VULKAN_SM6");
	default: return TEXT("SP_Unknown");
	}
}

void FShaderCompilerEnvironment::SetDefine(const TCHAR* Name, const TCHAR* Value)
{
	check(Name && Value);
	for (TPair<FString, FString>& Definition : Definitions)
	{
		// Macro names are case-sensitive, unlike FString's default comparison.
		if (Definition.Key.Equals(Name, ESearchCase::CaseSensitive))
		{
			Definition.Value = Value;
			return;
		}
	}
	// A new name is appended, so definitions keep the order in which they were first set.
	Definitions.Add(TPair<FString, FString>(FString(Name), FString(Value)));
}

void FShaderCompilerEnvironment::SetDefine(const TCHAR* Name, int32 Value)
{
	SetDefine(Name, *FString::Printf(TEXT("%d"), Value));
}

void FShaderCompilerEnvironment::SetDefine(const TCHAR* Name, uint32 Value)
{
	// %u keeps values above INT32_MAX positive, e.g. 4000000000 rather than a negative number.
	SetDefine(Name, *FString::Printf(TEXT("%u"), Value));
}

void FShaderCompilerEnvironment::SetDefine(const TCHAR* Name, bool Value)
{
	SetDefine(Name, Value ? TEXT("1") : TEXT("0"));
}

const FString* FShaderCompilerEnvironment::FindDefine(const TCHAR* Name) const
{
	for (const TPair<FString, FString>& Definition : Definitions)
	{
		if (Definition.Key.Equals(Name, ESearchCase::CaseSensitive))
		{
			return &Definition.Value;
		}
	}
	return nullptr;
}

bool AllowDebugViewmodes()
{
	return true;
}
