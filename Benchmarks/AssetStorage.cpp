// Loading a level-3 asset of torus cages of about 1k, 10k and 50k quads from a package: with its
// payloads left on disk until needed, and with every level loaded at once. Counters give the bytes
// on disk and the bytes resident after the load and after loading every level.

#include "CoreMinimal.h"
#include "SubdivCookedAsset.h"
#include "SubdivInfo.h"
#include "SubdivTestShapes.h"
#include "UObject/GarbageCollection.h"
#include "UObject/Package.h"
#include "UObject/UObjectGlobals.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <map>
#include <string>
#include <unistd.h>

namespace
{
	constexpr int32 BenchmarkLevel = 3;

	/** A saved asset and what it weighs on disk and in memory. */
	struct FStorageFixture
	{
		FString Filename;
		int64 PackageBytes = 0;
		int64 SidecarBytes = 0;
		int64 ResidentAfterLoad = 0;
		int64 ResidentAfterEnsure = 0;
		FString Error;
	};

	std::filesystem::path GetFixtureDirectory()
	{
		static const std::filesystem::path Directory =
			std::filesystem::temp_directory_path() / ("corvane_asset_storage_" + std::to_string(getpid()));
		return Directory;
	}

	USubdivInfo* LoadCage(const FString& Filename)
	{
		UPackage* Package = LoadPackage(nullptr, *Filename, LOAD_None);
		return Package ? FindObject<USubdivInfo>(Package, TEXT("Cage")) : nullptr;
	}

	/** The asset's own accounting: the object, its arrays at capacity and its loaded payloads. */
	int64 ResidentBytes(USubdivInfo& Info)
	{
		return static_cast<int64>(Info.GetResourceSizeBytes(EResourceSizeMode::EstimatedTotal));
	}

	FStorageFixture MakeFixture(int32 TargetFaceCount)
	{
		FStorageFixture Fixture;
		std::filesystem::create_directories(GetFixtureDirectory());
		const std::string Name = "Torus" + std::to_string(TargetFaceCount) + ".uasset";
		Fixture.Filename = FString(UTF8_TO_TCHAR((GetFixtureDirectory() / Name).c_str()));
		const FString PackageName = FString::Printf(TEXT("/Game/Benchmark/Torus%d"), TargetFaceCount);
		USubdivInfo* Asset = MakeCookedAsset(MakeTorusCage(TargetFaceCount), BenchmarkLevel, CreatePackage(*PackageName), TEXT("Cage"), Fixture.Error);
		FSavePackageArgs Args;
		if (Asset && !UPackage::SavePackage(Asset->GetPackage(), Asset, *Fixture.Filename, Args))
		{
			Fixture.Error = TEXT("the package could not be saved");
		}
		CollectGarbage();
		USubdivInfo* Loaded = Fixture.Error.IsEmpty() ? LoadCage(Fixture.Filename) : nullptr;
		if (Loaded)
		{
			Fixture.PackageBytes = static_cast<int64>(std::filesystem::file_size(TCHAR_TO_UTF8(*Fixture.Filename)));
			Fixture.SidecarBytes = static_cast<int64>(std::filesystem::file_size(TCHAR_TO_UTF8(*FPaths::ChangeExtension(Fixture.Filename, TEXT(".ubulk")))));
			Fixture.ResidentAfterLoad = ResidentBytes(*Loaded);
			Loaded->EnsureLevelsLoaded(Loaded->MaxLevel);
			Fixture.ResidentAfterEnsure = ResidentBytes(*Loaded);
		}
		else if (Fixture.Error.IsEmpty())
		{
			Fixture.Error = TEXT("the saved package could not be loaded");
		}
		CollectGarbage();
		return Fixture;
	}

	const FStorageFixture& GetFixture(int32 TargetFaceCount)
	{
		static std::map<int32, FStorageFixture> Fixtures;
		auto Found = Fixtures.find(TargetFaceCount);
		if (Found == Fixtures.end())
		{
			Found = Fixtures.emplace(TargetFaceCount, MakeFixture(TargetFaceCount)).first;
		}
		return Found->second;
	}

	/** Loads the package afresh each iteration; with everything:1 also every level's arrays. */
	void BM_LoadAsset(benchmark::State& State)
	{
		const FStorageFixture& Fixture = GetFixture(static_cast<int32>(State.range(0)));
		const bool bLoadEverything = State.range(1) != 0;
		if (!Fixture.Error.IsEmpty())
		{
			State.SkipWithError(TCHAR_TO_UTF8(*Fixture.Error));
			return;
		}
		for (auto _ : State)
		{
			State.PauseTiming();
			CollectGarbage();
			State.ResumeTiming();
			USubdivInfo* Info = LoadCage(Fixture.Filename);
			if (Info == nullptr)
			{
				State.SkipWithError("the package could not be loaded");
				break;
			}
			if (bLoadEverything)
			{
				Info->EnsureLevelsLoaded(Info->MaxLevel);
			}
			benchmark::DoNotOptimize(Info->Levels.GetData());
		}
		const int64 BytesRead = Fixture.PackageBytes + (bLoadEverything ? Fixture.SidecarBytes : 0);
		State.SetBytesProcessed(State.iterations() * BytesRead);
		const auto Bytes = [](int64 Value) { return benchmark::Counter(static_cast<double>(Value), benchmark::Counter::kDefaults, benchmark::Counter::kIs1024); };
		State.counters["uasset_bytes"] = Bytes(Fixture.PackageBytes);
		State.counters["ubulk_bytes"] = Bytes(Fixture.SidecarBytes);
		State.counters["resident_after_load"] = Bytes(Fixture.ResidentAfterLoad);
		State.counters["resident_after_ensure"] = Bytes(Fixture.ResidentAfterEnsure);
	}
}

BENCHMARK(BM_LoadAsset)
	->ArgNames({"faces", "everything"})
	->ArgsProduct({{1000, 10000, 50000}, {0, 1}})
	->Unit(benchmark::kMillisecond);

int main(int ArgumentCount, char** Arguments)
{
	benchmark::Initialize(&ArgumentCount, Arguments);
	if (benchmark::ReportUnrecognizedArguments(ArgumentCount, Arguments))
	{
		return 1;
	}
	benchmark::AddCustomContext("storage", "package and .ubulk sidecar in the system temp directory");
	benchmark::RunSpecifiedBenchmarks();
	benchmark::Shutdown();
	CollectGarbage();
	std::filesystem::remove_all(GetFixtureDirectory());
	StaticExit();
	return 0;
}
