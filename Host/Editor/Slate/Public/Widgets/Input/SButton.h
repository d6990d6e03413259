#pragma once

#include "Delegates/Delegate.h"
#include "Input/Reply.h"
#include "Widgets/DeclarativeSyntaxSupport.h"
#include "Widgets/SCompoundWidget.h"

DECLARE_DELEGATE_RetVal(FReply, FOnClicked);

/** A clickable button with a text or a content widget. */
class SLATE_API SButton : public SCompoundWidget
{
public:
	SLATE_BEGIN_ARGS(SButton) {}
	SLATE_ATTRIBUTE(FText, Text);
	SLATE_EVENT(FOnClicked, OnClicked);
	SLATE_DEFAULT_SLOT(FArguments, Content);
	SLATE_END_ARGS()

	void Construct(const FArguments& InArgs);
	/** Runs OnClicked as a click would: only while the button is enabled. Returns the handler's reply. */
	FReply Click();

	//~ Begin SWidget Interface
	virtual FString GetReadableText() const override { return Text.Get(FText::GetEmpty()).ToString(); }
	//~ End SWidget Interface

private:
	TAttribute<FText> Text;
	FOnClicked OnClicked;
};
