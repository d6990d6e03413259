#pragma once

#include "Layout/Margin.h"
#include "Types/SlateEnums.h"
#include "Widgets/DeclarativeSyntaxSupport.h"
#include "Widgets/SCompoundWidget.h"

/** Holds one child with optional size overrides. */
class SLATE_API SBox : public SCompoundWidget
{
public:
	SLATE_BEGIN_ARGS(SBox)
		: _HAlign(HAlign_Fill), _VAlign(VAlign_Fill), _Padding(FMargin(0.0f)) {}
	SLATE_ARGUMENT(EHorizontalAlignment, HAlign);
	SLATE_ARGUMENT(EVerticalAlignment, VAlign);
	SLATE_ARGUMENT(FMargin, Padding);
	SLATE_ATTRIBUTE(float, WidthOverride);
	SLATE_ATTRIBUTE(float, HeightOverride);
	SLATE_ATTRIBUTE(float, MinDesiredWidth);
	SLATE_ATTRIBUTE(float, MinDesiredHeight);
	SLATE_ATTRIBUTE(float, MaxDesiredWidth);
	SLATE_DEFAULT_SLOT(FArguments, Content);
	SLATE_END_ARGS()

	void Construct(const FArguments& InArgs);
	float GetMinDesiredWidth() const { return MinDesiredWidth.Get(0.0f); }
	/** Zero when the width is not capped. */
	float GetMaxDesiredWidth() const { return MaxDesiredWidth.Get(0.0f); }
	/** Zero when the box takes its content's width. */
	float GetWidthOverride() const { return WidthOverride.Get(0.0f); }
	/** Zero when the box takes its content's height. */
	float GetHeightOverride() const { return HeightOverride.Get(0.0f); }
	EHorizontalAlignment GetHAlign() const { return HAlign; }
	EVerticalAlignment GetVAlign() const { return VAlign; }
	const FMargin& GetPadding() const { return Padding; }

private:
	TAttribute<float> MinDesiredWidth;
	TAttribute<float> MinDesiredHeight;
	TAttribute<float> MaxDesiredWidth;
	TAttribute<float> WidthOverride;
	TAttribute<float> HeightOverride;
	EHorizontalAlignment HAlign = HAlign_Fill;
	EVerticalAlignment VAlign = VAlign_Fill;
	FMargin Padding;
};
