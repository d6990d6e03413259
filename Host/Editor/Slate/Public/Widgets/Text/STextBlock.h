#pragma once

#include "Widgets/DeclarativeSyntaxSupport.h"
#include "Widgets/SCompoundWidget.h"

/** A line of text. */
class SLATE_API STextBlock : public SLeafWidget
{
public:
	SLATE_BEGIN_ARGS(STextBlock) {}
	SLATE_ATTRIBUTE(FText, Text);
	SLATE_END_ARGS()

	void Construct(const FArguments& InArgs);
	FText GetText() const { return BoundText.Get(FText::GetEmpty()); }
	void SetText(const TAttribute<FText>& InText) { BoundText = InText; }

	//~ Begin SWidget Interface
	virtual FString GetReadableText() const override { return GetText().ToString(); }
	//~ End SWidget Interface

private:
	TAttribute<FText> BoundText;
};
