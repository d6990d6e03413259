/*
 * Keeps a process-wide list of style pointers and finds styles by name; the list holds raw
 * pointers without owning them, so a style has to outlive its registration.
 */
#include "Styling/SlateStyleRegistry.h"

#include "Styling/ISlateStyle.h"

namespace
{
	TArray<const ISlateStyle*>& RegisteredStyles()
	{
		static TArray<const ISlateStyle*> Styles;
		return Styles;
	}
} // namespace

void FSlateStyleRegistry::RegisterSlateStyle(const ISlateStyle& InSlateStyle)
{
	// A name already present trips the ensure and returns, so each name maps to at most one entry.
	if (!ensureMsgf(!FindSlateStyle(InSlateStyle.GetStyleSetName()), TEXT("Style set '%s' is already registered"),
			*InSlateStyle.GetStyleSetName().ToString()))
	{
		return;
	}
	RegisteredStyles().Add(&InSlateStyle);
}

void FSlateStyleRegistry::UnRegisterSlateStyle(const ISlateStyle& InSlateStyle)
{
	// Removes by pointer identity; a style that was never registered leaves the list unchanged.
	RegisteredStyles().Remove(&InSlateStyle);
}

bool FSlateStyleRegistry::UnRegisterSlateStyle(const FName StyleSetName)
{
	const ISlateStyle* Style = FindSlateStyle(StyleSetName);
	if (!Style)
	{
		return false;
	}
	RegisteredStyles().Remove(Style);
	return true;
}

const ISlateStyle* FSlateStyleRegistry::FindSlateStyle(const FName& InSlateStyleName)
{
	// Linear scan in registration order; the first style whose name matches is returned.
	for (const ISlateStyle* Style : RegisteredStyles())
	{
		if (Style->GetStyleSetName() == InSlateStyleName)
		{
			return Style;
		}
	}
	return nullptr;
}

TArray<FName> FSlateStyleRegistry::GetSlateStyleNames()
{
	TArray<FName> Names;
	for (const ISlateStyle* Style : RegisteredStyles())
	{
		Names.Add(Style->GetStyleSetName());
	}
	return Names;
}
