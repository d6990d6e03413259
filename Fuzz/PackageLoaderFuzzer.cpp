// A package file and its bulk-data sidecar as a hostile user hands them to the editor, among the
// packages of a small project it may replace or refer to (FuzzProject: an asset, a skeletal mesh
// naming it, a map showing both). The input is loaded by the package loader with the plug-in's
// classes registered; then the project's map is loaded, its imports finding the input where it took
// a project package's name, and opened as the editor opens a map: components registered, frames
// ticked, the world destroyed. Every asset's levels are then refilled from bulk data and evaluated
// on the CPU, as drawing them would. A refusal is a null load, a null reference, an empty array with
// a warning or a false evaluation; anything else (a failed check, a sanitizer report, a hang, memory
// out of bounds) is a finding.
#include "FuzzInputFile.h"
#include "FuzzProject.h"
#include "PackageFrame.h"

#include "CoreMinimal.h"
#include "Engine/World.h"
#include "HAL/PlatformMisc.h"
#include "RenderingThread.h"
#include "SubdivCpuEvaluator.h"
#include "SubdivInfo.h"
#include "Templates/Casts.h"
#include "UObject/GarbageCollection.h"
#include "UObject/Linker.h"
#include "UObject/Package.h"
#include "UObject/UObjectGlobals.h"
#include "UObject/UObjectIterator.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>

namespace
{
	constexpr int32 FramesPerMap = 2;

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

	/** Opens the map as the editor does, ticks it and closes it again. */
	void UseMap(UWorld& World)
	{
		World.WorldType = EWorldType::Editor;
		// No renderer runs here: components register, tick and bound themselves without a scene.
		UWorld::InitializationValues Values;
		Values.bCreateRenderScene = false;
		World.InitWorld(Values);
		World.UpdateWorldComponents(false, false);
		for (int32 Frame = 0; Frame < FramesPerMap; ++Frame)
		{
			World.Tick(LEVELTICK_ViewportsOnly, 1.0f / 30.0f);
		}
		World.DestroyWorld(false);
		FlushRenderingCommands();
	}

	bool IsNewPackage(UPackage* Package)
	{
		return GetStartingPackages().count(Package) == 0;
	}

	/** Every package the input made, loaded or left behind by a failed load, is collected before the next input. */
	void DiscardNewPackages()
	{
		for (TObjectIterator<UPackage> It; It; ++It)
		{
			UPackage* Package = *It;
			if (IsNewPackage(Package))
			{
				ForEachObjectWithOuter(Package, [](UObject* Object) {
					Object->ClearFlags(RF_Standalone);
					Object->MarkAsGarbage();
				});
				Package->MarkAsGarbage();
			}
		}
		CollectGarbage();
		// Destroyed objects hand their render resources to the render queue; nothing else drains it here.
		FlushRenderingCommands();
	}
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
	FPlatformMisc::SetGameThread();
	const std::filesystem::path Project = std::filesystem::path(FuzzInputFile::GetDirectory()) / "Project";
	FPlatformMisc::SetOverrideProjectDir(UTF8_TO_TCHAR((Project.string() + "/").c_str()));
	if (!FuzzProject::Save(Project / "Content"))
	{
		std::fprintf(stderr, "PackageLoaderFuzzer: cannot save the project\n");
		std::abort();
	}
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
	// The sidecar goes under the name the package's header gives, beside it; a name the system refuses
	// (too long) leaves it missing, as a user's copy would. It is removed after the run, so no later
	// input finds it.
	const FString HeaderSidecar = FLinker::FindSidecarFilename(UTF8_TO_TCHAR(Path.c_str()));
	const std::string SidecarPath = HeaderSidecar.IsEmpty() ? FuzzInputFile::GetDirectory() + "/Asset.ubulk" : std::string(TCHAR_TO_UTF8(*HeaderSidecar));
	std::ofstream(SidecarPath, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(Input.Sidecar), static_cast<std::streamsize>(Input.SidecarSize));
	LoadPackage(nullptr, UTF8_TO_TCHAR(Path.c_str()), LOAD_NoWarn);
	// The map loads the project's other packages through its imports, or finds the input in their place.
	if (UPackage* Map = LoadPackage(nullptr, FuzzProject::MapPackage, LOAD_NoWarn))
	{
		if (UWorld* World = UWorld::FindWorldInPackage(Map))
		{
			UseMap(*World);
		}
	}
	for (TObjectIterator<USubdivInfo> It; It; ++It)
	{
		if (IsNewPackage(It->GetPackage()))
		{
			UseAsset(**It);
		}
	}
	DiscardNewPackages();
	std::error_code Ignored;
	std::filesystem::remove(SidecarPath, Ignored);
	return 0;
}
