#pragma once

#include "CoreMinimal.h"

class UPackage;

/** Saving packages from the editor. Game thread. */
class UNREALED_API FEditorFileUtils
{
public:
	enum EPromptReturnCode
	{
		PR_Success,
		PR_Failure,
		PR_Declined,
		PR_Cancelled,
	};

	/**
	 * Saves the packages to their files: the file each was loaded from or last saved to, else the
	 * one its long name maps to (".umap" when it holds a world). With bCheckDirty, packages that are
	 * not dirty are passed over. Null and transient packages are never saved. A package saved clears
	 * its dirty flag; one that fails is added to OutFailedPackages and makes the result PR_Failure.
	 * There is no source control here, so nothing needs checking out and no prompt is shown; a test
	 * control stands in for a user who declines (when bCanBeDeclined) or a check-out that fails.
	 */
	static EPromptReturnCode PromptForCheckoutAndSave(const TArray<UPackage*>& PackagesToSave, bool bCheckDirty, bool bPromptToSave,
		TArray<UPackage*>* OutFailedPackages = nullptr, bool bAlreadyCheckedOut = false, bool bCanBeDeclined = true);
};
