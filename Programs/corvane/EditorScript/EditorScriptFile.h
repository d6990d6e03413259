#pragma once

#include "CoreMinimal.h"

/**
 * The lines of the editor script at Source ("-": standard input). A script that is not UTF-8 text, such as one holding a
 * NUL byte, or that holds nothing but white space is refused: run, it would do nothing or stop short while reporting
 * success. False with the reason in OutError.
 */
bool ReadEditorScript(const FString& Source, TArray<FString>& OutLines, FString& OutError);
