#pragma once

#include "Widgets/DeclarativeSyntaxSupport.h"
#include "Widgets/SCompoundWidget.h"

/** Holds one child with optional size overrides. */
class SLATE_API SBox : public SCompoundWidget
{
public:
	SLATE_BEGIN_ARGS(SBox) {}
	SLATE_ATTRIBUTE(float, MinDesiredWidth);
	SLATE_ATTRIBUTE(float, MinDesiredHeight);
	SLATE_ATTRIBUTE(float, MaxDesiredWidth);
	SLATE_DEFAULT_SLOT(FArguments, Content);
	SLATE_END_ARGS()

	void Construct(const FArguments& InArgs);
	float GetMinDesiredWidth() const { return MinDesiredWidth.Get(0.0f); }
	/** Zero when the width is not capped. */
	float GetMaxDesiredWidth() const { return MaxDesiredWidth.Get(0.0f); }

private:
	TAttribute<float> MinDesiredWidth;
	TAttribute<float> MinDesiredHeight;
	TAttribute<float> MaxDesiredWidth;
};
