#pragma once

#include "Layout/Margin.h"
#include "Types/SlateEnums.h"
#include "Widgets/DeclarativeSyntaxSupport.h"
#include "Widgets/SCompoundWidget.h"

/** One child of a box panel and how it is sized. */
struct FBoxPanelSlot
{
	FBoxPanelSlot& AutoHeight()
	{
		bAutoSize = true;
		return *this;
	}
	FBoxPanelSlot& AutoWidth()
	{
		bAutoSize = true;
		return *this;
	}
	FBoxPanelSlot& FillHeight(float InFill)
	{
		FillCoefficient = InFill;
		return *this;
	}
	FBoxPanelSlot& FillWidth(float InFill)
	{
		FillCoefficient = InFill;
		return *this;
	}
	FBoxPanelSlot& HAlign(EHorizontalAlignment InAlignment)
	{
		HorizontalAlignment = InAlignment;
		return *this;
	}
	FBoxPanelSlot& VAlign(EVerticalAlignment InAlignment)
	{
		VerticalAlignment = InAlignment;
		return *this;
	}
	FBoxPanelSlot& Padding(const FMargin& InPadding)
	{
		SlotPadding = InPadding;
		return *this;
	}
	FBoxPanelSlot& Padding(float Uniform) { return Padding(FMargin(Uniform)); }
	FBoxPanelSlot& Padding(float Horizontal, float Vertical) { return Padding(FMargin(Horizontal, Vertical)); }
	FBoxPanelSlot& Padding(float Left, float Top, float Right, float Bottom) { return Padding(FMargin(Left, Top, Right, Bottom)); }
	FBoxPanelSlot& operator[](const TSharedRef<SWidget>& InWidget)
	{
		Widget = InWidget;
		return *this;
	}

	TSharedRef<SWidget> Widget = SNullWidget::NullWidget;
	bool bAutoSize = false;
	float FillCoefficient = 1.0f;
	FMargin SlotPadding;
	EHorizontalAlignment HorizontalAlignment = HAlign_Fill;
	EVerticalAlignment VerticalAlignment = VAlign_Fill;
};

/** Children in a row or a column, in the order added. */
class SLATE_API SBoxPanel : public SWidget
{
public:
	//~ Begin SWidget Interface
	virtual TArray<TSharedRef<SWidget>> GetChildWidgets() const override;
	//~ End SWidget Interface

	FBoxPanelSlot& AddSlot() { return Slots.AddDefaulted_GetRef(); }
	const TArray<FBoxPanelSlot>& GetSlots() const { return Slots; }

protected:
	TArray<FBoxPanelSlot> Slots;
};

/** A box panel of one orientation, with the declarative slot syntax (+ Slot()[...]). */
template <EOrientation Orientation>
class TBoxPanel : public SBoxPanel
{
public:
	using FSlot = FBoxPanelSlot;
	static FSlot Slot() { return FSlot(); }

	SLATE_BEGIN_ARGS(TBoxPanel) {}
	SLATE_SLOT_ARGUMENT(FSlot, Slots);
	SLATE_END_ARGS()

	void Construct(const FArguments& InArgs) { Slots = InArgs._Slots; }
	EOrientation GetOrientation() const { return Orientation; }
};

/** Children stacked top to bottom. */
class SVerticalBox : public TBoxPanel<EOrientation::Orient_Vertical>
{
};

/** Children side by side, left to right. */
class SHorizontalBox : public TBoxPanel<EOrientation::Orient_Horizontal>
{
};
