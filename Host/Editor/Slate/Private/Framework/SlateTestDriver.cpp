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

	/** A widget with the index of the widget holding it, in the order the tree prints. */
	struct FListedWidget
	{
		TSharedRef<SWidget> Widget;
		int32 ParentIndex;
	};

	void ListWidgets(const TSharedRef<SWidget>& Widget, int32 ParentIndex, TArray<FListedWidget>& OutWidgets)
	{
		const int32 Index = OutWidgets.Add({Widget, ParentIndex});
		for (const TSharedRef<SWidget>& Child : Widget->GetChildWidgets())
		{
			ListWidgets(Child, Index, OutWidgets);
		}
	}

	/** Index of the first widget showing Text, or INDEX_NONE. */
	int32 FindShowing(const TArray<FListedWidget>& Widgets, const FString& Text)
	{
		return Widgets.IndexOfByPredicate([&Text](const FListedWidget& Listed) { return Listed.Widget->GetReadableText().Equals(Text, ESearchCase::CaseSensitive); });
	}

	/** The widget at Index or the nearest one holding it that satisfies Predicate, or INDEX_NONE. */
	template <typename PredicateType>
	int32 FindSelfOrHolder(const TArray<FListedWidget>& Widgets, int32 Index, const PredicateType& Predicate)
	{
		for (; Index != INDEX_NONE; Index = Widgets[Index].ParentIndex)
		{
			if (Predicate(*Widgets[Index].Widget))
			{
				return Index;
			}
		}
		return INDEX_NONE;
	}

	/** Whether a person enters a value into the widget: a spin box of any type, a text box, a check box, a file or an asset picker. */
	bool TakesValue(const SWidget& Widget)
	{
		// The asset picker lives in PropertyEditor, above Slate, so it is known here by its name only.
		static const TArray<FName> ValueTypes = {TEXT("SEditableTextBox"), TEXT("SCheckBox"), TEXT("SFilePathPicker"), TEXT("SObjectPropertyEntryBox")};
		const FName Type = Widget.GetType();
		return ValueTypes.Contains(Type) || Type.ToString().StartsWith(TEXT("SSpinBox<"), ESearchCase::CaseSensitive);
	}

	/** Whether the widget is a text block that shows text: what a form labels its fields with. */
	bool IsLabel(const SWidget& Widget)
	{
		return Widget.GetType() == TEXT("STextBlock") && !Widget.GetReadableText().IsEmpty();
	}

	/** Whether the widget or one inside it shows text: a check box's own label, say. */
	bool ShowsText(const SWidget& Widget)
	{
		if (!Widget.GetReadableText().IsEmpty())
		{
			return true;
		}
		return Widget.GetChildWidgets().ContainsByPredicate([](const TSharedRef<SWidget>& Child) { return ShowsText(*Child); });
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

TSharedPtr<SWidget> FSlateTestDriver::FindValueWidget(const TSharedRef<SWidget>& Root, const FString& Label)
{
	TArray<FListedWidget> Widgets;
	ListWidgets(Root, INDEX_NONE, Widgets);
	const int32 LabelIndex = FindShowing(Widgets, Label);
	if (LabelIndex == INDEX_NONE)
	{
		return nullptr;
	}
	const int32 Holder = FindSelfOrHolder(Widgets, LabelIndex, &TakesValue);
	if (Holder != INDEX_NONE)
	{
		return Widgets[Holder].Widget;
	}
	// The field after the label, unless another label comes first: a field that shows a label of its own, or
	// follows one, answers to that label only.
	for (int32 Index = LabelIndex + 1; Index < Widgets.Num(); ++Index)
	{
		const SWidget& Widget = *Widgets[Index].Widget;
		if (TakesValue(Widget))
		{
			return ShowsText(Widget) ? TSharedPtr<SWidget>() : TSharedPtr<SWidget>(Widgets[Index].Widget);
		}
		if (IsLabel(Widget))
		{
			return nullptr;
		}
	}
	return nullptr;
}

TSharedPtr<SWidget> FSlateTestDriver::FindButton(const TSharedRef<SWidget>& Root, const FString& Label)
{
	TArray<FListedWidget> Widgets;
	ListWidgets(Root, INDEX_NONE, Widgets);
	const int32 Index = FindSelfOrHolder(Widgets, FindShowing(Widgets, Label), [](const SWidget& Widget) { return Widget.GetType() == TEXT("SButton"); });
	return Index == INDEX_NONE ? TSharedPtr<SWidget>() : TSharedPtr<SWidget>(Widgets[Index].Widget);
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
