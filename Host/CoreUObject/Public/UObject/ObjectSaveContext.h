/*
 * Carries what PreSave is told about a save: the target file name and whether the save is
 * procedural. IsCooking always answers false, because no cook state is kept here.
 */
#pragma once

#include "CoreMinimal.h"

/** What PreSave learns about the save it precedes. */
class FObjectPreSaveContext
{
public:
	FObjectPreSaveContext() = default;
	explicit FObjectPreSaveContext(const FString& InTargetFilename, bool bInProceduralSave = false)
		: TargetFilename(InTargetFilename), bProceduralSave(bInProceduralSave)
	{
	}

	const FString& GetTargetFilename() const { return TargetFilename; }
	bool IsProceduralSave() const { return bProceduralSave; }
	bool IsCooking() const { return false; }

private:
	FString TargetFilename;
	bool bProceduralSave = false;
};
