#include "Tests/SlateTestDriver.h"

#include "Widgets/Input/SButton.h"
#include "Widgets/Input/SCheckBox.h"
#include "Widgets/Input/SEditableTextBox.h"
#include "Widgets/Input/SFilePathPicker.h"
#include "Widgets/Input/SSpinBox.h"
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

	/** The widget as WidgetType when it is one, visible, of the type named; else null. */
	template <typename WidgetType>
	TSharedPtr<WidgetType> AsOperable(const TSharedRef<SWidget>& Widget, const TCHAR* TypeName)
	{
		if (Widget->GetType() != FName(TypeName) || Widget->GetVisibility() != EVisibility::Visible)
		{
			return nullptr;
		}
		return StaticCastSharedRef<WidgetType>(Widget);
	}

	void DescribeWidget(const TSharedRef<SWidget>& Widget, int32 Depth, FString& OutText)
	{
		FString Line = FString::ChrN(Depth * 2, TEXT(' ')) + Widget->GetType().ToString();
		const FString Text = Widget->GetReadableText();
		if (!Text.IsEmpty())
		{
			Line += FString::Printf(TEXT(" \"%s\""), *Text);
		}
		const FString Value = Widget->GetReadableValue();
		if (!Value.IsEmpty())
		{
			Line += FString::Printf(TEXT(" value=%s"), *Value);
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
	const TSharedPtr<SButton> Button = AsOperable<SButton>(Widget, TEXT("SButton"));
	return Button && Button->Click().IsEventHandled();
}

bool FSlateTestDriver::Toggle(const TSharedRef<SWidget>& Widget)
{
	const TSharedPtr<SCheckBox> CheckBox = AsOperable<SCheckBox>(Widget, TEXT("SCheckBox"));
	return CheckBox && CheckBox->ToggleCheckedState();
}

bool FSlateTestDriver::CommitText(const TSharedRef<SWidget>& Widget, const FText& Text)
{
	const TSharedPtr<SEditableTextBox> TextBox = AsOperable<SEditableTextBox>(Widget, TEXT("SEditableTextBox"));
	return TextBox && TextBox->CommitText(Text);
}

bool FSlateTestDriver::PickFilePath(const TSharedRef<SWidget>& Widget, const FString& Path)
{
	const TSharedPtr<SFilePathPicker> Picker = AsOperable<SFilePathPicker>(Widget, TEXT("SFilePathPicker"));
	return Picker && Picker->PickFilePath(Path);
}

bool FSlateTestDriver::SetValue(const TSharedRef<SWidget>& Widget, double Value)
{
	if (const TSharedPtr<SSpinBox<int32>> IntBox = AsOperable<SSpinBox<int32>>(Widget, TEXT("SSpinBox<int32>")))
	{
		return IntBox->SetValueAndCommit(static_cast<int32>(Value)).IsSet();
	}
	const TSharedPtr<SSpinBox<float>> FloatBox = AsOperable<SSpinBox<float>>(Widget, TEXT("SSpinBox<float>"));
	return FloatBox && FloatBox->SetValueAndCommit(static_cast<float>(Value)).IsSet();
}

FString FSlateTestDriver::DescribeWidgetTree(const TSharedRef<SWidget>& Root)
{
	FString Text;
	DescribeWidget(Root, 0, Text);
	return Text;
}
