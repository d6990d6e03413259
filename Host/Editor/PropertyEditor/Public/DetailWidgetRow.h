#pragma once

#include "CoreMinimal.h"
#include "Widgets/SWidget.h"

/** One column of a custom row: a widget and its width limits. */
class FDetailWidgetDecl
{
public:
	FDetailWidgetDecl& operator[](const TSharedRef<SWidget>& InWidget)
	{
		Widget = InWidget;
		return *this;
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
};

/** A row with custom name and value widgets. */
class FDetailWidgetRow
{
public:
	FDetailWidgetDecl& NameContent() { return NameWidget; }
	FDetailWidgetDecl& ValueContent() { return ValueWidget; }

	FDetailWidgetDecl NameWidget;
	FDetailWidgetDecl ValueWidget;
};
