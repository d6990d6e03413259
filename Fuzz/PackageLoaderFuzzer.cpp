// A package file and its bulk-data sidecar as a hostile user hands them to the editor: loaded by the
// package loader with the plug-in's asset class registered, then every asset's levels refilled from
// bulk data and evaluated on the CPU, as drawing them would. A refusal is a null load, an empty
// array with a warning or a false evaluation; anything else (a failed check, a sanitizer report,
// a hang, memory out of bounds) is a finding.
#include "FuzzInputFile.h"
#include "PackageFrame.h"

#include "CoreMinimal.h"
#include "SubdivCpuEvaluator.h"
#include "SubdivInfo.h"
#include "Templates/Casts.h"
#include "UObject/GarbageCollection.h"
#include "UObject/Linker.h"
#include "UObject/Package.h"
#include "UObject/UObjectGlobals.h"
#include "UObject/UObjectIterator.h"

#include <set>

namespace
{
	/** The packages that exist before any input: script packages and the transient package. */
	std::set<UPackage*>& GetStartingPackages()
	{
		static std::set<UPackage*> Packages;
		return Packages;
	}

	/** Uses a loaded asset as the runtime would: bulk data refilled, every level evaluated from the cage. */
	void UseAsset(USubdivInfo& Info)
	{
		Info.EnsureLevelsLoaded(Info.Levels.Num());
		TArray<FVector3f> Points;
		for (int32 Level = 0; Level < Info.Levels.Num(); ++Level)
		{
			FSubdivCpuEvaluator::EvalLevelPoints(Info, Level, Info.CageVertices, Points);
		}
		Info.HasReleasableLevels(0);
		Info.ReleaseLevelsAbove(0);
	}

	/** Every package the input made, loaded or left behind by a failed load, is collected before the next input. */
	void DiscardNewPackages()
	{
		for (TObjectIterator<UPackage> It; It; ++It)
		{
			UPackage* Package = *It;
			if (GetStartingPackages().count(Package) == 0)
			{
				ForEachObjectWithOuter(Package, [](UObject* Object) {
					Object->ClearFlags(RF_Standalone);
					Object->MarkAsGarbage();
				});
				Package->MarkAsGarbage();
			}
		}
		CollectGarbage();
	}
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
	for (TObjectIterator<UPackage> It; It; ++It)
	{
		GetStartingPackages().insert(*It);
	}
	return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
	const PackageFrame::FView Input = PackageFrame::Split(Data, Size);
	const std::string Path = FuzzInputFile::Write("Asset.uasset", Input.Package, Input.PackageSize);
	// The sidecar goes under the name the package's header gives, a file beside it.
	const FString SidecarName = FPaths::GetCleanFilename(FLinker::FindSidecarFilename(UTF8_TO_TCHAR(Path.c_str())));
	FuzzInputFile::Write(SidecarName.IsEmpty() ? std::string("Asset.ubulk") : std::string(TCHAR_TO_UTF8(*SidecarName)), Input.Sidecar, Input.SidecarSize);
	if (UPackage* Package = LoadPackage(nullptr, UTF8_TO_TCHAR(Path.c_str()), LOAD_NoWarn))
	{
		ForEachObjectWithOuter(Package, [](UObject* Object) {
			if (USubdivInfo* Info = Cast<USubdivInfo>(Object))
			{
				UseAsset(*Info);
			}
		});
	}
	DiscardNewPackages();
	return 0;
}
