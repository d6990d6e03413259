#pragma once

#include "CoreMinimal.h"

class ISlateStyle;
struct FSlateBrush;

/** The application's own style set ("CoreStyle"): the brushes every editor panel draws with. */
class SLATECORE_API FAppStyle
{
public:
	static const ISlateStyle& Get();
	static const FName& GetAppStyleSetName();
	/** The brush of that name; the style's default brush when it has none. */
	static const FSlateBrush* GetBrush(const FName PropertyName);
};
