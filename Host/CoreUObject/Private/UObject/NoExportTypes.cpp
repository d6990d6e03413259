#include "UObject/NoExportTypes.h"

void ExportNativeText(const FGuid& Value, FString& OutText)
{
	OutText += Value.ToString();
}
