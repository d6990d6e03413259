/*
 * Tests FSubdivAlembicStream, which serves per-sample cage positions from an Alembic cache. Each
 * test writes a small cache with the Ogawa writer into a per-process temp folder and records it in
 * a transient USubdivInfo built from FSubdivAlembicReader::ReadCage's output. It then opens the
 * stream on that asset and compares frames with the recorded cage vertices. Each fixture sets the
 * frame cache to 8 and prefetch to 0, and puts both console variables back afterwards. The shown
 * results map the source's Y axis to engine Z and source Z to engine Y.
 */
#include "SubdivAlembicStream.h"

#include "CoreMinimal.h"
#include "HAL/IConsoleManager.h"
#include "Misc/FileHelper.h"
#include "SubdivAlembicReader.h"
#include "SubdivAlembicTestFiles.h"
#include "SubdivInfo.h"
#include "Tests/AlembicReadGateTestControl.h"
#include "Tests/LogCapture.h"
#include "Tests/TasksTestControl.h"
#include "UObject/Package.h"
#include "UObject/UObjectGlobals.h"

#include "Alembic/AbcCoreOgawa/All.h"
#include "Alembic/AbcGeom/All.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <unistd.h>

namespace
{
	using namespace Alembic::AbcGeom;

	std::filesystem::path FixtureDir()
	{
		// The folder name carries the process id, so test programs run side by side never share
		// fixture files.
		return MakeAlembicFixtureDir("SubdivAlembicStreamTest");
	}

	FString WriteCache(const std::string& Name, const std::function<void(OArchive&)>& Write)
	{
		// The returned cache is complete, because WriteAlembicCache closes the archive before it
		// returns.
		return WriteAlembicCache(FixtureDir(), Name, Write);
	}

	/** The archive's own uniform sampling at 24 samples a second, as an exporter writes it. */
	uint32 AddFrameSampling(OArchive& Archive)
	{
		// The first argument is the time per sample and the second the start time, so sample s
		// sits at s/24 seconds; the returned index is what objects pass to use this sampling.
		return Archive.addTimeSampling(TimeSampling(1.0 / 24.0, 0.0));
	}

	/**
	 *     7 ------ 6
	 *    /|       /|     unit cube, points 0-3 at z = 0 and 4-7 at z = 1, six quads
	 *   4 ------ 5 |
	 *   | 3 -----|-2
	 *   |/       |/
	 *   0 ------ 1
	 */
	const std::vector<V3f> CubePoints = {V3f(0, 0, 0), V3f(1, 0, 0), V3f(1, 1, 0), V3f(0, 1, 0), V3f(0, 0, 1), V3f(1, 0, 1), V3f(1, 1, 1), V3f(0, 1, 1)};
	// Read in groups of four, one group per entry of CubeCounts, each group naming the corner
	// points of one face.
	const std::vector<int32> CubeIndices = {0, 3, 2, 1, 4, 5, 6, 7, 0, 1, 5, 4, 1, 2, 6, 5, 2, 3, 7, 6, 3, 0, 4, 7};
	const std::vector<int32> CubeCounts = {4, 4, 4, 4, 4, 4};

	/**
	 * Writes a cube of NumSamples samples; sample s has every point moved by Offset(s) (source space). ExtraPoints,
	 * used by no face, follow the cube's from sample FirstSampleWithExtraPoints on.
	 */
	void WriteCube(const OObject& Parent, const std::string& Name, const uint32 Sampling, const int32 NumSamples,
		const std::function<V3f(int32)>& Offset, const std::vector<V3f>& ExtraPoints = {}, const int32 FirstSampleWithExtraPoints = 0)
	{
		// Every sample repeats the same indices and counts, so only the points vary, and their
		// count changes only where ExtraPoints start after sample 0.
		OPolyMesh Mesh(Parent, Name, Sampling);
		for (int32 Sample = 0; Sample < NumSamples; ++Sample)
		{
			std::vector<V3f> Points = CubePoints;
			// Extra points come after the eight cube points, so their raw indices start at 8; with
			// the default of 0 every sample has them.
			if (Sample >= FirstSampleWithExtraPoints)
			{
				Points.insert(Points.end(), ExtraPoints.begin(), ExtraPoints.end());
			}
			for (V3f& Point : Points)
			{
				// Extra points move with the cube, so they stay in the same place relative to it.
				Point += Offset(Sample);
			}
			Mesh.getSchema().set(OPolyMeshSchema::Sample(P3fArraySample(Points.data(), Points.size()), Int32ArraySample(CubeIndices.data(), CubeIndices.size()),
				Int32ArraySample(CubeCounts.data(), CubeCounts.size())));
		}
	}

	/** An asset recording the cache as the cook does, from the cage reader's own output. */
	USubdivInfo* MakeAsset(const FString& Path)
	{
		FSubdivCage Cage;
		FSubdivAlembicMeta Meta;
		FString Error;
		// EXPECT rather than ASSERT because the helper returns a value; a failed read is reported
		// and the asset is still built from whatever the reader left.
		EXPECT_TRUE(FSubdivAlembicReader::ReadCage(Path, Cage, Meta, Error)) << ToUTF8(Error);
		return MakeStreamableAsset(Path, Cage, Meta);
	}

	/** Sets an integer console variable for the scope and puts the old value back at its end. */
	class FScopedCVar
	{
	public:
		FScopedCVar(const TCHAR* Name, const int32 Value)
			: Variable(IConsoleManager::Get().FindConsoleVariable(Name))
		{
			// Stops the process if the variable is not registered, because every later Set and
			// GetInt would go through a null pointer.
			check(Variable);
			Previous = Variable->GetInt();
			Variable->Set(Value);
		}
		// Scopes restore in reverse order; a test's own FScopedCVar restores the fixture's value
		// before the fixture restores the original.
		~FScopedCVar() { Variable->Set(Previous); }

	private:
		IConsoleVariable* Variable;
		int32 Previous = 0;
	};

	/** Every position of Frame is the same vertex of Cage moved by Offset, exactly. */
	void ExpectMovedCage(const FSubdivAlembicStream::FFramePtr& Frame, const TArray<FVector3f>& Cage, const FVector3f& Offset = FVector3f(0, 0, 0))
	{
		// ASSERT here returns only from this helper, so the calling test goes on after a failure.
		ASSERT_TRUE(Frame.IsValid());
		ASSERT_EQ(Frame->Num(), Cage.Num());
		for (int32 Index = 0; Index < Cage.Num(); ++Index)
		{
			// Exact comparison works because every offset in these tests is a whole number, which
			// floats hold exactly.
			EXPECT_EQ((*Frame)[Index], Cage[Index] + Offset) << "vertex " << Index;
		}
	}

	void ExpectSamePositions(const TArray<FVector3f>& Actual, const TArray<FVector3f>& Expected)
	{
		ASSERT_EQ(Actual.Num(), Expected.Num());
		for (int32 Index = 0; Index < Actual.Num(); ++Index)
		{
			EXPECT_EQ(Actual[Index], Expected[Index]) << "vertex " << Index;
		}
	}

	/** Opens Stream on Info; a failure is reported with the reason. */
	bool OpenStream(FSubdivAlembicStream& Stream, const USubdivInfo& Info)
	{
		FString Error;
		const bool bOpened = Stream.Open(Info, Error);
		EXPECT_TRUE(bOpened) << ToUTF8(Error);
		return bOpened;
	}

	/** A cube rising one unit per sample along the source's up axis (Y), five samples. */
	FString WriteRisingCube(const std::string& Name)
	{
		return WriteCache(Name, [](OArchive& Archive) {
			WriteCube(Archive.getTop(), "cube", AddFrameSampling(Archive), 5, [](const int32 Sample) { return V3f(0, float(Sample), 0); });
		});
	}

	class SubdivAlembicStreamTest : public ::testing::Test
	{
	protected:
		// Fixture members are built before each test body and destroyed after it, so every test
		// starts at capacity 8 with prefetch off.
		FScopedCVar Capacity{TEXT("r.Corvane.Alembic.CacheFrames"), 8};
		FScopedCVar PrefetchOff{TEXT("r.Corvane.Alembic.PrefetchFrames"), 0};
	};
}

// Sample 0 is what the cage reader recorded, so frame 0 matches the cage; sample 2 is the cube
// raised 2 on source Y, which appears as +2 on engine Z.
TEST_F(SubdivAlembicStreamTest, FramesFollowThePointsOnTheEngineAxesInCageOrder)
{
	const USubdivInfo* Info = MakeAsset(WriteRisingCube("rising"));
	FSubdivAlembicStream Stream;
	ASSERT_TRUE(OpenStream(Stream, *Info));
	EXPECT_EQ(Stream.GetNumSamples(), 5);

	ExpectMovedCage(Stream.GetFrame(0), Info->CageVertices);
	ExpectMovedCage(Stream.GetFrame(2), Info->CageVertices, FVector3f(0, 0, 2));
}

// The mesh has one sample and the transform four, so the stream takes its count of 4 from the
// transform; at sample 2 the translation is 2 on X, which stays on engine X.
TEST_F(SubdivAlembicStreamTest, AnAnimatedTransformMovesTheMeshAndLendsItsSamples)
{
	const FString Path = WriteCache("xform", [](OArchive& Archive) {
		const uint32 Sampling = AddFrameSampling(Archive);
		OXform Xform(Archive.getTop(), "mover", Sampling);
		for (int32 Sample = 0; Sample < 4; ++Sample)
		{
			XformOp Translate(kTranslateOperation, 0);
			Translate.setChannelValue(0, double(Sample));
			XformSample Value;
			Value.addOp(Translate);
			Xform.getSchema().set(Value);
		}
		// A mesh of one sample: it is animated only through its transform.
		WriteCube(Xform, "cube", Sampling, 1, [](int32) { return V3f(0, 0, 0); });
	});
	const USubdivInfo* Info = MakeAsset(Path);
	FSubdivAlembicStream Stream;
	ASSERT_TRUE(OpenStream(Stream, *Info));
	EXPECT_EQ(Stream.GetNumSamples(), 4);

	ExpectMovedCage(Stream.GetFrame(2), Info->CageVertices, FVector3f(2, 0, 0));
}

// The cage lists meshes in order: vertices 0-7 belong to "still" and 8-15 to "moving".
TEST_F(SubdivAlembicStreamTest, TheStreamAndTheAssetAgreeOnTheSampleCountOfSeveralMeshes)
{
	// The first mesh is static; the second moves for six samples.
	const FString Path = WriteCache("counts", [](OArchive& Archive) {
		const uint32 Sampling = AddFrameSampling(Archive);
		WriteCube(Archive.getTop(), "still", Sampling, 1, [](int32) { return V3f(0, 0, 0); });
		WriteCube(Archive.getTop(), "moving", Sampling, 6, [](const int32 Sample) { return V3f(3, 0, float(Sample)); });
	});
	const USubdivInfo* Info = MakeAsset(Path);
	// The longest mesh sets the count: six samples, not the static mesh's one.
	EXPECT_EQ(Info->AlembicNumSamples, 6);
	FSubdivAlembicStream Stream;
	ASSERT_TRUE(OpenStream(Stream, *Info));
	EXPECT_EQ(Stream.GetNumSamples(), Info->AlembicNumSamples);

	// The static mesh holds its only sample while the other plays to its end.
	const FSubdivAlembicStream::FFramePtr Last = Stream.GetFrame(5);
	ASSERT_TRUE(Last.IsValid());
	for (int32 Index = 0; Index < 8; ++Index)
	{
		EXPECT_EQ((*Last)[Index], Info->CageVertices[Index]) << "vertex " << Index;
	}
	// "moving" sits at source (3, 0, 5) at sample 5 against (3, 0, 0) at sample 0 in the cage, a
	// source-Z difference of 5 that appears on engine Y.
	for (int32 Index = 8; Index < 16; ++Index)
	{
		EXPECT_EQ((*Last)[Index], Info->CageVertices[Index] + FVector3f(0, 5, 0)) << "vertex " << Index;
	}
}

// Mesh "a" holds 8 cube points plus 3 orphans (raw 0-10) and "b" holds 8 (raw 11-18), which gives
// 19 raw points. The cage keeps only the 16 used points, so cage vertex 8, the first of "b", reads
// raw point 11.
TEST_F(SubdivAlembicStreamTest, TwoCubesWithOrphanPointsReproduceTheCookedCage)
{
	const FString Path = WriteCache("orphans", [](OArchive& Archive) {
		const uint32 Sampling = AddFrameSampling(Archive);
		WriteCube(Archive.getTop(), "a", Sampling, 2, [](int32) { return V3f(0, 0, 0); }, {V3f(9, 9, 9), V3f(8, 8, 8), V3f(7, 7, 7)});
		WriteCube(Archive.getTop(), "b", Sampling, 2, [](int32) { return V3f(5, 0, 0); });
	});
	const USubdivInfo* Info = MakeAsset(Path);
	ASSERT_EQ(Info->CageVertices.Num(), 16);
	EXPECT_EQ(Info->AlembicNumRawPoints, 19);
	EXPECT_EQ(Info->AlembicPointRemap[8], 11);
	FSubdivAlembicStream Stream;
	ASSERT_TRUE(OpenStream(Stream, *Info));
	ExpectMovedCage(Stream.GetFrame(0), Info->CageVertices);
}

// "body" has one extra point, so the two meshes differ in raw layout as well as in name.
TEST_F(SubdivAlembicStreamTest, ObjectPathsThatDifferOnlyInCaseAreTwoMeshes)
{
	const FString Path = WriteCache("case", [](OArchive& Archive) {
		const uint32 Sampling = AddFrameSampling(Archive);
		WriteCube(Archive.getTop(), "Body", Sampling, 2, [](int32) { return V3f(0, 0, 0); });
		WriteCube(Archive.getTop(), "body", Sampling, 2, [](int32) { return V3f(10, 0, 0); }, {V3f(1, 2, 3)});
	});
	USubdivInfo* Info = MakeAsset(Path);
	ASSERT_EQ(Info->AlembicMeshObjects.Num(), 2);
	FSubdivAlembicStream Stream;
	ASSERT_TRUE(OpenStream(Stream, *Info));
	ExpectMovedCage(Stream.GetFrame(0), Info->CageVertices);

	// A recorded path matches only its exact spelling.
	FString Error;
	// The asset is changed after a successful open, and the stream is reopened on it, so only the
	// path comparison can fail.
	Info->AlembicMeshObjects[1] = TEXT("/BODY");
	EXPECT_FALSE(Stream.Open(*Info, Error));
	EXPECT_EQ(ToUTF8(Error), ToUTF8(FString::Printf(TEXT("%s: mesh object '/BODY' is not in the archive (re-exported?)"), *Path)));
}

// Each case changes one field of a fresh asset. The stream is first opened on an unchanged asset,
// so each case also checks that a failed Open closes a stream that was open. The log capture
// confirms that Open reports only through Error.
TEST_F(SubdivAlembicStreamTest, OpenRefusesWhatDoesNotMatchTheAssetAndLeavesTheStreamClosed)
{
	const FString Path = WriteRisingCube("open");
	const FString Reexported = WriteCache("reexported", [](OArchive& Archive) {
		WriteCube(Archive.getTop(), "cube", AddFrameSampling(Archive), 2, [](int32) { return V3f(0, 0, 0); }, {V3f(4, 4, 4)});
	});
	// Nothing is ever written at this path.
	const FString Missing = FromUTF8((FixtureDir() / "missing.abc").string());
	const FString NotAlembic = FromUTF8((FixtureDir() / "text.abc").string());
	// The file exists and has the .abc extension but holds plain text, so opening it fails at the
	// archive rather than at the file check.
	FFileHelper::SaveStringToFile(TEXT("not an archive"), *NotAlembic);

	struct FCase
	{
		const char* Name;
		std::function<void(USubdivInfo&)> Change;
		FString ExpectedError;
	};
	// "re-exported" has the cube's 8 points plus one, 9 in all, against the asset's recorded 8;
	// popping the remap leaves 7 entries for 8 cage vertices.
	const FCase Cases[] = {
		{"no source path", [](USubdivInfo& Info) { Info.SourceAlembicPath.Empty(); }, TEXT("SubdivInfo has no Alembic source path")},
		{"no file", [&](USubdivInfo& Info) { Info.SourceAlembicPath = Missing; }, FString::Printf(TEXT("Alembic not found: %s"), *Missing)},
		{"not an archive", [&](USubdivInfo& Info) { Info.SourceAlembicPath = NotAlembic; },
			FString::Printf(TEXT("%s: archive could not be opened"), *NotAlembic)},
		{"mesh gone", [](USubdivInfo& Info) { Info.AlembicMeshObjects[0] = TEXT("/renamed"); },
			FString::Printf(TEXT("%s: mesh object '/renamed' is not in the archive (re-exported?)"), *Path)},
		{"re-exported with another point count", [&](USubdivInfo& Info) { Info.SourceAlembicPath = Reexported; },
			FString::Printf(TEXT("%s: expected 8 raw points but the file holds 9 (the cache was re-exported; re-cook it)"), *Reexported)},
		{"remap shorter than the cage", [](USubdivInfo& Info) { Info.AlembicPointRemap.Pop(); },
			FString::Printf(TEXT("%s: point remap has 7 entries but the cage has 8 vertices (asset is inconsistent; re-cook it)"), *Path)},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		USubdivInfo* Info = MakeAsset(Path);
		Case.Change(*Info);
		FSubdivAlembicStream Stream;
		FString Error;
		// The unchanged asset must open, so the following failure is caused by the case's change
		// alone.
		ASSERT_TRUE(Stream.Open(*MakeAsset(Path), Error));
		FLogCapture Log;
		EXPECT_FALSE(Stream.Open(*Info, Error));
		EXPECT_EQ(ToUTF8(Error), ToUTF8(Case.ExpectedError));
		EXPECT_FALSE(Stream.IsOpen());
		EXPECT_FALSE(Stream.GetFrame(0).IsValid());
		EXPECT_EQ(Log.GetEntries().Num(), 0) << "Open never logs";
	}
}

// A default-constructed stream is closed; prefetching and waiting on it do nothing, and both
// counters stay at zero.
TEST_F(SubdivAlembicStreamTest, AClosedStreamServesNothing)
{
	FSubdivAlembicStream Stream;
	EXPECT_FALSE(Stream.IsOpen());
	EXPECT_FALSE(Stream.GetFrame(0).IsValid());
	EXPECT_FALSE(Stream.GetFrameInterpolated({0, 0.5f}).IsValid());
	Stream.Prefetch(0);
	Stream.WaitForPrefetch();
	EXPECT_EQ(Stream.GetArchiveReadCount(), 0);
	EXPECT_EQ(Stream.GetCacheHitCount(), 0);
}

// With capacity 2: frames 0, 1 and 2 are read (3), and 0 is evicted. Asking for 1 is a hit and
// makes it the most recent, so reading 0 (4) evicts 2. Asking for 0 again is a second hit.
TEST_F(SubdivAlembicStreamTest, TheCacheKeepsTheMostRecentlyUsedFramesAndReadsEachOnce)
{
	const FScopedCVar CapacityTwo(TEXT("r.Corvane.Alembic.CacheFrames"), 2);
	const USubdivInfo* Info = MakeAsset(WriteRisingCube("lru"));
	FSubdivAlembicStream Stream;
	ASSERT_TRUE(OpenStream(Stream, *Info));

	Stream.GetFrame(0);
	Stream.GetFrame(1);
	Stream.GetFrame(2);
	EXPECT_EQ(Stream.GetArchiveReadCount(), 3);
	EXPECT_EQ(Stream.GetCacheHitCount(), 0);
	Stream.GetFrame(1);
	EXPECT_EQ(Stream.GetArchiveReadCount(), 3) << "frame 1 is still cached";
	EXPECT_EQ(Stream.GetCacheHitCount(), 1);
	Stream.GetFrame(0);
	EXPECT_EQ(Stream.GetArchiveReadCount(), 4) << "frame 0 was evicted";
	EXPECT_EQ(Stream.GetCacheHitCount(), 1) << "a decode is not a hit";
	Stream.GetFrame(0);
	EXPECT_EQ(Stream.GetArchiveReadCount(), 4) << "the same frame twice reads once";
	EXPECT_EQ(Stream.GetCacheHitCount(), 2);
	// Out-of-range requests are clamped onto the ends, which are ordinary samples.
	EXPECT_EQ(Stream.GetFrame(-7), Stream.GetFrame(0));
	EXPECT_EQ(Stream.GetFrame(4), Stream.GetFrame(99));
	EXPECT_EQ(Stream.GetArchiveReadCount(), 5);
}

TEST_F(SubdivAlembicStreamTest, PrefetchDecodesTheNextFramesAheadWithTheSameResults)
{
	const FString Path = WriteRisingCube("prefetch");
	const USubdivInfo* Info = MakeAsset(Path);
	// The reference positions are copied out of a stream with prefetch off, so the prefetched
	// frames below can be compared with them.
	TArray<TArray<FVector3f>> WithoutPrefetch;
	{
		FSubdivAlembicStream Stream;
		FString Error;
		ASSERT_TRUE(Stream.Open(*Info, Error)) << ToUTF8(Error);
		for (int32 Sample = 0; Sample < 5; ++Sample)
		{
			WithoutPrefetch.Add(*Stream.GetFrame(Sample));
		}
	}

	const FScopedCVar PrefetchTwo(TEXT("r.Corvane.Alembic.PrefetchFrames"), 2);
	FSubdivAlembicStream Stream;
	ASSERT_TRUE(OpenStream(Stream, *Info));
	Stream.GetFrame(0);
	// With two frames ahead, prefetching from 0 decodes samples 1 and 2, which makes three reads
	// counting frame 0.
	Stream.Prefetch(0);
	Stream.WaitForPrefetch();
	EXPECT_EQ(Stream.GetArchiveReadCount(), 3);
	ExpectSamePositions(*Stream.GetFrame(1), WithoutPrefetch[1]);
	ExpectSamePositions(*Stream.GetFrame(2), WithoutPrefetch[2]);
	EXPECT_EQ(Stream.GetArchiveReadCount(), 3) << "frames 1 and 2 come from the cache";
	EXPECT_EQ(Stream.GetCacheHitCount(), 2);

	// Queued or cached samples are not queued again; the end of the cache stops the run (no wrap-around).
	Stream.Prefetch(0);
	Stream.Prefetch(3);
	Stream.WaitForPrefetch();
	EXPECT_EQ(Stream.GetArchiveReadCount(), 4);
	ExpectSamePositions(*Stream.GetFrame(4), WithoutPrefetch[4]);
	ExpectSamePositions(*Stream.GetFrame(3), WithoutPrefetch[3]);
	EXPECT_EQ(Stream.GetArchiveReadCount(), 5);
}

TEST_F(SubdivAlembicStreamTest, ABadRemapEntryCachesNothingIsRetriedAndIsLoggedOncePerSample)
{
	const FString Path = WriteRisingCube("badremap");
	USubdivInfo* Info = MakeAsset(Path);
	// Raw point 40 is past the 8 raw points, so every decode of this asset fails on cage vertex 3.
	Info->AlembicPointRemap[3] = 40;
	const FScopedCVar PrefetchTwo(TEXT("r.Corvane.Alembic.PrefetchFrames"), 2);
	FSubdivAlembicStream Stream;
	ASSERT_TRUE(OpenStream(Stream, *Info));

	FLogCapture Log;
	// Samples 1 and 2 are read ahead and fail, so nothing is cached and a second prefetch reads
	// both again (4 reads).
	Stream.Prefetch(0);
	Stream.WaitForPrefetch();
	EXPECT_EQ(Stream.GetArchiveReadCount(), 2);
	Stream.Prefetch(0);
	Stream.WaitForPrefetch();
	EXPECT_EQ(Stream.GetArchiveReadCount(), 4) << "nothing was cached, so both samples are read again";
	EXPECT_EQ(ToUTF8(Log.Messages(ELogVerbosity::Error)), "") << "no frame was asked for yet";
	// Asking for frame 1 reads again (5) and logs its error; asking for frame 1 again, then frame
	// 2, then prefetching again adds no further line for 1 and only one line for 2.
	EXPECT_FALSE(Stream.GetFrame(1).IsValid());
	EXPECT_EQ(Stream.GetArchiveReadCount(), 5);
	EXPECT_FALSE(Stream.GetFrame(1).IsValid());
	EXPECT_FALSE(Stream.GetFrame(2).IsValid());
	Stream.Prefetch(0);
	Stream.WaitForPrefetch();
	const FString Line = FString::Printf(TEXT("Corvane: %s: point remap entry 3 references raw point 40, outside the 8-point array"), *Path);
	EXPECT_EQ(Log.Count(ELogVerbosity::Error, Line), 2) << "one line for each of samples 1 and 2, however often they are retried";
}

// The cook's 8 points come from sample 0, so samples 3 and 4, with 9 points, fail the point-count
// check.
TEST_F(SubdivAlembicStreamTest, AFrameThatFailsAheadIsReportedWhenItIsAskedForNotBefore)
{
	// Samples 0-2 hold the cube's eight points, samples 3 and 4 a ninth as well.
	const FString Path = WriteCache("grows", [](OArchive& Archive) {
		WriteCube(
			Archive.getTop(), "cube", AddFrameSampling(Archive), 5, [](const int32 Sample) { return V3f(0, float(Sample), 0); }, {V3f(2, 2, 2)}, 3);
	});
	const USubdivInfo* Info = MakeAsset(Path);
	const FScopedCVar PrefetchTwo(TEXT("r.Corvane.Alembic.PrefetchFrames"), 2);
	FSubdivAlembicStream Stream;
	ASSERT_TRUE(OpenStream(Stream, *Info));

	FLogCapture Log;
	// Frame 2 is the one read; prefetching from it tries samples 3 and 4, and the read count stays
	// at 1.
	ASSERT_TRUE(Stream.GetFrame(2).IsValid());
	Stream.Prefetch(2);
	Stream.WaitForPrefetch();
	EXPECT_EQ(Stream.GetArchiveReadCount(), 1) << "neither sample ahead decoded";
	EXPECT_EQ(ToUTF8(Log.Messages(ELogVerbosity::Error)), "") << "frames decoded ahead were not asked for";

	// Asked for twice, sample 3 is logged once; sample 4's failure, seen only during prefetch, is
	// never logged.
	EXPECT_FALSE(Stream.GetFrame(3).IsValid());
	EXPECT_FALSE(Stream.GetFrame(3).IsValid());
	const FString Topology = FString::Printf(TEXT("Corvane: %s: mesh 0 has 9 points at sample 3 but 8 at sample 0 (topology is not constant)"), *Path);
	EXPECT_EQ(ToUTF8(Log.Messages(ELogVerbosity::Error)), ToUTF8(Topology) + "\n") << "once, and nothing of sample 4, which was only decoded ahead";
}

// Sample 1 is at +1 and sample 2 at +2 on engine Z, so alpha 0.5 gives +1.5 in a new array, while
// alpha 0 hands back the cached array itself.
TEST_F(SubdivAlembicStreamTest, InterpolationBlendsTowardsTheNextSampleAndHoldsTheLast)
{
	const USubdivInfo* Info = MakeAsset(WriteRisingCube("blend"));
	FSubdivAlembicStream Stream;
	ASSERT_TRUE(OpenStream(Stream, *Info));

	const FSubdivAlembicStream::FFramePtr Whole = Stream.GetFrameInterpolated({1, 0.0f});
	EXPECT_EQ(Whole, Stream.GetFrame(1)) << "alpha 0 is the cached array itself";

	const FSubdivAlembicStream::FFramePtr Half = Stream.GetFrameInterpolated({1, 0.5f});
	ASSERT_TRUE(Half.IsValid());
	EXPECT_NE(Half, Whole);
	for (int32 Index = 0; Index < Half->Num(); ++Index)
	{
		EXPECT_EQ((*Half)[Index], Info->CageVertices[Index] + FVector3f(0, 0, 1.5f)) << "vertex " << Index;
	}
	// Sample 4 is the last of five, so it has no next sample and the cached frame 4 is returned as
	// it is.
	EXPECT_EQ(Stream.GetFrameInterpolated({4, 0.5f}), Stream.GetFrame(4)) << "the last sample blends onto itself";
}

// "other" moves along source X by the sample number, three samples, so its frame 2 is its cage
// moved by 2 on engine X.
TEST_F(SubdivAlembicStreamTest, ReopeningWhileAPrefetchIsMidReadWaitsForItAndServesTheNewCache)
{
	const USubdivInfo* First = MakeAsset(WriteRisingCube("reopen-a"));
	const USubdivInfo* Second = MakeAsset(WriteCache("reopen-b", [](OArchive& Archive) {
		WriteCube(Archive.getTop(), "other", AddFrameSampling(Archive), 3, [](const int32 Sample) { return V3f(float(Sample), 0, 0); });
	}));
	const FScopedCVar PrefetchTwo(TEXT("r.Corvane.Alembic.PrefetchFrames"), 2);
	FSubdivAlembicStream Stream;
	ASSERT_TRUE(OpenStream(Stream, *First));

	// A prefetch task stops inside its archive read; the reopen then waits for it, and it goes on only
	// once that wait has begun, so it finishes while the old implementation must still be alive.
	AlembicReadGateTestControl::Close();
	// With the read gate closed, the first prefetched read stops inside the archive;
	// WaitForHeldReader makes sure one is held before the reopen starts.
	Stream.Prefetch(0);
	AlembicReadGateTestControl::WaitForHeldReader();
	bool bReleasedByWait = false;
	// The observer runs when the reopen starts waiting on tasks and opens the gate then, so the
	// held read can finish only during that wait.
	FTasksTestControl::SetWaitObserver([&bReleasedByWait] {
		bReleasedByWait = true;
		AlembicReadGateTestControl::Open();
	});
	FString Error;
	const bool bReopened = Stream.Open(*Second, Error);
	FTasksTestControl::SetWaitObserver({});
	// Cleared and opened again even if the observer never ran, so no read stays blocked beyond the
	// test.
	AlembicReadGateTestControl::Open();
	EXPECT_TRUE(bReleasedByWait) << "the reopen waited for the held decode";
	ASSERT_TRUE(bReopened) << ToUTF8(Error);
	EXPECT_EQ(Stream.GetNumSamples(), 3);
	// The counters start over for the new cache, so the held read finishing during the reopen is
	// not counted.
	EXPECT_EQ(Stream.GetArchiveReadCount(), 0) << "the old cache's decodes do not count for the new one";
	ExpectMovedCage(Stream.GetFrame(2), Second->CageVertices, FVector3f(2, 0, 0));
}

TEST_F(SubdivAlembicStreamTest, AFileCutShortAfterOpeningGivesNoFrameAndLogsTheReadersReason)
{
	const FString Path = WriteRisingCube("cutshort");
	USubdivInfo* Info = MakeAsset(Path);
	FSubdivAlembicStream Stream;
	ASSERT_TRUE(OpenStream(Stream, *Info));
	ASSERT_TRUE(Stream.GetFrame(0).IsValid());

	// Another program rewrites the cache while it is open: its sample data is gone.
	const std::filesystem::path File(TCHAR_TO_UTF8(*Path));
	// Cutting the file to 16 bytes while the stream holds it open leaves no sample data for reads
	// after this point.
	std::filesystem::resize_file(File, 16);
	FLogCapture Log;
	// Sample 4 was never cached, so it must be read from the cut file; the read fails and the
	// logged line carries the path and sample, followed by the reader's own reason.
	EXPECT_FALSE(Stream.GetFrame(4).IsValid());
	EXPECT_EQ(Log.Count(ELogVerbosity::Error, FString::Printf(TEXT("Corvane: Alembic read failed (%s, sample 4): "), *Path)), 1)
		<< ToUTF8(Log.Messages(ELogVerbosity::Error));
	EXPECT_TRUE(Stream.GetFrame(0).IsValid()) << "a frame read before stays served from the cache";
}
