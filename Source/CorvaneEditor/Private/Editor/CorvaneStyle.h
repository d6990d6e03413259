#pragma once

#include "CoreMinimal.h"
#include "Templates/SharedPointer.h"

#include "CorvaneEditorTesting.h"

class FSlateStyleSet;
class ISlateStyle;

/**
 * The editor module's style set "CorvaneStyle": the asset type's class icon and thumbnail and the
 * cook entries' icons, drawn from the plug-in's Resources folder. Game thread.
 */
class CORVANEEDITOR_TESTING_API FCorvaneStyle
{
public:
	/** "CorvaneStyle". */
	static FName GetStyleSetName();
	/** Builds a new style set with every brush; registers nothing. */
	static TSharedRef<FSlateStyleSet> CreateStyleSet();
	/** Creates and registers the style set unless it exists. */
	static void InitializeStyle();
	/** The style set, created and registered first when it does not exist yet. */
	static const ISlateStyle& GetStyle();
	/** Unregisters and drops the style set when it exists. */
	static void ShutdownStyle();

private:
	static TSharedPtr<FSlateStyleSet> StyleInstance;
};
