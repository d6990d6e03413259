#pragma once

#include "Delegates/Delegate.h"
#include "Input/Reply.h"
#include "Types/SlateEnums.h"
#include "Widgets/DeclarativeSyntaxSupport.h"
#include "Widgets/SCompoundWidget.h"

DECLARE_DELEGATE_RetVal(FReply, FOnClicked);

/** A clickable button with a text or a content widget. */
class SLATE_API SButton : public SCompoundWidget
{
public:
	SLATE_BEGIN_ARGS(SButton)
		: _HAlign(HAlign_Fill), _VAlign(VAlign_Fill) {}
	SLATE_ATTRIBUTE(FText, Text);
	SLATE_STYLE_ARGUMENT(FButtonStyle, ButtonStyle);
	SLATE_STYLE_ARGUMENT(FTextBlockStyle, TextStyle);
	SLATE_ARGUMENT(EHorizontalAlignment, HAlign);
	SLATE_ARGUMENT(EVerticalAlignment, VAlign);
	SLATE_EVENT(FOnClicked, OnClicked);
	SLATE_DEFAULT_SLOT(FArguments, Content);
	SLATE_END_ARGS()

	void Construct(const FArguments& InArgs);
	/** Runs OnClicked as a click would: only while the button is enabled. Returns the handler's reply. */
	FReply Click();
	/** The names of the button's and its text's styles in the application style; None for the defaults. */
	FName GetButtonStyleName() const { return ButtonStyleName; }
	FName GetTextStyleName() const { return TextStyleName; }
	EHorizontalAlignment GetHAlign() const { return HAlign; }
	EVerticalAlignment GetVAlign() const { return VAlign; }

	//~ Begin SWidget Interface
	virtual FString GetReadableText() const override { return Text.Get(FText::GetEmpty()).ToString(); }
	//~ End SWidget Interface

private:
	TAttribute<FText> Text;
	FOnClicked OnClicked;
	FName ButtonStyleName;
	FName TextStyleName;
	EHorizontalAlignment HAlign = HAlign_Fill;
	EVerticalAlignment VAlign = VAlign_Fill;
};
