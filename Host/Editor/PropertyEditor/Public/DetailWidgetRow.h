/*
 * Holds the name and value columns of a custom details row, each column keeping a reference to its
 * row so builder calls chain back to it, as in Row.NameContent()[Widget].ValueContent()[Other].
 * Since those references must point at the row that owns them, copying rebinds the columns to the
 * new row and takes only widgets and widths.
 */
#pragma once

#include "CoreMinimal.h"
#include "Widgets/SWidget.h"

class FDetailWidgetRow;

/** One column of a custom row: a widget and its width limits. Giving the widget returns to the row. */
class FDetailWidgetDecl
{
public:
	/* Owner is a reference, so the declaration cannot be reseated and must not outlive its row. */
	explicit FDetailWidgetDecl(FDetailWidgetRow& InOwner)
		: Owner(InOwner) {}

	FDetailWidgetRow& operator[](const TSharedRef<SWidget>& InWidget)
	{
		Widget = InWidget;
		return Owner;
	}
	FDetailWidgetDecl& MinDesiredWidth(float InWidth)
	{
		MinWidth = InWidth;
		return *this;
	}
	FDetailWidgetDecl& MaxDesiredWidth(float InWidth)
	{
		MaxWidth = InWidth;
		return *this;
	}

	TSharedRef<SWidget> Widget = SNullWidget::NullWidget;
	float MinWidth = 0.0f;
	float MaxWidth = 0.0f;

private:
	FDetailWidgetRow& Owner;
};

/** A row with custom name and value widgets. */
class FDetailWidgetRow
{
public:
	FDetailWidgetRow() = default;
	/* Columns are built with *this as owner; a memberwise copy would leave them pointing at Other. */
	FDetailWidgetRow(const FDetailWidgetRow& Other)
		: NameWidget(*this), ValueWidget(*this)
	{
		CopyColumns(Other);
	}
	/* A reference member rules out default assignment; the columns keep their own owner and take
	   only widgets and widths from Other. */
	FDetailWidgetRow& operator=(const FDetailWidgetRow& Other)
	{
		CopyColumns(Other);
		return *this;
	}

	FDetailWidgetDecl& NameContent() { return NameWidget; }
	FDetailWidgetDecl& ValueContent() { return ValueWidget; }

	FDetailWidgetDecl NameWidget{*this};
	FDetailWidgetDecl ValueWidget{*this};

private:
	void CopyColumns(const FDetailWidgetRow& Other)
	{
		NameWidget.Widget = Other.NameWidget.Widget;
		NameWidget.MinDesiredWidth(Other.NameWidget.MinWidth).MaxDesiredWidth(Other.NameWidget.MaxWidth);
		ValueWidget.Widget = Other.ValueWidget.Widget;
		ValueWidget.MinDesiredWidth(Other.ValueWidget.MinWidth).MaxDesiredWidth(Other.ValueWidget.MaxWidth);
	}
};
