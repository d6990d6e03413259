#include "Editor/SubdivCookDialog.h"

#include "Editor/EditorEngine.h"
#include "Editor/SubdivAlembicCacheCopy.h"
#include "Editor/SubdivCookAndSwap.h"
#include "Editor/SubdivComponentRedraw.h"
#include "Editor/SubdivCookErrorCapture.h"
#include "Engine/SkeletalMesh.h"
#include "Engine/StaticMesh.h"
#include "Engine/World.h"
#include "FileHelpers.h"
#include "SubdivAssetUserData.h"
#include "SubdivComponent.h"
#include "SubdivCookBPF.h"
#include "SubdivInfo.h"
#include "SubdivWorldSubsystem.h"
#include "UObject/Package.h"
#include "UObject/UObjectGlobals.h"
#include "Widgets/Text/STextBlock.h"

#define LOCTEXT_NAMESPACE "Corvane.CookDialog"

namespace
{
	UWorld* GetEditorWorld()
	{
		return GEditor ? GEditor->GetEditorWorldContext(false).World() : nullptr;
	}
} // namespace

FReply SSubdivCookDialog::OnCookClicked()
{
	// Closing the window may release the last reference to this form while the click is still running.
	const TSharedRef<SWidget> KeepAlive = AsShared();
	if (IsAlembicMode())
	{
		return CookAlembic();
	}
	if (!SourceMesh)
	{
		UE_LOG(LogTemp, Error, TEXT("Cook Subdiv: missing source mesh"));
		return FReply::Handled();
	}
	const FString FbxOverride = bUseManualFbx ? ManualFbxPath : FString();
	return Cast<UStaticMesh>(SourceMesh) ? CookStatic(FbxOverride) : CookSkeletal(FbxOverride);
}

FReply SSubdivCookDialog::CookAlembic()
{
	// One scratch asset per form: a retry cooks into the same object, and nothing reaches a real package until the opener publishes it.
	if (!AlembicResult)
	{
		AlembicResult = NewObject<USubdivInfo>(GetTransientPackage());
	}
	FString CookPath = AlembicPath;
	// Dropped on any failure below, which puts back the cache the copy replaced.
	TUniquePtr<FPendingAlembicCacheCopy> CacheCopy;
	if (bCopyCacheIntoProject)
	{
		FString CopyError;
		if (!CopyAlembicCacheIntoProject(AlembicPath, CookPath, CopyError, &CacheCopy))
		{
			SetStatus(FText::Format(LOCTEXT("WarningAlembicCopyFailed", "Could not copy the cache into the project: {0}"), FText::FromString(CopyError)),
				FLinearColor::Red);
			UE_LOG(LogTemp, Error, TEXT("Cook Subdiv: %s"), *CopyError);
			return FReply::Handled();
		}
	}
	const FCookErrorCapture CookErrors;
	if (!USubdivCookBPF::CookFromAlembic(CookPath, Level, AlembicResult))
	{
		SetStatus(CookErrors.MakeStatus(LOCTEXT("WarningAlembicCookFailed", "Cook failed")), FLinearColor::Red);
		UE_LOG(LogTemp, Error, TEXT("Cook Subdiv: Alembic cook failed (see log above)"));
		return FReply::Handled();
	}
	bCooked = true;
	CookedAlembicPath = CookPath;
	PendingCacheCopy = MoveTemp(CacheCopy);
	RequestCloseWindow();
	return FReply::Handled();
}

FReply SSubdivCookDialog::CookSkeletal(const FString& FbxOverride)
{
	USubdivInfo* Asset = SelectedSubdivInfo.Get();
	USkeletalMesh* Mesh = Cast<USkeletalMesh>(SourceMesh);
	if (!Asset || !Mesh)
	{
		UE_LOG(LogTemp, Error, TEXT("Cook Subdiv: missing SubdivInfo or source mesh"));
		return FReply::Handled();
	}
	const FCookErrorCapture CookErrors;
	if (!USubdivCookBPF::CookFromSkeletalMesh(Mesh, Level, Asset, FbxOverride))
	{
		// A refused cook (a level too large for this machine among them) must show in the form, not only in the log.
		SetStatus(CookErrors.MakeStatus(LOCTEXT("WarningSkeletalCookFailed", "Cook failed")), FLinearColor::Red);
		UE_LOG(LogTemp, Error, TEXT("Cook Subdiv: cook failed (see log above)"));
		return FReply::Handled();
	}
	RedrawComponentsShowing(Asset);

	TArray<UPackage*> PackagesToSave;
	Asset->MarkPackageDirty();
	USubdivAssetUserData::AttachOrUpdate(SourceMesh, Asset);
	PackagesToSave.AddUnique(Asset->GetPackage());
	SourceMesh->MarkPackageDirty();
	if (UWorld* World = GetEditorWorld())
	{
		if (USubdivWorldSubsystem* Subsystem = World->GetSubsystem<USubdivWorldSubsystem>())
		{
			Subsystem->RescanActors();
		}
	}
	PackagesToSave.AddUnique(SourceMesh->GetPackage());
	if (!SavePackages(PackagesToSave))
	{
		return FReply::Handled();
	}
	RequestCloseWindow();
	return FReply::Handled();
}

FReply SSubdivCookDialog::CookStatic(const FString& FbxOverride)
{
	const FSubdivCookAndSwapResult Result = CookAndSwapStaticMesh(Cast<UStaticMesh>(SourceMesh), Level, OutputMeshPath, bEnableNanite, FbxOverride, GetEditorWorld());
	// A bake that did not reach the disk is a failure the artist must see, so the form stays open for it too.
	const bool bSucceeded = Result.CookedMesh && Result.bSaved;
	SetStatus(FText::FromString(Result.Message), bSucceeded ? FLinearColor::White : FLinearColor::Red);
	if (!Result.CookedMesh)
	{
		UE_LOG(LogTemp, Error, TEXT("Cook Subdiv: cook failed (see log above)"));
		return FReply::Handled();
	}
	if (bSucceeded)
	{
		RequestCloseWindow();
	}
	return FReply::Handled();
}

bool SSubdivCookDialog::SavePackages(const TArray<UPackage*>& Packages)
{
	const FEditorFileUtils::EPromptReturnCode SaveResult =
		FEditorFileUtils::PromptForCheckoutAndSave(Packages, /*bCheckDirty*/ false, /*bPromptToSave*/ false, nullptr, /*bAlreadyCheckedOut*/ false,
			/*bCanBeDeclined*/ true);
	if (SaveResult == FEditorFileUtils::PR_Success)
	{
		return true;
	}
	SetStatus(LOCTEXT("WarningSaveFailed", "Cooked, but saving the asset and the mesh failed or was declined: they are not saved."), FLinearColor::Red);
	UE_LOG(LogTemp, Error, TEXT("Cook Subdiv: saving the cooked asset and its mesh failed or was declined"));
	return false;
}

#undef LOCTEXT_NAMESPACE
