/*
 * Tests the binary FBX reader and the importer. FixtureDocument builds a record tree of header,
 * settings, one geometry with UV and material layers, a model, two materials and connections.
 * WriteBinary turns it into bytes for a given version, with raw or deflated arrays. Tests load the
 * bytes through FbxTest::FLoadedScene or call ParseFbxBinary and ParseFbxAscii directly.
 * Corruption cases find records by name (FindName, RecordStart) and overwrite header words in
 * place (PatchWord), and FAllocationWatch checks the peak heap against the file's size.
 */
#include "AllocationWatch.h"
#include "FbxRecord.h"
#include "FbxTestSupport.h"
#include "TestResources.h"

#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <iomanip>
#include <limits>
#include <random>
#include <sstream>

using namespace FbxTestWriter;

namespace
{
	/*
	 * The fixture mesh: a quad and a triangle sharing the edge 1-2.
	 *
	 *   3 ---- 2
	 *   |      | \
	 *   |  Q   | T 4
	 *   |      | /
	 *   0 ---- 1
	 */
	const std::vector<double> FixturePoints = {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0, 2, 0.5, 0};
	// A negative index marks a polygon's last corner, stored as the bitwise complement of the
	// point: ~3 is -4 and ~2 is -3. That gives the quad 0,1,2,3 and the triangle 1,4,2.
	const std::vector<int64_t> FixturePolygons = {0, 1, 2, ~3, 1, 4, ~2};

	// UVIndex is added only when given, so Direct cases carry no index array at all.
	FRecord LayerUV(const std::string& Mapping, const std::string& Reference, std::vector<double> UV, std::vector<int64_t> UVIndex)
	{
		FRecord Layer{"LayerElementUV", {Int(0)}, {}};
		Layer.Add({"Version", {Int(101)}, {}});
		Layer.Add({"Name", {String("map1")}, {}});
		Layer.Add({"MappingInformationType", {String(Mapping)}, {}});
		Layer.Add({"ReferenceInformationType", {String(Reference)}, {}});
		Layer.Add({"UV", {Doubles(std::move(UV))}, {}});
		if (!UVIndex.empty())
		{
			Layer.Add({"UVIndex", {Ints(std::move(UVIndex))}, {}});
		}
		return Layer;
	}

	// Materials holds the material slot per mapped element. The caller picks the mapping; the
	// reference is always IndexToDirect.
	FRecord LayerMaterial(const std::string& Mapping, std::vector<int64_t> Materials)
	{
		FRecord Layer{"LayerElementMaterial", {Int(0)}, {}};
		Layer.Add({"MappingInformationType", {String(Mapping)}, {}});
		Layer.Add({"ReferenceInformationType", {String("IndexToDirect")}, {}});
		Layer.Add({"Materials", {Ints(std::move(Materials))}, {}});
		return Layer;
	}

	/** Header, settings, one mesh on one model with two materials, connections. */
	std::vector<FRecord> FixtureDocument(uint32_t Version, FRecord UVLayer, bool bFloatPoints = false)
	{
		// Element order is header, settings, objects, connections. Tests that need only the
		// geometry take element 2 and cut its children to the first. bFloatPoints writes the
		// points as a float array instead of doubles.
		FRecord Header{"FBXHeaderExtension", {}, {}};
		Header.Add({"FBXHeaderVersion", {Int(1003)}, {}});
		Header.Add({"FBXVersion", {Int(static_cast<int32_t>(Version))}, {}});
		FRecord Settings{"GlobalSettings", {}, {}};
		FRecord& Properties = Settings.Add({"Properties70", {}, {}});
		Properties.Add(P("UpAxis", "int", {Int(2)}));
		Properties.Add(P("FrontAxis", "int", {Int(1)}));
		Properties.Add(P("FrontAxisSign", "int", {Int(-1)}));
		Properties.Add(P("CoordAxis", "int", {Int(0)}));
		FRecord Objects{"Objects", {}, {}};
		FRecord& Geometry = Objects.Add({"Geometry", {Long(100), ObjectName("Shape", "Geometry"), String("Mesh")}, {}});
		Geometry.Add({"Vertices", {bFloatPoints ? Floats(FixturePoints) : Doubles(FixturePoints)}, {}});
		Geometry.Add({"PolygonVertexIndex", {Ints(FixturePolygons)}, {}});
		Geometry.Add(std::move(UVLayer));
		// The quad uses material slot 1 and the triangle slot 0.
		Geometry.Add(LayerMaterial("ByPolygon", {1, 0}));
		FRecord& Model = Objects.Add({"Model", {Long(200), ObjectName("Shape", "Model"), String("Mesh")}, {}});
		// A translation of (10,0,0) puts point 1 at (11,0,0) in the world.
		Model.Add({"Properties70", {}, {P("Lcl Translation", "Lcl Translation", {Double(10), Double(0), Double(0)})}});
		Objects.Add({"Material", {Long(300), ObjectName("Red", "Material"), String("")}, {}});
		Objects.Add({"Material", {Long(301), ObjectName("Blue", "Material"), String("")}, {}});
		FRecord Connections{"Connections", {}, {}};
		// Red is connected before Blue, so Blue lands in material slot 1.
		for (const auto& [Child, Parent] : std::vector<std::pair<int64_t, int64_t>>{{200, 0}, {100, 200}, {300, 200}, {301, 200}})
		{
			Connections.Add({"C", {String("OO"), Long(Child), Long(Parent)}, {}});
		}
		return {Header, Settings, Objects, Connections};
	}

	FRecord DefaultUV()
	{
		// Five UV values in point order. The index list is the polygon corner list with the end
		// markers undone.
		return LayerUV("ByPolygonVertex", "IndexToDirect", {0, 0, 1, 0, 1, 1, 0, 1, 2, 0.5}, {0, 1, 2, 3, 1, 4, 2});
	}

	// Versions 7500 and above use 8-byte header words, the earlier ones 4-byte words (see WordSize
	// in the hostile-count test).
	const uint32_t Versions[] = {7100, 7200, 7300, 7400, 7500, 7600, 7700};

	std::string WriteFixture(const std::string& Name, const std::string& Bytes)
	{
		const std::string Path = FbxTest::TempPath(Name);
		WriteFile(Path, Bytes);
		return Path;
	}

	// Returns the offset just past the first occurrence of Name. In a record that is the first
	// property's type code, which the corrupt-record cases overwrite directly.
	size_t FindName(const std::string& Bytes, const std::string& Name)
	{
		const size_t At = Bytes.find(Name);
		EXPECT_NE(At, std::string::npos) << Name;
		return At + Name.size();
	}

	/** Where the header of the record named Name starts: three words of WordSize bytes and the name's length. */
	size_t RecordStart(const std::string& Bytes, const std::string& Name, size_t WordSize)
	{
		// Worked: with 4-byte words, if "Vertices" ends at offset 108 the header starts at
		// 108-8-13 = 87. Its words, as the cases patch them, are the end offset, the property
		// count and the property list length.
		return FindName(Bytes, Name) - Name.size() - (3 * WordSize + 1);
	}

	// With 4-byte words only the low 32 bits of Value are written.
	void PatchWord(std::string& Bytes, size_t At, uint64_t Value, size_t WordSize)
	{
		const uint32_t Narrow = static_cast<uint32_t>(Value);
		std::memcpy(Bytes.data() + At, WordSize == 8 ? static_cast<const void*>(&Value) : static_cast<const void*>(&Narrow), WordSize);
	}

	/**
	 * The most heap an import may hold at once for a file of FileBytes: the file read twice over (stream
	 * and contents), its record tree (a two-byte property becomes a record property of about a hundred
	 * bytes), the scene built from it, and a fixed allowance for the importer and scene objects.
	 */
	int64_t MaxImportBytes(uint64_t FileBytes)
	{
		// Example: a 100000-byte file may peak at 6.4 MB plus 1 MiB.
		return static_cast<int64_t>(64 * FileBytes) + (1 << 20);
	}
}

// Every version is read raw and deflated. 7300 writes the points as floats, so the float array
// path is covered too.
TEST(FbxBinaryReader, ReadsTheMeshInEveryVersionAndArrayEncoding)
{
	for (const uint32_t Version : Versions)
	{
		for (const bool bCompress : {false, true})
		{
			SCOPED_TRACE(testing::Message() << "version " << Version << (bCompress ? " deflated" : " raw"));
			const std::string Path = WriteFixture("binary.fbx", WriteBinary(FixtureDocument(Version, DefaultUV(), Version == 7300), Version, bCompress));
			FbxTest::FLoadedScene Loaded(Path);
			ASSERT_TRUE(Loaded.bImported) << Loaded.Error;
			FbxNode* Node = Loaded.FindNode("Shape");
			ASSERT_NE(Node, nullptr);
			FbxMesh* Mesh = Node->GetMesh();
			ASSERT_NE(Mesh, nullptr);
			EXPECT_EQ(Mesh->GetNode(0), Node);
			ASSERT_EQ(Mesh->GetControlPointsCount(), 5);
			FbxTest::ExpectPoint(Mesh->GetControlPoints()[4], 2, 0.5, 0);
			ASSERT_EQ(Mesh->GetPolygonCount(), 2);
			EXPECT_EQ(Mesh->GetPolygonSize(0), 4);
			EXPECT_EQ(Mesh->GetPolygonSize(1), 3);
			EXPECT_EQ(Mesh->GetPolygonVertex(0, 3), 3);
			EXPECT_EQ(Mesh->GetPolygonVertex(1, 2), 2);
			// The triangle has three corners, so asking for a fourth returns -1.
			EXPECT_EQ(Mesh->GetPolygonVertex(1, 3), -1);
			// Polygon 1 starts at corner 4, right after the quad's four corners.
			EXPECT_EQ(Mesh->GetPolygonVertexIndex(1), 4);
			const FbxGeometryElementUV* UV = Mesh->GetElementUV(0);
			ASSERT_NE(UV, nullptr);
			EXPECT_EQ(UV->GetDirectArray().GetCount(), 5);
			// The sixth corner is the triangle's second, point 4, whose UV is (2,0.5).
			EXPECT_EQ(UV->GetIndexArray().GetAt(5), 4);
			EXPECT_EQ(UV->GetDirectArray().GetAt(4), FbxVector2(2, 0.5));
			const FbxGeometryElementMaterial* Material = Mesh->GetElementMaterial(0);
			ASSERT_NE(Material, nullptr);
			EXPECT_EQ(Material->GetMappingMode(), FbxLayerElement::eByPolygon);
			EXPECT_EQ(Material->GetIndexArray().GetAt(0), 1);
			EXPECT_STREQ(Node->GetMaterial(1)->GetName(), "Blue");
			EXPECT_EQ(Node->GetMaterial(2), nullptr);
			// FrontAxisSign -1 shows up as the negated odd-parity front vector.
			EXPECT_EQ(Loaded.Scene->GetGlobalSettings().GetAxisSystem(), FbxAxisSystem(FbxAxisSystem::eZAxis, static_cast<FbxAxisSystem::EFrontVector>(-FbxAxisSystem::eParityOdd), FbxAxisSystem::eRightHanded));
			FbxTest::ExpectPoint(Node->EvaluateGlobalTransform().MultT(Mesh->GetControlPointAt(1)), 11, 0, 0);
		}
	}
}

TEST(FbxBinaryReader, ReadsEveryUVMappingAndReferenceMode)
{
	struct FCase
	{
		const char* Mapping;
		const char* Reference;
		FbxLayerElement::EMappingMode ExpectedMapping;
		FbxLayerElement::EReferenceMode ExpectedReference;
		std::vector<int64_t> Index;
	};
	// Index lists are sized by mapping: 7 corners, 5 control points, 2 polygons, or 1 for AllSame.
	const FCase Cases[] = {
		{"ByPolygonVertex", "Direct", FbxLayerElement::eByPolygonVertex, FbxLayerElement::eDirect, {}},
		{"ByPolygonVertex", "IndexToDirect", FbxLayerElement::eByPolygonVertex, FbxLayerElement::eIndexToDirect, {0, 1, 2, 3, 1, 4, 2}},
		{"ByPolygonVertex", "Index", FbxLayerElement::eByPolygonVertex, FbxLayerElement::eIndex, {0, 1, 2, 3, 1, 4, 2}},
		{"ByVertice", "Direct", FbxLayerElement::eByControlPoint, FbxLayerElement::eDirect, {}},
		{"ByControlPoint", "IndexToDirect", FbxLayerElement::eByControlPoint, FbxLayerElement::eIndexToDirect, {4, 3, 2, 1, 0}},
		{"ByPolygon", "IndexToDirect", FbxLayerElement::eByPolygon, FbxLayerElement::eIndexToDirect, {1, 0}},
		{"ByEdge", "Direct", FbxLayerElement::eByEdge, FbxLayerElement::eDirect, {}},
		{"AllSame", "IndexToDirect", FbxLayerElement::eAllSame, FbxLayerElement::eIndexToDirect, {3}},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(testing::Message() << Case.Mapping << " " << Case.Reference);
		const std::vector<double> Values = {0, 0, 1, 0, 1, 1, 0, 1, 2, 0.5};
		const std::string Path = WriteFixture("uv.fbx", WriteBinary(FixtureDocument(7400, LayerUV(Case.Mapping, Case.Reference, Values, Case.Index)), 7400, false));
		FbxTest::FLoadedScene Loaded(Path);
		ASSERT_TRUE(Loaded.bImported) << Loaded.Error;
		const FbxMesh* Mesh = Loaded.FindNode("Shape")->GetMesh();
		ASSERT_EQ(Mesh->GetElementUVCount(), 1);
		const FbxGeometryElementUV* UV = Mesh->GetElementUV(0);
		EXPECT_EQ(UV->GetMappingMode(), Case.ExpectedMapping);
		EXPECT_EQ(UV->GetReferenceMode(), Case.ExpectedReference);
		ASSERT_EQ(UV->GetIndexArray().GetCount(), static_cast<int>(Case.Index.size()));
		for (size_t Index = 0; Index < Case.Index.size(); ++Index)
		{
			EXPECT_EQ(UV->GetIndexArray().GetAt(static_cast<int>(Index)), Case.Index[Index]);
		}
		// Every case stores the same five UV values, so index 2 is always (1,1).
		EXPECT_EQ(UV->GetDirectArray().GetAt(2), FbxVector2(1, 1));
		// Out of range reads give the default value rather than memory past the array.
		EXPECT_EQ(UV->GetDirectArray().GetAt(5), FbxVector2());
		EXPECT_EQ(UV->GetDirectArray().GetAt(-1), FbxVector2());
		EXPECT_EQ(UV->GetIndexArray().GetAt(99), 0);
		if (Case.ExpectedMapping == FbxLayerElement::eByEdge)
		{
			// 7 corners, one shared edge: 6 edges; the triangle's first side is the quad's second.
			EXPECT_EQ(Mesh->GetMeshEdgeCount(), 6);
			EXPECT_EQ(Mesh->GetMeshEdgeIndexForPolygon(1, 2), Mesh->GetMeshEdgeIndexForPolygon(0, 1));
		}
	}
}

TEST(FbxBinaryReader, RefusesEveryTruncation)
{
	// 7400 is written raw with 4-byte words, and 7500 deflated with 8-byte words.
	for (const uint32_t Version : {7400u, 7500u})
	{
		// Only the geometry: every record kind and both array encodings, small enough to cut at every byte.
		FRecord Objects = FixtureDocument(Version, DefaultUV())[2];
		Objects.Children.resize(1);
		FRecord& Geometry = Objects.Children[0];
		// Points as floats, so a cut can also land inside a float array.
		Geometry.Children[0].Properties[0] = Floats(FixturePoints);
		const std::string Bytes = WriteBinary({Objects}, Version, Version == 7500);
		// The footer after the top-level null record is not read; every cut before its end must fail.
		const size_t RecordsEnd = Bytes.size() - (16 + 4 + 4 + 120 + 16);
		// Cuts are parsed in memory: the importer would only add a file round trip per cut.
		for (size_t Length = 0; Length < RecordsEnd; ++Length)
		{
			// A fresh Root for each cut, so nothing from a previous parse remains.
			fbxsdk::Private::FbxRecord Root;
			std::string Error;
			ASSERT_FALSE(fbxsdk::Private::ParseFbxBinary(std::string_view(Bytes).substr(0, Length), Root, Error))
				<< "version " << Version << " cut at " << Length;
			ASSERT_FALSE(Error.empty());
		}
		// And one cut through the whole importer, to see the refusal reach the caller.
		FbxTest::FLoadedScene Loaded(WriteFixture("cut.fbx", Bytes.substr(0, RecordsEnd / 2)));
		EXPECT_FALSE(Loaded.bImported);
		EXPECT_FALSE(Loaded.Error.empty());
	}
}

// Each case damages one spot of a 7400 file. Initialization must still succeed and import must
// fail with "File is corrupted".
TEST(FbxBinaryReader, RefusesCorruptRecords)
{
	struct FCase
	{
		const char* Name;
		bool bCompress;
		std::function<void(std::string&)> Damage;
	};
	const auto PatchU32 = [](std::string& Bytes, size_t At, uint32_t Value) { std::memcpy(Bytes.data() + At, &Value, 4); };
	const auto AddToU32 = [](std::string& Bytes, size_t At, uint32_t Delta) {
		uint32_t Value = 0;
		std::memcpy(&Value, Bytes.data() + At, 4);
		Value += Delta;
		std::memcpy(Bytes.data() + At, &Value, 4);
	};
	// FindName(B, "Vertices") is the vertex array's type code. The next twelve bytes hold the
	// element count, the encoding and the stored length, and the data starts 13 past the type
	// code; hence the patches at At, At+4, At+8 and At+13. The array holds 15 values, so a count
	// of 16 is one too many. Offset 27 holds the first top-level record's end word.
	const FCase Cases[] = {
		{"raw array longer than stored", false, [&](std::string& B) { const size_t At = FindName(B, "Vertices") + 1; PatchU32(B, At, 16); }},
		{"unknown array encoding", false, [&](std::string& B) { const size_t At = FindName(B, "Vertices") + 1; PatchU32(B, At + 4, 7); }},
		{"stored length past the file", false, [&](std::string& B) { const size_t At = FindName(B, "Vertices") + 1; PatchU32(B, At + 8, 0x7fffffff); }},
		{"deflated count beyond any ratio", true, [&](std::string& B) { const size_t At = FindName(B, "Vertices") + 1; PatchU32(B, At, 0x40000000); }},
		{"deflated count off by one", true, [&](std::string& B) { const size_t At = FindName(B, "Vertices") + 1; PatchU32(B, At, 16); }},
		{"deflated bytes damaged", true, [&](std::string& B) { const size_t At = FindName(B, "Vertices") + 13; B[At + 2] ^= 0x5a; B[At + 3] ^= 0x5a; }},
		{"unknown property type", false, [&](std::string& B) { B[FindName(B, "Vertices")] = 'Z'; }},
		{"record end beyond the file", false, [&](std::string& B) { PatchU32(B, 27, static_cast<uint32_t>(B.size() + 10)); }},
		{"record end before its start", false, [&](std::string& B) { PatchU32(B, 27, 20); }},
		{"polygon list ends inside a polygon", false, [&](std::string& B) { const size_t At = FindName(B, "PolygonVertexIndex") + 13; PatchU32(B, At + 24, 2); }},
		{"mapping type unknown", false, [&](std::string& B) { const size_t At = B.find("ByPolygonVertex"); B[At + 2] = 'X'; }},
		{"property list a byte longer than its properties", false, [&](std::string& B) { AddToU32(B, RecordStart(B, "Vertices", 4) + 8, 1); }},
		{"leaf record a byte longer than its properties", false, [&](std::string& B) { AddToU32(B, RecordStart(B, "Vertices", 4), 1); }},
		{"name runs past the record's end", false, [&](std::string& B) { const size_t At = RecordStart(B, "Vertices", 4); PatchU32(B, At, static_cast<uint32_t>(At + 14)); }},
	};
	// In the polygon case, data+24 is the seventh 32-bit index, the ~2 that closes the triangle;
	// writing 2 leaves the list ending inside a polygon.
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		// In the RecordStart cases, +8 is the property list length and +0 the end offset. An end
		// of At+14 leaves one byte after the 13-byte header for the 8-byte name.
		std::string Bytes = WriteBinary(FixtureDocument(7400, DefaultUV()), 7400, Case.bCompress);
		Case.Damage(Bytes);
		FbxTest::FLoadedScene Loaded(WriteFixture("corrupt.fbx", Bytes));
		EXPECT_TRUE(Loaded.bInitialized);
		EXPECT_FALSE(Loaded.bImported);
		EXPECT_NE(Loaded.Error.find("File is corrupted"), std::string::npos) << Loaded.Error;
	}
}

TEST(FbxImporter, InitializeRefusesMissingAndUnknownFiles)
{
	struct FCase
	{
		const char* Name;
		std::string Bytes;
		const char* Expected;
	};
	const FCase Cases[] = {
		{"empty", "", "Unexpected file type"},
		{"png", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16), "Unexpected file type"},
		{"magic without terminators", std::string("Kaydara FBX Binary  \x20\x1a\x20\xe8\x1c\0\0", 27), "Unexpected file type"},
		{"header cut short", std::string("Kaydara FBX Binary  \0\x1a\0\xe8", 24), "Unexpected file type"},
		{"plain text", "hello: 1\n", "Unexpected file type"},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		FbxTest::FLoadedScene Loaded(WriteFixture("unknown.fbx", Case.Bytes));
		EXPECT_FALSE(Loaded.bInitialized);
		// The message must match exactly, with nothing after it.
		EXPECT_EQ(Loaded.Error, Case.Expected);
	}
	// A missing path gets its own message, distinct from an unreadable file.
	FbxTest::FLoadedScene Missing(FbxTest::TempPath("does-not-exist.fbx"));
	EXPECT_FALSE(Missing.bInitialized);
	EXPECT_EQ(Missing.Error, "File not found");
}

TEST(FbxImporter, ImportRefusesVersionsOutsideSeven)
{
	// 6100 and 7000 lie below the range and 7800 above it. Each passes initialization and is
	// refused at import with the range in the message.
	for (const uint32_t Version : {6100u, 7000u, 7800u})
	{
		SCOPED_TRACE(Version);
		FbxTest::FLoadedScene Loaded(WriteFixture("old.fbx", WriteBinary(FixtureDocument(Version, DefaultUV()), Version, false)));
		EXPECT_TRUE(Loaded.bInitialized);
		EXPECT_FALSE(Loaded.bImported);
		EXPECT_EQ(Loaded.Error, "Unsupported file version " + std::to_string(Version) + " (FBX 7.1 to 7.7 are read)");
	}
}

TEST(FbxBinaryReader, RefusesHostileCountsBeforeAllocatingForThem)
{
	// A geometry whose 4000 points hold most of the file's bytes, so a count that sizes memory from a
	// header rather than from the bytes read shows against the file's size.
	std::mt19937 Random(7);
	std::uniform_real_distribution<double> Coordinate(-100.0, 100.0);
	// 4000 points of three doubles are 96000 bytes, most of the file.
	std::vector<double> Points(3 * 4000);
	for (double& Value : Points)
	{
		Value = Coordinate(Random);
	}
	struct FCase
	{
		const char* Name;
		bool bCompress;
		const char* Expected;
		std::function<void(std::string&, size_t)> Damage;
	};
	// Far past any file: 2^40 in 64-bit words, nearly 2^32 in 32-bit ones.
	const auto Huge = [](size_t WordSize) { return WordSize == 8 ? uint64_t(1) << 40 : uint64_t(0xfffffff0u); };
	// "nothing damaged" must parse with an empty error. It anchors the memory bound on an intact
	// file.
	const FCase Cases[] = {
		{"nothing damaged", false, "", [](std::string&, size_t) {}},
		{"name past its record, counts far past the file", false, "record name runs past the record's end", [&](std::string& B, size_t W) {
			 // The end word leaves a single byte after the name length for "Vertices". The
			 // expected message shows the name check wins even though the counts also claim far
			 // more than the file.
			 const size_t At = RecordStart(B, "Vertices", W);
			 PatchWord(B, At, At + 3 * W + 2, W);
			 PatchWord(B, At + W, Huge(W) / 4, W);
			 PatchWord(B, At + 2 * W, Huge(W), W);
		 }},
		{"property count far past the record's bytes", false, "property list does not fit its record", [&](std::string& B, size_t W) { PatchWord(B, RecordStart(B, "Vertices", W) + W, Huge(W), W); }},
		{"property count of one per byte", false, "property list does not fit its record", [&](std::string& B, size_t W) {
			 // Reads the Objects record's end word and takes Body as every byte after its header
			 // and name. Setting both the property count and the list length to Body claims one
			 // byte per property, which must be refused as not fitting the record.
			 const size_t At = RecordStart(B, "Objects", W);
			 uint64_t End = 0;
			 std::memcpy(&End, B.data() + At, W);
			 const uint64_t Body = End - (At + 3 * W + 1 + std::strlen("Objects"));
			 PatchWord(B, At + W, Body, W);
			 PatchWord(B, At + 2 * W, Body, W);
		 }},
		{"property list far past the record", false, "property list does not fit its record", [&](std::string& B, size_t W) { PatchWord(B, RecordStart(B, "Vertices", W) + 2 * W, Huge(W), W); }},
		{"record end far past the file", false, "record end lies outside its parent record or the file", [&](std::string& B, size_t W) { PatchWord(B, RecordStart(B, "Vertices", W), Huge(W), W); }},
		{"string far past its property list", false, "truncated property", [&](std::string& B, size_t) {
			 // The four bytes before the geometry's name string hold its length. That length is
			 // patched as 4 bytes in both word sizes.
			 const size_t At = B.find(std::string("Shape\0\1Geometry", 15)) - 4;
			 PatchWord(B, At, 0xfffffff0u, 4);
		 }},
		{"raw array claiming four billion elements", false, "array length does not match its element count", [&](std::string& B, size_t) { PatchWord(B, FindName(B, "Vertices") + 1, 0xffffffffu, 4); }},
		{"deflated array claiming a thousand times its stored bytes", true, "compressed array does not inflate to its element count", [&](std::string& B, size_t) {
			 const size_t At = FindName(B, "Vertices") + 1;
			 uint32_t StoredLength = 0;
			 std::memcpy(&StoredLength, B.data() + At + 8, 4);
			 // The count becomes stored bytes times 1000 divided by 8 bytes per double, so
			 // inflating it would need a thousand times the stored bytes.
			 PatchWord(B, At, uint64_t(StoredLength) * 1000 / sizeof(double), 4);
		 }},
	};
	for (const uint32_t Version : {7400u, 7500u})
	{
		const size_t WordSize = Version >= 7500 ? 8 : 4;
		for (const FCase& Case : Cases)
		{
			SCOPED_TRACE(testing::Message() << "version " << Version << ", " << Case.Name);
			FRecord Objects = FixtureDocument(Version, DefaultUV())[2];
			Objects.Children.resize(1);
			Objects.Children[0].Children[0].Properties[0] = Doubles(Points);
			std::string Bytes = WriteBinary({Objects}, Version, Case.bCompress);
			Case.Damage(Bytes, WordSize);
			fbxsdk::Private::FbxRecord Root;
			std::string Error;
			const FAllocationWatch Watch;
			const bool bParsed = fbxsdk::Private::ParseFbxBinary(Bytes, Root, Error);
			// The record tree of the points takes about the file's size; twice that and a little more is the bound.
			EXPECT_LE(Watch.GetPeakBytes(), static_cast<int64_t>(2 * Bytes.size()) + (64 << 10)) << "of a file of " << Bytes.size() << " bytes";
			// An empty Expected means the parse must succeed.
			EXPECT_EQ(bParsed, *Case.Expected == '\0') << Error;
			EXPECT_EQ(Error, Case.Expected);
		}
	}
}

TEST(FbxBinaryReader, RefusesEveryHostileFileWithAMessageWithinBoundedMemory)
{
	const std::filesystem::path Dir = GetSharedTestDataPath("fbx/malformed");
	// Skips when the shared malformed-file directory is missing.
	if (!std::filesystem::is_directory(Dir))
	{
		CORVANE_SKIP_WITHOUT(ETestResource::SharedTestData, Dir << " is absent");
	}
	size_t NumFiles = 0;
	for (const std::filesystem::directory_entry& Entry : std::filesystem::directory_iterator(Dir))
	{
		if (Entry.path().extension() != ".fbx")
		{
			continue;
		}
		SCOPED_TRACE(Entry.path().filename().string());
		++NumFiles;
		const FAllocationWatch Watch;
		FbxTest::FLoadedScene Loaded(Entry.path().string());
		EXPECT_LE(Watch.GetPeakBytes(), MaxImportBytes(Entry.file_size())) << "of a file of " << Entry.file_size() << " bytes";
		EXPECT_TRUE(Loaded.bInitialized) << Loaded.Error;
		EXPECT_FALSE(Loaded.bImported);
		// The message must start with "File is corrupted (", so each refusal carries a detail.
		EXPECT_EQ(Loaded.Error.rfind("File is corrupted (", 0), 0u) << Loaded.Error;
	}
	// At least four malformed files must exist, so an almost empty directory cannot pass.
	EXPECT_GE(NumFiles, 4u);
}

// Only the memory bound is checked here; whether each file imports is left to the assimp
// comparison.
TEST(FbxBinaryReader, ImportsEveryAssimpModelWithinBoundedMemory)
{
	const std::filesystem::path Dir = GetAssimpFbxModelPath();
	if (!std::filesystem::is_directory(Dir))
	{
		CORVANE_SKIP_WITHOUT(ETestResource::AssimpTestModels, Dir << " is absent");
	}
	for (const std::filesystem::directory_entry& Entry : std::filesystem::directory_iterator(Dir))
	{
		if (Entry.path().extension() != ".fbx")
		{
			continue;
		}
		SCOPED_TRACE(Entry.path().filename().string());
		const FAllocationWatch Watch;
		FbxTest::FLoadedScene Loaded(Entry.path().string());
		EXPECT_LE(Watch.GetPeakBytes(), MaxImportBytes(Entry.file_size())) << "of a file of " << Entry.file_size() << " bytes";
	}
}

TEST(FbxRecord, ReadsRealsAsIntegersTruncatedAndHeldAtTheInt64Limits)
{
	// Expected: 2.9 truncates toward zero to 2. ±1e300 and infinity are held at the limits, NaN
	// reads as 0, 2^63 lies above INT64_MAX and is held there, and -2^63 is exactly INT64_MIN.
	const double Reals[] = {2.9, -2.9, 1e300, -1e300, std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN(), 9223372036854775808.0, -9223372036854775808.0};
	const int64_t Expected[] = {2, -2, INT64_MAX, INT64_MIN, INT64_MAX, 0, INT64_MAX, INT64_MIN};
	std::vector<FProperty> Scalars;
	std::string Text = "Values: ";
	for (const double Real : Reals)
	{
		Scalars.push_back(Double(Real));
		// An ASCII number starts with a digit, a sign or a point, so infinity and NaN take forms that do.
		std::ostringstream Number;
		Number << std::setprecision(17) << Real;
		const std::string Written = std::isnan(Real) ? "-nan" : (std::isinf(Real) ? "1e999" : Number.str());
		// The first number is written without a comma, because the text still ends with a space.
		Text += (Text.back() == ' ' ? "" : ", ") + Written;
	}
	FRecord Values{"Values", Scalars, {}};
	// The same reals as scalar properties of Values and as one double array in the child record
	// Array, so IntAt is checked on array elements as well.
	Values.Add({"Array", {Doubles(std::vector<double>(std::begin(Reals), std::end(Reals)))}, {}});

	fbxsdk::Private::FbxRecord Binary;
	std::string Error;
	ASSERT_TRUE(fbxsdk::Private::ParseFbxBinary(WriteBinary({Values}, 7400, false), Binary, Error)) << Error;
	fbxsdk::Private::FbxRecord Ascii;
	// The ASCII text of the same values must give the same integers. 1e999 is out of double range
	// and stands for infinity, and -nan for NaN.
	ASSERT_TRUE(fbxsdk::Private::ParseFbxAscii(Text + "\n", Ascii, Error)) << Error;
	ASSERT_EQ(Binary.Children.size(), 1u);
	ASSERT_EQ(Ascii.Children.size(), 1u);
	const auto& BinaryScalars = Binary.Children[0].Properties;
	const auto& AsciiScalars = Ascii.Children[0].Properties;
	ASSERT_EQ(BinaryScalars.size(), std::size(Expected));
	ASSERT_EQ(AsciiScalars.size(), std::size(Expected));
	const fbxsdk::Private::FbxRecordProperty& Array = Binary.Children[0].Children[0].Properties[0];
	ASSERT_EQ(Array.ArraySize(), std::size(Expected));
	for (size_t Index = 0; Index < std::size(Expected); ++Index)
	{
		SCOPED_TRACE(Reals[Index]);
		EXPECT_EQ(BinaryScalars[Index].Int, Expected[Index]);
		EXPECT_EQ(AsciiScalars[Index].Int, Expected[Index]);
		EXPECT_EQ(Array.IntAt(Index), Expected[Index]);
	}
}
