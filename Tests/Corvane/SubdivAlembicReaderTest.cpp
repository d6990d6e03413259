/*
 * Tests FSubdivAlembicReader::ReadCage by writing small Alembic archives with the Alembic library,
 * reading them back, and checking the resulting cage and metadata. The cage holds positions,
 * per-face corner counts, corner indices, UVs and material slots. The metadata holds the point
 * remap, mesh object paths, raw point count, sample count, frame rate and start time. Helpers
 * build shapes, meshes, transforms, face sets and tags inside a WriteCache callback.
 * ExpectCageInvariants checks the guarantees that every successful read must meet. Real-world
 * caches from shared test data are read only when that directory exists, and FLogCapture checks
 * the warnings and verbose lines the reader emits.
 */
#include "SubdivAlembicReader.h"

#include "SubdivAlembicTestFiles.h"

#include "CoreMinimal.h"
#include "TestResources.h"
#include "Tests/LogCapture.h"

#include "Alembic/AbcCoreOgawa/All.h"
#include "Alembic/AbcGeom/All.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <unistd.h>

namespace
{
	using namespace Alembic::AbcGeom;

	/** FString's == ignores case; names and messages here must match exactly, and std::string prints on failure. */
	std::string Exact(const FString& Text)
	{
		return ToUTF8(Text);
	}

	// Array form of Exact, so whole name lists can be compared and printed on failure.
	std::vector<std::string> Exact(const TArray<FString>& Texts)
	{
		std::vector<std::string> Result;
		for (const FString& Text : Texts)
		{
			Result.push_back(ToUTF8(Text));
		}
		return Result;
	}

	// Copies into a std::vector so gtest can compare and print the values.
	std::vector<int32> ToVector(const TArray<int32>& Values)
	{
		return std::vector<int32>(Values.GetData(), Values.GetData() + Values.Num());
	}

	// All fixtures for this file go into one directory from MakeAlembicFixtureDir. Each case
	// therefore passes its own name (case name or table index) to WriteCache, so files do not
	// overwrite each other.
	std::filesystem::path FixtureDir()
	{
		return MakeAlembicFixtureDir("SubdivAlembicReaderTest");
	}

	FString WriteCache(const std::string& Name, const std::function<void(OArchive&)>& Write)
	{
		return WriteAlembicCache(FixtureDir(), Name, Write);
	}

	// FaceIndices lists point indices corner by corner in file order, and FaceCounts gives each
	// face's number of corners. A valid shape's counts add up to FaceIndices.size().
	struct FMeshShape
	{
		std::vector<V3f> Points;
		std::vector<int32> FaceIndices;
		std::vector<int32> FaceCounts;
	};

	/**
	 *  3 --- 2
	 *  |     |      one quad in the XY plane, corners 0 1 2 3 counter-clockwise seen from +Z
	 *  0 --- 1
	 */
	FMeshShape Quad()
	{
		return {{V3f(0, 0, 0), V3f(1, 0, 0), V3f(1, 1, 0), V3f(0, 1, 0)}, {0, 1, 2, 3}, {4}};
	}

	/**
	 *     7 ------ 6
	 *    /|       /|     unit cube, points 0-3 at z = 0 and 4-7 at z = 1,
	 *   4 ------ 5 |     six outward-facing quads
	 *   | 3 -----|-2
	 *   |/       |/
	 *   0 ------ 1
	 */
	FMeshShape Cube()
	{
		// Each group of four indices is one face, so the cube has six faces and 24 corners.
		return {{V3f(0, 0, 0), V3f(1, 0, 0), V3f(1, 1, 0), V3f(0, 1, 0), V3f(0, 0, 1), V3f(1, 0, 1), V3f(1, 1, 1), V3f(0, 1, 1)},
			{0, 3, 2, 1, 4, 5, 6, 7, 0, 1, 5, 4, 1, 2, 6, 5, 2, 3, 7, 6, 3, 0, 4, 7}, {4, 4, 4, 4, 4, 4}};
	}

	/** Writes Shape as NumSamples samples, each one moved by one unit along X from the previous one. */
	OPolyMesh WriteMesh(const OObject& Parent, const std::string& Name, const FMeshShape& Shape,
		const OV2fGeomParam::Sample& UVs = OV2fGeomParam::Sample(), const uint32 TimeSamplingIndex = 0, const int32 NumSamples = 1)
	{
		OPolyMesh Mesh(Parent, Name, TimeSamplingIndex);
		for (int32 Sample = 0; Sample < NumSamples; ++Sample)
		{
			std::vector<V3f> Points = Shape.Points;
			for (V3f& Point : Points)
			{
				Point.x += float(Sample);
			}
			Mesh.getSchema().set(OPolyMeshSchema::Sample(P3fArraySample(Points.data(), Points.size()),
				Int32ArraySample(Shape.FaceIndices.data(), Shape.FaceIndices.size()),
				Int32ArraySample(Shape.FaceCounts.data(), Shape.FaceCounts.size()), UVs));
		}
		return Mesh;
	}

	// The hint is 0, and channels 0 to 2 take x, y and z of Value, which suits translate and scale
	// operations.
	XformOp Op(const XformOperationType Type, const V3d& Value)
	{
		XformOp Result(Type, 0);
		for (std::size_t Channel = 0; Channel < 3; ++Channel)
		{
			Result.setChannelValue(Channel, Value[int(Channel)]);
		}
		return Result;
	}

	/** A transform of one operation, held for NumSamples samples. */
	OXform WriteXform(const OObject& Parent, const std::string& Name, const XformOp& Operation, const bool bInherits = true,
		const uint32 TimeSamplingIndex = 0, const int32 NumSamples = 1)
	{
		OXform Xform(Parent, Name, TimeSamplingIndex);
		XformSample Sample;
		Sample.addOp(Operation);
		Sample.setInheritsXforms(bInherits);
		for (int32 Index = 0; Index < NumSamples; ++Index)
		{
			Xform.getSchema().set(Sample);
		}
		return Xform;
	}

	// Faces are indices into this mesh's own faces, which for a cube run from 0 to 5.
	void AddFaceSet(OPolyMesh& Mesh, const std::string& Name, const std::vector<int32>& Faces)
	{
		OFaceSet FaceSet = Mesh.getSchema().createFaceSet(Name);
		FaceSet.getSchema().set(OFaceSetSchema::Sample(Int32ArraySample(Faces.data(), Faces.size())));
	}

	// Writes a one-element string array named "veltoMaterial" among the mesh's arbitrary geometry
	// parameters. The reader takes it as the mesh's slot tag.
	void AddStringTag(OPolyMesh& Mesh, const std::string& Tag)
	{
		OStringArrayProperty Property(Mesh.getSchema().getArbGeomParams(), "veltoMaterial");
		Property.set(std::vector<std::string>{Tag});
	}

	// bOk is ReadCage's return value. Error is checked only when a read is expected to fail.
	struct FReadResult
	{
		bool bOk = false;
		FSubdivCage Cage;
		FSubdivAlembicMeta Meta;
		FString Error;
	};

	FReadResult Read(const FString& Path)
	{
		FReadResult Result;
		Result.bOk = FSubdivAlembicReader::ReadCage(Path, Result.Cage, Result.Meta, Result.Error);
		return Result;
	}

	/** Raises LogTemp to Verbose for the scope, so that advisory Verbose lines reach the capture. */
	class FScopedVerboseLogTemp
	{
	public:
		FScopedVerboseLogTemp()
			: Previous(LogTemp.GetVerbosity())
		{
			LogTemp.SetVerbosity(ELogVerbosity::Verbose);
		}

		~FScopedVerboseLogTemp()
		{
			LogTemp.SetVerbosity(Previous);
		}

	private:
		ELogVerbosity::Type Previous;
	};

	/** Every face's corners as cage position indices, face by face. */
	std::vector<std::vector<int32>> Faces(const FSubdivCage& Cage)
	{
		std::vector<std::vector<int32>> Result;
		int32 Corner = 0;
		for (const int32 NumCorners : Cage.VertsPerFace)
		{
			const int32* First = Cage.FaceVertexIndices.GetData() + Corner;
			Result.emplace_back(First, First + NumCorners);
			Corner += NumCorners;
		}
		return Result;
	}

	void ExpectNear(const FVector3f& Actual, const FVector3f& Expected)
	{
		constexpr float Tolerance = 1e-5f;
		EXPECT_NEAR(Actual.X, Expected.X, Tolerance);
		EXPECT_NEAR(Actual.Y, Expected.Y, Tolerance);
		EXPECT_NEAR(Actual.Z, Expected.Z, Tolerance);
	}

	/** What every successful read guarantees: faces of 3 or more corners over used points, UV and slot indices in range. */
	void ExpectCageInvariants(const FSubdivCage& Cage)
	{
		int64 NumCorners = 0;
		for (const int32 FaceCorners : Cage.VertsPerFace)
		{
			EXPECT_GE(FaceCorners, 3);
			NumCorners += FaceCorners;
		}
		ASSERT_EQ(Cage.FaceVertexIndices.Num(), NumCorners);
		ASSERT_EQ(Cage.FaceVertexUVIndices.Num(), NumCorners);
		// Every cage point must be referenced by some face. Unused raw points are expected to be
		// dropped, with PointRemap recording where each kept point came from.
		TArray<bool> bUsed;
		bUsed.Init(false, Cage.Positions.Num());
		for (int32 Corner = 0; Corner < NumCorners; ++Corner)
		{
			ASSERT_TRUE(Cage.FaceVertexIndices[Corner] >= 0 && Cage.FaceVertexIndices[Corner] < Cage.Positions.Num());
			ASSERT_TRUE(Cage.FaceVertexUVIndices[Corner] >= 0 && Cage.FaceVertexUVIndices[Corner] < Cage.UVValues.Num());
			bUsed[Cage.FaceVertexIndices[Corner]] = true;
		}
		EXPECT_FALSE(bUsed.Contains(false)) << "every cage point is used by a face";
		ASSERT_EQ(Cage.FaceMaterialIndices.Num(), Cage.VertsPerFace.Num());
		for (const int32 Slot : Cage.FaceMaterialIndices)
		{
			ASSERT_TRUE(Slot >= 0 && Slot < Cage.MaterialNames.Num());
		}
	}

	/** The shared real-world caches; empty when absent. */
	std::filesystem::path RealCacheDir()
	{
		const std::filesystem::path Dir = GetSharedTestDataPath("alembic");
		return std::filesystem::is_directory(Dir) ? Dir : std::filesystem::path();
	}
}

// Declares DIR in the test's scope. When the shared data is absent, it hands CORVANE_SKIP_WITHOUT
// the resource and the missing path.
#define REQUIRE_REAL_CACHES(DIR) \
	const std::filesystem::path DIR = RealCacheDir(); \
	if (DIR.empty()) \
	{ \
		CORVANE_SKIP_WITHOUT(ETestResource::SharedTestData, GetSharedTestDataPath("alembic") << " is absent"); \
	}

TEST(SubdivAlembicReader, CubeReadsAsOneMeshOnEngineAxesWithReversedCorners)
{
	// One mesh with three samples on a 1/24 s sampling starting at 0. That gives NumSamples 3,
	// FrameRate 24 and StartTime 0.
	const FString Path = WriteCache("cube", [](OArchive& Archive) {
		const uint32 Sampling = Archive.addTimeSampling(TimeSampling(1.0 / 24.0, 0.0));
		WriteMesh(Archive.getTop(), "cubeShape", Cube(), OV2fGeomParam::Sample(), Sampling, 3);
	});

	const FReadResult Result = Read(Path);
	ASSERT_TRUE(Result.bOk) << Exact(Result.Error);
	EXPECT_EQ(Result.Cage.Positions.Num(), 8);
	EXPECT_EQ(ToVector(Result.Cage.VertsPerFace), std::vector<int32>(6, 4));
	ASSERT_EQ(Result.Cage.FaceVertexIndices.Num(), 24);
	// The file's first face (0, 3, 2, 1) comes out last corner first.
	EXPECT_EQ(Faces(Result.Cage)[0], (std::vector<int32>{1, 2, 3, 0}));
	EXPECT_EQ(ToVector(Result.Meta.PointRemap), (std::vector<int32>{0, 1, 2, 3, 4, 5, 6, 7}));
	EXPECT_EQ(Exact(Result.Meta.MeshObjects), std::vector<std::string>{"/cubeShape"});
	EXPECT_EQ(Result.Meta.NumRawPoints, 8);
	EXPECT_EQ(Result.Meta.NumSamples, 3);
	EXPECT_DOUBLE_EQ(Result.Meta.FrameRate, 24.0);
	EXPECT_DOUBLE_EQ(Result.Meta.StartTime, 0.0);
	// Source (x, y, z) lands at (x, z, y).
	ExpectNear(Result.Cage.Positions[6], FVector3f(1, 1, 1));
	ExpectNear(Result.Cage.Positions[3], FVector3f(0, 0, 1));
	ExpectNear(Result.Cage.Positions[4], FVector3f(0, 1, 0));
	// With no face sets and no tag, the slot is named after the mesh, and the mesh counts as
	// untagged.
	EXPECT_EQ(Exact(Result.Cage.MaterialNames), std::vector<std::string>{"cubeShape"});
	EXPECT_EQ(ToVector(Result.Cage.FaceMaterialIndices), std::vector<int32>(6, 0));
	EXPECT_EQ(Result.Meta.NumUntaggedMeshes, 1);
}

// Corners are reversed unless the world matrix mirrors the mesh. One negative scale keeps file
// order (0, 1, 2, 3), and two negative scales cancel back to the reversed (3, 2, 1, 0). Source
// point (1, 0, 0) under a source-Y translate of 2 lands on engine (1, 0, 2), and under a mirror on
// engine (-1, 0, 0).
TEST(SubdivAlembicReader, WindingFollowsTheSignOfTheWorldMatrix)
{
	struct FCase
	{
		const char* Name;
		std::vector<XformOp> Ancestors; // outermost first
		std::vector<int32> FirstFace;
		FVector3f Point1; // source point (1, 0, 0), on the engine's axes
	};
	const FCase Cases[] = {
		{"identity", {}, {3, 2, 1, 0}, FVector3f(1, 0, 0)},
		{"translate", {Op(kTranslateOperation, V3d(0, 2, 0))}, {3, 2, 1, 0}, FVector3f(1, 0, 2)},
		{"mirrored", {Op(kScaleOperation, V3d(-1, 1, 1))}, {0, 1, 2, 3}, FVector3f(-1, 0, 0)},
		{"mirrored twice", {Op(kScaleOperation, V3d(-1, 1, 1)), Op(kScaleOperation, V3d(1, 1, -1))}, {3, 2, 1, 0}, FVector3f(-1, 0, 0)},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		// Ancestors are chained one under the other, outermost first, so the quad's world matrix
		// is their product.
		const FString Path = WriteCache(std::string("winding-") + Case.Name, [&Case](OArchive& Archive) {
			std::vector<OObject> Chain{Archive.getTop()};
			for (std::size_t Index = 0; Index < Case.Ancestors.size(); ++Index)
			{
				Chain.push_back(WriteXform(Chain.back(), "xform" + std::to_string(Index), Case.Ancestors[Index]));
			}
			const std::vector<V2f> UVs{V2f(0, 0), V2f(0.25f, 0.25f), V2f(1, 1), V2f(0, 1)};
			WriteMesh(Chain.back(), "quad", Quad(), OV2fGeomParam::Sample(V2fArraySample(UVs.data(), UVs.size()), kFacevaryingScope));
		});

		const FReadResult Result = Read(Path);
		ASSERT_TRUE(Result.bOk) << Exact(Result.Error);
		EXPECT_EQ(Faces(Result.Cage)[0], Case.FirstFace);
		// Plain UVs are one value per corner in file order; each corner's UV travels with it.
		EXPECT_EQ(ToVector(Result.Cage.FaceVertexUVIndices), Case.FirstFace);
		ExpectNear(Result.Cage.Positions[1], Case.Point1);
		// V is flipped: the stored (0.25, 0.25) reads back as (0.25, 1 - 0.25) = (0.25, 0.75).
		EXPECT_EQ(Result.Cage.UVValues[1], FVector2f(0.25f, 0.75f));
	}
}

TEST(SubdivAlembicReader, MeshesCombineInWalkOrderWithRemapOverAllRawPoints)
{
	//  /rig (translate +10 along source X)
	//    /rig/body   11 points, the last 3 used by no face
	//    /rig/prop    8 points, a cube
	const FString Path = WriteCache("two-meshes", [](OArchive& Archive) {
		const OXform Rig = WriteXform(Archive.getTop(), "rig", Op(kTranslateOperation, V3d(10, 0, 0)));
		FMeshShape Body = Cube();
		Body.Points.insert(Body.Points.end(), {V3f(5, 5, 5), V3f(6, 6, 6), V3f(7, 7, 7)});
		WriteMesh(Rig, "body", Body);
		FMeshShape Prop = Cube();
		for (V3f& Point : Prop.Points)
		{
			Point += V3f(0, 0, 3);
		}
		WriteMesh(Rig, "prop", Prop);
	});

	// Body's points 8 to 10 are unused and dropped, so PointRemap jumps from 7 to 11, where the
	// prop's raw points begin. NumRawPoints counts all raw points, 11 + 8 = 19. The prop's point 0
	// is source (0, 0, 3) plus the rig's (10, 0, 0), which becomes engine (10, 3, 0) at cage index
	// 8. The prop's first face (0, 3, 2, 1) is reversed to (1, 2, 3, 0) and offset by 8, giving
	// (9, 10, 11, 8).
	const FReadResult Result = Read(Path);
	ASSERT_TRUE(Result.bOk) << Exact(Result.Error);
	EXPECT_EQ(Exact(Result.Meta.MeshObjects), (std::vector<std::string>{"/rig/body", "/rig/prop"}));
	EXPECT_EQ(Result.Cage.Positions.Num(), 16);
	EXPECT_EQ(ToVector(Result.Meta.PointRemap), (std::vector<int32>{0, 1, 2, 3, 4, 5, 6, 7, 11, 12, 13, 14, 15, 16, 17, 18}));
	EXPECT_EQ(Result.Meta.NumRawPoints, 19);
	// The transform's source-X translation moves engine X only; the prop's own source-Z offset lands on engine Y.
	ExpectNear(Result.Cage.Positions[0], FVector3f(10, 0, 0));
	ExpectNear(Result.Cage.Positions[8], FVector3f(10, 3, 0));
	ExpectCageInvariants(Result.Cage);
	// The second mesh's faces address its own cage points.
	EXPECT_EQ(Faces(Result.Cage)[6], (std::vector<int32>{9, 10, 11, 8}));
	EXPECT_EQ(Result.Cage.FaceMaterialIndices.Num(), 12);
	EXPECT_EQ(Exact(Result.Cage.MaterialNames), (std::vector<std::string>{"body", "prop"}));
	EXPECT_EQ(Result.Meta.NumUntaggedMeshes, 2);
}

TEST(SubdivAlembicReader, TransformThatDoesNotInheritIgnoresItsAncestors)
{
	struct FCase
	{
		const char* Name;
		bool bInherits;
		FVector3f Origin; // where source point (0, 0, 0) lands
	};
	// Inheriting: source (10, 5, 0) lands on engine (10, 0, 5). Not inheriting, only the local (0,
	// 5, 0) applies, giving (0, 0, 5).
	const FCase Cases[] = {
		{"inherits", true, FVector3f(10, 0, 5)},
		{"does not inherit", false, FVector3f(0, 0, 5)},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		//  /world (translate source X +10)  /world/local (translate source Y +5, inherits or not)  /world/local/quad
		const FString Path = WriteCache(std::string("inherits-") + (Case.bInherits ? "yes" : "no"), [&Case](OArchive& Archive) {
			const OXform World = WriteXform(Archive.getTop(), "world", Op(kTranslateOperation, V3d(10, 0, 0)));
			const OXform Local = WriteXform(World, "local", Op(kTranslateOperation, V3d(0, 5, 0)), Case.bInherits);
			WriteMesh(Local, "quad", Quad());
		});

		const FReadResult Result = Read(Path);
		ASSERT_TRUE(Result.bOk) << Exact(Result.Error);
		ExpectNear(Result.Cage.Positions[0], Case.Origin);
	}
}

TEST(SubdivAlembicReader, MaterialSlotsComeFromFaceSetsThenTagThenMeshName)
{
	struct FMesh
	{
		std::string Name;
		std::vector<std::pair<std::string, std::vector<int32>>> FaceSets;
		const char* Tag = nullptr; // nullptr: no tag property
	};
	struct FCase
	{
		const char* Name;
		std::vector<FMesh> Meshes; // cubes of six faces
		std::vector<std::string> Slots;
		std::vector<int32> FaceSlots;
		int32 NumUntagged;
	};
	// Slot names drop everything up to the last ':' and are shared across meshes. Tag names are
	// also matched regardless of case, and the first spelling is kept. Face-set slots come first
	// in byte order, so "A_SG" sorts before "b_SG". A face in two sets takes the set written last:
	// face 1 lies in both sets and gets A_SG. Faces outside every set fall back to the tag, or
	// else to the mesh name, whose slot is appended after the set slots. A mesh is counted as
	// untagged when it has a mesh-name slot. An empty set still adds its slot.
	const FCase Cases[] = {
		{"set over faces 0 and 1", {{"cubeShape", {{"Skin_SG", {0, 1}}}}}, {"Skin_SG", "cubeShape"}, {0, 0, 1, 1, 1, 1}, 1},
		{"set over every face", {{"cubeShape", {{"Skin_SG", {0, 1, 2, 3, 4, 5}}}}}, {"Skin_SG"}, {0, 0, 0, 0, 0, 0}, 0},
		{"namespaces dropped", {{"cubeShape", {{"ns1:ns2:Skin_SG", {0, 1, 2, 3, 4, 5}}}}}, {"Skin_SG"}, {0, 0, 0, 0, 0, 0}, 0},
		{"sets of two meshes share a slot", {{"a", {{"charA:Skin_SG", {0, 1, 2, 3, 4, 5}}}}, {"b", {{"charB:Skin_SG", {0, 1, 2, 3, 4, 5}}}}},
			{"Skin_SG"}, std::vector<int32>(12, 0), 0},
		{"set names in byte order, last set wins", {{"cubeShape", {{"b_SG", {0, 1}}, {"A_SG", {1, 2, 3, 4, 5}}}}}, {"A_SG", "b_SG"},
			{1, 1, 0, 0, 0, 0}, 0},
		{"set without faces still names a slot", {{"cubeShape", {{"Empty_SG", {}}}}}, {"Empty_SG", "cubeShape"}, {1, 1, 1, 1, 1, 1}, 1},
		{"tag names the slot", {{"cubeShape", {}, "charA:Cloth_SG"}}, {"Cloth_SG"}, {0, 0, 0, 0, 0, 0}, 0},
		{"tags differing in namespace and case share", {{"a", {}, "charA:Cloth_SG"}, {"b", {}, "charB:cloth_sg"}}, {"Cloth_SG"},
			std::vector<int32>(12, 0), 0},
		{"empty tag names the slot after the mesh", {{"cubeShape", {}, ""}}, {"cubeShape"}, {0, 0, 0, 0, 0, 0}, 1},
		{"face set outranks the tag", {{"cubeShape", {{"Skin_SG", {5}}}, "Cloth_SG"}}, {"Skin_SG", "Cloth_SG"}, {1, 1, 1, 1, 1, 0}, 0},
		{"only the untagged mesh counts", {{"a", {}, "Cloth_SG"}, {"ns:b", {}}}, {"Cloth_SG", "b"},
			{0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1}, 1},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		// The case's index in the table keeps each fixture file name distinct.
		const FString Path = WriteCache(std::string("slots-") + std::to_string(&Case - Cases), [&Case](OArchive& Archive) {
			for (const FMesh& Spec : Case.Meshes)
			{
				OPolyMesh Mesh = WriteMesh(Archive.getTop(), Spec.Name, Cube());
				for (const auto& [SetName, SetFaces] : Spec.FaceSets)
				{
					AddFaceSet(Mesh, SetName, SetFaces);
				}
				if (Spec.Tag)
				{
					AddStringTag(Mesh, Spec.Tag);
				}
			}
		});

		const FReadResult Result = Read(Path);
		ASSERT_TRUE(Result.bOk) << Exact(Result.Error);
		EXPECT_EQ(Exact(Result.Cage.MaterialNames), Case.Slots);
		EXPECT_EQ(ToVector(Result.Cage.FaceMaterialIndices), Case.FaceSlots);
		EXPECT_EQ(Result.Meta.NumUntaggedMeshes, Case.NumUntagged);
	}
}

TEST(SubdivAlembicReader, TagThatIsNotAStringArrayIsIgnoredWithAVerboseLine)
{
	const FString Path = WriteCache("tag-wrong-type", [](OArchive& Archive) {
		OPolyMesh Mesh = WriteMesh(Archive.getTop(), "cubeShape", Cube());
		// An int32 array under the tag's name, rather than a string array.
		OInt32ArrayProperty Tag(Mesh.getSchema().getArbGeomParams(), "veltoMaterial");
		Tag.set(std::vector<int32>{7});
	});

	// Verbosity is raised before the capture and the read, so the Verbose line is not filtered out
	// before it can be counted.
	FScopedVerboseLogTemp Verbose;
	FLogCapture Log;
	const FReadResult Result = Read(Path);
	ASSERT_TRUE(Result.bOk) << Exact(Result.Error);
	EXPECT_EQ(Exact(Result.Cage.MaterialNames), std::vector<std::string>{"cubeShape"});
	EXPECT_EQ(Result.Meta.NumUntaggedMeshes, 1);
	EXPECT_EQ(
		Log.Count(ELogVerbosity::Verbose, TEXT("Zephrel: mesh 'cubeShape' carries a 'veltoMaterial' property that is not a string array -- ignoring it and naming the slot after the mesh. Re-tag it from Maya.")),
		1);
}

TEST(SubdivAlembicReader, IndexedPlainAndMissingUVsGiveOneIndexPerCorner)
{
	const std::vector<V2f> Values{V2f(0, 0), V2f(1, 0), V2f(1, 1), V2f(0.25f, 0.25f)};
	struct FCase
	{
		const char* Name;
		OV2fGeomParam::Sample UVs;
		std::vector<FVector2f> Pool;
		std::vector<int32> CornerUVs; // faces reversed: file corners 3 2 1 0
	};
	const std::vector<uint32> Indices{3, 3, 0, 1};
	// Indexed UVs keep the value pool and map each file corner through Indices. The file's corner
	// indices {3, 3, 0, 1}, read in reversed corner order, become {1, 0, 3, 3}. Plain UVs give
	// file corner k value k, so reversed they read {3, 2, 1, 0}. In both cases every pool value
	// has V flipped, so (1, 0) becomes (1, 1).
	const FCase Cases[] = {
		{"plain", OV2fGeomParam::Sample(V2fArraySample(Values.data(), 4), kFacevaryingScope),
			{FVector2f(0, 1), FVector2f(1, 1), FVector2f(1, 0), FVector2f(0.25f, 0.75f)}, {3, 2, 1, 0}},
		{"indexed", OV2fGeomParam::Sample(V2fArraySample(Values.data(), 4), UInt32ArraySample(Indices.data(), 4), kFacevaryingScope),
			{FVector2f(0, 1), FVector2f(1, 1), FVector2f(1, 0), FVector2f(0.25f, 0.75f)}, {1, 0, 3, 3}},
		// Without UVs every corner gets a (0, 0) value of its own.
		{"missing", OV2fGeomParam::Sample(), {FVector2f(0, 0), FVector2f(0, 0), FVector2f(0, 0), FVector2f(0, 0)}, {0, 1, 2, 3}},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		const FString Path = WriteCache(std::string("uvs-") + Case.Name, [&Case](OArchive& Archive) {
			WriteMesh(Archive.getTop(), "quad", Quad(), Case.UVs);
		});

		const FReadResult Result = Read(Path);
		ASSERT_TRUE(Result.bOk) << Exact(Result.Error);
		EXPECT_EQ(std::vector<FVector2f>(Result.Cage.UVValues.GetData(), Result.Cage.UVValues.GetData() + Result.Cage.UVValues.Num()), Case.Pool);
		EXPECT_EQ(ToVector(Result.Cage.FaceVertexUVIndices), Case.CornerUVs);
	}
}

TEST(SubdivAlembicReader, RefusesBadTopologyAndUVsNamingFileAndMesh)
{
	const std::vector<V2f> Values{V2f(0, 0), V2f(1, 0), V2f(1, 1), V2f(0, 1)};
	const std::vector<uint32> ShortIndices{0, 1, 2};
	const std::vector<uint32> PastTheValues{0, 1, 7, 3};
	struct FCase
	{
		const char* Name;
		FMeshShape Shape;
		OV2fGeomParam::Sample UVs;
		const char* Reason;
	};
	// Errors name the archive and the full mesh path, then the reason. Corner counts below 3 are
	// refused. Counts must add up to the index array's size: {4} against 6 indices is refused.
	// Point indices, including negative ones, must fall inside the point array. UVs must have
	// face-varying scope, have one index per corner, and have every index inside the value array.
	const FCase Cases[] = {
		{"face of no corners", {Quad().Points, {0, 1, 2, 3}, {0, 4}}, {}, "face 0 has 0 corners"},
		{"face of two corners", {Quad().Points, {0, 1, 2, 0, 2}, {3, 2}}, {}, "face 1 has 2 corners"},
		{"face of one corner", {Quad().Points, {0, 1, 2, 3}, {1, 3}}, {}, "face 0 has 1 corners"},
		{"counts short of the indices", {Quad().Points, {0, 1, 2, 3, 0, 2}, {4}}, {},
			"face counts add up to 4 corners but the face index array holds 6"},
		{"point out of range", {Quad().Points, {0, 1, 2, 9}, {4}}, {}, "face corner 3 references point 9, outside the 4-point array"},
		{"negative point", {Quad().Points, {0, -1, 2, 3}, {4}}, {}, "face corner 1 references point -1, outside the 4-point array"},
		{"vertex-scope UVs", Quad(), OV2fGeomParam::Sample(V2fArraySample(Values.data(), 4), kVertexScope),
			"UV0 has vertex scope; only face-varying UVs are supported"},
		{"uniform-scope UVs", Quad(), OV2fGeomParam::Sample(V2fArraySample(Values.data(), 1), kUniformScope),
			"UV0 has uniform scope; only face-varying UVs are supported"},
		{"too few UV indices", Quad(),
			OV2fGeomParam::Sample(V2fArraySample(Values.data(), 4), UInt32ArraySample(ShortIndices.data(), 3), kFacevaryingScope),
			"UV0 has 3 indices but the mesh has 4 face corners"},
		{"UV index past the values", Quad(),
			OV2fGeomParam::Sample(V2fArraySample(Values.data(), 4), UInt32ArraySample(PastTheValues.data(), 4), kFacevaryingScope),
			"UV0 corner 2 references UV value 7, outside the 4-value array"},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		// The mesh sits under a transform so the error shows a nested path, "/group/quad".
		const FString Path = WriteCache(std::string("bad-") + std::to_string(&Case - Cases), [&Case](OArchive& Archive) {
			const OXform Group = WriteXform(Archive.getTop(), "group", Op(kTranslateOperation, V3d(0, 0, 0)));
			WriteMesh(Group, "quad", Case.Shape, Case.UVs);
		});

		const FReadResult Result = Read(Path);
		EXPECT_FALSE(Result.bOk);
		EXPECT_EQ(Exact(Result.Error), Exact(Path) + ": mesh '/group/quad': " + Case.Reason);
	}
}

TEST(SubdivAlembicReader, MeshWithoutPositionsIsRefused)
{
	// A polygon-mesh object whose schema holds face arrays but no "P", as a broken exporter leaves it.
	const FString Path = WriteCache("no-positions", [](OArchive& Archive) {
		// Written by hand with the polygon-mesh schema's metadata, but with only ".faceIndices"
		// and ".faceCounts" under ".geom".
		const OObject Mesh(Archive.getTop(), "quad",
			SchemaObjectMetaData(MetaData(), "AbcGeom_PolyMesh_v1", "AbcGeom_GeomBase_v1", ".geom"));
		const OCompoundProperty Geom(Mesh.getProperties(), ".geom", SchemaCompoundMetaData("AbcGeom_PolyMesh_v1", "AbcGeom_GeomBase_v1"));
		OInt32ArrayProperty(Geom, ".faceIndices").set(std::vector<int32>{0, 1, 2});
		OInt32ArrayProperty(Geom, ".faceCounts").set(std::vector<int32>{3});
	});

	const FReadResult Result = Read(Path);
	EXPECT_FALSE(Result.bOk);
	EXPECT_EQ(Exact(Result.Error), Exact(Path) + ": mesh '/quad': mesh sample missing arrays");
}

TEST(SubdivAlembicReader, FaceSetOutsideTheMeshIsRefused)
{
	const FString Path = WriteCache("faceset-outside", [](OArchive& Archive) {
		OPolyMesh Mesh = WriteMesh(Archive.getTop(), "cubeShape", Cube());
		// A cube's faces are 0 to 5, so face 6 is out of range. The error names the set without
		// its namespace.
		AddFaceSet(Mesh, "ns:Skin_SG", {2, 6});
	});

	const FReadResult Result = Read(Path);
	EXPECT_FALSE(Result.bOk);
	EXPECT_EQ(Exact(Result.Error), Exact(Path) + ": mesh '/cubeShape': face set 'Skin_SG' references face 6, outside this mesh's 6 faces");
}

TEST(SubdivAlembicReader, FrameDataComesFromTheMostAnimatedMeshOrTransform)
{
	struct FCase
	{
		const char* Name;
		TimeSampling Sampling;
		bool bAnimateTransform; // else the second mesh's points are animated
		int32 NumSamples;
		double FrameRate;
		double StartTime;
		bool bWarns;
	};
	// The reported sampling belongs to whichever mesh or transform has the most samples, here the
	// second object. The first mesh stays at one sample on the default sampling. A uniform
	// sampling gives a frame rate of 1 / time per cycle: 1 / (1 / 24) = 24, with StartTime at the
	// sampling's start. Acyclic and cyclic samplings give FrameRate 0, StartTime at their first
	// time, and exactly one warning.
	const FCase Cases[] = {
		{"uniform 24 fps from 1 s", TimeSampling(1.0 / 24.0, 1.0), false, 4, 24.0, 1.0, false},
		{"uniform, transform animated", TimeSampling(1.0 / 30.0, 0.5), true, 4, 30.0, 0.5, false},
		{"acyclic", TimeSampling(TimeSamplingType(TimeSamplingType::kAcyclic), {0.25, 0.5, 2.0, 3.0}), false, 4, 0.0, 0.25, true},
		{"cyclic", TimeSampling(TimeSamplingType(2, 1.0), {0.0, 0.25}), false, 4, 0.0, 0.0, true},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		// The first mesh is static on the archive's default sampling; the animation comes second.
		const FString Path = WriteCache(std::string("frames-") + std::to_string(&Case - Cases), [&Case](OArchive& Archive) {
			const uint32 Sampling = Archive.addTimeSampling(Case.Sampling);
			WriteMesh(Archive.getTop(), "still", Quad());
			const OXform Mover = WriteXform(Archive.getTop(), "mover", Op(kTranslateOperation, V3d(1, 0, 0)), true, Sampling,
				Case.bAnimateTransform ? Case.NumSamples : 1);
			WriteMesh(Mover, "moving", Quad(), OV2fGeomParam::Sample(), Sampling, Case.bAnimateTransform ? 1 : Case.NumSamples);
		});

		// The capture must exist before Read so the warning emitted during the read is counted.
		FLogCapture Log;
		const FReadResult Result = Read(Path);
		ASSERT_TRUE(Result.bOk) << Exact(Result.Error);
		EXPECT_EQ(Result.Meta.NumSamples, Case.NumSamples);
		EXPECT_DOUBLE_EQ(Result.Meta.FrameRate, Case.FrameRate);
		EXPECT_DOUBLE_EQ(Result.Meta.StartTime, Case.StartTime);
		const FString Warning = FString::Printf(TEXT("Corvane: '%s' uses non-uniform time sampling; no frame rate could be derived (playback time cannot be mapped to a sample -- re-export with uniform sampling)"), *Path);
		EXPECT_EQ(Log.Count(ELogVerbosity::Warning, Warning), Case.bWarns ? 1 : 0);
	}
}

TEST(SubdivAlembicReader, EqualSampleCountsKeepTheFirstMeshsSampling)
{
	// Both meshes have three samples. The reader keeps the first one in walk order, so the frame
	// rate is 24, not 30.
	const FString Path = WriteCache("frames-tie", [](OArchive& Archive) {
		const uint32 At24 = Archive.addTimeSampling(TimeSampling(1.0 / 24.0, 0.0));
		const uint32 At30 = Archive.addTimeSampling(TimeSampling(1.0 / 30.0, 0.0));
		WriteMesh(Archive.getTop(), "first", Quad(), OV2fGeomParam::Sample(), At24, 3);
		WriteMesh(Archive.getTop(), "second", Quad(), OV2fGeomParam::Sample(), At30, 3);
	});

	const FReadResult Result = Read(Path);
	ASSERT_TRUE(Result.bOk) << Exact(Result.Error);
	EXPECT_EQ(Result.Meta.NumSamples, 3);
	EXPECT_DOUBLE_EQ(Result.Meta.FrameRate, 24.0);
}

TEST(SubdivAlembicReader, RefusesArchivesWithoutPolygonMeshes)
{
	// SubD objects are written with only their schema metadata. The reader refuses the archive but
	// reports how many SubD objects it found.
	const MetaData SubDMetaData = SchemaObjectMetaData(MetaData(), "AbcGeom_SubD_v1", "AbcGeom_GeomBase_v1", ".geom");
	const FString OnlySubDs = WriteCache("only-subds", [&SubDMetaData](OArchive& Archive) {
		const OXform Group = WriteXform(Archive.getTop(), "group", Op(kTranslateOperation, V3d(0, 0, 0)));
		const OObject First(Group, "subdA", SubDMetaData);
		const OObject Second(Group, "subdB", SubDMetaData);
	});
	// An archive with only a transform gets the bare "no polygon mesh" message, without the SubD
	// note.
	const FString OnlyTransforms = WriteCache("only-transforms", [](OArchive& Archive) {
		WriteXform(Archive.getTop(), "group", Op(kTranslateOperation, V3d(1, 2, 3)));
	});

	const FReadResult SubDs = Read(OnlySubDs);
	EXPECT_FALSE(SubDs.bOk);
	EXPECT_EQ(Exact(SubDs.Error),
		Exact(OnlySubDs) + ": no polygon mesh in archive (found 2 SubD object(s); SubD caches are not supported yet)");
	const FReadResult Transforms = Read(OnlyTransforms);
	EXPECT_FALSE(Transforms.bOk);
	EXPECT_EQ(Exact(Transforms.Error), Exact(OnlyTransforms) + ": no polygon mesh in archive");
}

TEST(SubdivAlembicReader, MissingAndForeignFilesGiveTheirOwnMessages)
{
	// Missing is never written, so it does not exist. Text exists but is not an archive. The two
	// failures must give different messages.
	const std::filesystem::path Missing = FixtureDir() / "missing.abc";
	const std::filesystem::path Text = FixtureDir() / "not-alembic.abc";
	std::ofstream(Text) << "this is not an Alembic archive\n";

	const FReadResult NotFound = Read(FromUTF8(Missing.string()));
	EXPECT_FALSE(NotFound.bOk);
	EXPECT_EQ(Exact(NotFound.Error), "Alembic not found: " + Missing.string());
	const FReadResult Foreign = Read(FromUTF8(Text.string()));
	EXPECT_FALSE(Foreign.bOk);
	EXPECT_EQ(Exact(Foreign.Error), Text.string() + ": archive could not be opened");
}

TEST(SubdivAlembicReader, ReadsEveryRealMeshCache)
{
	REQUIRE_REAL_CACHES(Dir);
	struct FCase
	{
		const char* File;
		int32 NumMeshes;
		int32 NumPositions;
		int32 NumFaces;
		int32 NumRawPoints;
		int32 NumSamples;
		double FrameRate;
	};
	// PointRemap must have one entry per cage position, and every cache must also pass
	// ExpectCageInvariants.
	const FCase Cases[] = {
		// Maya keeps static meshes on the archive's default sampling: one sample per second.
		{"twoTris_twoFaceSets_1f_24fps.abc", 1, 4, 2, 4, 1, 1.0},
		{"twoTriangles_facesetOrder_1f_24fps.abc", 1, 6, 2, 6, 1, 1.0},
		{"trianglesNoWidth_noNormals_1f_24fps.abc", 1, 4, 2, 4, 1, 1.0},
		{"tri_weirdnormals_1f.abc", 1, 3, 1, 3, 1, 1.0},
		{"cube_visibility_enabled.abc", 1, 8, 6, 8, 1, 1.0},
		{"mesh_xTranslate_visibilityAnim_15_24fps.abc", 1, 4, 1, 4, 15, 24.0},
		{"mesh_static_visibilityAnim_15_24fps.abc", 1, 4, 1, 4, 15, 24.0},
		{"triangleRigged_asymetricalVertexTransform_24fps_2f.abc", 1, 3, 1, 3, 3, 24.0},
		{"varTopo_bakedVelocity_0-1_30fps.abc", 1, 124, 244, 124, 2, 30.0},
		{"cubes_normals.abc", 3, 24, 18, 24, 1, 24.0},
		{"cubes_coloured.abc", 3, 24, 18, 24, 1, 24.0},
		{"rgba_grid.abc", 3, 18, 6, 18, 1, 24.0},
		{"staticMeshTest.abc", 1, 98, 96, 98, 1, 24.0},
		{"head_blender.abc", 3, 1438, 1300, 1438, 1, 25.0},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.File);
		const FReadResult Result = Read(FromUTF8((Dir / Case.File).string()));
		ASSERT_TRUE(Result.bOk) << Exact(Result.Error);
		EXPECT_EQ(Result.Meta.MeshObjects.Num(), Case.NumMeshes);
		EXPECT_EQ(Result.Cage.Positions.Num(), Case.NumPositions);
		EXPECT_EQ(Result.Cage.VertsPerFace.Num(), Case.NumFaces);
		EXPECT_EQ(Result.Meta.NumRawPoints, Case.NumRawPoints);
		EXPECT_EQ(Result.Meta.NumSamples, Case.NumSamples);
		EXPECT_NEAR(Result.Meta.FrameRate, Case.FrameRate, 1e-6);
		EXPECT_EQ(Result.Meta.PointRemap.Num(), Case.NumPositions);
		ExpectCageInvariants(Result.Cage);
	}
}

TEST(SubdivAlembicReader, RefusesRealCachesWithoutReadablePolygonMeshes)
{
	REQUIRE_REAL_CACHES(Dir);
	struct FCase
	{
		const char* File;
		const char* Reason;
	};
	// Files without polygon meshes fail with the same message as the synthetic archives, including
	// the SubD count. A file whose UVs have no face-varying scope is refused by its full mesh
	// path.
	const FCase Cases[] = {
		{"camera_ztranslate_300f_24fps.abc", "no polygon mesh in archive"},
		{"camera_static_visibilityAnim_15_24fps.abc", "no polygon mesh in archive"},
		{"camera_xTranslate_visibilityAnim_15_24fps.abc", "no polygon mesh in archive"},
		{"xform_static_visibilityAnim_15_24fps.abc", "no polygon mesh in archive"},
		{"xform_xTranslate_visibilityAnim_15_24fps.abc", "no polygon mesh in archive"},
		{"singleCurve.abc", "no polygon mesh in archive"},
		{"pointcloudEmission_static_visibilityAnim_15_24fps.abc", "no polygon mesh in archive"},
		{"pointcloudEmission_xTranslate_visibilityAnim_15_24fps.abc", "no polygon mesh in archive"},
		{"staticSubdTest.abc", "no polygon mesh in archive (found 1 SubD object(s); SubD caches are not supported yet)"},
		{"deformingSubdTest.abc", "no polygon mesh in archive (found 1 SubD object(s); SubD caches are not supported yet)"},
		{"variableTopoSubd.abc", "no polygon mesh in archive (found 1 SubD object(s); SubD caches are not supported yet)"},
		// The Unity exporter writes its per-corner UVs without a scope, which the library reads as constant.
		{"DummyAlembic.abc",
			"mesh '/backflip (FFFFFB70)/Man_Sample (FFFFFB6C)/Man_Sample (FFFFFB6A)/Man_Sample': UV0 has constant scope; only face-varying UVs are supported"},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.File);
		const FString Path = FromUTF8((Dir / Case.File).string());
		const FReadResult Result = Read(Path);
		EXPECT_FALSE(Result.bOk);
		EXPECT_EQ(Exact(Result.Error), Exact(Path) + ": " + Case.Reason);
	}
}

TEST(SubdivAlembicReader, MalformedFilesGiveErrorTextNotACrash)
{
	REQUIRE_REAL_CACHES(Dir);
	int32 NumFiles = 0;
	// Every file in the malformed directory must fail without crashing. The error must start
	// either with "<path>: " or with "Alembic read failed (<path>): ".
	for (const auto& Entry : std::filesystem::directory_iterator(Dir / "malformed"))
	{
		SCOPED_TRACE(Entry.path().filename().string());
		const FString Path = FromUTF8(Entry.path().string());
		const FReadResult Result = Read(Path);
		EXPECT_FALSE(Result.bOk);
		EXPECT_TRUE(Exact(Result.Error).starts_with(Exact(Path) + ": ") || Exact(Result.Error).starts_with("Alembic read failed (" + Exact(Path) + "): "))
			<< Exact(Result.Error);
		++NumFiles;
	}
	// Requires at least one file, so an empty directory cannot let the test pass while checking
	// nothing.
	EXPECT_GT(NumFiles, 0);
}
