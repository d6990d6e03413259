#pragma once

#include "CoreMinimal.h"
#include "Templates/Function.h"

#include "CorvaneEditorTesting.h"

class UPackage;
class UStaticMesh;
class UWorld;

/** What a static cook and swap did. */
struct FSubdivCookAndSwapResult
{
	/** The generated mesh; null when the cook failed. */
	UStaticMesh* CookedMesh = nullptr;
	int32 NumSwapped = 0;
	/** One line for the user; a failed cook's names the first error the cook logged. */
	FString Message;
	/** The packages handed to the save step, in the order they were saved: the bake, then its source. */
	TArray<UPackage*> SavedPackages;
	/** False when the editor's save of a package failed or was declined; the Message names what is not on disk. */
	bool bSaved = true;
};

/**
 * Bakes Source at Level into the static mesh at PackagePath, points the world's placed instances of
 * Source (and of earlier bakes of it) at the bake, and saves the bake's package, then, only once that
 * succeeded, the source's: one package per call of SavePackages when it is set, else through the
 * editor's save. Game thread.
 */
CORVANEEDITOR_TESTING_API FSubdivCookAndSwapResult CookAndSwapStaticMesh(UStaticMesh* Source, int32 Level, const FString& PackagePath, bool bNanite,
	const FString& FbxPathOverride, UWorld* World, TFunction<void(const TArray<UPackage*>&)> SavePackages = nullptr);

/**
 * Repoints every static mesh component of World's loaded actors that shows Source, or an earlier
 * bake of Source, to Cooked, in one undoable step; returns how many it changed. Game thread.
 */
CORVANEEDITOR_TESTING_API int32 SwapPlacedMeshes(UWorld* World, UStaticMesh* Source, UStaticMesh* Cooked);
