/*
 * Stands in for FEditorFileUtils::PromptForCheckoutAndSave without any prompt, acting on a
 * response that a test control chooses, and records each call with its arguments and result.
 * Decline refuses a call that may be declined. FailCheckout fails every package that would be
 * saved. Save writes each package to its loaded path or to a file derived from its name.
 */
#include "FileHelpers.h"

#include "Engine/World.h"
#include "Misc/PackageName.h"
#include "Tests/EditorFileUtilsTestControl.h"
#include "UObject/Package.h"
#include "UObject/UObjectGlobals.h"

namespace
{
	EEditorSaveResponse GSaveResponse = EEditorSaveResponse::Save;
	TArray<FEditorSaveCall> GSaveCalls;

	bool HoldsWorld(const UPackage& Package)
	{
		bool bHoldsWorld = false;
		// The false argument limits the search to direct inners, so a package counts as a map only
		// when a world sits directly in it.
		ForEachObjectWithOuter(
			&Package, [&bHoldsWorld](UObject* Object) { bHoldsWorld |= Object->IsA<UWorld>(); }, false);
		return bHoldsWorld;
	}

	FString SaveFilename(const UPackage& Package)
	{
		// A package loaded from disk goes back to the same file. A new one gets the map extension
		// when it holds a world, and the asset extension otherwise.
		if (!Package.GetLoadedPath().IsEmpty())
		{
			return Package.GetLoadedPath();
		}
		const FString& Extension = HoldsWorld(Package) ? FPackageName::GetMapPackageExtension() : FPackageName::GetAssetPackageExtension();
		FString Filename;
		return FPackageName::TryConvertLongPackageNameToFilename(Package.GetName(), Filename, Extension) ? Filename : FString();
	}

	bool SaveOne(UPackage& Package)
	{
		const FString Filename = SaveFilename(Package);
		if (Filename.IsEmpty())
		{
			UE_LOG(LogTemp, Error, TEXT("Could not save %s: its name maps to no file"), *Package.GetName());
			return false;
		}
		FSavePackageArgs Args;
		return UPackage::SavePackage(&Package, nullptr, *Filename, Args);
	}

	FEditorFileUtils::EPromptReturnCode SavePackages(const TArray<UPackage*>& Packages, bool bCheckDirty, bool bCanBeDeclined, TArray<UPackage*>* OutFailedPackages)
	{
		if (GSaveResponse == EEditorSaveResponse::Decline && bCanBeDeclined)
		{
			return FEditorFileUtils::PR_Declined;
		}
		FEditorFileUtils::EPromptReturnCode Result = FEditorFileUtils::PR_Success;
		for (UPackage* Package : Packages)
		{
			// Null entries, the transient package and clean packages under bCheckDirty are skipped
			// and do not count as failures.
			if (!Package || Package == GetTransientPackage() || (bCheckDirty && !Package->IsDirty()))
			{
				continue;
			}
			if (GSaveResponse == EEditorSaveResponse::FailCheckout || !SaveOne(*Package))
			{
				// One failure marks the whole call as failed, but the remaining packages are still
				// tried.
				Result = FEditorFileUtils::PR_Failure;
				if (OutFailedPackages)
				{
					OutFailedPackages->AddUnique(Package);
				}
			}
		}
		return Result;
	}
} // namespace

FEditorFileUtils::EPromptReturnCode FEditorFileUtils::PromptForCheckoutAndSave(const TArray<UPackage*>& PackagesToSave, bool bCheckDirty, bool bPromptToSave,
	TArray<UPackage*>* OutFailedPackages, bool bAlreadyCheckedOut, bool bCanBeDeclined)
{
	// Every call is recorded, whether it was declined, failed or succeeded.
	const EPromptReturnCode Result = SavePackages(PackagesToSave, bCheckDirty, bCanBeDeclined, OutFailedPackages);
	FEditorSaveCall& Call = GSaveCalls.AddDefaulted_GetRef();
	Call.Packages = PackagesToSave;
	Call.bCheckDirty = bCheckDirty;
	Call.bPromptToSave = bPromptToSave;
	Call.bAlreadyCheckedOut = bAlreadyCheckedOut;
	Call.bCanBeDeclined = bCanBeDeclined;
	Call.Result = Result;
	return Result;
}

void FEditorFileUtilsTestControl::SetResponse(EEditorSaveResponse Response)
{
	GSaveResponse = Response;
}

const TArray<FEditorSaveCall>& FEditorFileUtilsTestControl::GetCalls()
{
	return GSaveCalls;
}

void FEditorFileUtilsTestControl::Reset()
{
	GSaveResponse = EEditorSaveResponse::Save;
	GSaveCalls.Reset();
}
