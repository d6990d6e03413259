// Reading an animated cache written by our writer: the whole cage read (ReadCage), one frame's
// positions decoded through the Alembic interface, the frame stream playing it (decode, remap and
// blend, prefetch off and on), and the same bytes read straight from the file, which is the limit the
// decoding is measured against. Caches: "points:0" is the demo's sample cache, any other count a
// rippling grid of about that many points.

#include "CoreMinimal.h"
#include "HAL/IConsoleManager.h"
#include "SampleCache.h"
#include "SubdivAlembicReader.h"
#include "SubdivAlembicStream.h"
#include "SubdivAlembicTestFiles.h"
#include "SubdivInfo.h"

#include <Alembic/AbcCoreFactory/All.h>
#include <Alembic/AbcCoreOgawa/All.h>
#include <Alembic/AbcGeom/All.h>

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <vector>

using namespace Alembic::AbcGeom;

namespace
{
	constexpr int FrameCount = 100;

	/** A square grid of about PointCount points, rippling over 100 frames at 24 fps. */
	std::string WriteRippleCache(int PointCount)
	{
		const int Side = static_cast<int>(std::sqrt(static_cast<double>(PointCount)));
		const std::string FileName = (std::filesystem::temp_directory_path() / ("corvane_bench_ripple_" + std::to_string(Side) + ".abc")).string();
		std::vector<std::int32_t> Indices;
		std::vector<std::int32_t> Counts;
		for (int Row = 0; Row + 1 < Side; ++Row)
		{
			for (int Column = 0; Column + 1 < Side; ++Column)
			{
				const int Corner = Row * Side + Column;
				Indices.insert(Indices.end(), {Corner, Corner + 1, Corner + Side + 1, Corner + Side});
				Counts.push_back(4);
			}
		}
		OArchive Archive(Alembic::AbcCoreOgawa::WriteArchive(), FileName);
		const std::uint32_t Sampling = Archive.addTimeSampling(TimeSampling(1.0 / 24.0, 1.0 / 24.0));
		OPolyMesh Mesh(Archive.getTop(), "ripple", Sampling);
		std::vector<V3f> Points(static_cast<size_t>(Side) * Side);
		for (int Frame = 0; Frame < FrameCount; ++Frame)
		{
			for (int Index = 0; Index < Side * Side; ++Index)
			{
				const float X = static_cast<float>(Index % Side);
				const float Z = static_cast<float>(Index / Side);
				Points[Index] = V3f(X, std::sin(X * 0.1f + Frame * 0.2f) * std::cos(Z * 0.1f), Z);
			}
			Mesh.getSchema().set(OPolyMeshSchema::Sample(P3fArraySample(Points.data(), Points.size()),
				Int32ArraySample(Indices.data(), Indices.size()), Int32ArraySample(Counts.data(), Counts.size())));
		}
		return FileName;
	}

	/** The demo's sample cache, written once; its point count in OutNumPoints. */
	std::string WriteDemoCache(int& OutNumPoints)
	{
		const std::string FileName = (std::filesystem::temp_directory_path() / "corvane_bench_sample_cache.abc").string();
		FSampleCacheInfo Info;
		FString Error;
		if (!WriteSampleAlembicCache(FString(UTF8_TO_TCHAR(FileName.c_str())), Info, Error))
		{
			std::fprintf(stderr, "sample cache: %s\n", TCHAR_TO_UTF8(*Error));
		}
		OutNumPoints = Info.NumPoints;
		return FileName;
	}

	struct FCache
	{
		std::string FileName;
		int NumPoints = 0;
	};

	/** PointCount 0: the demo's sample cache; otherwise a ripple grid. */
	const FCache& CacheInfoFor(int PointCount)
	{
		static std::map<int, FCache> Caches;
		auto Found = Caches.find(PointCount);
		if (Found == Caches.end())
		{
			FCache Cache;
			if (PointCount == 0)
			{
				Cache.FileName = WriteDemoCache(Cache.NumPoints);
			}
			else
			{
				const int Side = static_cast<int>(std::sqrt(static_cast<double>(PointCount)));
				Cache.FileName = WriteRippleCache(PointCount);
				Cache.NumPoints = Side * Side;
			}
			Found = Caches.emplace(PointCount, Cache).first;
		}
		return Found->second;
	}

	const std::string& CacheFor(int PointCount)
	{
		return CacheInfoFor(PointCount).FileName;
	}

	/** ReadCage of Path; a failure ends the benchmark with the reason. */
	bool ReadCageOrSkip(benchmark::State& State, const FString& Path, FSubdivCage& OutCage, FSubdivAlembicMeta& OutMeta)
	{
		FString Error;
		if (!FSubdivAlembicReader::ReadCage(Path, OutCage, OutMeta, Error))
		{
			State.SkipWithError(TCHAR_TO_UTF8(*Error));
			return false;
		}
		return true;
	}

	void BM_ReadCage(benchmark::State& State)
	{
		const FString Path(UTF8_TO_TCHAR(CacheFor(static_cast<int>(State.range(0))).c_str()));
		int32 NumPoints = 0;
		for (auto _ : State)
		{
			FSubdivCage Cage;
			FSubdivAlembicMeta Meta;
			if (!ReadCageOrSkip(State, Path, Cage, Meta))
			{
				return;
			}
			NumPoints = Cage.Positions.Num();
			benchmark::DoNotOptimize(Cage.Positions.GetData());
		}
		State.counters["points"] = NumPoints;
		State.SetItemsProcessed(State.iterations() * NumPoints);
	}

	void BM_DecodeFramePositions(benchmark::State& State)
	{
		IArchive Archive = Alembic::AbcCoreFactory::IFactory().getArchive(CacheFor(static_cast<int>(State.range(0))));
		IPolyMeshSchema Schema = IPolyMesh(Archive.getTop(), "ripple").getSchema();
		int64_t Frame = 0;
		size_t Bytes = 0;
		for (auto _ : State)
		{
			P3fArraySamplePtr Positions = Schema.getPositionsProperty().getValue(ISampleSelector(Frame));
			Frame = (Frame + 1) % FrameCount;
			Bytes = Positions->size() * sizeof(V3f);
			benchmark::DoNotOptimize(Positions->get());
		}
		State.SetBytesProcessed(static_cast<int64_t>(State.iterations() * Bytes));
	}

	/** The limit: the same number of bytes read straight from the file, a different frame's worth each time. */
	void BM_ReadFrameBytesFromFile(benchmark::State& State)
	{
		const std::string& FileName = CacheFor(static_cast<int>(State.range(0)));
		const size_t FrameBytes = static_cast<size_t>(CacheInfoFor(static_cast<int>(State.range(0))).NumPoints) * sizeof(V3f);
		const size_t FileSize = std::filesystem::file_size(FileName);
		std::ifstream File(FileName, std::ios::binary);
		std::vector<char> Buffer(FrameBytes);
		size_t Offset = 0;
		for (auto _ : State)
		{
			Offset = Offset + FrameBytes <= FileSize ? Offset : 0;
			File.seekg(static_cast<std::streamoff>(Offset));
			File.read(Buffer.data(), static_cast<std::streamsize>(FrameBytes));
			Offset += FrameBytes;
			benchmark::DoNotOptimize(Buffer.data());
		}
		State.SetBytesProcessed(static_cast<int64_t>(State.iterations() * FrameBytes));
		State.SetItemsProcessed(static_cast<int64_t>(State.iterations()));
	}

	/**
	 * Playback through the frame stream: each iteration is one frame half-way between two samples, played
	 * forward and round again, so each frame decodes one new sample, remaps it and blends two. Items per
	 * second are frames per second. range(1) is r.Corvane.Alembic.PrefetchFrames; with range(2) set, the
	 * prefetch is given the time between frames that playback has (not timed), so only the game thread's
	 * share of a frame is measured.
	 */
	void BM_StreamFrames(benchmark::State& State)
	{
		const FString Path(UTF8_TO_TCHAR(CacheFor(static_cast<int>(State.range(0))).c_str()));
		FSubdivCage Cage;
		FSubdivAlembicMeta Meta;
		if (!ReadCageOrSkip(State, Path, Cage, Meta))
		{
			return;
		}
		const USubdivInfo* Info = MakeStreamableAsset(Path, Cage, Meta);
		IConsoleManager::Get().FindConsoleVariable(TEXT("r.Corvane.Alembic.PrefetchFrames"))->Set(static_cast<int32>(State.range(1)));

		FSubdivAlembicStream Stream;
		FString Error;
		if (!Stream.Open(*Info, Error))
		{
			State.SkipWithError(TCHAR_TO_UTF8(*Error));
			return;
		}
		const int32 NumIntervals = FMath::Max(Stream.GetNumSamples() - 1, 1);
		int32 Sample = 0;
		for (auto _ : State)
		{
			const FSubdivAlembicStream::FFramePtr Frame = Stream.GetFrameInterpolated({Sample, 0.5f});
			Stream.Prefetch(Sample);
			if (!Frame)
			{
				State.SkipWithError("a frame failed to decode");
				break;
			}
			benchmark::DoNotOptimize(Frame->GetData());
			Sample = (Sample + 1) % NumIntervals;
			if (State.range(2) != 0)
			{
				State.PauseTiming();
				Stream.WaitForPrefetch();
				State.ResumeTiming();
			}
		}
		Stream.WaitForPrefetch();
		State.counters["points"] = Cage.Positions.Num();
		State.counters["archive_reads"] = Stream.GetArchiveReadCount();
		State.SetItemsProcessed(static_cast<int64_t>(State.iterations()));
	}
}

BENCHMARK(BM_ReadCage)->ArgName("points")->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeFramePositions)->ArgName("points")->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ReadFrameBytesFromFile)->ArgName("points")->Arg(0)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StreamFrames)
	->ArgNames({"points", "prefetch", "paced"})
	->Args({0, 0, 0})
	->Args({0, 2, 0})
	->Args({0, 2, 1})
	->Args({100000, 0, 0})
	->Args({100000, 2, 0})
	->Args({100000, 2, 1})
	->Unit(benchmark::kMicrosecond)
	->UseRealTime();

BENCHMARK_MAIN();
