#pragma once

#include "CoreMinimal.h"
#include "FileHelpers.h"

class UPackage;

/** What the next saves from the editor meet besides the file system. */
enum class EEditorSaveResponse : uint8
{
	/** Packages are written. */
	Save,
	/** The user declines the save prompt; nothing is written (only when the caller lets the prompt be declined). */
	Decline,
	/** Check-out fails for every package; nothing is written. */
	FailCheckout,
};

/** One call of FEditorFileUtils::PromptForCheckoutAndSave as the caller made it. */
struct FEditorSaveCall
{
	TArray<UPackage*> Packages;
	bool bCheckDirty = false;
	bool bPromptToSave = false;
	bool bAlreadyCheckedOut = false;
	bool bCanBeDeclined = false;
	FEditorFileUtils::EPromptReturnCode Result = FEditorFileUtils::PR_Success;
};

/** Test control of the editor's saves. Nothing under Source/ includes it. */
struct UNREALED_API FEditorFileUtilsTestControl
{
	static void SetResponse(EEditorSaveResponse Response);
	static const TArray<FEditorSaveCall>& GetCalls();
	/** Back to saving, calls forgotten. */
	static void Reset();

	struct FScopedReset
	{
		FScopedReset() { Reset(); }
		~FScopedReset() { Reset(); }
		FScopedReset(const FScopedReset&) = delete;
		FScopedReset& operator=(const FScopedReset&) = delete;
	};
};
