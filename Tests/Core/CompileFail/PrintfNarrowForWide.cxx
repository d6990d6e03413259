// Must not compile: %s reads a TCHAR string, and a char string there crashes the engine.
#include "CoreMinimal.h"

FString Format()
{
	return FString::Printf(TEXT("%s"), "narrow");
}
