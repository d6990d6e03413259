/*
 * Declares a compound widget that takes one content slot, a brush pointer and a padding through
 * its declaration arguments; the getters return the stored brush and padding.
 */
#pragma once

#include "Layout/Margin.h"
#include "Widgets/DeclarativeSyntaxSupport.h"
#include "Widgets/SCompoundWidget.h"

struct FSlateBrush;

/** Draws a brush behind one child, inset by a padding. */
class SLATE_API SBorder : public SCompoundWidget
{
public:
	/* Unless set, the brush is null and the padding is two units on every side. */
	SLATE_BEGIN_ARGS(SBorder)
		: _BorderImage(nullptr), _Padding(FMargin(2.0f)) {}
	SLATE_ARGUMENT(const FSlateBrush*, BorderImage);
	SLATE_ARGUMENT(FMargin, Padding);
	SLATE_DEFAULT_SLOT(FArguments, Content);
	SLATE_END_ARGS()

	void Construct(const FArguments& InArgs);
	const FSlateBrush* GetBorderImage() const { return BorderImage; }
	const FMargin& GetPadding() const { return Padding; }

private:
	const FSlateBrush* BorderImage = nullptr;
	FMargin Padding;
};
