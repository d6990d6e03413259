#include "Editor/SubdivCookAndSwap.h"

#include "Components/StaticMeshComponent.h"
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
		return Link && Link->SourceMeshForSubdiv.ToSoftObjectPath() == FSoftObjectPath(&Source);
	}

	TArray<UStaticMeshComponent*> FindPlacedInstances(UWorld& World, const UStaticMesh& Source, const UStaticMesh& Cooked)
	{
		TArray<UStaticMeshComponent*> Found;
		for (TActorIterator<AActor> It(&World); It; ++It)
		{
			TArray<UStaticMeshComponent*> Components;
			It->GetComponents(Components);
			for (UStaticMeshComponent* Component : Components)
			{
				UStaticMesh* Mesh = Component->GetStaticMesh();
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
		if (Package && Package != GetTransientPackage())
		{
			Packages.AddUnique(Package);
		}
	}
} // namespace

int32 SwapPlacedMeshes(UWorld* World, UStaticMesh* Source, UStaticMesh* Cooked)
{
	if (!World || !Source || !Cooked || Source == Cooked)
	{
		return 0;
	}
	const TArray<UStaticMeshComponent*> Components = FindPlacedInstances(*World, *Source, *Cooked);
	if (Components.IsEmpty())
	{
		return 0;
	}
	const FScopedTransaction Transaction(NSLOCTEXT("Corvane", "SubdivSwapPlacedMeshes", "Swap placed meshes to subdiv"));
	for (UStaticMeshComponent* Component : Components)
	{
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
	Result.CookedMesh = USubdivCookBPF::CookStaticMeshToAsset(Source, Level, PackagePath, bNanite, FbxPathOverride);
	if (!Result.CookedMesh)
	{
		Result.Message = TEXT("Cook failed — nothing was written. See the Output Log for the reason.");
		return Result;
	}
	if (bNanite && !Result.CookedMesh->HasValidNaniteData())
	{
		UE_LOG(LogTemp, Warning, TEXT("Cook Subdiv: Nanite was requested for %s but no Nanite data was built"), *Source->GetName());
	}
	Result.NumSwapped = SwapPlacedMeshes(World, Source, Result.CookedMesh);

	TArray<UPackage*> Packages;
	AddSavablePackage(Packages, Result.CookedMesh);
	AddSavablePackage(Packages, Source);
	if (!Packages.IsEmpty())
	{
		if (SavePackages)
		{
			SavePackages(Packages);
		}
		else
		{
			Result.bSaved = FEditorFileUtils::PromptForCheckoutAndSave(Packages, false, false, nullptr, false, true) == FEditorFileUtils::PR_Success;
		}
		Result.SavedPackages = MoveTemp(Packages);
	}
	Result.Message = FString::Printf(
		TEXT("Cooked %s; swapped %d placed instance(s). Unloaded World Partition actors were not changed."), *Result.CookedMesh->GetName(), Result.NumSwapped);
	if (!Result.bSaved)
	{
		Result.Message += TEXT(" Saving the meshes failed or was declined: they are not saved.");
		UE_LOG(LogTemp, Error, TEXT("%s"), *Result.Message);
		return Result;
	}
	UE_LOG(LogTemp, Display, TEXT("%s"), *Result.Message);
	return Result;
}
