/*
 * Builds the application's single style set on first use and serves it through FAppStyle's static
 * getters.
 */
#include "Styling/AppStyle.h"

#include "Styling/SlateStyle.h"

namespace
{
	const FName AppStyleSetName(TEXT("CoreStyle"));

	FSlateStyleSet& AppStyleSet()
	{
		static FSlateStyleSet Style(AppStyleSetName);
		// A static's initializer runs once, so the brush is added a single time; Style is declared
		// first, so it exists when the lambda fills it.
		static const bool bFilled = [] {
			// The style set owns the brush it is given.
			FSlateBrush* GroupBorder = new FSlateBrush();
			GroupBorder->DrawAs = ESlateBrushDrawType::RoundedBox;
			Style.Set(TEXT("ToolPanel.GroupBorder"), GroupBorder);
			return true;
		}();
		(void)bFilled;
		return Style;
	}
} // namespace

const ISlateStyle& FAppStyle::Get()
{
	return AppStyleSet();
}

const FName& FAppStyle::GetAppStyleSetName()
{
	return AppStyleSetName;
}

const FSlateBrush* FAppStyle::GetBrush(const FName PropertyName)
{
	return AppStyleSet().GetBrush(PropertyName);
}
