#pragma once

#include "Styling/SlateColor.h"
#include "Types/SlateEnums.h"
#include "Widgets/DeclarativeSyntaxSupport.h"
#include "Widgets/SCompoundWidget.h"

/** A line of text. */
class SLATE_API STextBlock : public SLeafWidget
{
public:
	SLATE_BEGIN_ARGS(STextBlock)
		: _Justification(ETextJustify::Left), _AutoWrapText(false) {}
	SLATE_ATTRIBUTE(FText, Text);
	SLATE_ATTRIBUTE(FSlateColor, ColorAndOpacity);
	SLATE_STYLE_ARGUMENT(FTextBlockStyle, TextStyle);
	SLATE_ARGUMENT(ETextJustify::Type, Justification);
	/** Breaks the text into lines at the width the block is given. */
	SLATE_ARGUMENT(bool, AutoWrapText);
	SLATE_END_ARGS()

	void Construct(const FArguments& InArgs);
	FText GetText() const { return BoundText.Get(FText::GetEmpty()); }
	void SetText(const TAttribute<FText>& InText) { BoundText = InText; }
	bool GetAutoWrapText() const { return bAutoWrapText; }
	/** The colour given, or one that follows the foreground when none was. */
	FSlateColor GetColorAndOpacity() const { return ColorAndOpacity.Get(FSlateColor::UseForeground()); }
	void SetColorAndOpacity(const TAttribute<FSlateColor>& InColorAndOpacity) { ColorAndOpacity = InColorAndOpacity; }
	/** The name of the text style in the application style; None for the default. */
	FName GetTextStyleName() const { return TextStyleName; }
	ETextJustify::Type GetJustification() const { return Justification; }

	//~ Begin SWidget Interface
	virtual FString GetReadableText() const override { return GetText().ToString(); }
	//~ End SWidget Interface

private:
	TAttribute<FText> BoundText;
	bool bAutoWrapText = false;
	TAttribute<FSlateColor> ColorAndOpacity;
	FName TextStyleName;
	ETextJustify::Type Justification = ETextJustify::Left;
};
