#pragma once

#include "CoreMinimal.h"

struct FSlateBrush;

/** An icon named by its style set and brush key, resolved through the style registry when drawn. */
class SLATECORE_API FSlateIcon
{
public:
	FSlateIcon() = default;
	FSlateIcon(const FName InStyleSetName, const FName InStyleName)
		: StyleSetName(InStyleSetName), StyleName(InStyleName), bIsSet(true) {}

	const FName& GetStyleSetName() const { return StyleSetName; }
	const FName& GetStyleName() const { return StyleName; }
	bool IsSet() const { return bIsSet; }
	/** The brush, or null when the set is not registered or has no such key. */
	const FSlateBrush* GetIcon() const;

private:
	FName StyleSetName;
	FName StyleName;
	bool bIsSet = false;
};
