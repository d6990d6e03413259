/*
 * Builds the layout panels and lists their children for tree walks. SUniformGridPanel lists its
 * children row by row, then by column, so printed trees and label searches follow the grid's
 * reading order rather than the order the slots were added. SSplitter lists its slots in order and
 * reports each slot's share of the total size.
 */
#include "Widgets/Layout/SBorder.h"
#include "Widgets/Layout/SSplitter.h"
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
	// stable_sort keeps slots that share a cell in the order they were added. For example, slots
	// added at (1,0), (0,1) and (0,0) are listed as (0,0), (0,1), (1,0).
	std::stable_sort(Ordered.GetData(), Ordered.GetData() + Ordered.Num(),
		[](const FSlot* A, const FSlot* B) { return A->Row != B->Row ? A->Row < B->Row : A->Column < B->Column; });
	TArray<TSharedRef<SWidget>> Children;
	for (const FSlot* Each : Ordered)
	{
		Children.Add(Each->Widget);
	}
	return Children;
}

void SSplitter::Construct(const FArguments& InArgs)
{
	Orientation = InArgs._Orientation;
	Slots = InArgs._Slots;
}

float SSplitter::GetSlotFraction(int32 SlotIndex) const
{
	// An out-of-range index gives 0 instead of asserting.
	if (!Slots.IsValidIndex(SlotIndex))
	{
		return 0.0f;
	}
	float Total = 0.0f;
	for (const FSlot& Each : Slots)
	{
		Total += std::max(Each.SizeValue, 0.0f);
	}
	// Negative sizes count as zero. For example, sizes 1, 3 and -2 give a total of 4, so slot 1
	// gets 0.75 and slot 2 gets 0. A zero total gives 0 instead of dividing by zero.
	return Total > 0.0f ? std::max(Slots[SlotIndex].SizeValue, 0.0f) / Total : 0.0f;
}

TArray<TSharedRef<SWidget>> SSplitter::GetChildWidgets() const
{
	TArray<TSharedRef<SWidget>> Children;
	for (const FSlot& Each : Slots)
	{
		Children.Add(Each.Widget);
	}
	return Children;
}
