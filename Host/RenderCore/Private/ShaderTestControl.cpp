#include "Tests/ShaderTestControl.h"

// Sets the platform from the level so the two globals stay consistent.
void FShaderTestControl::SetMaxFeatureLevel(ERHIFeatureLevel::Type FeatureLevel)
{
	GMaxRHIFeatureLevel = FeatureLevel;
	GMaxRHIShaderPlatform = GetFeatureLevelShaderPlatform(FeatureLevel);
}
