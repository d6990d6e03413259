/*
 * Tests the cook entry points of USubdivCookBPF, which read an Alembic cache, an FBX file or a
 * skeletal mesh and fill a USubdivInfo asset with cage vertices, refined levels, material slots
 * and source fields. Small quad caches are written on demand into a per-process temp folder by
 * WriteQuadCache. Real files come from shared folders, and tests that need them skip when those
 * folders are absent. Most failure tests first cook a good asset, snapshot it with DumpAsset, then
 * cook bad input and compare the bytes, so a failed cook must leave every serialised field and the
 * re-cook counter untouched. The last two tests run the program as a child process and check its
 * exit code, its printed lines and the saved package on disk.
 */
#include "SubdivCookBPF.h"

#include "CorvaneProgramTestSupport.h"
#include "SubdivAlembicReader.h"
#include "Cook/SubdivCookPublish.h"
#include "Fbx/SubdivFbxReader.h"
#include "SubdivInfo.h"
#include "SubdivRenderDataBuilder.h"
#include "Cook/SubdivStencilCook.h"
#include "TestResources.h"
#include "Tests/LogCapture.h"

#include "Engine/SkeletalMesh.h"
#include "Materials/MaterialInterface.h"
#include "UObject/ObjectWriter.h"
#include "UObject/Package.h"
#include "UObject/UObjectGlobals.h"

#include "Alembic/AbcCoreOgawa/All.h"
#include "Alembic/AbcGeom/All.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

namespace
{
	using namespace Alembic::AbcGeom;

	/** FString's == ignores case; texts here must match exactly, and std::string prints on failure. */
	std::string Exact(const FString& Text)
	{
		// TCHAR_TO_UTF8 yields a temporary conversion buffer that lives only to the end of the
		// full expression, so the std::string is built from it before it goes away.
		return TCHAR_TO_UTF8(*Text);
	}

	std::filesystem::path FixtureDir()
	{
		// The process id in the folder name keeps test processes that run at once from writing
		// over each other's fixtures. Files stay there for the rest of the run.
		const std::filesystem::path Dir = std::filesystem::temp_directory_path() / ("SubdivCookBPFTest-" + std::to_string(getpid()));
		// create_directories does nothing when the folder already exists, so every helper can call
		// FixtureDir freely.
		std::filesystem::create_directories(Dir);
		return Dir;
	}

	/** The shared test data beside the project, or empty when it is not there. */
	std::filesystem::path SharedTestData(const char* Sub)
	{
		// Returning an empty path lets callers test empty() and skip instead of failing when the
		// data is not installed.
		const std::filesystem::path Dir = GetSharedTestDataPath(Sub);
		return std::filesystem::is_directory(Dir) ? Dir : std::filesystem::path();
	}

	/** The FBX files of the assimp-testmodels package. */
	std::filesystem::path FbxModelDir()
	{
		// Same rule as SharedTestData: an empty path means the models are absent and the caller
		// skips.
		const std::filesystem::path Dir = GetAssimpFbxModelPath();
		return std::filesystem::is_directory(Dir) ? Dir : std::filesystem::path();
	}

	/**
	 *  3 --- 2
	 *  |     |   a quad in the XY plane; NumSamples samples, each moved one unit along X,
	 *  0 --- 1   plus optional extra faces (Counts / Indices appended) over the same points
	 */
	FString WriteQuadCache(const std::string& Name, const TimeSampling& Sampling, int32 NumSamples,
		const std::vector<int32>& ExtraCounts = {}, const std::vector<int32>& ExtraIndices = {})
	{
		// Each call rewrites <Name>.abc in the fixture folder, so cases that need different caches
		// must pass different names.
		const std::filesystem::path Path = FixtureDir() / (Name + ".abc");
		{
			// The inner scope closes the archive before the path is returned, so the file is
			// complete when a cook opens it.
			OArchive Archive(Alembic::AbcCoreOgawa::WriteArchive(), Path.string());
			// The mesh is created with this sampling's index, so its samples take the times and
			// rate of Sampling rather than the archive's default.
			const uint32 SamplingIndex = Archive.addTimeSampling(Sampling);
			OPolyMesh Mesh(Archive.getTop(), "quad", SamplingIndex);
			// The quad is always face 0 and extra faces follow it. With ExtraCounts {2} and
			// ExtraIndices {0, 2}, face 1 has only two corners, which the reader refuses.
			std::vector<int32> Counts = {4};
			std::vector<int32> Indices = {0, 1, 2, 3};
			Counts.insert(Counts.end(), ExtraCounts.begin(), ExtraCounts.end());
			Indices.insert(Indices.end(), ExtraIndices.begin(), ExtraIndices.end());
			// The topology is written unchanged with every sample; only the points move.
			for (int32 Sample = 0; Sample < NumSamples; ++Sample)
			{
				// Sample n shifts the quad by n along X. For example, sample 2 has corners (2,0),
				// (3,0), (3,1) and (2,1).
				const float X = float(Sample);
				const std::vector<V3f> Points = {V3f(X, 0, 0), V3f(X + 1, 0, 0), V3f(X + 1, 1, 0), V3f(X, 1, 0)};
				Mesh.getSchema().set(OPolyMeshSchema::Sample(P3fArraySample(Points.data(), Points.size()),
					Int32ArraySample(Indices.data(), Indices.size()), Int32ArraySample(Counts.data(), Counts.size())));
			}
		}
		return FString(UTF8_TO_TCHAR(Path.string().c_str()));
	}

	FString StaticQuadCache()
	{
		// A single sample at time 0 at 24 fps. Many tests cook this cache first to give the asset
		// a known prior state.
		return WriteQuadCache("static-quad", TimeSampling(1.0 / 24.0, 0.0), 1);
	}

	USubdivInfo* NewAsset(const TCHAR* Name)
	{
		// Each asset gets its own package under /Game/CookTests, so tests can clear and then check
		// that package's dirty flag.
		const FString PackageName = FString(TEXT("/Game/CookTests/")) + Name;
		return NewObject<USubdivInfo>(CreatePackage(*PackageName), FName(Name), RF_Public | RF_Standalone);
	}

	/** The asset's whole serialised state (levels inline), plus the re-cook counter the stream does not carry. */
	TArray<uint8> DumpAsset(USubdivInfo* Info)
	{
		// FObjectWriter serialises the whole object into Bytes. The counter is then appended raw,
		// so a bump of TablesChangeCount alone makes two dumps differ.
		TArray<uint8> Bytes;
		FObjectWriter Writer(Info, Bytes);
		const int32 Count = Info->TablesChangeCount;
		Bytes.Append(reinterpret_cast<const uint8*>(&Count), sizeof(Count));
		return Bytes;
	}

	std::string ErrorsOf(const FLogCapture& Log)
	{
		// Joins every captured error line. Tests use it both as failure text and to require an
		// empty error log.
		return Exact(Log.Messages(ELogVerbosity::Error));
	}
}

// ReverseTriangleWinding swaps the second and third index of each full triple in place. Indices
// after the last full triple, and arrays shorter than three, are left as they were.
TEST(SubdivCookBPF, ReverseTriangleWindingSwapsTheLastTwoCornersOfWholeTriangles)
{
	struct FCase
	{
		const char* Name;
		TArray<int32> Input;
		TArray<int32> Expected;
	};
	// For example, {7, 8, 9, 1, 2} becomes {7, 9, 8, 1, 2}: only the one whole triangle is
	// reversed.
	const FCase Cases[] = {
		{"two triangles", {0, 1, 2, 3, 4, 5}, {0, 2, 1, 3, 5, 4}},
		{"empty", {}, {}},
		{"trailing pair kept", {7, 8, 9, 1, 2}, {7, 9, 8, 1, 2}},
		{"shorter than a triangle", {4, 5}, {4, 5}},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		TArray<int32> Indices = Case.Input;
		USubdivCookBPF::ReverseTriangleWinding(Indices);
		EXPECT_EQ(Indices, Case.Expected);
	}
}

// For each source name, RemapMaterialsByName returns a target index. It first looks for a
// case-insensitive match on the full name, then on the part after the namespace colon. A source
// with no match, or with no targets at all, maps to 0.
TEST(SubdivCookBPF, RemapMaterialsByNameMatchesFullThenShortNamesIgnoringCase)
{
	struct FCase
	{
		const char* Name;
		TArray<FString> Sources;
		TArray<FString> Targets;
		TArray<int32> Expected;
	};
	// In the first case "unknown" matches nothing and falls back to 0. In the second,
	// "ns:Eyes_mtl" is shortened to "Eyes_mtl" and finds target 0. When two targets match, the
	// lower index wins.
	const FCase Cases[] = {
		{"same names, other order", {TEXT("body"), TEXT("hair"), TEXT("eyes"), TEXT("unknown")}, {TEXT("eyes"), TEXT("body"), TEXT("hair")}, {1, 2, 0, 0}},
		{"namespaced sources", {TEXT("ns:Eyes_mtl"), TEXT("ns:Body_mtl"), TEXT("ns:Hair_mtl")}, {TEXT("Eyes_mtl"), TEXT("Body_mtl"), TEXT("Hair_mtl")}, {0, 1, 2}},
		{"namespaces on both sides", {TEXT("a:Skin")}, {TEXT("x"), TEXT("b:Skin")}, {1}},
		{"case differs", {TEXT("BODY")}, {TEXT("eyes"), TEXT("Body")}, {1}},
		{"full name wins over short name", {TEXT("a:Skin")}, {TEXT("b:Skin"), TEXT("a:Skin")}, {1}},
		{"first target keeps a repeated name", {TEXT("Skin")}, {TEXT("x"), TEXT("Skin"), TEXT("skin")}, {1}},
		{"no targets", {TEXT("Skin")}, {}, {0}},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		EXPECT_EQ(RemapMaterialsByName(Case.Sources, Case.Targets), Case.Expected);
	}
}

// The copy takes its bounds from RefLimitPositions. With positions (1,-2,3) and (-1,4,0) the box
// is Min (-1,-2,0) and Max (1,4,3).
TEST(SubdivCookBPF, CopiedLevelGetsTheBoxOfItsPositionsOrAnInvalidBox)
{
	SubdivCookedLevel Cooked;
	Cooked.NumOutVerts = 2;
	Cooked.RefLimitPositions = {FVector3f(1, -2, 3), FVector3f(-1, 4, 0)};
	Cooked.Sections = {FSubdivSection{0, 0, 1}};
	FSubdivLevel Level;
	CopyCookedLevelToSubdivLevel(Level, Cooked);
	EXPECT_TRUE(Level.Bounds.IsValid);
	EXPECT_EQ(Level.Bounds.Min, FVector3f(-1, -2, 0));
	EXPECT_EQ(Level.Bounds.Max, FVector3f(1, 4, 3));
	EXPECT_EQ(Level.Sections, Cooked.Sections);

	// Copying an empty cooked level into the same Level must clear what the first copy put there,
	// so the copy replaces rather than merges.
	CopyCookedLevelToSubdivLevel(Level, SubdivCookedLevel());
	EXPECT_FALSE(Level.Bounds.IsValid);
	EXPECT_TRUE(Level.RefLimitPositions.IsEmpty());
}

// Each cache is first read with FSubdivAlembicReader on its own. The cook's asset must then agree
// with that cage and meta field by field.
TEST(SubdivCookBPF, CooksEveryRealMeshCacheAsTheReaderSeesIt)
{
	const std::filesystem::path Dir = SharedTestData("alembic");
	if (Dir.empty())
	{
		CORVANE_SKIP_WITHOUT(ETestResource::SharedTestData, GetSharedTestDataPath("alembic") << " is absent");
	}
	const char* const Files[] = {"twoTris_twoFaceSets_1f_24fps.abc", "twoTriangles_facesetOrder_1f_24fps.abc",
		"trianglesNoWidth_noNormals_1f_24fps.abc", "tri_weirdnormals_1f.abc", "cube_visibility_enabled.abc",
		"mesh_xTranslate_visibilityAnim_15_24fps.abc", "mesh_static_visibilityAnim_15_24fps.abc",
		"triangleRigged_asymetricalVertexTransform_24fps_2f.abc", "varTopo_bakedVelocity_0-1_30fps.abc", "cubes_normals.abc",
		"cubes_coloured.abc", "rgba_grid.abc", "staticMeshTest.abc", "head_blender.abc"};
	// At level 1, Levels holds the cage level 0 plus one refined level, and the refined level must
	// have more render triangles than the cage.
	constexpr int32 Level = 1;
	for (const char* File : Files)
	{
		SCOPED_TRACE(File);
		const FString Path(UTF8_TO_TCHAR((Dir / File).string().c_str()));
		FSubdivCage Cage;
		FSubdivAlembicMeta Meta;
		FString Error;
		ASSERT_TRUE(FSubdivAlembicReader::ReadCage(Path, Cage, Meta, Error)) << Exact(Error);

		USubdivInfo* Info = NewObject<USubdivInfo>(GetTransientPackage());
		FLogCapture Log;
		ASSERT_TRUE(USubdivCookBPF::CookFromAlembic(Path, Level, Info)) << ErrorsOf(Log);
		EXPECT_EQ(Info->NumCageVertices, Cage.Positions.Num());
		EXPECT_EQ(Info->CageVertices, Cage.Positions);
		EXPECT_EQ(Info->MaxLevel, Level);
		EXPECT_EQ(Info->StencilFormatVersion, 2);
		ASSERT_EQ(Info->Levels.Num(), Level + 1);
		EXPECT_EQ(Info->Levels[0].NumOutVerts, Cage.Positions.Num());
		EXPECT_GT(Info->Levels[1].NumRenderTriangles, Info->Levels[0].NumRenderTriangles);
		EXPECT_TRUE(Info->Levels[1].Bounds.IsValid);
		EXPECT_EQ(Info->AlembicMeshObjects, Meta.MeshObjects);
		EXPECT_EQ(Info->AlembicPointRemap, Meta.PointRemap);
		EXPECT_EQ(Info->AlembicNumSamples, Meta.NumSamples);
		// The span of frames is one less than the sample count. Max keeps a cache with zero
		// samples at a span of 0 rather than -1.
		EXPECT_EQ(Info->AlembicEndFrame - Info->AlembicStartFrame, FMath::Max(0, Meta.NumSamples - 1));
		ASSERT_EQ(Info->MaterialSlots.Num(), Cage.MaterialNames.Num());
		for (int32 Slot = 0; Slot < Cage.MaterialNames.Num(); ++Slot)
		{
			EXPECT_EQ(Exact(Info->MaterialSlots[Slot].SlotName.ToString()), Exact(Cage.MaterialNames[Slot]));
		}
		// An Alembic cook always sets bFlipNormals, whatever the cache holds.
		EXPECT_TRUE(Info->bFlipNormals);
		EXPECT_TRUE(Info->CookVersion.IsValid());
	}
}

// The start frame is the start time times the frame rate, rounded. For example, 1.5/24 s at 24 fps
// gives 1.5, which becomes frame 2, and two samples end at frame 3. The end frame is the start
// plus the sample count minus one.
TEST(SubdivCookBPF, AlembicFramesAreNumberedFromTheStartTimeAtTheFrameRate)
{
	struct FCase
	{
		const char* Name;
		TimeSampling Sampling;
		int32 NumSamples;
		int32 StartFrame;
		int32 EndFrame;
		float FrameRate;
	};
	// Acyclic sampling has no single rate, so the rate stored is 0 and frames count from 0. The
	// minimum int32 is written as -2147483647 - 1 because 2147483648 does not fit in an int32
	// literal before negation.
	const FCase Cases[] = {
		{"24 fps from 1 s", TimeSampling(1.0 / 24.0, 1.0), 3, 24, 26, 24.0f},
		{"non-uniform", TimeSampling(TimeSamplingType(TimeSamplingType::kAcyclic), {0.25, 0.5, 2.0}), 3, 0, 2, 0.0f},
		{"one sample", TimeSampling(1.0 / 24.0, 2.0), 1, 48, 48, 24.0f},
		{"half a frame rounds up", TimeSampling(1.0 / 24.0, 1.5 / 24.0), 2, 2, 3, 24.0f},
		{"negative start", TimeSampling(1.0 / 30.0, -1.0), 4, -30, -27, 30.0f},
		{"last frame at the int32 limit", TimeSampling(1.0, 2147483645.0), 3, 2147483645, 2147483647, 1.0f},
		{"first frame at the int32 limit", TimeSampling(1.0, -2147483648.0), 2, -2147483647 - 1, -2147483647, 1.0f},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		// &Case - Cases is the case's index, so each case writes its own frames-N cache.
		const FString Path = WriteQuadCache(std::string("frames-") + std::to_string(&Case - Cases), Case.Sampling, Case.NumSamples);
		USubdivInfo* Info = NewObject<USubdivInfo>(GetTransientPackage());
		FLogCapture Log;
		// Level 0 is enough here because only the frame fields are checked.
		ASSERT_TRUE(USubdivCookBPF::CookFromAlembic(Path, 0, Info)) << ErrorsOf(Log);
		EXPECT_EQ(Info->AlembicNumSamples, Case.NumSamples);
		EXPECT_EQ(Info->AlembicStartFrame, Case.StartFrame);
		EXPECT_EQ(Info->AlembicEndFrame, Case.EndFrame);
		EXPECT_FLOAT_EQ(Info->AlembicFrameRate, Case.FrameRate);
	}
}

TEST(SubdivCookBPF, AlembicCookWarnsAboutUntaggedMeshesAndCachesOutsideTheProject)
{
	const FString Path = StaticQuadCache();
	USubdivInfo* Info = NewObject<USubdivInfo>(GetTransientPackage());
	FLogCapture Log;
	ASSERT_TRUE(USubdivCookBPF::CookFromAlembic(Path, 1, Info)) << ErrorsOf(Log);
	// The temp cache lies outside any project, so the stored path stays absolute. The second
	// warning quotes that stored path, not the path passed in.
	const FString Stored = Info->SourceAlembicPath;
	EXPECT_FALSE(FPaths::IsRelative(Stored));
	// Both warnings must appear in this order, each ending in a newline, because the whole
	// captured warning text is compared exactly.
	const FString Expected = FString::Printf(TEXT("Corvane: 1 mesh(es) in '%s' carry no material tag, so their slots are named after the mesh instead of the Maya material. Re-export from Maya with the Zephrel export tool to group them by shading group.\n"), *Path)
		+ FString::Printf(TEXT("Corvane: this asset's Alembic cache is outside the project ('%s') -- Migrate will not carry it to another project; move the .abc under the project and re-cook to make it portable.\n"), *Stored);
	EXPECT_EQ(Exact(Log.Messages(ELogVerbosity::Warning)), Exact(Expected));
	EXPECT_EQ(ErrorsOf(Log), "");
}

// Each case fails at a different stage: reading, frame checks, BuildAllLevels or publishing. The
// asset must come out byte-identical and its package must stay clean.
TEST(SubdivCookBPF, FailureAtReadBuildOrPublishLeavesTheCookedAssetUnchanged)
{
	const FString Good = WriteQuadCache("good", TimeSampling(1.0 / 24.0, 1.0), 3);
	const FString TwoCorners = WriteQuadCache("two-corners", TimeSampling(1.0 / 24.0, 0.0), 1, {2}, {0, 2});
	const FString Missing = FString(UTF8_TO_TCHAR((FixtureDir() / "missing.abc").string().c_str()));
	// 1e9 s at 24 fps is frame 24000000000, far beyond int32. At -1e9 s the same happens below.
	const FString LateStart = WriteQuadCache("late-start", TimeSampling(1.0 / 24.0, 1e9), 3);
	const FString EarlyStart = WriteQuadCache("early-start", TimeSampling(1.0 / 24.0, -1e9), 3);
	// Frames 2147483646 to 2147483648: the last one is one past the int32 maximum.
	const FString PastLastFrame = WriteQuadCache("past-last-frame", TimeSampling(1.0, 2147483646.0), 3);
	// A time step of 1e-300 s means 1e300 frames per second, which is far above the largest float.
	const FString TinyCycle = WriteQuadCache("tiny-cycle", TimeSampling(1e-300, 0.0), 2);
	struct FCase
	{
		const char* Name;
		FString Path;
		int32 Level;
		bool bGarbage;
		FString Error;
	};
	// Each refinement level splits a quad into four, and each quad has four corners, so level 15
	// needs 4 × 4^15 = 4294967296 corners.
	const FCase Cases[] = {
		{"read", Missing, 1, false, TEXT("CookFromAlembic: read failed: Alembic not found: ") + Missing},
		{"read: face of two corners", TwoCorners, 1, false, TEXT("CookFromAlembic: read failed: ") + TwoCorners + TEXT(": mesh '/quad': face 1 has 2 corners")},
		{"frames: start beyond int32", LateStart, 1, false, TEXT("CookFromAlembic: the cache's frames 24000000000 to 24000000002 lie outside the int32 frame numbers the asset stores")},
		{"frames: start below int32", EarlyStart, 1, false, TEXT("CookFromAlembic: the cache's frames -24000000000 to -23999999998 lie outside the int32 frame numbers the asset stores")},
		{"frames: last frame beyond int32", PastLastFrame, 1, false, TEXT("CookFromAlembic: the cache's frames 2147483646 to 2147483648 lie outside the int32 frame numbers the asset stores")},
		{"frames: rate beyond a float", TinyCycle, 1, false, TEXT("CookFromAlembic: the cache's frame rate of 1e+300 frames per second is beyond what the asset stores (a float, at most 3.40282e+38)")},
		// The quad reads, and its level 15 has more corners than int32 counts: refused before refining.
		{"build: level whose counts overflow", Good, 15, false, TEXT("CookFromAlembic: BuildAllLevels failed: level 15 needs 4294967296 face corners, more than int32 holds")},
		{"build: negative level", Good, -1, false, TEXT("CookFromAlembic: BuildAllLevels failed: negative MaxLevel")},
		{"build: level above the refiner's", Good, 16, false,
			TEXT("CookFromAlembic: BuildAllLevels failed: MaxLevel 16 is above 15, the highest level the refiner can hold")},
		{"publish: asset being destroyed", Good, 1, true, TEXT("CookFromAlembic: publish failed: the asset is being destroyed")},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		// Each case gets its own asset and package, named Unchanged0 and onwards.
		USubdivInfo* Info = NewAsset(*FString::Printf(TEXT("Unchanged%d"), int32(&Case - Cases)));
		ASSERT_TRUE(USubdivCookBPF::CookFromAlembic(StaticQuadCache(), 2, Info));
		// The successful first cook dirties the package. Clearing the flag lets the later IsDirty
		// check catch a failed cook that marks it again.
		Info->GetPackage()->SetDirtyFlag(false);
		const TArray<uint8> Before = DumpAsset(Info);
		if (Case.bGarbage)
		{
			// A garbage-marked asset lets reading and building succeed, so only the publish step
			// can refuse.
			Info->MarkAsGarbage();
		}

		FLogCapture Log;
		EXPECT_FALSE(USubdivCookBPF::CookFromAlembic(Case.Path, Case.Level, Info));
		const TArray<FLogCapture::FEntry> Errors = Log.GetEntries().FilterByPredicate([](const FLogCapture::FEntry& Entry) {
			return Entry.Verbosity == ELogVerbosity::Error;
		});
		// Exactly one error must be logged, in LogTemp, and it must begin with the case's text;
		// anything after that prefix is not checked.
		ASSERT_EQ(Errors.Num(), 1) << ErrorsOf(Log);
		EXPECT_EQ(Errors[0].Category, FName(TEXT("LogTemp")));
		EXPECT_TRUE(Errors[0].Message.StartsWith(Case.Error, ESearchCase::CaseSensitive)) << Exact(Errors[0].Message);
		EXPECT_TRUE(Before == DumpAsset(Info)) << "the asset's serialised state changed";
		EXPECT_FALSE(Info->GetPackage()->IsDirty());
		// The mark is undone so that the asset is not left flagged once the case is over.
		Info->ClearGarbage();
	}
}

TEST(SubdivCookBPF, EveryMalformedFileIsRefusedWithAMessageAndTheAssetUnchanged)
{
	// Every .abc and .fbx file in the malformed folders must be refused with the reader's message,
	// and the one shared asset must stay as it was.
	const std::filesystem::path AlembicDir = SharedTestData("alembic/malformed");
	const std::filesystem::path FbxDir = SharedTestData("fbx/malformed");
	if (AlembicDir.empty() || FbxDir.empty())
	{
		CORVANE_SKIP_WITHOUT(ETestResource::SharedTestData, GetSharedTestDataPath("alembic/malformed") << " or " << GetSharedTestDataPath("fbx/malformed") << " is absent");
	}
	struct FSource
	{
		std::filesystem::path Dir;
		const char* Extension;
		std::function<bool(const FString&, USubdivInfo*)> Cook;
		const TCHAR* Prefix;
	};
	const FSource Sources[] = {
		{AlembicDir, ".abc", [](const FString& Path, USubdivInfo* Info) { return USubdivCookBPF::CookFromAlembic(Path, 1, Info); }, TEXT("CookFromAlembic: read failed: ")},
		{FbxDir, ".fbx", [](const FString& Path, USubdivInfo* Info) { return USubdivCookBPF::CookFromFbx(Path, 1, Info); }, TEXT("CookFromFbx: FBX read failed: ")},
	};
	// One asset serves every file and is compared with the same snapshot, so a change made by any
	// file also shows on every file checked after it.
	USubdivInfo* Info = NewAsset(TEXT("MalformedSources"));
	ASSERT_TRUE(USubdivCookBPF::CookFromAlembic(StaticQuadCache(), 1, Info));
	const TArray<uint8> Before = DumpAsset(Info);
	for (const FSource& Source : Sources)
	{
		size_t NumFiles = 0;
		for (const std::filesystem::directory_entry& Entry : std::filesystem::directory_iterator(Source.Dir))
		{
			if (Entry.path().extension() != Source.Extension)
			{
				continue;
			}
			SCOPED_TRACE(Entry.path().string());
			++NumFiles;
			FLogCapture Log;
			EXPECT_FALSE(Source.Cook(FString(UTF8_TO_TCHAR(Entry.path().string().c_str())), Info));
			const FString Errors = Log.Messages(ELogVerbosity::Error);
			// The error text must start with the cook's own prefix. The length check that follows
			// requires more than eight further characters of reader text.
			EXPECT_TRUE(Errors.StartsWith(Source.Prefix, ESearchCase::CaseSensitive)) << Exact(Errors);
			// The reader's own text follows the prefix.
			EXPECT_GT(Errors.Len(), FCString::Strlen(Source.Prefix) + 8) << Exact(Errors);
			EXPECT_TRUE(Before == DumpAsset(Info)) << "the asset's serialised state changed";
		}
		// At least four matching files are required, so a folder that is empty or holds the wrong
		// extension cannot pass unnoticed.
		EXPECT_GE(NumFiles, 4u) << Source.Dir;
	}
}

// The null Out check runs first. A nonexistent path and level 99 would each fail on their own, yet
// the message must still name Out. For skeletal cooks Out is checked before Mesh, and a bare mesh
// with no render data fails at the read.
TEST(SubdivCookBPF, NullOutIsReportedBeforeAnythingElse)
{
	struct FCase
	{
		const char* Name;
		std::function<bool()> Cook;
		const char* Error;
	};
	USkeletalMesh* Mesh = NewObject<USkeletalMesh>(GetTransientPackage());
	USubdivInfo* Info = NewObject<USubdivInfo>(GetTransientPackage());
	const FCase Cases[] = {
		{"alembic", [] { return USubdivCookBPF::CookFromAlembic(TEXT("/nowhere.abc"), 99, nullptr); }, "CookFromAlembic: null Out"},
		{"fbx", [] { return USubdivCookBPF::CookFromFbx(TEXT("/nowhere.fbx"), 99, nullptr); }, "CookFromFbx: null Out"},
		{"skeletal, both null", [] { return USubdivCookBPF::CookFromSkeletalMesh(nullptr, 1, nullptr); }, "CookFromSkeletalMesh: null Out"},
		{"skeletal, null mesh", [Info] { return USubdivCookBPF::CookFromSkeletalMesh(nullptr, 1, Info); }, "CookFromSkeletalMesh: null Mesh"},
		{"skeletal, mesh without render data", [Info, Mesh] { return USubdivCookBPF::CookFromSkeletalMesh(Mesh, 1, Info); },
			"CookFromSkeletalMesh: skeletal read failed: "},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		FLogCapture Log;
		EXPECT_FALSE(Case.Cook());
		// rfind with position 0 only looks for a match at the start, so a result of 0 means the
		// error log begins with the expected text.
		EXPECT_EQ(ErrorsOf(Log).rfind(Case.Error, 0), 0u) << ErrorsOf(Log);
	}
}

// A second cook of the same cache must produce a new valid CookVersion, raise TablesChangeCount by
// exactly one and rebuild every level from scratch.
TEST(SubdivCookBPF, ReCookGivesANewCookVersionAndReplacesEveryLevel)
{
	const FString Path = StaticQuadCache();
	USubdivInfo* Info = NewAsset(TEXT("Recooked"));
	ASSERT_TRUE(USubdivCookBPF::CookFromAlembic(Path, 2, Info));
	const FGuid First = Info->CookVersion;
	const int32 Changes = Info->TablesChangeCount;
	const TArray<FVector2f> FirstUVs = Info->Levels[2].RenderUVs;
	// A payload of the first cook, and live arrays that the second cook must not keep.
	SubdivBulk::SetFromArray(TArray<int32>{7, 7, 7}, Info->Levels[1].CountsBulk);
	Info->Levels[2].RenderUVs.Init(FVector2f(9.0f, 9.0f), FirstUVs.Num());
	Info->GetPackage()->SetDirtyFlag(false);

	ASSERT_TRUE(USubdivCookBPF::CookFromAlembic(Path, 2, Info));
	EXPECT_NE(Info->CookVersion, First);
	EXPECT_TRUE(Info->CookVersion.IsValid());
	EXPECT_EQ(Info->TablesChangeCount, Changes + 1);
	ASSERT_EQ(Info->Levels.Num(), 3);
	EXPECT_EQ(Info->Levels[1].CountsBulk.GetElementCount(), 0);
	EXPECT_EQ(Info->Levels[2].RenderUVs, FirstUVs);
	// The package was cleared just before, so this shows that a successful cook marks it dirty
	// again.
	EXPECT_TRUE(Info->GetPackage()->IsDirty());
}

// The fields set here imitate an earlier FBX or skeletal cook. The Alembic cook must clear them
// and set bFlipNormals back on.
TEST(SubdivCookBPF, AlembicCookClearsSkeletalSourceFields)
{
	USubdivInfo* Info = NewObject<USubdivInfo>(GetTransientPackage());
	Info->SourceFbxPath = TEXT("/some/mesh.fbx");
	Info->SourceSkeletalMesh = NewObject<USkeletalMesh>(GetTransientPackage());
	Info->CtrlPointToRenderVertex = {0, 1, 2, 3};
	Info->NumRenderVertices = 4;
	Info->bFlipNormals = false;
	ASSERT_TRUE(USubdivCookBPF::CookFromAlembic(StaticQuadCache(), 0, Info));
	EXPECT_TRUE(Info->SourceFbxPath.IsEmpty());
	EXPECT_TRUE(Info->SourceSkeletalMesh.IsNull());
	EXPECT_TRUE(Info->CtrlPointToRenderVertex.IsEmpty());
	EXPECT_EQ(Info->NumRenderVertices, 0);
	EXPECT_TRUE(Info->bFlipNormals);
}

// Each FBX cook must clear the Alembic fields left by the first cook. It keeps a preset gather map
// only when that map's length equals the new cage's vertex count.
TEST(SubdivCookBPF, FbxCooksOfTheTestModelsClearAlembicFieldsAndKeepTheGatherMapOnlyForTheSameCage)
{
	const std::filesystem::path Dir = FbxModelDir();
	if (Dir.empty())
	{
		CORVANE_SKIP_WITHOUT(ETestResource::AssimpTestModels, GetAssimpFbxModelPath() << " is absent");
	}
	struct FCase
	{
		const char* File;
		int32 NumCageVertices;
	};
	// A count of -1 skips the vertex-count check; only cubes_nonames.fbx pins its cage at 220
	// vertices.
	const FCase Cases[] = {
		{"cubes_nonames.fbx", 220},
		{"cubes_with_names.fbx", -1},
		{"phong_cube.fbx", -1},
		{"spider.fbx", -1},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.File);
		const FString Path(UTF8_TO_TCHAR((Dir / Case.File).string().c_str()));
		FSubdivCage Cage;
		FString Error;
		ASSERT_TRUE(FSubdivFbxReader::ReadCage(Path, Cage, Error)) << Exact(Error);
		if (Case.NumCageVertices >= 0)
		{
			EXPECT_EQ(Cage.Positions.Num(), Case.NumCageVertices);
		}

		USubdivInfo* Info = NewObject<USubdivInfo>(GetTransientPackage());
		// Starting from an Alembic cook leaves Alembic fields for the FBX cook to clear.
		ASSERT_TRUE(USubdivCookBPF::CookFromAlembic(StaticQuadCache(), 0, Info));
		// A gather map of a skeletal cook with the same cage survives; one of another cage does not.
		for (const bool bSameCage : {true, false})
		{
			SCOPED_TRACE(bSameCage ? "map of the same cage" : "map of another cage");
			// Init fills the map with the value 3. A length one above the cage size is enough to
			// mark the map as belonging to another cage.
			Info->CtrlPointToRenderVertex.Init(3, bSameCage ? Cage.Positions.Num() : Cage.Positions.Num() + 1);
			Info->NumRenderVertices = 17;
			Info->bFlipNormals = false;
			FLogCapture Log;
			ASSERT_TRUE(USubdivCookBPF::CookFromFbx(Path, 1, Info)) << ErrorsOf(Log);
			EXPECT_EQ(Exact(Info->SourceFbxPath), Exact(Path));
			EXPECT_TRUE(Info->SourceAlembicPath.IsEmpty());
			EXPECT_TRUE(Info->AlembicMeshObjects.IsEmpty());
			EXPECT_TRUE(Info->AlembicPointRemap.IsEmpty());
			EXPECT_EQ(Info->AlembicNumSamples, 0);
			EXPECT_EQ(Info->AlembicStartFrame, 0);
			EXPECT_EQ(Info->AlembicEndFrame, 0);
			EXPECT_EQ(Info->NumCageVertices, Cage.Positions.Num());
			EXPECT_EQ(Info->Levels.Num(), 2);
			EXPECT_TRUE(Info->bFlipNormals) << "an FBX cage is wound as the engine draws it, whatever the asset held";
			EXPECT_EQ(Info->MaterialSlots.Num(), Cage.MaterialNames.Num());
			EXPECT_TRUE(Info->CtrlPointToRenderVertex.IsEmpty() || Info->CtrlPointToRenderVertex.Num() == Info->NumCageVertices);
			EXPECT_EQ(Info->CtrlPointToRenderVertex.Num(), bSameCage ? Cage.Positions.Num() : 0);
			// A kept map keeps its NumRenderVertices of 17. A dropped map resets the count to 0 as
			// well.
			EXPECT_EQ(Info->NumRenderVertices, bSameCage ? 17 : 0);
		}
	}
}

TEST(SubdivCookBPF, FbxBuildFailureLeavesTheAssetUnchanged)
{
	const std::filesystem::path Dir = FbxModelDir();
	if (Dir.empty())
	{
		CORVANE_SKIP_WITHOUT(ETestResource::AssimpTestModels, GetAssimpFbxModelPath() << " is absent");
	}
	const FString Path(UTF8_TO_TCHAR((Dir / "cubes_nonames.fbx").string().c_str()));
	USubdivInfo* Info = NewAsset(TEXT("FbxUnchanged"));
	ASSERT_TRUE(USubdivCookBPF::CookFromFbx(Path, 1, Info));
	const TArray<uint8> Before = DumpAsset(Info);
	// Both -1 and 16 fail in BuildAllLevels. The FBX path logs that failure under the plain
	// "Cook:" prefix, unlike the Alembic path's "CookFromAlembic:".
	for (const int32 Level : {-1, 16})
	{
		FLogCapture Log;
		EXPECT_FALSE(USubdivCookBPF::CookFromFbx(Path, Level, Info));
		EXPECT_EQ(ErrorsOf(Log).rfind("Cook: BuildAllLevels failed: ", 0), 0u) << ErrorsOf(Log);
		EXPECT_TRUE(Before == DumpAsset(Info));
	}
	FLogCapture Log;
	EXPECT_FALSE(USubdivCookBPF::CookFromFbx(TEXT("/nowhere/missing.fbx"), 1, Info));
	EXPECT_EQ(ErrorsOf(Log).rfind("CookFromFbx: FBX read failed: ", 0), 0u) << ErrorsOf(Log);
	EXPECT_TRUE(Before == DumpAsset(Info));
}

// Builds a skeletal mesh from an FBX cage, once with the import path stored on the mesh and once
// scaled by 2.5 with no import path, where the path comes only from the override argument.
TEST(SubdivCookBPF, SkeletalCookTiesTheCageToTheRenderVertices)
{
	const std::filesystem::path Dir = FbxModelDir();
	if (Dir.empty())
	{
		CORVANE_SKIP_WITHOUT(ETestResource::AssimpTestModels, GetAssimpFbxModelPath() << " is absent");
	}
	const FString Path(UTF8_TO_TCHAR((Dir / "cubes_nonames.fbx").string().c_str()));
	FSubdivCage Cage;
	FString Error;
	ASSERT_TRUE(FSubdivFbxReader::ReadCage(Path, Cage, Error)) << Exact(Error);
	struct FCase
	{
		const char* Name;
		float Scale;
		FString ImportPath;
		FString Override;
	};
	const FCase Cases[] = {
		{"import path", 1.0f, Path, FString()},
		{"override, mesh at another scale", 2.5f, FString(), Path},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		FSubdivRenderDataOptions Options;
		Options.Scale = Case.Scale;
		USkeletalMesh* Mesh = MakeSubdivSkeletalMesh(Cage, Case.ImportPath, Options);
		USubdivInfo* Info = NewObject<USubdivInfo>(GetTransientPackage());
		ASSERT_TRUE(USubdivCookBPF::CookFromAlembic(StaticQuadCache(), 0, Info));
		FLogCapture Log;
		ASSERT_TRUE(USubdivCookBPF::CookFromSkeletalMesh(Mesh, 1, Info, Case.Override)) << ErrorsOf(Log);
		// Rebuilding the render data from the same cage and options gives the reference the cook's
		// map is checked against.
		const FSubdivBuiltRenderData Render = BuildSubdivRenderData(Cage, Options);
		EXPECT_EQ(Info->NumCageVertices, Cage.Positions.Num());
		ASSERT_EQ(Info->CtrlPointToRenderVertex.Num(), Info->NumCageVertices);
		// Round trip: each cage vertex must map to a valid render vertex whose back-map names that
		// same cage vertex.
		for (int32 Vertex = 0; Vertex < Info->NumCageVertices; ++Vertex)
		{
			const int32 RenderVertex = Info->CtrlPointToRenderVertex[Vertex];
			ASSERT_TRUE(RenderVertex >= 0 && RenderVertex < Render.Positions.Num());
			EXPECT_EQ(Render.RenderVertexToCageVertex[RenderVertex], Vertex);
		}
		EXPECT_EQ(Info->NumRenderVertices, Render.Positions.Num());
		EXPECT_EQ(Exact(Info->SourceFbxPath), Exact(Path));
		EXPECT_TRUE(Info->SourceAlembicPath.IsEmpty());
		EXPECT_EQ(Info->SourceSkeletalMesh.Get(), Mesh);
		EXPECT_TRUE(Info->bFlipNormals);
		// Material slots are taken from the skeletal mesh's materials in order, so slot 0 has the
		// mesh's first slot name and material.
		ASSERT_EQ(Info->MaterialSlots.Num(), Mesh->GetMaterials().Num());
		ASSERT_GT(Info->MaterialSlots.Num(), 0);
		EXPECT_EQ(Info->MaterialSlots[0].SlotName, Mesh->GetMaterials()[0].MaterialSlotName);
		EXPECT_EQ(Info->MaterialSlots[0].Material.Get(), Mesh->GetMaterials()[0].MaterialInterface.Get());
		EXPECT_GE(Info->Levels[1].Sections.Num(), 1);
	}
}

TEST(SubdivCookBPF, SkeletalCookWithoutASourcePathChangesNothing)
{
	FSubdivCage Cage;
	Cage.Positions = {FVector3f(0, 0, 0), FVector3f(1, 0, 0), FVector3f(1, 1, 0), FVector3f(0, 1, 0)};
	Cage.VertsPerFace = {4};
	Cage.FaceVertexIndices = {0, 1, 2, 3};
	Cage.MaterialNames = {FString(TEXT("M"))};
	// An empty import path and no override leave the cook with no FBX to read. It must refuse with
	// this exact single error line and leave the asset unchanged.
	USkeletalMesh* Mesh = MakeSubdivSkeletalMesh(Cage, FString());
	USubdivInfo* Info = NewAsset(TEXT("SkeletalUnchanged"));
	ASSERT_TRUE(USubdivCookBPF::CookFromAlembic(StaticQuadCache(), 1, Info));
	const TArray<uint8> Before = DumpAsset(Info);
	FLogCapture Log;
	EXPECT_FALSE(USubdivCookBPF::CookFromSkeletalMesh(Mesh, 1, Info));
	EXPECT_EQ(ErrorsOf(Log), "CookFromSkeletalMesh: no source FBX path (asset import path empty and no override)\n");
	EXPECT_TRUE(Before == DumpAsset(Info));
}

TEST(SubdivCookBPF, CommandLineCooksSavesDumpsAndKeepsTheSavedAssetOnFailure)
{
	const std::filesystem::path Project = FixtureDir() / "Project";
	// std::filesystem::copy_file throws when the target already exists, so the project is wiped
	// first to let the test run again in the same process.
	std::filesystem::remove_all(Project);
	std::filesystem::create_directories(Project / "AlembicSource");
	const std::string Cache = TCHAR_TO_UTF8(*WriteQuadCache("cli", TimeSampling(1.0 / 24.0, 1.0), 3));
	// Copying the cache under the project lets the cook store it as the relative path
	// AlembicSource/cli.abc.
	const std::filesystem::path InProject = Project / "AlembicSource" / "cli.abc";
	std::filesystem::copy_file(Cache, InProject);
	const std::string ProjectArg = "--project \"" + Project.string() + "\" ";

	const FProgramResult Cooked = RunCorvane(ProjectArg + "cook alembic \"" + InProject.string() + "\" --level 2 --asset /Game/Cli/Quad");
	ASSERT_EQ(Cooked.ExitCode, 0) << Cooked.Output;
	// A start time of 1 s at 24 fps is frame 24, and three samples end at frame 26.
	EXPECT_NE(Cooked.Output.find("frames 24 to 26"), std::string::npos) << Cooked.Output;
	EXPECT_NE(Cooked.Output.find("cache stored as AlembicSource/cli.abc"), std::string::npos) << Cooked.Output;
	// The package /Game/Cli/Quad is saved as Content/Cli/Quad.uasset under the project.
	const std::filesystem::path Saved = Project / "Content" / "Cli" / "Quad.uasset";
	ASSERT_TRUE(std::filesystem::exists(Saved));

	const FProgramResult Dumped = RunCorvane(ProjectArg + "exec \"obj dump /Game/Cli/Quad.Quad\"");
	ASSERT_EQ(Dumped.ExitCode, 0) << Dumped.Output;
	for (const char* Line : {"NumCageVertices=4", "MaxLevel=2", "AlembicStartFrame=24", "AlembicEndFrame=26", "SourceAlembicPath=AlembicSource/cli.abc"})
	{
		EXPECT_NE(Dumped.Output.find(Line), std::string::npos) << Line << "\n"
															   << Dumped.Output;
	}

	const std::string Before = ReadBytes(Saved);
	struct FCase
	{
		const char* Name;
		std::string Args;
		int ExitCode;
		const char* Error;
	};
	// Cook failures while running exit with 1. Argument errors such as an unknown source kind or a
	// level that is not a number exit with 2. None of them may rewrite the saved package.
	const FCase Cases[] = {
		{"missing cache", "cook alembic \"" + (Project / "nothing.abc").string() + "\" --level 1 --asset /Game/Cli/Quad", 1,
			"LogTemp: Error: CookFromAlembic: read failed: Alembic not found: "},
		{"level too high", "cook alembic \"" + InProject.string() + "\" --level 16 --asset /Game/Cli/Quad", 1,
			"CookFromAlembic: BuildAllLevels failed: MaxLevel 16 is above 15"},
		{"unknown kind", "cook obj \"" + InProject.string() + "\" --level 1 --asset /Game/Cli/Quad", 2, "unknown source kind 'obj'"},
		{"level not a number", "cook alembic \"" + InProject.string() + "\" --level two --asset /Game/Cli/Quad", 2, "--level takes a whole number"},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		const FProgramResult Failed = RunCorvane(ProjectArg + Case.Args);
		EXPECT_EQ(Failed.ExitCode, Case.ExitCode) << Failed.Output;
		EXPECT_NE(Failed.Output.find(Case.Error), std::string::npos) << Failed.Output;
		EXPECT_TRUE(ReadBytes(Saved) == Before) << "the saved asset changed";
	}
}

TEST(SubdivCookBPF, CommandLineExecStopsAtAndExitsNonZeroOnTheFirstFailedCommand)
{
	const std::filesystem::path Project = FixtureDir() / "ExecProject";
	std::filesystem::create_directories(Project / "Content");
	const std::string ProjectArg = "--project \"" + Project.string() + "\" exec ";

	// Two commands that both succeed: an object dump of the class default and a read of the
	// console variable, whose default value here is -1.
	const FProgramResult Passed = RunCorvane(ProjectArg + "\"obj dump /Script/Corvane.Default__SubdivInfo\" \"r.Corvane.FlipNormals\"");
	EXPECT_EQ(Passed.ExitCode, 0) << Passed.Output;
	EXPECT_NE(Passed.Output.find("*** Property dump for object 'SubdivInfo /Script/Corvane.Default__SubdivInfo' ***"), std::string::npos) << Passed.Output;
	EXPECT_NE(Passed.Output.find("r.Corvane.FlipNormals = \"-1\""), std::string::npos) << Passed.Output;

	struct FCase
	{
		const char* Name;
		std::string Commands;
		std::vector<const char*> Expected;
	};
	// In the first case, reading the variable works, the dump of a missing object fails, and the
	// third command, which would set the variable to 0, must never run.
	const FCase Cases[] = {
		{"object not found, then a command that must not run",
			"\"r.Corvane.FlipNormals\" \"obj dump /Game/X/Missing.Missing\" \"r.Corvane.FlipNormals 0\"",
			{"r.Corvane.FlipNormals = \"-1\"", "Object /Game/X/Missing.Missing not found", "Command failed: obj dump /Game/X/Missing.Missing"}},
		{"usage error", "\"obj dump\"", {"Usage: obj dump <object path>", "Command failed: obj dump"}},
		{"no handler", "\"no.such.command 1\"", {"Command not recognized: no.such.command 1"}},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		const FProgramResult Failed = RunCorvane(ProjectArg + Case.Commands);
		EXPECT_EQ(Failed.ExitCode, 1) << Failed.Output;
		for (const char* Line : Case.Expected)
		{
			EXPECT_NE(Failed.Output.find(Line), std::string::npos) << Line << "\n"
																   << Failed.Output;
		}
		// No case's output may show the variable at 0. This proves that exec stopped at the
		// failure before running the later commands.
		EXPECT_EQ(Failed.Output.find("r.Corvane.FlipNormals = \"0\""), std::string::npos) << Failed.Output;
	}
}
