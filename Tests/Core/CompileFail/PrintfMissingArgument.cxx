// Must not compile: the format reads two arguments and is given one.
#include "CoreMinimal.h"

FString Format()
{
	return FString::Printf(TEXT("%d %d"), 1);
}
