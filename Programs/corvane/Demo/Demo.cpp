/*
 * Runs the whole demo. It writes a sample Alembic cache, cooks it into a saved package and checks
 * a round trip through disk, including releasing and reloading the upper levels. It then hands the
 * loaded copy to the GPU, map, mesh and editor steps in that order, stopping at the first step
 * that returns nonzero. The loaded asset is rooted for those later steps because they collect
 * garbage. Exit codes pass straight through: 0 when every step succeeds, otherwise the first
 * failing step's code.
 */
#include "Demo.h"

#include "EditorScript.h"

#include "GpuDemo.h"
#include "MeshDemo.h"
#include "HAL/FileManager.h"
#include "MapDemo.h"
#include "Misc/PackageName.h"
#include "SampleCache.h"
#include "SubdivAlembicPath.h"
#include "SubdivCookBPF.h"
#include "SubdivInfo.h"
#include "UObject/GarbageCollection.h"
#include "UObject/Linker.h"
#include "UObject/Package.h"
#include "UObject/UObjectGlobals.h"

#include <cstdio>

namespace
{
	// Used both for the cook and for the GPU and map steps, so they all work on the level that was
	// cooked.
	constexpr int32 DemoLevel = 2;
	/** Levels above this one are released and brought back from disk. */
	constexpr int32 DemoKeptLevel = 1;
	// The package and asset names must match what RunStorageDemo looks up after the cooked copy
	// has been collected.
	const TCHAR* const DemoPackageName = TEXT("/Game/Demo/WavyTorus");
	const TCHAR* const DemoAssetName = TEXT("WavyTorus");
	const TCHAR* const DemoCacheFileName = TEXT("WavyTorus.abc");

	template <typename T>
	SIZE_T ArrayBytes(const TArray<T>& Array)
	{
		// Counts only the elements in use times their size, without allocation slack.
		return static_cast<SIZE_T>(Array.Num()) * sizeof(T);
	}

	/** Bytes of a level's arrays as they sit in memory. */
	SIZE_T LevelBytes(const FSubdivLevel& Level)
	{
		return ArrayBytes(Level.StencilCounts) + ArrayBytes(Level.StencilOffsets) + ArrayBytes(Level.StencilIndices)
			+ ArrayBytes(Level.StencilWeights) + ArrayBytes(Level.RenderIndices) + ArrayBytes(Level.RefLimitPositions)
			+ ArrayBytes(Level.RenderUVs) + ArrayBytes(Level.RenderVertToPoint) + ArrayBytes(Level.RenderIndicesUnwelded)
			+ ArrayBytes(Level.Sections);
	}

	/** One line of what the asset holds in memory: per level array bytes and loaded payload bytes, then totals. */
	void PrintResidency(const char* Step, USubdivInfo& Info)
	{
		// 64-bit totals, so the sum over all levels cannot overflow an int32.
		int64 ArrayTotal = 0;
		int64 BulkTotal = 0;
		std::printf("  %-34s", Step);
		for (int32 LevelIndex = 0; LevelIndex < Info.Levels.Num(); ++LevelIndex)
		{
			// Each level prints as a pair: array bytes over payload bytes.
			const int64 ArrayBytes = SubdivBulk::ResidentArrayBytes(Info.Levels[LevelIndex]);
			const int64 BulkBytes = SubdivBulk::ResidentBulkBytes(Info.Levels[LevelIndex]);
			ArrayTotal += ArrayBytes;
			BulkTotal += BulkBytes;
			std::printf(" L%d %9lld/%-9lld", LevelIndex, static_cast<long long>(ArrayBytes), static_cast<long long>(BulkBytes));
		}
		// The resource size comes from the asset's own estimate, so it need not equal the two
		// totals.
		std::printf(" | arrays %9lld  payloads %9lld  resource size %9zu\n", static_cast<long long>(ArrayTotal), static_cast<long long>(BulkTotal),
			static_cast<size_t>(Info.GetResourceSizeBytes(EResourceSizeMode::EstimatedTotal)));
	}

	void PrintFilesOnDisk(const TArray<FString>& Files)
	{
		for (const FString& File : Files)
		{
			// IFileManager reports -1 for a file that is not there.
			std::printf("  %-70s %10lld bytes\n", TCHAR_TO_UTF8(*File), static_cast<long long>(IFileManager::Get().FileSize(*File)));
		}
	}

	/** Whether every bulk-paired array of every level of Actual holds the bytes of Expected's. */
	bool HasSameArrays(const USubdivInfo& Actual, const TArray<FSubdivLevel>& Expected)
	{
		// Compares raw bytes, so floats must match bit for bit: 0.0 and -0.0 count as different.
		auto Same = [](const auto& A, const auto& B) {
			return A.Num() == B.Num() && FMemory::Memcmp(A.GetData(), B.GetData(), static_cast<SIZE_T>(A.Num()) * A.GetTypeSize()) == 0;
		};
		// A different level count fails at once, and the loop stops at the first level that
		// differs.
		bool bSame = Actual.Levels.Num() == Expected.Num();
		for (int32 LevelIndex = 0; bSame && LevelIndex < Expected.Num(); ++LevelIndex)
		{
			const FSubdivLevel& A = Actual.Levels[LevelIndex];
			const FSubdivLevel& B = Expected[LevelIndex];
			bSame = Same(A.StencilCounts, B.StencilCounts) && Same(A.StencilOffsets, B.StencilOffsets) && Same(A.StencilIndices, B.StencilIndices)
				&& Same(A.StencilWeights, B.StencilWeights) && Same(A.RenderIndices, B.RenderIndices)
				&& Same(A.RenderIndicesUnwelded, B.RenderIndicesUnwelded) && Same(A.RenderUVs, B.RenderUVs)
				&& Same(A.RenderVertToPoint, B.RenderVertToPoint) && Same(A.RefLimitPositions, B.RefLimitPositions);
		}
		return bSame;
	}

	void PrintLevelTable(const USubdivInfo& Info)
	{
		std::printf("%-5s %10s %10s %12s %12s %10s %12s\n", "level", "points", "triangles", "weights", "weights/pt", "unwelded", "bytes");
		for (int32 LevelIndex = 0; LevelIndex < Info.Levels.Num(); ++LevelIndex)
		{
			const FSubdivLevel& Level = Info.Levels[LevelIndex];
			const double MeanWeights = Level.NumOutVerts > 0 ? static_cast<double>(Level.StencilWeights.Num()) / Level.NumOutVerts : 0.0;
			std::printf("%-5d %10d %10d %12d %12.2f %10d %12zu\n", LevelIndex, Level.NumOutVerts, Level.NumRenderTriangles,
				Level.StencilWeights.Num(), MeanWeights, Level.NumRenderVertsUnwelded, LevelBytes(Level));
		}
	}
}

namespace
{
	/**
	 * Saves the asset, lets the saved copy go, loads it back, releases the levels above
	 * DemoKeptLevel and reloads them, printing what is resident at each step and the files the
	 * asset needs (its package, its payloads and the cache it streams). OutLoaded is the loaded
	 * copy once the load succeeded.
	 */
	int32 RunStorageDemo(USubdivInfo* Info, const FString& CachePath, USubdivInfo*& OutLoaded)
	{
		const FString Filename = FPackageName::LongPackageNameToFilename(DemoPackageName, FPackageName::GetAssetPackageExtension());
		// Creates the whole directory chain so that the save does not fail on a fresh project.
		IFileManager::Get().MakeDirectory(*FPaths::GetPath(Filename), true);
		FSavePackageArgs SaveArgs;
		if (!UPackage::SavePackage(Info->GetPackage(), Info, *Filename, SaveArgs))
		{
			std::fprintf(stderr, "Could not save %s to %s\n", TCHAR_TO_UTF8(DemoPackageName), TCHAR_TO_UTF8(*Filename));
			return 1;
		}
		// Copied as the baseline for the final comparison before the cooked object is dropped.
		const TArray<FSubdivLevel> Saved = Info->Levels;
		std::printf("\nSaved %s; files on disk:\n", TCHAR_TO_UTF8(DemoPackageName));
		// Lists the package file, the sidecar derived from its name, and the cache that the asset
		// streams.
		PrintFilesOnDisk({Filename, FLinker::FindSidecarFilename(Filename), CachePath});
		std::printf("\nResident bytes per level (arrays/payloads):\n");
		PrintResidency("cooked and saved", *Info);

		// Nothing references the cooked copy any more: the load below reads the files.
		Info = nullptr;
		// Collection must remove the cooked package. Otherwise FindPackage below reports it still
		// in memory, and the function returns instead of loading from disk.
		CollectGarbage();
		if (FindPackage(nullptr, DemoPackageName) != nullptr)
		{
			std::fprintf(stderr, "The saved copy of %s is still in memory\n", TCHAR_TO_UTF8(DemoPackageName));
			return 1;
		}
		// Reads the package back from disk; the asset is found by its short name inside it.
		UPackage* Package = LoadPackage(nullptr, DemoPackageName, LOAD_None);
		USubdivInfo* Loaded = Package ? FindObject<USubdivInfo>(Package, DemoAssetName) : nullptr;
		if (Loaded == nullptr)
		{
			std::fprintf(stderr, "Could not load %s\n", TCHAR_TO_UTF8(DemoPackageName));
			return 1;
		}
		// Set before the steps below, so the caller sees the loaded copy whatever they return.
		OutLoaded = Loaded;
		PrintResidency("loaded (payloads left on disk)", *Loaded);
		// Loads level 0 and then everything up to MaxLevel; the residency line after these calls
		// shows the fully loaded state.
		Loaded->EnsureLevelsLoaded(0);
		Loaded->EnsureLevelsLoaded(Loaded->MaxLevel);
		PrintResidency(TCHAR_TO_UTF8(*FString::Printf(TEXT("levels 0 to %d loaded"), Loaded->MaxLevel)), *Loaded);
		// Returns the bytes freed, printed with the final verdict.
		const int64 Released = Loaded->ReleaseLevelsAbove(DemoKeptLevel);
		PrintResidency(TCHAR_TO_UTF8(*FString::Printf(TEXT("levels above %d released"), DemoKeptLevel)), *Loaded);
		Loaded->EnsureLevelsLoaded(Loaded->MaxLevel);
		// With DemoLevel 2 and DemoKeptLevel 1, only level 2 comes back, so the singular wording
		// is chosen.
		const FString Reloaded = Loaded->MaxLevel == DemoKeptLevel + 1
			? FString::Printf(TEXT("level %d reloaded"), Loaded->MaxLevel)
			: FString::Printf(TEXT("levels %d to %d reloaded"), DemoKeptLevel + 1, Loaded->MaxLevel);
		PrintResidency(TCHAR_TO_UTF8(*Reloaded), *Loaded);
		// Compares the reloaded arrays with the copy taken right after the save; any difference
		// makes the demo return 1.
		const bool bSame = HasSameArrays(*Loaded, Saved);
		std::printf("\nReleased %lld bytes; the reloaded levels are %s the cooked ones.\n", static_cast<long long>(Released),
			bSame ? "identical to" : "DIFFERENT from");
		return bSame ? 0 : 1;
	}
}

FString GetEditorDemoScriptPath()
{
	// Joins the plug-in directory baked in at build time with the script's relative path.
	return FString(TEXT(CORVANE_PLUGIN_DIR)) / TEXT("Programs/corvane/Scripts/EditorDemo.txt");
}

int32 RunEditorDemo()
{
	// A script adds to the level an earlier one saved; the demo's script makes its level from nothing every run.
	FString EarlierLevel;
	// DoesPackageExist fills EarlierLevel with the file's path. Only a level that exists is
	// deleted, and failing to delete it stops the demo.
	if (FPackageName::DoesPackageExist(GetEditorScriptLevelName(), &EarlierLevel) && !IFileManager::Get().Delete(*EarlierLevel))
	{
		std::fprintf(stderr, "Could not remove the editor script's level of an earlier run, %s\n", TCHAR_TO_UTF8(*EarlierLevel));
		return 1;
	}
	const FString Script = GetEditorDemoScriptPath();
	std::printf("\nEditor script %s:\n", TCHAR_TO_UTF8(*Script));
	// Passes the same arguments that `corvane editor --script` takes on the command line.
	return RunEditorScript({TEXT("--script"), Script});
}

FString GetDefaultDemoProjectDir()
{
	return FString(TEXT(CORVANE_PLUGIN_DIR)) / TEXT("Saved/DemoProject");
}

namespace
{
	int32 RunDemoStepsOnLoadedAsset(USubdivInfo& Loaded, const FString& CachePath)
	{
		// The GPU step returns 0 when it skips itself for lack of a device, so the later steps
		// still run.
		const int32 GpuResult = RunGpuDemo(Loaded, CachePath, DemoLevel);
		if (GpuResult != 0)
		{
			return GpuResult;
		}
		const int32 MapResult = RunMapDemo(Loaded, DemoLevel, DemoKeptLevel);
		// Each step runs only if the one before returned 0; the first nonzero code is returned
		// unchanged.
		const int32 MeshResult = MapResult != 0 ? MapResult : RunMeshDemo();
		return MeshResult != 0 ? MeshResult : RunEditorDemo();
	}
}

int32 RunDemo()
{
	// The cache goes into the default Alembic source folder, whose directory is created first.
	const FString CachePath = SubdivAlembicPath::GetDefaultSourceDir() / DemoCacheFileName;
	IFileManager::Get().MakeDirectory(*FPaths::GetPath(CachePath), true);
	FSampleCacheInfo Cache;
	FString Error;
	// On success, Cache holds the counts and frame data printed below.
	if (!WriteSampleAlembicCache(CachePath, Cache, Error))
	{
		std::fprintf(stderr, "Could not write the sample cache %s: %s\n", TCHAR_TO_UTF8(*CachePath), TCHAR_TO_UTF8(*Error));
		return 1;
	}
	std::printf("Project: %s\n", TCHAR_TO_UTF8(*FPaths::ProjectDir()));
	std::printf("Sample cache %s: %d points, %d quads, %d face-varying UV values, face sets %s; %d frames at %g fps\n",
		TCHAR_TO_UTF8(*CachePath), Cache.NumPoints, Cache.NumFaces, Cache.NumUVValues,
		TCHAR_TO_UTF8(*FString::Join(Cache.FaceSetNames, TEXT(" and "))), Cache.NumFrames, Cache.FramesPerSecond);

	// Created in the package that RunStorageDemo saves and later reloads, under the asset name it
	// searches for.
	USubdivInfo* Info = NewObject<USubdivInfo>(CreatePackage(DemoPackageName), FName(DemoAssetName), RF_Public | RF_Standalone);
	// The entry point logs why it refused.
	if (!USubdivCookBPF::CookFromAlembic(CachePath, DemoLevel, Info))
	{
		std::fprintf(stderr, "Could not cook %s from %s\n", TCHAR_TO_UTF8(DemoPackageName), TCHAR_TO_UTF8(*CachePath));
		return 1;
	}
	std::printf("\nCooked %s to level %d (%d cage points, material slots", TCHAR_TO_UTF8(*Info->GetPathName()), Info->MaxLevel,
		Info->NumCageVertices);
	for (const FSubdivMaterialSlot& Slot : Info->MaterialSlots)
	{
		std::printf(" %s", TCHAR_TO_UTF8(*Slot.SlotName.ToString()));
	}
	std::printf("):\n");
	PrintLevelTable(*Info);
	// The frame range, sample count and stored path are read from the cooked asset, not from
	// Cache.
	std::printf("Frames %d to %d at %g fps (%d samples from %g s); cache stored as %s\n", Info->AlembicStartFrame, Info->AlembicEndFrame,
		static_cast<double>(Info->AlembicFrameRate), Info->AlembicNumSamples, Info->AlembicStartTime, TCHAR_TO_UTF8(*Info->SourceAlembicPath));
	USubdivInfo* Loaded = nullptr;
	// After this call only Loaded is used; Info may already have been collected.
	const int32 StorageResult = RunStorageDemo(Info, CachePath, Loaded);
	if (StorageResult != 0)
	{
		return StorageResult;
	}
	// The later steps collect garbage (the map step after closing its world); nothing else holds the loaded asset.
	Loaded->AddToRoot();
	const int32 Result = RunDemoStepsOnLoadedAsset(*Loaded, CachePath);
	// Unrooted only after every later step has returned, so the asset stays alive through all of
	// their garbage collections.
	Loaded->RemoveFromRoot();
	return Result;
}
