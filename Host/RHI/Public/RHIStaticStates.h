/*
 * Templates whose arguments fix a fixed-function state description; each distinct argument list
 * creates its state once through the RHICreate functions and returns that one object to every
 * caller. A function-local static reference keeps it alive, so the returned raw pointer stays
 * valid.
 */
#pragma once

#include "CoreMinimal.h"
#include "RHI.h"

/**
 * Fixed-function states as types, made once on first use and shared:
 * TStaticRasterizerState<FM_Wireframe, CM_None>::GetRHI(). Any thread.
 */
template <ERasterizerFillMode FillMode = FM_Solid, ERasterizerCullMode CullMode = CM_None>
class TStaticRasterizerState
{
public:
	static FRHIRasterizerState* GetRHI()
	{
		/* Function-local statics initialize once per instantiation, thread-safely in C++11, so
		   concurrent first calls create one state; <FM_Solid, CM_None> and <FM_Wireframe, CM_None>
		   each hold their own. */
		static const FRasterizerStateRHIRef State = [] {
			/* Depth bias, slope-scaled bias and the anti-aliasing flags keep their defaults: 0, 0,
			   MSAA on, line AA off. */
			FRasterizerStateInitializerRHI Initializer;
			Initializer.FillMode = FillMode;
			Initializer.CullMode = CullMode;
			return RHICreateRasterizerState(Initializer);
		}();
		return State.GetReference();
	}
};

template <bool bEnableDepthWrite = true, ECompareFunction DepthTest = CF_DepthNearOrEqual>
class TStaticDepthStencilState
{
public:
	static FRHIDepthStencilState* GetRHI()
	{
		static const FDepthStencilStateRHIRef State = [] {
			FDepthStencilStateInitializerRHI Initializer;
			Initializer.bEnableDepthWrite = bEnableDepthWrite;
			Initializer.DepthTest = DepthTest;
			return RHICreateDepthStencilState(Initializer);
		}();
		return State.GetReference();
	}
};

/** The first colour target's blending; every target blends the same. */
template <EColorWriteMask RT0ColorWriteMask = CW_RGBA, EBlendOperation RT0ColorBlendOp = BO_Add, EBlendFactor RT0ColorSrcBlend = BF_One,
	EBlendFactor RT0ColorDestBlend = BF_Zero, EBlendOperation RT0AlphaBlendOp = BO_Add, EBlendFactor RT0AlphaSrcBlend = BF_One,
	EBlendFactor RT0AlphaDestBlend = BF_Zero>
class TStaticBlendState
{
public:
	static FRHIBlendState* GetRHI()
	{
		static const FBlendStateRHIRef State = [] {
			FBlendStateInitializerRHI Initializer;
			/* Only target 0 is filled; bUseIndependentRenderTargetBlendStates stays false, so this
			   entry serves every colour target. */
			FBlendStateInitializerRHI::FRenderTarget& Target = Initializer.RenderTargets[0];
			Target.ColorWriteMask = RT0ColorWriteMask;
			Target.ColorBlendOp = RT0ColorBlendOp;
			Target.ColorSrcBlend = RT0ColorSrcBlend;
			Target.ColorDestBlend = RT0ColorDestBlend;
			Target.AlphaBlendOp = RT0AlphaBlendOp;
			Target.AlphaSrcBlend = RT0AlphaSrcBlend;
			Target.AlphaDestBlend = RT0AlphaDestBlend;
			return RHICreateBlendState(Initializer);
		}();
		return State.GetReference();
	}
};
