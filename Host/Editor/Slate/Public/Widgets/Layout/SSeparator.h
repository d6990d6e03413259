#pragma once

#include "Widgets/DeclarativeSyntaxSupport.h"
#include "Widgets/SCompoundWidget.h"

/** A horizontal line between the widgets above and below it. */
class SLATE_API SSeparator : public SLeafWidget
{
public:
	SLATE_BEGIN_ARGS(SSeparator)
		: _Thickness(3.0f) {}
	SLATE_ARGUMENT(float, Thickness);
	SLATE_END_ARGS()

	void Construct(const FArguments& InArgs) { Thickness = InArgs._Thickness; }
	float GetThickness() const { return Thickness; }

private:
	float Thickness = 3.0f;
};
