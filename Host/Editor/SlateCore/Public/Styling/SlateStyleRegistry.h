#pragma once

#include "CoreMinimal.h"

class ISlateStyle;

/** The process's registry of style sets, by name. Game thread. */
class SLATECORE_API FSlateStyleRegistry
{
public:
	/** Registers the style under its name; a second style of the same name is refused (ensure) and not registered. */
	static void RegisterSlateStyle(const ISlateStyle& InSlateStyle);
	static void UnRegisterSlateStyle(const ISlateStyle& InSlateStyle);
	/** Unregisters by name; returns whether a style was registered under it. */
	static bool UnRegisterSlateStyle(const FName StyleSetName);
	static const ISlateStyle* FindSlateStyle(const FName& InSlateStyleName);
	/** Names of every registered style set. */
	static TArray<FName> GetSlateStyleNames();
};
