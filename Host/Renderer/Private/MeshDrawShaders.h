#pragma once

#include "GlobalShader.h"
#include "ShaderParameterMacros.h"
#include "ShaderParameterStruct.h"

/** Places a mesh's position stream in clip space and carries its normal to world space. */
class FMeshDrawVS : public FGlobalShader
{
	DECLARE_GLOBAL_SHADER(FMeshDrawVS);
	SHADER_USE_PARAMETER_STRUCT(FMeshDrawVS, FGlobalShader);

	BEGIN_SHADER_PARAMETER_STRUCT(FParameters, )
		SHADER_PARAMETER(FMatrix44f, LocalToWorld)
		SHADER_PARAMETER(FMatrix44f, LocalToWorldInverseTranspose)
		SHADER_PARAMETER(FMatrix44f, WorldToClip)
	END_SHADER_PARAMETER_STRUCT()
};

/** The base colour under one directional light and an ambient term, or unlit for lines. */
class FMeshDrawPS : public FGlobalShader
{
	DECLARE_GLOBAL_SHADER(FMeshDrawPS);
	SHADER_USE_PARAMETER_STRUCT(FMeshDrawPS, FGlobalShader);

	BEGIN_SHADER_PARAMETER_STRUCT(FParameters, )
		SHADER_PARAMETER(FVector4f, BaseColor)
		SHADER_PARAMETER(FVector3f, DirectionToLight)
		SHADER_PARAMETER(float, Ambient)
		SHADER_PARAMETER(float, Unlit)
	END_SHADER_PARAMETER_STRUCT()
};
