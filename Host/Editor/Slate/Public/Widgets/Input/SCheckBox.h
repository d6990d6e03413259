#pragma once

#include "Delegates/Delegate.h"
#include "Widgets/DeclarativeSyntaxSupport.h"
#include "Widgets/SCompoundWidget.h"

enum class ECheckBoxState : uint8
{
	Unchecked,
	Checked,
	Undetermined,
};

DECLARE_DELEGATE_OneParam(FOnCheckStateChanged, ECheckBoxState);

/** A check box with optional label content; its state comes from IsChecked when bound. */
class SLATE_API SCheckBox : public SCompoundWidget
{
public:
	SLATE_BEGIN_ARGS(SCheckBox)
		: _IsChecked(ECheckBoxState::Unchecked) {}
	SLATE_ATTRIBUTE(ECheckBoxState, IsChecked);
	SLATE_EVENT(FOnCheckStateChanged, OnCheckStateChanged);
	SLATE_DEFAULT_SLOT(FArguments, Content);
	SLATE_END_ARGS()

	void Construct(const FArguments& InArgs);
	ECheckBoxState GetCheckedState() const { return IsCheckedAttribute.Get(ECheckBoxState::Unchecked); }
	bool IsChecked() const { return GetCheckedState() == ECheckBoxState::Checked; }
	/** Flips the state as a click would: only while enabled; a bound IsChecked changes only through the handler. */
	bool ToggleCheckedState();

	//~ Begin SWidget Interface
	virtual FString GetReadableValue() const override;
	//~ End SWidget Interface

private:
	TAttribute<ECheckBoxState> IsCheckedAttribute;
	FOnCheckStateChanged OnCheckStateChanged;
};
