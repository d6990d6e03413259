#include "Widgets/Layout/SBorder.h"
#include "Widgets/Layout/SUniformGridPanel.h"

#include <algorithm>

void SBorder::Construct(const FArguments& InArgs)
{
	BorderImage = InArgs._BorderImage;
	Padding = InArgs._Padding;
	ChildSlot[InArgs._Content.Widget];
}

void SUniformGridPanel::Construct(const FArguments& InArgs)
{
	SlotPadding = InArgs._SlotPadding;
	Slots = InArgs._Slots;
}

TArray<TSharedRef<SWidget>> SUniformGridPanel::GetChildWidgets() const
{
	TArray<const FSlot*> Ordered;
	for (const FSlot& Each : Slots)
	{
		Ordered.Add(&Each);
	}
	std::stable_sort(Ordered.GetData(), Ordered.GetData() + Ordered.Num(),
		[](const FSlot* A, const FSlot* B) { return A->Row != B->Row ? A->Row < B->Row : A->Column < B->Column; });
	TArray<TSharedRef<SWidget>> Children;
	for (const FSlot* Each : Ordered)
	{
		Children.Add(Each->Widget);
	}
	return Children;
}
