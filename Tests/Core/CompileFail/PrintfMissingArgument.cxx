// Must not compile: the format reads two arguments and is given one.
// expect: error: call to non-[^ ]*constexpr[^ ]* function [^ ]*void UE::Core::Private::FormatError_TooFewArguments\(\)
#include "CoreMinimal.h"

FString Format()
{
	return FString::Printf(TEXT("%d %d"), 1);
}
