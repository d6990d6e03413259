#pragma once

#include "CoreMinimal.h"
#include "RHI.h"
#include "ShaderCore.h"

/** Test control: lowers or restores the device's feature level for shader tests. Nothing under Source/ includes it. */
struct RENDERCORE_API FShaderTestControl
{
	/** Sets GMaxRHIFeatureLevel and GMaxRHIShaderPlatform as a device of that level would. */
	static void SetMaxFeatureLevel(ERHIFeatureLevel::Type FeatureLevel);
};

/** Lowers the feature level for its lifetime. */
class FScopedMaxFeatureLevel
{
public:
	explicit FScopedMaxFeatureLevel(ERHIFeatureLevel::Type FeatureLevel)
		: PreviousLevel(GMaxRHIFeatureLevel), PreviousPlatform(GMaxRHIShaderPlatform)
	{
		FShaderTestControl::SetMaxFeatureLevel(FeatureLevel);
	}
	~FScopedMaxFeatureLevel()
	{
		GMaxRHIFeatureLevel = PreviousLevel;
		GMaxRHIShaderPlatform = PreviousPlatform;
	}
	FScopedMaxFeatureLevel(const FScopedMaxFeatureLevel&) = delete;
	FScopedMaxFeatureLevel& operator=(const FScopedMaxFeatureLevel&) = delete;

private:
	ERHIFeatureLevel::Type PreviousLevel;
	EShaderPlatform PreviousPlatform;
};
