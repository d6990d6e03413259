#include "Tests/SlateTestDriver.h"

#include "Widgets/Input/SButton.h"
#include "Widgets/SWidget.h"

namespace
{
	template <typename PredicateType>
	void CollectWidgets(const TSharedRef<SWidget>& Widget, const PredicateType& Predicate, TArray<TSharedRef<SWidget>>& OutWidgets)
	{
		if (Predicate(*Widget))
		{
			OutWidgets.Add(Widget);
		}
		for (const TSharedRef<SWidget>& Child : Widget->GetChildWidgets())
		{
			CollectWidgets(Child, Predicate, OutWidgets);
		}
	}

	void DescribeWidget(const TSharedRef<SWidget>& Widget, int32 Depth, FString& OutText)
	{
		FString Line = FString::ChrN(Depth * 2, TEXT(' ')) + Widget->GetType().ToString();
		const FString Text = Widget->GetReadableText();
		if (!Text.IsEmpty())
		{
			Line += FString::Printf(TEXT(" \"%s\""), *Text);
		}
		if (!Widget->IsEnabled())
		{
			Line += TEXT(" disabled");
		}
		if (Widget->GetVisibility() == EVisibility::Collapsed || Widget->GetVisibility() == EVisibility::Hidden)
		{
			Line += TEXT(" hidden");
		}
		OutText += Line + TEXT("\n");
		for (const TSharedRef<SWidget>& Child : Widget->GetChildWidgets())
		{
			DescribeWidget(Child, Depth + 1, OutText);
		}
	}
} // namespace

TArray<TSharedRef<SWidget>> FSlateTestDriver::FindByType(const TSharedRef<SWidget>& Root, FName Type)
{
	TArray<TSharedRef<SWidget>> Found;
	CollectWidgets(
		Root, [Type](const SWidget& Widget) { return Widget.GetType() == Type; }, Found);
	return Found;
}

TSharedPtr<SWidget> FSlateTestDriver::FindByText(const TSharedRef<SWidget>& Root, const FString& Text)
{
	TArray<TSharedRef<SWidget>> Found;
	CollectWidgets(
		Root, [&Text](const SWidget& Widget) { return Widget.GetReadableText().Equals(Text, ESearchCase::CaseSensitive); }, Found);
	return Found.IsEmpty() ? TSharedPtr<SWidget>() : TSharedPtr<SWidget>(Found[0]);
}

bool FSlateTestDriver::Click(const TSharedRef<SWidget>& Widget)
{
	if (Widget->GetType() != FName(TEXT("SButton")) || Widget->GetVisibility() != EVisibility::Visible)
	{
		return false;
	}
	return StaticCastSharedRef<SButton>(Widget)->Click().IsEventHandled();
}

FString FSlateTestDriver::DescribeWidgetTree(const TSharedRef<SWidget>& Root)
{
	FString Text;
	DescribeWidget(Root, 0, Text);
	return Text;
}
