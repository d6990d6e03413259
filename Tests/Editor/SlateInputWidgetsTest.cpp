/*
 * Exercises the Slate test driver against live input widgets. A form is built from a check box, a
 * text box, a spin box and buttons, and the driver's text description of the widget tree is
 * checked before and after the tests act on it. Toggle, CommitText and SetValue act on a widget
 * and report whether it accepted the operation, so the wrong widget type or a disabled widget
 * yields false and nothing changes. The last test reaches fields and buttons through the label
 * text near them instead of through held references.
 */
#include "PropertyCustomizationHelpers.h"
#include "Tests/SlateTestDriver.h"
#include "Widgets/Input/SButton.h"
#include "Widgets/Input/SCheckBox.h"
#include "Widgets/Input/SEditableTextBox.h"
#include "Widgets/Input/SFilePathPicker.h"
#include "Widgets/Input/SSpinBox.h"
#include "Widgets/Layout/SBox.h"
#include "Widgets/SBoxPanel.h"
#include "Widgets/Text/STextBlock.h"

#include <gtest/gtest.h>

namespace
{
	/** What a person changed on the form, as its handlers heard it. */
	struct FFormState
	{
		// Starts false so the first tree description shows the check box as unchecked; the
		// IsChecked lambda reads it on each query, so later descriptions follow what Toggle wrote.
		bool bNanite = false;
		FString Name;
		// Starts at 2, inside the spin box's 0..4 range, which is the value the first description
		// expects.
		int32 Level = 2;
		// Counts only commits made with Enter; the test sees 1 after one CommitText, so the driver
		// commits as OnEnter.
		int32 Commits = 0;
	};

	/**
	 * +-------------------------------+
	 * | [ ] Nanite                    |
	 * | Name: [..........]            |
	 * | Level: [2] (0..4)             |
	 * | [Cook] [Cancel (disabled)]    |
	 * +-------------------------------+
	 */
	TSharedRef<SWidget> MakeForm(FFormState& State)
	{
		// Every lambda captures State by reference, so State must outlive the returned tree; the
		// check box and spin box show values read back from State rather than values of their own.
		return SNew(SVerticalBox)
			+ SVerticalBox::Slot().AutoHeight()[SNew(SCheckBox)
													.IsChecked_Lambda([&State]() { return State.bNanite ? ECheckBoxState::Checked : ECheckBoxState::Unchecked; })
													.OnCheckStateChanged_Lambda([&State](ECheckBoxState NewState) {
														State.bNanite = NewState == ECheckBoxState::Checked;
													})[SNew(STextBlock).Text(INVTEXT("Nanite"))]]
			+ SVerticalBox::Slot().AutoHeight()[SNew(SEditableTextBox).OnTextCommitted_Lambda([&State](const FText& Text, ETextCommit::Type Commit) {
				  // Name is stored on any commit type, while only Enter adds to Commits.
				  State.Name = Text.ToString();
				  State.Commits += Commit == ETextCommit::OnEnter ? 1 : 0;
			  })]
			+ SVerticalBox::Slot().AutoHeight()[SNew(SSpinBox<int32>)
													.Value_Lambda([&State]() { return State.Level; })
													.MinValue(TOptional<int32>(0))
													.MaxValue(TOptional<int32>(4))
													.OnValueCommitted_Lambda([&State](int32 Value, ETextCommit::Type) { State.Level = Value; })]
			+ SVerticalBox::Slot().AutoHeight()[SNew(SHorizontalBox) + SHorizontalBox::Slot().AutoWidth()[SNew(SButton).Text(INVTEXT("Cook"))]
				+ SHorizontalBox::Slot().AutoWidth()[SNew(SButton).Text(INVTEXT("Cancel")).IsEnabled(false)]];
	}
} // namespace

TEST(SlateInputWidgets, TheDriverOperatesAFormAndTheTreeShowsItsValues)
{
	FFormState State;
	const TSharedRef<SWidget> Form = MakeForm(State);
	// Each child is indented two spaces per depth; a button made with Text shows an SNullWidget
	// child because its label is not a child widget, and the disabled button is marked disabled.
	EXPECT_EQ(FSlateTestDriver::DescribeWidgetTree(Form), FString(TEXT("SVerticalBox\n"
																	   "  SCheckBox value=unchecked\n"
																	   "    STextBlock \"Nanite\"\n"
																	   "  SEditableTextBox value=\"\"\n"
																	   "  SSpinBox<int32> value=2\n"
																	   "  SHorizontalBox\n"
																	   "    SButton \"Cook\"\n"
																	   "      SNullWidget\n"
																	   "    SButton \"Cancel\" disabled\n"
																	   "      SNullWidget\n")));

	// FindByType returns matches in tree order, and [0] is the only check box; Toggle flips it
	// from unchecked to checked through OnCheckStateChanged.
	ASSERT_TRUE(FSlateTestDriver::Toggle(FSlateTestDriver::FindByType(Form, TEXT("SCheckBox"))[0]));
	EXPECT_TRUE(State.bNanite);
	ASSERT_TRUE(FSlateTestDriver::CommitText(FSlateTestDriver::FindByType(Form, TEXT("SEditableTextBox"))[0], INVTEXT("SI_Hero")));
	EXPECT_EQ(State.Name, FString(TEXT("SI_Hero")));
	EXPECT_EQ(State.Commits, 1);
	const TSharedRef<SWidget> Level = FSlateTestDriver::FindByType(Form, TEXT("SSpinBox<int32>"))[0];
	// 9 lies above MaxValue 4, so the committed value is clamped to 4; below, -3 under MinValue 0
	// lands on 0.
	ASSERT_TRUE(FSlateTestDriver::SetValue(Level, 9));
	EXPECT_EQ(State.Level, 4);
	ASSERT_TRUE(FSlateTestDriver::SetValue(Level, -3));
	EXPECT_EQ(State.Level, 0);
	// An operation that does not fit the widget type is refused: SetValue on a check box and
	// Toggle on a button both return false.
	EXPECT_FALSE(FSlateTestDriver::SetValue(FSlateTestDriver::FindByType(Form, TEXT("SCheckBox"))[0], 1));
	// FindByText gives a pointer; ToSharedRef needs a match, which the button's own "Cook" text
	// provides.
	EXPECT_FALSE(FSlateTestDriver::Toggle(FSlateTestDriver::FindByText(Form, TEXT("Cook")).ToSharedRef()));

	// The description reads values through the bound lambdas, so it shows what the handlers wrote.
	const FString After = FSlateTestDriver::DescribeWidgetTree(Form);
	EXPECT_NE(After.Find(TEXT("SCheckBox value=checked")), INDEX_NONE) << TCHAR_TO_UTF8(*After);
	EXPECT_NE(After.Find(TEXT("SSpinBox<int32> value=0")), INDEX_NONE) << TCHAR_TO_UTF8(*After);
}

TEST(SlateInputWidgets, UnboundWidgetsKeepWhatWasEnteredAndDisabledOnesRefuse)
{
	// With no IsChecked binding the check box keeps its own state, so Toggle changes what
	// IsChecked reports.
	const TSharedRef<SCheckBox> Check = SNew(SCheckBox);
	EXPECT_TRUE(FSlateTestDriver::Toggle(Check));
	EXPECT_TRUE(Check->IsChecked());
	const TSharedRef<SEditableTextBox> Text = SNew(SEditableTextBox).Text(INVTEXT("old"));
	EXPECT_TRUE(FSlateTestDriver::CommitText(Text, INVTEXT("new")));
	EXPECT_EQ(Text->GetText().ToString(), FString(TEXT("new")));
	// MaxValue 2.0 clamps the committed 3.0, so the unbound spin box holds 2.0.
	const TSharedRef<SSpinBox<float>> Spin = SNew(SSpinBox<float>).Value(1.5f).MaxValue(TOptional<float>(2.0f));
	EXPECT_TRUE(FSlateTestDriver::SetValue(Spin, 3.0));
	EXPECT_EQ(Spin->GetValue(), 2.0f);

	// A disabled widget refuses the operation: Toggle and CommitText return false and each widget
	// keeps its initial value.
	const TSharedRef<SCheckBox> Disabled = SNew(SCheckBox).IsEnabled(false);
	EXPECT_FALSE(FSlateTestDriver::Toggle(Disabled));
	EXPECT_FALSE(Disabled->IsChecked());
	const TSharedRef<SEditableTextBox> DisabledText = SNew(SEditableTextBox).IsEnabled(false);
	EXPECT_FALSE(FSlateTestDriver::CommitText(DisabledText, INVTEXT("x")));
	EXPECT_TRUE(DisabledText->GetText().IsEmpty());
}

TEST(SlateInputWidgets, TheDriverFindsFieldsAndButtonsByTheirLabels)
{
	/**
	 * +---------------------+
	 * | [ ] Nanite          |
	 * | Level [2]           |
	 * | Name  [.......]     |
	 * | Asset [picker]      |
	 * | Source [file] [...] |
	 * | Scale [1.5]         |
	 * | Note                |
	 * | [ ] Flip            |
	 * | [Cook] [Cancel]     |
	 * +---------------------+
	 * "Cook" is a text block inside its button; "Cancel" is the button's own text. "Note" has no field of
	 * its own: the check box after it shows its own label.
	 */
	const auto LabelledRow = [](const TCHAR* Label, const TSharedRef<SWidget>& Field) {
		// The label comes first and the field sits inside an SBox second, so a lookup by label
		// must look past the label's sibling box to reach the field.
		return SNew(SHorizontalBox) + SHorizontalBox::Slot().AutoWidth()[SNew(STextBlock).Text(FText::FromString(Label))]
			+ SHorizontalBox::Slot().AutoWidth()[SNew(SBox)[Field]];
	};
	const TSharedRef<SWidget> Form = SNew(SVerticalBox) + SVerticalBox::Slot().AutoHeight()[SNew(SCheckBox)[SNew(STextBlock).Text(INVTEXT("Nanite"))]]
		+ SVerticalBox::Slot().AutoHeight()[LabelledRow(TEXT("Level"), SNew(SSpinBox<int32>).Value(2))]
		+ SVerticalBox::Slot().AutoHeight()[LabelledRow(TEXT("Name"), SNew(SEditableTextBox))]
		+ SVerticalBox::Slot().AutoHeight()[LabelledRow(TEXT("Asset"), SNew(SObjectPropertyEntryBox).ObjectPath(FString(TEXT("/Game/A.A"))))]
		+ SVerticalBox::Slot().AutoHeight()[LabelledRow(TEXT("Source"), SNew(SFilePathPicker))]
		+ SVerticalBox::Slot().AutoHeight()[LabelledRow(TEXT("Scale"), SNew(SSpinBox<float>).Value(1.5f))]
		+ SVerticalBox::Slot().AutoHeight()[SNew(STextBlock).Text(INVTEXT("Note"))]
		+ SVerticalBox::Slot().AutoHeight()[SNew(SCheckBox)[SNew(STextBlock).Text(INVTEXT("Flip"))]]
		+ SVerticalBox::Slot().AutoHeight()[SNew(SHorizontalBox) + SHorizontalBox::Slot().AutoWidth()[SNew(SButton)[SNew(STextBlock).Text(INVTEXT("Cook"))]]
			+ SHorizontalBox::Slot().AutoWidth()[SNew(SButton).Text(INVTEXT("Cancel"))]];

	// ValueType and ButtonType give the widget type that FindValueWidget and FindButton must
	// return for Label; nullptr means that lookup must find nothing.
	struct FCase
	{
		const TCHAR* Label;
		const TCHAR* ValueType;
		const TCHAR* ButtonType;
	};
	// "Note" expects no value widget although a check box follows it, because that check box
	// carries its own "Flip" label; "Missing" matches nothing at all.
	const FCase Cases[] = {
		{TEXT("Nanite"), TEXT("SCheckBox"), nullptr},
		{TEXT("Level"), TEXT("SSpinBox<int32>"), nullptr},
		{TEXT("Name"), TEXT("SEditableTextBox"), nullptr},
		{TEXT("Asset"), TEXT("SObjectPropertyEntryBox"), nullptr},
		{TEXT("Source"), TEXT("SFilePathPicker"), nullptr},
		{TEXT("Scale"), TEXT("SSpinBox<float>"), nullptr},
		{TEXT("Note"), nullptr, nullptr},
		{TEXT("Flip"), TEXT("SCheckBox"), nullptr},
		{TEXT("Cook"), nullptr, TEXT("SButton")},
		{TEXT("Cancel"), nullptr, TEXT("SButton")},
		{TEXT("Missing"), nullptr, nullptr},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(TCHAR_TO_UTF8(Case.Label));
		const TSharedPtr<SWidget> Value = FSlateTestDriver::FindValueWidget(Form, Case.Label);
		// An assertion ends the test at the first label whose lookup result is wrongly present or
		// absent, before an empty pointer could be dereferenced.
		ASSERT_EQ(Value.IsValid(), Case.ValueType != nullptr);
		if (Value)
		{
			EXPECT_EQ(Value->GetType(), FName(Case.ValueType));
		}
		const TSharedPtr<SWidget> Button = FSlateTestDriver::FindButton(Form, Case.Label);
		ASSERT_EQ(Button.IsValid(), Case.ButtonType != nullptr);
		if (Button)
		{
			EXPECT_EQ(Button->GetType(), FName(Case.ButtonType));
			// FindByText returns the widget that owns the text: for "Cancel" that is the button
			// itself, for "Cook" the inner text block, so only "Cancel" compares equal.
			EXPECT_EQ(FSlateTestDriver::FindByText(Form, Case.Label) == Button, FString(Case.Label) == TEXT("Cancel"));
		}
	}
	// The changed value appears in the tree description, so the lookup returned the spin box that
	// lives in Form.
	ASSERT_TRUE(FSlateTestDriver::SetValue(FSlateTestDriver::FindValueWidget(Form, TEXT("Level")).ToSharedRef(), 3));
	EXPECT_NE(FSlateTestDriver::DescribeWidgetTree(Form).Find(TEXT("SSpinBox<int32> value=3")), INDEX_NONE);
}
