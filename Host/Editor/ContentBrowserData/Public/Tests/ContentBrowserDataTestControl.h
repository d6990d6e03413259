#pragma once

#include "CoreMinimal.h"

/** Test control of the content browser's data. Nothing under Source/ includes this. */
struct CONTENTBROWSERDATA_API FContentBrowserDataTestControl
{
	/** False makes the module report no subsystem, as an editor without the content browser's data. */
	static void SetAvailable(bool bAvailable);
};
