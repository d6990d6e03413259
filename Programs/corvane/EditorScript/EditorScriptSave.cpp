#include "EditorScriptSave.h"

#include "Engine/World.h"
#include "FileHelpers.h"
#include "Misc/PackageName.h"
#include "UObject/Package.h"
#include "UObject/UObjectIterator.h"

#include <cstdio>

namespace
{
	/** Whether the package is content of the project or a plug-in, rather than code or scratch space. */
	bool IsContentPackage(const UPackage& Package)
	{
		FString Filename;
		return !Package.HasAnyFlags(RF_Transient) && !Package.IsGarbage() && FPackageName::TryConvertLongPackageNameToFilename(Package.GetName(), Filename);
	}
} // namespace

bool SaveEditorScriptPackages(UWorld& World, const TArray<FString>& Args, FString& OutError)
{
	if (!Args.IsEmpty())
	{
		OutError = TEXT("usage: save");
		return false;
	}
	UPackage* MapPackage = World.GetPackage();
	TArray<UPackage*> Changed;
	for (TObjectIterator<UPackage> It; It; ++It)
	{
		if (*It != MapPackage && It->IsDirty() && IsContentPackage(**It))
		{
			Changed.Add(*It);
		}
	}
	Changed.Sort([](const UPackage* A, const UPackage* B) { return A->GetName() < B->GetName(); });
	// The map is saved whether or not it changed, as the editor's Save All does with the open level.
	TArray<UPackage*> Packages = {MapPackage};
	Packages.Append(Changed);
	TArray<UPackage*> Failed;
	FEditorFileUtils::PromptForCheckoutAndSave(Packages, false, false, &Failed, false, false);
	for (UPackage* Package : Packages)
	{
		if (!Failed.Contains(Package))
		{
			std::fprintf(stdout, "saved %s\n", TCHAR_TO_UTF8(*Package->GetName()));
		}
	}
	if (!Failed.IsEmpty())
	{
		OutError = FString::Printf(TEXT("could not save %s"), *Failed[0]->GetName());
		return false;
	}
	return true;
}
