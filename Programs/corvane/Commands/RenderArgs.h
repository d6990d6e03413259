#pragma once

#include "CoreMinimal.h"

class USubdivInfo;

/** The longest side of an image the program draws. */
constexpr int32 MaxImageSide = 8192;

/** Reads "WIDTHxHEIGHT", each 1 to MaxImageSide; false for anything else. */
bool ParseImageSize(const FString& Text, FIntPoint& OutSize);

/** Reads a whole decimal number from 0 up; false for anything else. */
bool ParseNonNegativeNumber(const FString& Text, int32& OutValue);

/**
 * The subdivision asset at ObjectPath ("/Game/Path/Name" or "/Game/Path/Name.Name"), loaded from its saved
 * package; null with the reason on stderr after "corvane <Command>: ".
 */
USubdivInfo* LoadSubdivAsset(const FString& ObjectPath, const char* Command);
