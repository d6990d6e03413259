/*
 * Declares four-sided spacing with uniform, symmetric and per-side constructors.
 */
#pragma once

#include "CoreTypes.h"

/** Space around a widget: left, top, right, bottom. */
struct FMargin
{
	FMargin() = default;
	FMargin(float UniformMargin)
		: Left(UniformMargin), Top(UniformMargin), Right(UniformMargin), Bottom(UniformMargin) {}
	/* Horizontal sets left and right, Vertical sets top and bottom: FMargin(4, 2) gives left 4,
	   top 2, right 4, bottom 2. */
	FMargin(float Horizontal, float Vertical)
		: Left(Horizontal), Top(Vertical), Right(Horizontal), Bottom(Vertical) {}
	FMargin(float InLeft, float InTop, float InRight, float InBottom)
		: Left(InLeft), Top(InTop), Right(InRight), Bottom(InBottom) {}

	bool operator==(const FMargin& Other) const = default;

	float Left = 0.0f;
	float Top = 0.0f;
	float Right = 0.0f;
	float Bottom = 0.0f;
};
