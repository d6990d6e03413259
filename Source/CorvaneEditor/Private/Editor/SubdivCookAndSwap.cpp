/*
 * Cooks a static mesh into a subdivided static mesh, points the world's placed instances at it and
 * saves the result. CookAndSwapStaticMesh runs USubdivCookBPF's cook while FCookErrorCapture
 * records errors for the failure message. It then calls SwapPlacedMeshes, which finds components
 * through FindPlacedInstances and IsBakeOf, the bake's USubdivAssetUserData link back to its
 * source. Last, it saves packages one at a time, bake before source, and stops at the first
 * failure, which DescribeSaveFailure puts into words.
 */
#include "Editor/SubdivCookAndSwap.h"

#include "Components/StaticMeshComponent.h"
#include "Editor/SubdivCookErrorCapture.h"
#include "Engine/StaticMesh.h"
#include "EngineUtils.h"
#include "FileHelpers.h"
#include "GameFramework/Actor.h"
#include "ScopedTransaction.h"
#include "SubdivAssetUserData.h"
#include "SubdivComponent.h"
#include "SubdivCookBPF.h"
#include "UObject/Package.h"
#include "UObject/UObjectGlobals.h"

namespace
{
	/** Whether Mesh was baked from Source, at any level. */
	bool IsBakeOf(UStaticMesh& Mesh, const UStaticMesh& Source)
	{
		const USubdivAssetUserData* Link = Mesh.GetAssetUserData<USubdivAssetUserData>();
		// Compared as soft paths, so the link is matched without loading the mesh it names.
		return Link && Link->SourceMeshForSubdiv.ToSoftObjectPath() == FSoftObjectPath(&Source);
	}

	TArray<UStaticMeshComponent*> FindPlacedInstances(UWorld& World, const UStaticMesh& Source, const UStaticMesh& Cooked)
	{
		TArray<UStaticMeshComponent*> Found;
		// TActorIterator only visits actors currently loaded in World.
		for (TActorIterator<AActor> It(&World); It; ++It)
		{
			TArray<UStaticMeshComponent*> Components;
			It->GetComponents(Components);
			for (UStaticMeshComponent* Component : Components)
			{
				UStaticMesh* Mesh = Component->GetStaticMesh();
				// Components already showing Cooked are left out, so the swap count covers only
				// real changes.
				if (Mesh && Mesh != &Cooked && (Mesh == &Source || IsBakeOf(*Mesh, Source)))
				{
					Found.Add(Component);
				}
			}
		}
		return Found;
	}

	void AddSavablePackage(TArray<UPackage*>& Packages, const UObject* Object)
	{
		UPackage* Package = Object ? Object->GetPackage() : nullptr;
		// The transient package is never saved, and AddUnique stops a package shared by bake and
		// source from being saved twice.
		if (Package && Package != GetTransientPackage())
		{
			Packages.AddUnique(Package);
		}
	}

	/** Saves one package through SavePackages when it is set (always a success), else through the editor's save. */
	FEditorFileUtils::EPromptReturnCode SavePackage(UPackage* Package, const TFunction<void(const TArray<UPackage*>&)>& SavePackages)
	{
		if (SavePackages)
		{
			SavePackages({Package});
			return FEditorFileUtils::PR_Success;
		}
		// The editor's result code is returned as is, so a declined save reaches
		// DescribeSaveFailure as PR_Declined.
		return FEditorFileUtils::PromptForCheckoutAndSave({Package}, false, false, nullptr, false, true);
	}

	/** The sentence for a save that stopped at Packages[FailedIndex]: what is on disk and what is not, by package name. */
	FString DescribeSaveFailure(const TArray<UPackage*>& Packages, int32 FailedIndex, bool bDeclined)
	{
		TArray<FString> Saved;
		TArray<FString> Skipped;
		for (int32 Index = 0; Index < Packages.Num(); ++Index)
		{
			if (Index < FailedIndex)
			{
				Saved.Add(Packages[Index]->GetName());
			}
			else if (Index > FailedIndex)
			{
				Skipped.Add(Packages[Index]->GetName());
			}
		}
		// Example with [Bake, Source]: a failure at 0 reads "Saving Bake failed, so Source was not
		// saved either: neither is on disk."; a failure at 1 reads "Saved Bake, but saving Source
		// failed: it is not on disk."
		const FString Failed = FString::Printf(TEXT("%s %s"), *Packages[FailedIndex]->GetName(), bDeclined ? TEXT("was declined") : TEXT("failed"));
		FString Text = Saved.IsEmpty() ? TEXT("Saving ") + Failed : FString::Printf(TEXT("Saved %s, but saving %s"), *FString::Join(Saved, TEXT(", ")), *Failed);
		Text += Skipped.IsEmpty() ? FString(TEXT(": it is not on disk."))
								  : FString::Printf(TEXT(", so %s was not saved either: neither is on disk."), *FString::Join(Skipped, TEXT(", ")));
		return Text;
	}
} // namespace

int32 SwapPlacedMeshes(UWorld* World, UStaticMesh* Source, UStaticMesh* Cooked)
{
	// A missing argument, or a bake that is its own source, changes nothing.
	if (!World || !Source || !Cooked || Source == Cooked)
	{
		return 0;
	}
	const TArray<UStaticMeshComponent*> Components = FindPlacedInstances(*World, *Source, *Cooked);
	if (Components.IsEmpty())
	{
		return 0;
	}
	// The transaction opens only once there is something to change, so an empty swap adds no undo
	// entry.
	const FScopedTransaction Transaction(NSLOCTEXT("Corvane", "SubdivSwapPlacedMeshes", "Swap placed meshes to subdiv"));
	for (UStaticMeshComponent* Component : Components)
	{
		// Component and owner are recorded before the mesh changes so a single undo restores both.
		Component->Modify();
		if (AActor* Owner = Component->GetOwner())
		{
			Owner->Modify();
		}
		Component->SetStaticMesh(Cooked);
		USubdivComponent::ReclaimLegacyStaticInstance(Component);
	}
	return Components.Num();
}

FSubdivCookAndSwapResult CookAndSwapStaticMesh(UStaticMesh* Source, int32 Level, const FString& PackagePath, bool bNanite, const FString& FbxPathOverride,
	UWorld* World, TFunction<void(const TArray<UPackage*>&)> SavePackages)
{
	FSubdivCookAndSwapResult Result;
	if (!Source)
	{
		Result.Message = TEXT("Cook Subdiv: missing source mesh");
		return Result;
	}
	// Constructed before the cook so the errors the cook logs are captured for the failure
	// message.
	const FCookErrorCapture CookErrors;
	Result.CookedMesh = USubdivCookBPF::CookStaticMeshToAsset(Source, Level, PackagePath, bNanite, FbxPathOverride);
	if (!Result.CookedMesh)
	{
		Result.Message = CookErrors.MakeStatus(NSLOCTEXT("Corvane", "StaticCookFailed", "Cook failed")).ToString();
		return Result;
	}
	// Missing Nanite data only logs a warning; the cook still counts as done and the swap goes
	// ahead.
	if (bNanite && !Result.CookedMesh->HasValidNaniteData())
	{
		UE_LOG(LogTemp, Warning, TEXT("Cook Subdiv: Nanite was requested for %s but no Nanite data was built"), *Source->GetName());
	}
	Result.NumSwapped = SwapPlacedMeshes(World, Source, Result.CookedMesh);

	// The bake is saved first and the source only after it, so a source on disk never points at a bake that is not.
	TArray<UPackage*> SaveOrder;
	AddSavablePackage(SaveOrder, Result.CookedMesh);
	AddSavablePackage(SaveOrder, Source);
	FString SaveFailure;
	for (int32 Index = 0; Index < SaveOrder.Num(); ++Index)
	{
		// Added before its save, so after a failure SavedPackages ends with the package that
		// failed.
		Result.SavedPackages.Add(SaveOrder[Index]);
		const FEditorFileUtils::EPromptReturnCode Saved = SavePackage(SaveOrder[Index], SavePackages);
		if (Saved != FEditorFileUtils::PR_Success)
		{
			Result.bSaved = false;
			SaveFailure = DescribeSaveFailure(SaveOrder, Index, Saved == FEditorFileUtils::PR_Declined);
			// Stopping here leaves the source unsaved once the bake's save did not succeed.
			break;
		}
	}
	Result.Message = FString::Printf(
		TEXT("Cooked %s; swapped %d placed instance(s). Unloaded World Partition actors were not changed."), *Result.CookedMesh->GetName(), Result.NumSwapped);
	if (!Result.bSaved)
	{
		Result.Message += TEXT(" ") + SaveFailure;
		UE_LOG(LogTemp, Error, TEXT("%s"), *Result.Message);
		return Result;
	}
	UE_LOG(LogTemp, Display, TEXT("%s"), *Result.Message);
	return Result;
}
