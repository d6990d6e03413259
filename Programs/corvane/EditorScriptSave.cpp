/*
 * Saves the editor level's map and then every other changed content package straight to disk with
 * UPackage::SavePackage. Each filename comes from the package name with the map or asset
 * extension. A failed save does not stop the rest: the Note lambda keeps only the first error,
 * which becomes OutError. Each file that is written is printed.
 */
#include "EditorScriptSave.h"

#include "Engine/World.h"
#include "HAL/FileManager.h"
#include "Misc/PackageName.h"
#include "Misc/Paths.h"
#include "UObject/Package.h"
#include "UObject/SavePackage.h"
#include "UObject/UObjectGlobals.h"
#include "UObject/UObjectIterator.h"

#include <cstdio>

namespace
{
	/** Saves Package with Asset as its main object; false with OutError when it cannot. */
	bool SavePackageFile(UPackage& Package, UObject* Asset, const FString& Extension, FString& OutError)
	{
		FString Filename;
		// Fails for a package whose root is not mounted, since no filename can be derived for it.
		if (!FPackageName::TryConvertLongPackageNameToFilename(Package.GetName(), Filename, Extension))
		{
			OutError = FString::Printf(TEXT("%s is not under a mounted root and cannot be saved"), *Package.GetName());
			return false;
		}
		// Makes the folder tree so a new package's folder exists. Its result is not checked; a
		// folder that cannot be made shows up as a failed save below.
		IFileManager::Get().MakeDirectory(*FPaths::GetPath(Filename), true);
		FSavePackageArgs SaveArgs;
		if (!UPackage::SavePackage(&Package, Asset, *Filename, SaveArgs))
		{
			OutError = FString::Printf(TEXT("could not save %s to %s"), *Package.GetName(), *Filename);
			return false;
		}
		std::fprintf(stdout, "saved %s\n", TCHAR_TO_UTF8(*Filename));
		return true;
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
		UPackage* Package = *It;
		// Skips the map, which is saved separately, and keeps only dirty packages that are not
		// transient or garbage, have a valid long name, and are not under /Script/ or /Temp/.
		if (Package != MapPackage && Package->IsDirty() && !Package->HasAnyFlags(RF_Transient) && !Package->IsGarbage() && FPackageName::IsValidLongPackageName(Package->GetName()) && !Package->GetName().StartsWith(TEXT("/Script/")) && !Package->GetName().StartsWith(TEXT("/Temp/")))
		{
			Changed.Add(Package);
		}
	}
	// Sorted by name so the output order is the same from run to run.
	Changed.Sort([](const UPackage* A, const UPackage* B) { return A->GetName() < B->GetName(); });

	FString FirstError;
	// Records only the first failure; later failures are still attempted, and their errors are
	// dropped.
	const auto Note = [&FirstError](bool bSaved, const FString& Error) {
		if (!bSaved && FirstError.IsEmpty())
		{
			FirstError = Error;
		}
	};
	FString Error;
	// The map is always saved first, with the world as its main object.
	Note(SavePackageFile(*MapPackage, &World, FPackageName::GetMapPackageExtension(), Error), Error);
	for (UPackage* Package : Changed)
	{
		// The main object is the one named after the package's last path part, e.g. "B" in
		// "/Game/A/B". When it is not found, null is passed.
		UObject* Asset = FindObject<UObject>(Package, *FPackageName::GetLongPackageAssetName(Package->GetName()));
		Note(SavePackageFile(*Package, Asset, FPackageName::GetAssetPackageExtension(), Error), Error);
	}
	OutError = FirstError;
	// Succeeds only when no save recorded an error.
	return FirstError.IsEmpty();
}
