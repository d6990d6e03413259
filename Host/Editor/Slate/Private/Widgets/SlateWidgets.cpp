/*
 * Constructs text blocks, boxes and buttons by copying their arguments, and each wrapping widget
 * puts its content in its single child slot. SButton::Click stands in for a mouse click and is
 * what the test driver calls.
 */
#include "Widgets/Input/SButton.h"
#include "Widgets/Layout/SBox.h"
#include "Widgets/Text/STextBlock.h"

void STextBlock::Construct(const FArguments& InArgs)
{
	BoundText = InArgs._Text;
	bAutoWrapText = InArgs._AutoWrapText;
	ColorAndOpacity = InArgs._ColorAndOpacity;
	TextStyleName = InArgs._TextStyle;
	Justification = InArgs._Justification;
}

void SBox::Construct(const FArguments& InArgs)
{
	MinDesiredWidth = InArgs._MinDesiredWidth;
	MinDesiredHeight = InArgs._MinDesiredHeight;
	MaxDesiredWidth = InArgs._MaxDesiredWidth;
	WidthOverride = InArgs._WidthOverride;
	HeightOverride = InArgs._HeightOverride;
	HAlign = InArgs._HAlign;
	VAlign = InArgs._VAlign;
	Padding = InArgs._Padding;
	ChildSlot[InArgs._Content.Widget];
}

void SButton::Construct(const FArguments& InArgs)
{
	Text = InArgs._Text;
	OnClicked = InArgs._OnClicked;
	ButtonStyleName = InArgs._ButtonStyle;
	TextStyleName = InArgs._TextStyle;
	HAlign = InArgs._HAlign;
	VAlign = InArgs._VAlign;
	ChildSlot[InArgs._Content.Widget];
}

FReply SButton::Click()
{
	// A disabled button, or one with no handler, replies Unhandled, which the driver treats as a
	// failed click. Otherwise the handler's own reply is returned, so a handler that returns
	// Unhandled also counts as not clicked.
	if (!IsEnabled() || !OnClicked.IsBound())
	{
		return FReply::Unhandled();
	}
	return OnClicked.Execute();
}
