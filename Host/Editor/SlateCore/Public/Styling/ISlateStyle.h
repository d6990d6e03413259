#pragma once

#include "CoreMinimal.h"

struct FSlateBrush;

/** A named set of brushes that widgets and menus find by key. */
class SLATECORE_API ISlateStyle
{
public:
	virtual ~ISlateStyle() = default;

	virtual const FName& GetStyleSetName() const = 0;
	/** The brush under PropertyName, or the style's default brush (an empty one) when there is none. */
	virtual const FSlateBrush* GetBrush(const FName PropertyName) const = 0;
	/** The brush under PropertyName, or Default when there is none. */
	virtual const FSlateBrush* GetOptionalBrush(const FName PropertyName, const FSlateBrush* const Default = nullptr) const = 0;
};
