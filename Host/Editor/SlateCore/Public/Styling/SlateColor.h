#pragma once

#include "CoreMinimal.h"
#include "Math/Color.h"

/** A colour a widget is drawn with: a given colour, or the foreground colour of its parent when none is given. */
struct FSlateColor
{
	FSlateColor() = default;
	FSlateColor(const FLinearColor& InColor)
		: SpecifiedColor(InColor), bIsSpecified(true)
	{
	}

	static FSlateColor UseForeground() { return FSlateColor(); }
	bool IsColorSpecified() const { return bIsSpecified; }
	/** The given colour; white when the colour follows the foreground. */
	const FLinearColor& GetSpecifiedColor() const { return SpecifiedColor; }

private:
	FLinearColor SpecifiedColor = FLinearColor::White;
	bool bIsSpecified = false;
};
