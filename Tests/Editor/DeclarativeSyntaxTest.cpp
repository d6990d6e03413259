/*
 * Checks that Slate's SNew and SAssignNew builder chains produce widgets whose attributes, slot
 * content and click handlers behave as declared. A lambda-bound attribute is expected to be
 * evaluated again on every read, so changing the captured local changes what the widget reports.
 * Attributes that are never set are expected to fall back to enabled and visible.
 */
#include "Widgets/DeclarativeSyntaxSupport.h"
#include "Widgets/Input/SButton.h"
#include "Widgets/Layout/SBox.h"
#include "Widgets/Text/STextBlock.h"

#include <gtest/gtest.h>

TEST(SlateDeclarativeSyntax, AttributesAreReadWhenAsked)
{
	int32 Count = 1;
	// Text_Lambda captures Count by reference, so the text is computed from the lambda on each
	// read rather than fixed at construction; Count must outlive Text.
	const TSharedRef<STextBlock> Text = SNew(STextBlock).Text_Lambda([&Count]() { return FText::AsNumber(Count); }).ToolTipText(INVTEXT("tip"));
	EXPECT_EQ(Text->GetType(), FName(TEXT("STextBlock")));
	EXPECT_EQ(Text->GetReadableText(), FString(TEXT("1")));
	Count = 7;
	EXPECT_EQ(Text->GetReadableText(), FString(TEXT("7")));
	EXPECT_EQ(Text->GetToolTipText().ToString(), FString(TEXT("tip")));
	EXPECT_TRUE(Text->IsEnabled());
	EXPECT_EQ(Text->GetVisibility(), EVisibility::Visible);
}

TEST(SlateDeclarativeSyntax, SlotContentBecomesTheChildAndAssignNewExposesTheWidget)
{
	TSharedPtr<STextBlock> Inner;
	const TSharedRef<SBox> Box = SNew(SBox).MinDesiredWidth(250.0f)[SAssignNew(Inner, STextBlock).Text(INVTEXT("inside"))];
	ASSERT_TRUE(Inner.IsValid());
	EXPECT_EQ(Box->GetMinDesiredWidth(), 250.0f);
	const TArray<TSharedRef<SWidget>> Children = Box->GetChildWidgets();
	ASSERT_EQ(Children.Num(), 1);
	// The child is compared by address, so the slot holds the very widget SAssignNew stored in
	// Inner, not a copy of it.
	EXPECT_EQ(&Children[0].Get(), static_cast<SWidget*>(Inner.Get()));
	EXPECT_EQ(Children[0]->GetReadableText(), FString(TEXT("inside")));

	// An SBox given no slot content still reports one child, of type SNullWidget, which is why
	// indexing [0] on the next line is expected to be valid.
	const TSharedRef<SBox> Empty = SNew(SBox);
	EXPECT_EQ(Empty->GetChildWidgets()[0]->GetType(), FName(TEXT("SNullWidget")));
}

TEST(SlateDeclarativeSyntax, ButtonClicksOnlyWhileEnabled)
{
	bool bEnabled = false;
	int32 Clicks = 0;
	const TSharedRef<SButton> Button = SNew(SButton)
										   .Text(INVTEXT("Go"))
										   .IsEnabled(TAttribute<bool>::CreateLambda([&bEnabled]() { return bEnabled; }))
										   .OnClicked_Lambda([&Clicks]() {
											   ++Clicks;
											   return FReply::Handled();
										   });
	EXPECT_EQ(Button->GetReadableText(), FString(TEXT("Go")));
	// While bEnabled is false, Click returns an unhandled reply and the handler never runs, so
	// Clicks stays 0 until the attribute flips.
	EXPECT_FALSE(Button->Click().IsEventHandled());
	EXPECT_EQ(Clicks, 0);
	bEnabled = true;
	EXPECT_TRUE(Button->Click().IsEventHandled());
	EXPECT_EQ(Clicks, 1);
}
