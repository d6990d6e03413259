#pragma once

#include "CoreMinimal.h"
#include "UObject/Object.h"

#include "AssetImportData.generated.h"

/** Where an imported asset came from: its source files, the first one being the main source. */
UCLASS()
class ENGINE_API UAssetImportData : public UObject
{
	GENERATED_BODY()

public:
	/** Makes InPath the asset's only source file. */
	void Update(const FString& InPath)
	{
		SourceFiles.Reset();
		SourceFiles.Add(InPath);
	}

	/** Appends a further source file. */
	void AddFileName(const FString& InPath) { SourceFiles.Add(InPath); }

	/** The first source file, or an empty string when the asset records none. */
	FString GetFirstFilename() const { return SourceFiles.IsEmpty() ? FString() : SourceFiles[0]; }

	/** Every source file, in the order recorded. */
	TArray<FString> ExtractFilenames() const { return SourceFiles; }

private:
	UPROPERTY()
	TArray<FString> SourceFiles;
};
