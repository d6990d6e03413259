/*
 * Checks the Alembic read path against shared real-world caches, and against time samplings and
 * transform ops built in memory. ForEachObject walks an object tree parent first, and ReadMeshes
 * uses it to collect per-mesh counts while checking each mesh's topology. The file-based tests
 * start with the data-directory macro, which skips them when the caches are absent. They then open
 * an archive, walk it and pick out poly meshes or transforms by header match.
 */
#include "AlembicTestSupport.h"

#include <functional>

using namespace Alembic::AbcGeom;

namespace
{
	// Per-mesh record: the full object path, the position and face counts of the first sample, and
	// the schema's total sample count.
	struct MeshFacts
	{
		std::string path;
		std::size_t points;
		std::size_t faces;
		std::size_t samples;
	};

	// Recursive pre-order walk: the visitor sees each object before its children, and children in
	// index order, with one stack frame per nesting level.
	void ForEachObject(const IObject& iObject, const std::function<void(const IObject&)>& iVisit)
	{
		iVisit(iObject);
		for (std::size_t i = 0; i < iObject.getNumChildren(); ++i)
		{
			ForEachObject(iObject.getChild(i), iVisit);
		}
	}

	// Non-mesh objects are skipped. The default selector reads the first sample. Its face counts
	// are summed into corners, e.g. a quad and a triangle give 4 + 3 = 7, which must equal the
	// face-index count. Each index must also be below the position count.
	std::vector<MeshFacts> ReadMeshes(const IArchive& iArchive)
	{
		std::vector<MeshFacts> Meshes;
		ForEachObject(iArchive.getTop(), [&](const IObject& Object) {
			if (!IPolyMesh::matches(Object.getHeader()))
			{
				return;
			}
			const IPolyMesh Mesh(Object, kWrapExisting);
			const IPolyMeshSchema::Sample Sample = Mesh.getSchema().getValue();
			std::size_t Corners = 0;
			for (std::size_t f = 0; f < Sample.getFaceCounts()->size(); ++f)
			{
				Corners += static_cast<std::size_t>((*Sample.getFaceCounts())[f]);
			}
			EXPECT_EQ(Corners, Sample.getFaceIndices()->size()) << Object.getFullName();
			for (std::size_t i = 0; i < Sample.getFaceIndices()->size(); ++i)
			{
				// A failing ASSERT only returns from the lambda, so this mesh is left out of the
				// result while the walk goes on to later objects.
				ASSERT_LT(static_cast<std::size_t>((*Sample.getFaceIndices())[i]), Sample.getPositions()->size());
			}
			// Points and faces describe the first sample while samples is the full count, so an
			// animated mesh is recorded with its first-frame topology.
			Meshes.push_back({Object.getFullName(), Sample.getPositions()->size(), Sample.getFaceCounts()->size(),
				Mesh.getSchema().getNumSamples()});
		});
		return Meshes;
	}
} // namespace

TEST(AlembicReader, RealMeshesReadWithTheirCounts)
{
	ALEMBIC_REQUIRE_TESTDATA(Dir);
	// Expected values per file; a points value of zero marks files whose topology is not compared.
	struct Case
	{
		const char* file;
		std::size_t meshes;
		std::size_t points;  // of the first mesh
		std::size_t faces;   // of the first mesh
		std::size_t samples; // of the first mesh
	};
	// Counts from the README's descriptions: two triangles (4 points), 15 frames, 59 samples, three cubes.
	const Case Cases[] = {
		{"twoTris_twoFaceSets_1f_24fps.abc", 1, 4, 2, 1},
		{"twoTriangles_facesetOrder_1f_24fps.abc", 1, 6, 2, 1}, // Two unshared triangles.
		{"mesh_xTranslate_visibilityAnim_15_24fps.abc", 1, 0, 0, 15},
		{"DummyAlembic.abc", 1, 0, 0, 59},
		{"cubes_normals.abc", 3, 8, 6, 1},
	};
	for (const Case& Each : Cases)
	{
		SCOPED_TRACE(Each.file);
		const std::vector<MeshFacts> Meshes = ReadMeshes(AlembicTest::Open(Dir / Each.file));
		// ASSERT stops at the first file with a wrong mesh count, which also keeps the Meshes[0]
		// reads below off an empty vector.
		ASSERT_EQ(Meshes.size(), Each.meshes);
		if (Each.points)
		{
			EXPECT_EQ(Meshes[0].points, Each.points);
			EXPECT_EQ(Meshes[0].faces, Each.faces);
		}
		EXPECT_EQ(Meshes[0].samples, Each.samples);
	}
}

// Opens every .abc in the folder, listed or not; each must give a valid archive and read its
// meshes without throwing. The floor of 25 files keeps a nearly empty folder from passing.
TEST(AlembicReader, EveryRealFileOpensAndEveryMeshReads)
{
	ALEMBIC_REQUIRE_TESTDATA(Dir);
	std::size_t Files = 0;
	for (const auto& Entry : std::filesystem::directory_iterator(Dir))
	{
		if (Entry.path().extension() != ".abc")
		{
			continue;
		}
		SCOPED_TRACE(Entry.path().filename().string());
		const IArchive Archive = AlembicTest::Open(Entry.path());
		ASSERT_TRUE(Archive.valid());
		EXPECT_NO_THROW(ReadMeshes(Archive));
		++Files;
	}
	EXPECT_GE(Files, 25u);
}

// Camera, transform, curve and point-cloud caches must give no meshes, so the header match must
// reject the other schemas in them.
TEST(AlembicReader, ObjectsThatAreNotMeshesAreNotMeshes)
{
	ALEMBIC_REQUIRE_TESTDATA(Dir);
	for (const char* File : {"camera_ztranslate_300f_24fps.abc", "xform_xTranslate_visibilityAnim_15_24fps.abc",
			 "singleCurve.abc", "pointcloudEmission_static_visibilityAnim_15_24fps.abc"})
	{
		SCOPED_TRACE(File);
		EXPECT_TRUE(ReadMeshes(AlembicTest::Open(Dir / File)).empty());
	}
}

// Both files hold one mesh with two face sets. The names must come back in ascending std::string
// order and their faces must add up to two. Checked shows the lambda reached exactly one mesh, so
// a file without meshes cannot pass vacuously.
TEST(AlembicReader, FaceSetNamesComeSortedByByteValue)
{
	ALEMBIC_REQUIRE_TESTDATA(Dir);
	for (const char* File : {"twoTris_twoFaceSets_1f_24fps.abc", "twoTriangles_facesetOrder_1f_24fps.abc"})
	{
		SCOPED_TRACE(File);
		std::vector<std::string> Names;
		std::size_t Checked = 0;
		ForEachObject(AlembicTest::Open(Dir / File).getTop(), [&](const IObject& Object) {
			if (!IPolyMesh::matches(Object.getHeader()))
			{
				return;
			}
			const IPolyMesh Mesh(Object, kWrapExisting);
			Mesh.getSchema().getFaceSetNames(Names);
			ASSERT_EQ(Names.size(), 2u);
			EXPECT_LT(Names[0], Names[1]);
			std::size_t Faces = 0;
			for (const std::string& Name : Names)
			{
				Faces += Mesh.getSchema().getFaceSet(Name).getSchema().getValue().getFaces()->size();
			}
			EXPECT_EQ(Faces, 2u); // One triangle each.
			++Checked;
		});
		EXPECT_EQ(Checked, 1u);
	}
}

// The one mesh in DummyAlembic.abc has indexed UVs. Read through getIndexed, their scope must come
// back as constant and they must carry more than one index.
TEST(AlembicReader, MissingGeoScopeReadsAsConstantAndIndexedUvsAreChecked)
{
	ALEMBIC_REQUIRE_TESTDATA(Dir);
	std::size_t Checked = 0;
	ForEachObject(AlembicTest::Open(Dir / "DummyAlembic.abc").getTop(), [&](const IObject& Object) {
		if (!IPolyMesh::matches(Object.getHeader()))
		{
			return;
		}
		const IPolyMesh Mesh(Object, kWrapExisting);
		const IV2fGeomParam& Uvs = Mesh.getSchema().getUVsParam();
		ASSERT_TRUE(Uvs.valid());
		EXPECT_TRUE(Uvs.isIndexed());
		IV2fGeomParam::Sample Sample;
		Uvs.getIndexed(Sample);
		EXPECT_EQ(Sample.getScope(), kConstantScope);
		EXPECT_GT(Sample.getIndices()->size(), 1u);
		++Checked;
	});
	EXPECT_EQ(Checked, 1u);
}

// Equal position keys stand for equal stored sample data, so comparing keys finds where the
// positions start and stop changing without comparing the arrays.
TEST(AlembicReader, AnimatedPositionsFollowFirstAndLastChangedIndex)
{
	ALEMBIC_REQUIRE_TESTDATA(Dir);
	ForEachObject(AlembicTest::Open(Dir / "mesh_xTranslate_visibilityAnim_15_24fps.abc").getTop(),
		[&](const IObject& Object) {
			if (!IPolyMesh::matches(Object.getHeader()))
			{
				return;
			}
			const IPolyMesh Mesh(Object, kWrapExisting);
			const IP3fArrayProperty& P = Mesh.getSchema().getPositionsProperty();
			ASSERT_EQ(P.getNumSamples(), 15u);
			auto Key = [&](index_t i) {
				Alembic::Util::Digest D;
				P.getKey(D, ISampleSelector(i));
				return D;
			};
			// Static for frames 0..3, moving to 11, static after.
			EXPECT_EQ(Key(0), Key(2));
			EXPECT_NE(Key(2), Key(3));
			EXPECT_NE(Key(10), Key(11));
			EXPECT_EQ(Key(11), Key(14));
			const TimeSamplingPtr Sampling = P.getTimeSampling();
			ASSERT_TRUE(Sampling->getTimeSamplingType().isUniform());
			EXPECT_NEAR(Sampling->getTimeSamplingType().getTimePerCycle(), 1.0 / 24.0, 1e-12);
			// By time: the sample at frame 5 and a time just off it.
			const chrono_t Frame5 = Sampling->getSampleTime(5);
			EXPECT_EQ(Key(5), [&] {
				Alembic::Util::Digest D;
				// A selector built from a time uses its default time-to-index rule, so a time 0.3
				// of a frame after frame 5 must still resolve to sample 5.
				P.getKey(D, ISampleSelector(Frame5 + 0.3 / 24.0));
				return D;
			}());
		});
}

// Both samplings are queried as if they held 10 samples. Uniform starts at 1/24 with 1/24 per
// sample, so 2.4/24 lies 1.4 samples in: floor 1, ceil 2, nearest 1, while 2.6/24 is nearer 2.
// Times before the start give 0, and 100.0 gives the last index, 9. A time 1e-7 below sample 2's
// time still floors to 2. In the acyclic table, 1.0 lies between 0.5 and 2.0 and is nearer 0.5, so
// nearest is 1. Asking that table for a fourth time throws.
TEST(AlembicReader, TimeSamplingIndexByTime)
{
	using Alembic::AbcCoreAbstract::TimeSamplingType;
	const TimeSampling Uniform(1.0 / 24.0, 1.0 / 24.0);
	const TimeSampling Acyclic(TimeSamplingType(TimeSamplingType::kAcyclic), {0.0, 0.5, 2.0});
	struct Case
	{
		const TimeSampling* sampling;
		chrono_t time;
		index_t floor, ceil, near;
	};
	const Case Cases[] = {
		{&Uniform, 0.0, 0, 0, 0},
		{&Uniform, 1.0 / 24.0, 0, 0, 0},
		{&Uniform, 2.4 / 24.0, 1, 2, 1},
		{&Uniform, 2.6 / 24.0, 1, 2, 2},
		{&Uniform, 3.0 / 24.0 - 1e-7, 2, 2, 2},
		{&Uniform, 100.0, 9, 9, 9},
		{&Acyclic, 0.4, 0, 1, 1},
		{&Acyclic, 1.0, 1, 2, 1},
		{&Acyclic, 5.0, 2, 2, 2},
	};
	for (const Case& Each : Cases)
	{
		SCOPED_TRACE(Each.time);
		EXPECT_EQ(Each.sampling->getFloorIndex(Each.time, 10).first, Each.floor);
		EXPECT_EQ(Each.sampling->getCeilIndex(Each.time, 10).first, Each.ceil);
		EXPECT_EQ(Each.sampling->getNearIndex(Each.time, 10).first, Each.near);
	}
	EXPECT_THROW(Acyclic.getSampleTime(3), Alembic::Util::Exception);
}

// Each transform's sample count must match its .inherits property's count, or be zero when there
// is none. Exactly one transform here has 15 samples, and its x translation must differ between
// the first and the last.
TEST(AlembicReader, TransformsTakeSampleCountsFromInherits)
{
	ALEMBIC_REQUIRE_TESTDATA(Dir);
	std::size_t Animated = 0;
	ForEachObject(AlembicTest::Open(Dir / "xform_xTranslate_visibilityAnim_15_24fps.abc").getTop(),
		[&](const IObject& Object) {
			if (!IXform::matches(Object.getHeader()))
			{
				return;
			}
			const IXform Xform(Object, kWrapExisting);
			const IXformSchema& Schema = Xform.getSchema();
			const PropertyHeader* Inherits = Schema.getPropertyHeader(".inherits");
			EXPECT_EQ(Schema.getNumSamples(),
				Inherits ? IBoolProperty(Schema, ".inherits").getNumSamples() : std::size_t(0));
			if (Schema.getNumSamples() == 15)
			{
				// The index_t casts pick the index-based selector rather than the time-based one.
				const M44d First = Schema.getValue(ISampleSelector(index_t(0))).getMatrix();
				const M44d Last = Schema.getValue(ISampleSelector(index_t(14))).getMatrix();
				EXPECT_NE(First[3][0], Last[3][0]); // Moves along x.
				++Animated;
			}
		});
	EXPECT_EQ(Animated, 1u);
}

// Points are row vectors multiplied on the left of the matrix, and the op added last acts first,
// as both traces here show.
TEST(AlembicReader, TransformOpsCompose)
{
	XformSample Sample;
	XformOp Translate(kTranslateOperation, 0);
	Translate.setChannelValue(0, 10.0);
	XformOp RotateZ(kRotateZOperation, 0);
	RotateZ.setChannelValue(0, 90.0);
	XformOp Scale(kScaleOperation, 0);
	Scale.setChannelValue(0, 2.0);
	Sample.addOp(Translate);
	Sample.addOp(RotateZ);
	Sample.addOp(Scale);
	// Scale first, then rotate, then translate: (1,0,0) -> (2,0,0) -> (0,2,0) -> (10,2,0).
	const V3d Moved = V3d(1, 0, 0) * Sample.getMatrix();
	EXPECT_NEAR(Moved.x, 10.0, 1e-9);
	EXPECT_NEAR(Moved.y, 2.0, 1e-9);
	EXPECT_NEAR(Moved.z, 0.0, 1e-9);

	XformSample AxisAndMatrix;
	XformOp Rotate(kRotateOperation, 0);
	Rotate.setChannelValue(0, 0.0);
	Rotate.setChannelValue(1, 0.0);
	Rotate.setChannelValue(2, 3.0); // Unnormalised z axis.
	Rotate.setChannelValue(3, 90.0);
	XformOp Matrix(kMatrixOperation, 0);
	Matrix.setChannelValue(13, 5.0); // Translation y.
	AxisAndMatrix.addOp(Matrix);
	AxisAndMatrix.addOp(Rotate);
	// Rotate acts first, turning (1,0,0) into (0,1,0) about the z axis whatever that axis's
	// length. The matrix op then adds 5 along y, giving (0,6,0).
	const V3d Turned = V3d(1, 0, 0) * AxisAndMatrix.getMatrix();
	EXPECT_NEAR(Turned.x, 0.0, 1e-9);
	EXPECT_NEAR(Turned.y, 6.0, 1e-9);
	// An op built from a code byte outside the accepted set must throw.
	EXPECT_THROW(XformOp(std::uint8_t(0x70)), Alembic::Util::Exception);
}

// Neither plain text nor a missing path throws; both give an invalid archive. The temporary file
// is removed at the end.
TEST(AlembicReader, NonAlembicFileGivesAnInvalidArchive)
{
	const std::filesystem::path Path = std::filesystem::temp_directory_path() / "AlembicReaderTest_not_abc.txt";
	{
		std::FILE* File = std::fopen(Path.c_str(), "wb");
		ASSERT_NE(File, nullptr);
		std::fputs("plain text, not a cache", File);
		std::fclose(File);
	}
	EXPECT_FALSE(AlembicTest::Open(Path).valid());
	EXPECT_FALSE(AlembicTest::Open(Path.string() + ".missing").valid());
	std::filesystem::remove(Path);
}
