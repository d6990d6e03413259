#pragma once

#include "Widgets/DeclarativeSyntaxSupport.h"
#include "Widgets/SWidget.h"

/** A widget made of one child, its ChildSlot, which subclasses fill in Construct. */
class SLATECORE_API SCompoundWidget : public SWidget
{
public:
	struct FCompoundSlot
	{
		FCompoundSlot& operator[](const TSharedRef<SWidget>& InChild)
		{
			Child = InChild;
			return *this;
		}
		TSharedRef<SWidget> Child = SNullWidget::NullWidget;
	};

	//~ Begin SWidget Interface
	virtual TArray<TSharedRef<SWidget>> GetChildWidgets() const override { return {ChildSlot.Child}; }
	//~ End SWidget Interface

protected:
	FCompoundSlot ChildSlot;
};

/** A widget without children. */
class SLATECORE_API SLeafWidget : public SWidget
{
};
