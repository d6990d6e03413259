// Must not compile: an FString object goes to %s through operator*.
#include "CoreMinimal.h"

FString Format(const FString& Name)
{
	return FString::Printf(TEXT("%s"), Name);
}
