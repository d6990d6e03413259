#pragma once

#include "Delegates/Delegate.h"
#include "Types/SlateEnums.h"
#include "Widgets/DeclarativeSyntaxSupport.h"
#include "Widgets/SCompoundWidget.h"

DECLARE_DELEGATE_OneParam(FOnTextChanged, const FText&);
DECLARE_DELEGATE_TwoParams(FOnTextCommitted, const FText&, ETextCommit::Type);

/** A one-line text field. */
class SLATE_API SEditableTextBox : public SLeafWidget
{
public:
	SLATE_BEGIN_ARGS(SEditableTextBox) {}
	SLATE_ATTRIBUTE(FText, Text);
	SLATE_ATTRIBUTE(FText, HintText);
	SLATE_EVENT(FOnTextChanged, OnTextChanged);
	SLATE_EVENT(FOnTextCommitted, OnTextCommitted);
	SLATE_END_ARGS()

	void Construct(const FArguments& InArgs);
	/** What the field shows: the text typed since the last commit, else its bound text. */
	FText GetText() const;
	/** Types NewText and commits it with Enter, as a person would: only while enabled. */
	bool CommitText(const FText& NewText);

	//~ Begin SWidget Interface
	virtual FString GetReadableValue() const override { return FString::Printf(TEXT("\"%s\""), *GetText().ToString()); }
	//~ End SWidget Interface

private:
	TAttribute<FText> BoundText;
	TAttribute<FText> HintText;
	FOnTextChanged OnTextChanged;
	FOnTextCommitted OnTextCommitted;
};
