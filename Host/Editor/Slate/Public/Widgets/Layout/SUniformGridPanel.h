#pragma once

#include "Layout/Margin.h"
#include "Widgets/DeclarativeSyntaxSupport.h"
#include "Widgets/SCompoundWidget.h"

/** Children in cells of equal size, each placed at a column and a row. */
class SLATE_API SUniformGridPanel : public SWidget
{
public:
	struct FSlot
	{
		FSlot(int32 InColumn, int32 InRow)
			: Column(InColumn), Row(InRow) {}
		FSlot& operator[](const TSharedRef<SWidget>& InWidget)
		{
			Widget = InWidget;
			return *this;
		}

		int32 Column = 0;
		int32 Row = 0;
		TSharedRef<SWidget> Widget = SNullWidget::NullWidget;
	};
	static FSlot Slot(int32 Column, int32 Row) { return FSlot(Column, Row); }

	SLATE_BEGIN_ARGS(SUniformGridPanel)
		: _SlotPadding(FMargin(0.0f)) {}
	SLATE_ARGUMENT(FMargin, SlotPadding);
	SLATE_SLOT_ARGUMENT(FSlot, Slots);
	SLATE_END_ARGS()

	void Construct(const FArguments& InArgs);
	const TArray<FSlot>& GetSlots() const { return Slots; }
	const FMargin& GetSlotPadding() const { return SlotPadding; }

	//~ Begin SWidget Interface
	/** Row by row, and left to right within a row. */
	virtual TArray<TSharedRef<SWidget>> GetChildWidgets() const override;
	//~ End SWidget Interface

private:
	TArray<FSlot> Slots;
	FMargin SlotPadding;
};
