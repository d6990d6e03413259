/*
 * Implements the input widgets' construction and the programmatic edits that stand in for a
 * person's input. Each edit returns false on a disabled widget. Otherwise it writes the new value
 * into the widget's attribute only when that attribute holds a plain value, then fires the
 * widget's delegates. A bound attribute therefore changes only if the owner's handler updates its
 * source. SBoxPanel lists its slots' widgets in slot order for tree walks.
 */
#include "Widgets/Input/SCheckBox.h"
#include "Widgets/Input/SFilePathPicker.h"
#include "Widgets/Input/SEditableTextBox.h"
#include "Widgets/SBoxPanel.h"

TArray<TSharedRef<SWidget>> SBoxPanel::GetChildWidgets() const
{
	TArray<TSharedRef<SWidget>> Children;
	for (const FBoxPanelSlot& Slot : Slots)
	{
		Children.Add(Slot.Widget);
	}
	return Children;
}

void SCheckBox::Construct(const FArguments& InArgs)
{
	IsCheckedAttribute = InArgs._IsChecked;
	OnCheckStateChanged = InArgs._OnCheckStateChanged;
	ChildSlot[InArgs._Content.Widget];
}

bool SCheckBox::ToggleCheckedState()
{
	if (!IsEnabled())
	{
		return false;
	}
	// Undetermined counts as not checked, so toggling it gives Checked.
	const ECheckBoxState NewState = IsChecked() ? ECheckBoxState::Unchecked : ECheckBoxState::Checked;
	// Set would replace a binding with a constant, so a bound state is left for the
	// OnCheckStateChanged handler to change.
	if (!IsCheckedAttribute.IsBound())
	{
		IsCheckedAttribute.Set(NewState);
	}
	OnCheckStateChanged.ExecuteIfBound(NewState);
	return true;
}

FString SCheckBox::GetReadableValue() const
{
	switch (GetCheckedState())
	{
	case ECheckBoxState::Checked:
		return TEXT("checked");
	case ECheckBoxState::Undetermined:
		return TEXT("undetermined");
	default:
		return TEXT("unchecked");
	}
}

void SEditableTextBox::Construct(const FArguments& InArgs)
{
	BoundText = InArgs._Text;
	HintText = InArgs._HintText;
	OnTextChanged = InArgs._OnTextChanged;
	OnTextCommitted = InArgs._OnTextCommitted;
}

FText SEditableTextBox::GetText() const
{
	// An unset attribute reads as empty text.
	return BoundText.Get(FText::GetEmpty());
}

bool SEditableTextBox::CommitText(const FText& NewText)
{
	if (!IsEnabled())
	{
		return false;
	}
	if (!BoundText.IsBound())
	{
		BoundText.Set(NewText);
	}
	// The changed delegate fires before the committed one, in the same order as typing followed by
	// Enter.
	OnTextChanged.ExecuteIfBound(NewText);
	OnTextCommitted.ExecuteIfBound(NewText, ETextCommit::OnEnter);
	return true;
}

void SFilePathPicker::Construct(const FArguments& InArgs)
{
	BrowseButtonImage = InArgs._BrowseButtonImage;
	BrowseButtonStyleName = InArgs._BrowseButtonStyle;
	BrowseButtonToolTip = InArgs._BrowseButtonToolTip;
	BrowseDirectory = InArgs._BrowseDirectory;
	BrowseTitle = InArgs._BrowseTitle;
	FilePath = InArgs._FilePath;
	FileTypeFilter = InArgs._FileTypeFilter;
	bDialogReturnsFullPath = InArgs._DialogReturnsFullPath;
	IsReadOnly = InArgs._IsReadOnly;
	OnPathPicked = InArgs._OnPathPicked;
}

bool SFilePathPicker::PickFilePath(const FString& Path)
{
	// An unset IsReadOnly counts as writable.
	if (!IsEnabled() || IsReadOnly.Get(false))
	{
		return false;
	}
	// An unbound field keeps what was picked, as its text box would.
	if (!FilePath.IsBound())
	{
		FilePath.Set(Path);
	}
	OnPathPicked.ExecuteIfBound(Path);
	return true;
}
