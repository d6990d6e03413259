// Loading a level-3 asset of torus cages of about 1k, 10k and 50k quads from a package: with its
// payloads left on disk until needed, and with every level loaded at once. Counters give the bytes
// on disk and the bytes resident after the load and after loading every level. Beside it, loading
// the levels of an asset already loaded against a plain read of the same payload bytes into fresh
// memory, the two in turn so that their ratio is taken under the same machine load.

#include "CoreMinimal.h"
#include "MachineLoad.h"
#include "SubdivCookedAsset.h"
#include "SubdivInfo.h"
#include "SubdivTestShapes.h"
#include "UObject/GarbageCollection.h"
#include "UObject/Linker.h"
#include "UObject/Package.h"
#include "UObject/UObjectGlobals.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <string>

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
		/** Where the payloads of levels 1 and up begin in the sidecar: they follow level 0's, to its end. */
		int64 UpperLevelsOffset = 0;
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
			Fixture.SidecarBytes = static_cast<int64>(std::filesystem::file_size(TCHAR_TO_UTF8(*FLinker::FindSidecarFilename(Fixture.Filename))));
			Fixture.ResidentAfterLoad = ResidentBytes(*Loaded);
			Loaded->EnsureLevelsLoaded(Loaded->MaxLevel);
			Fixture.ResidentAfterEnsure = ResidentBytes(*Loaded);
			Loaded->EnsureLevelsLoaded(0);
			Fixture.UpperLevelsOffset = SubdivBulk::ResidentArrayBytes(Loaded->Levels[0]);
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
		State.counters["loadavg"] = ReadLoadAverage();
	}

	/**
	 * Reads Size bytes at Offset of Filename into fresh memory (pages the process never touched, as a
	 * new array's are) with the system's own calls; the seconds it took, or -1.
	 */
	double TimePlainRead(const std::string& Filename, int64 Offset, int64 Size)
	{
		const auto Start = std::chrono::steady_clock::now();
		const int Descriptor = open(Filename.c_str(), O_RDONLY);
		void* Mapped = mmap(nullptr, static_cast<size_t>(Size), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
		char* Destination = Mapped == MAP_FAILED ? nullptr : static_cast<char*>(Mapped);
		int64 Done = 0;
		while (Descriptor >= 0 && Destination != nullptr && Done < Size)
		{
			const ssize_t Read = pread(Descriptor, Destination + Done, static_cast<size_t>(Size - Done), Offset + Done);
			if (Read <= 0)
			{
				break;
			}
			Done += Read;
		}
		benchmark::DoNotOptimize(Destination);
		const double Seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - Start).count();
		if (Descriptor >= 0)
		{
			close(Descriptor);
		}
		if (Destination != nullptr)
		{
			munmap(Destination, static_cast<size_t>(Size));
		}
		return Done == Size ? Seconds : -1.0;
	}

	/**
	 * EnsureLevelsLoaded of the top level on an asset freshly loaded from its package (levels 1 and
	 * up, from the sidecar), and in turn a plain read of the same bytes into fresh memory. The time
	 * reported is the level load's; "ratio" is the level load's speed over the plain read's.
	 */
	void BM_LevelLoadOverPlainRead(benchmark::State& State)
	{
		const FStorageFixture& Fixture = GetFixture(static_cast<int32>(State.range(0)));
		if (!Fixture.Error.IsEmpty())
		{
			State.SkipWithError(TCHAR_TO_UTF8(*Fixture.Error));
			return;
		}
		const std::string Sidecar = TCHAR_TO_UTF8(*FLinker::FindSidecarFilename(Fixture.Filename));
		const int64 Bytes = Fixture.SidecarBytes - Fixture.UpperLevelsOffset;
		double LoadSeconds = 0.0;
		double ReadSeconds = 0.0;
		double MaxLoad = 0.0;
		for (auto _ : State)
		{
			State.PauseTiming();
			CollectGarbage();
			USubdivInfo* Info = LoadCage(Fixture.Filename);
			// Memory freed so far goes back to the system, so that the arrays, like the plain read's
			// buffer, land in fresh memory whatever the allocator kept from earlier runs.
			malloc_trim(0);
			State.ResumeTiming();
			if (Info == nullptr)
			{
				State.SkipWithError("the package could not be loaded");
				break;
			}
			const auto Start = std::chrono::steady_clock::now();
			Info->EnsureLevelsLoaded(Info->MaxLevel);
			const double Seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - Start).count();
			benchmark::DoNotOptimize(Info->Levels.GetData());
			if (SubdivBulk::ResidentArrayBytes(Info->Levels[Info->MaxLevel]) == 0)
			{
				State.SkipWithError("the levels did not load");
				break;
			}
			State.SetIterationTime(Seconds);
			LoadSeconds += Seconds;
			// The levels' memory goes back first, so that the read finds the system as the load did.
			State.PauseTiming();
			CollectGarbage();
			State.ResumeTiming();
			const double PlainSeconds = TimePlainRead(Sidecar, Fixture.UpperLevelsOffset, Bytes);
			if (PlainSeconds < 0.0)
			{
				State.SkipWithError("the sidecar could not be read");
				break;
			}
			ReadSeconds += PlainSeconds;
			MaxLoad = std::max(MaxLoad, ReadLoadAverage());
		}
		const double Runs = static_cast<double>(std::max<int64>(State.iterations(), 1));
		State.SetBytesProcessed(State.iterations() * Bytes);
		State.counters["payload_bytes"] = benchmark::Counter(static_cast<double>(Bytes), benchmark::Counter::kDefaults, benchmark::Counter::kIs1024);
		State.counters["load_GBps"] = LoadSeconds > 0.0 ? 1e-9 * static_cast<double>(Bytes) * Runs / LoadSeconds : 0.0;
		State.counters["plain_read_GBps"] = ReadSeconds > 0.0 ? 1e-9 * static_cast<double>(Bytes) * Runs / ReadSeconds : 0.0;
		State.counters["ratio"] = LoadSeconds > 0.0 ? ReadSeconds / LoadSeconds : 0.0;
		State.counters["loadavg_max"] = MaxLoad;
	}
}

BENCHMARK(BM_LoadAsset)
	->ArgNames({"faces", "everything"})
	->ArgsProduct({{1000, 10000, 50000}, {0, 1}})
	->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LevelLoadOverPlainRead)->ArgNames({"faces"})->Arg(1000)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond)->UseManualTime();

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
