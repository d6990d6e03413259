// Must not compile: %s reads a TCHAR string, and a char string there crashes the engine.
// expect: error: call to non-[^ ]*constexpr[^ ]* function [^ ]*void UE::Core::Private::FormatError_ArgumentDoesNotMatchConversion\(\)
#include "CoreMinimal.h"

FString Format()
{
	return FString::Printf(TEXT("%s"), "narrow");
}
