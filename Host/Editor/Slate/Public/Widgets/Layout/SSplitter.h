#pragma once

#include "Types/SlateEnums.h"
#include "Widgets/DeclarativeSyntaxSupport.h"
#include "Widgets/SCompoundWidget.h"

/** Panes side by side (or stacked) that share the space by their values; a person drags the bars between them. */
class SLATE_API SSplitter : public SWidget
{
public:
	struct FSlot
	{
		/** The pane's share of the space, relative to the other panes' values. */
		FSlot& Value(float InValue)
		{
			SizeValue = InValue;
			return *this;
		}
		FSlot& operator[](const TSharedRef<SWidget>& InWidget)
		{
			Widget = InWidget;
			return *this;
		}

		float SizeValue = 1.0f;
		TSharedRef<SWidget> Widget = SNullWidget::NullWidget;
	};
	static FSlot Slot() { return FSlot(); }

	SLATE_BEGIN_ARGS(SSplitter)
		: _Orientation(EOrientation::Orient_Horizontal) {}
	SLATE_ARGUMENT(EOrientation, Orientation);
	SLATE_SLOT_ARGUMENT(FSlot, Slots);
	SLATE_END_ARGS()

	void Construct(const FArguments& InArgs);
	EOrientation GetOrientation() const { return Orientation; }
	const TArray<FSlot>& GetSlots() const { return Slots; }
	/** The share of the space pane SlotIndex has: its value over the sum of all values; 0 for a bad index or no space. */
	float GetSlotFraction(int32 SlotIndex) const;

	//~ Begin SWidget Interface
	virtual TArray<TSharedRef<SWidget>> GetChildWidgets() const override;
	//~ End SWidget Interface

private:
	EOrientation Orientation = EOrientation::Orient_Horizontal;
	TArray<FSlot> Slots;
};
