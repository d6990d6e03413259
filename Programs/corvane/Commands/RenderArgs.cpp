/*
 * Reads the numbers and image sizes that commands take as arguments, and loads a subdivision asset
 * from its saved package by object path. ParseImageSize builds on ParseNonNegativeNumber, which
 * builds on ParseWholeNumber. LoadSubdivAsset checks the path's form first, then checks that the
 * package is on disk, then loads it and looks for the object by name. Every refusal goes to
 * stderr, prefixed with the calling command's name.
 */
#include "RenderArgs.h"

#include "MeshAssets.h"
#include "Misc/PackageName.h"
#include "SubdivInfo.h"
#include "UObject/Package.h"
#include "UObject/UObjectGlobals.h"

#include <cstdio>

bool ParseNonNegativeNumber(const FString& Text, int32& OutValue)
{
	int32 Value = 0;
	// A negative value fails here even when the text parses, and OutValue is written only on
	// success.
	if (!ParseWholeNumber(Text, Value) || Value < 0)
	{
		return false;
	}
	OutValue = Value;
	return true;
}

bool ParseImageSize(const FString& Text, FIntPoint& OutSize)
{
	FString Width;
	FString Height;
	// Splits at the first "x": "640x480" gives 640 and 480, "640" fails to split, and "0x480"
	// fails the check that both sides are above zero.
	return Text.Split(TEXT("x"), &Width, &Height) && ParseNonNegativeNumber(Width, OutSize.X) && ParseNonNegativeNumber(Height, OutSize.Y)
		&& OutSize.X > 0 && OutSize.Y > 0 && OutSize.X <= MaxImageSide && OutSize.Y <= MaxImageSide;
}

USubdivInfo* LoadSubdivAsset(const FString& ObjectPath, const char* Command)
{
	FString PackageName = ObjectPath;
	FString AssetName;
	// "/Game/Path/Name.Name" splits into the package "/Game/Path/Name" and the asset "Name"; with
	// no dot, the asset name is the package's last path segment.
	if (!ObjectPath.Split(TEXT("."), &PackageName, &AssetName))
	{
		AssetName = FPackageName::GetLongPackageAssetName(PackageName);
	}
	FText Reason;
	if (!FPackageName::IsValidLongPackageName(PackageName, false, &Reason))
	{
		std::fprintf(stderr, "corvane %s: '%s' is not an asset path: %s\n", Command, TCHAR_TO_UTF8(*ObjectPath), TCHAR_TO_UTF8(*Reason.ToString()));
		return nullptr;
	}
	// Checked before LoadPackage so that a package missing from disk gets its own message.
	if (!FPackageName::DoesPackageExist(PackageName))
	{
		std::fprintf(stderr, "corvane %s: there is no asset %s\n", Command, TCHAR_TO_UTF8(*ObjectPath));
		return nullptr;
	}
	UPackage* Package = LoadPackage(nullptr, *PackageName, LOAD_None);
	// The lookup runs only inside the loaded package, so an object of another type or name there
	// still yields null.
	USubdivInfo* Info = Package ? FindObject<USubdivInfo>(Package, *AssetName) : nullptr;
	if (!Info)
	{
		std::fprintf(stderr, "corvane %s: %s holds no subdivision asset named %s\n", Command, TCHAR_TO_UTF8(*PackageName), TCHAR_TO_UTF8(*AssetName));
	}
	return Info;
}
