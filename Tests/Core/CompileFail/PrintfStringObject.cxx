// Must not compile: an FString object goes to %s through operator*.
// expect: error: call to non-[^ ]*constexpr[^ ]* function [^ ]*void UE::Core::Private::FormatError_ArgumentDoesNotMatchConversion\(\)
#include "CoreMinimal.h"

FString Format(const FString& Name)
{
	return FString::Printf(TEXT("%s"), Name);
}
