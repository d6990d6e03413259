#pragma once

#include "Widgets/DeclarativeSyntaxSupport.h"
#include "Widgets/SCompoundWidget.h"

/** A line of text. */
class SLATE_API STextBlock : public SLeafWidget
{
public:
	SLATE_BEGIN_ARGS(STextBlock)
		: _AutoWrapText(false) {}
	SLATE_ATTRIBUTE(FText, Text);
	/** Breaks the text into lines at the width the block is given. */
	SLATE_ARGUMENT(bool, AutoWrapText);
	SLATE_END_ARGS()

	void Construct(const FArguments& InArgs);
	FText GetText() const { return BoundText.Get(FText::GetEmpty()); }
	void SetText(const TAttribute<FText>& InText) { BoundText = InText; }
	bool GetAutoWrapText() const { return bAutoWrapText; }

	//~ Begin SWidget Interface
	virtual FString GetReadableText() const override { return GetText().ToString(); }
	//~ End SWidget Interface

private:
	TAttribute<FText> BoundText;
	bool bAutoWrapText = false;
};
