#include "FbxRecord.h"
#include "FbxTestSupport.h"

#include <cstring>
#include <functional>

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
	const std::vector<int64_t> FixturePolygons = {0, 1, 2, ~3, 1, 4, ~2};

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
		Geometry.Add(LayerMaterial("ByPolygon", {1, 0}));
		FRecord& Model = Objects.Add({"Model", {Long(200), ObjectName("Shape", "Model"), String("Mesh")}, {}});
		Model.Add({"Properties70", {}, {P("Lcl Translation", "Lcl Translation", {Double(10), Double(0), Double(0)})}});
		Objects.Add({"Material", {Long(300), ObjectName("Red", "Material"), String("")}, {}});
		Objects.Add({"Material", {Long(301), ObjectName("Blue", "Material"), String("")}, {}});
		FRecord Connections{"Connections", {}, {}};
		for (const auto& [Child, Parent] : std::vector<std::pair<int64_t, int64_t>>{{200, 0}, {100, 200}, {300, 200}, {301, 200}})
		{
			Connections.Add({"C", {String("OO"), Long(Child), Long(Parent)}, {}});
		}
		return {Header, Settings, Objects, Connections};
	}

	FRecord DefaultUV()
	{
		return LayerUV("ByPolygonVertex", "IndexToDirect", {0, 0, 1, 0, 1, 1, 0, 1, 2, 0.5}, {0, 1, 2, 3, 1, 4, 2});
	}

	const uint32_t Versions[] = {7100, 7200, 7300, 7400, 7500, 7600, 7700};

	std::string WriteFixture(const std::string& Name, const std::string& Bytes)
	{
		const std::string Path = FbxTest::TempPath(Name);
		WriteFile(Path, Bytes);
		return Path;
	}

	size_t FindName(const std::string& Bytes, const std::string& Name)
	{
		const size_t At = Bytes.find(Name);
		EXPECT_NE(At, std::string::npos) << Name;
		return At + Name.size();
	}
}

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
			EXPECT_EQ(Mesh->GetPolygonVertex(1, 3), -1);
			EXPECT_EQ(Mesh->GetPolygonVertexIndex(1), 4);
			const FbxGeometryElementUV* UV = Mesh->GetElementUV(0);
			ASSERT_NE(UV, nullptr);
			EXPECT_EQ(UV->GetDirectArray().GetCount(), 5);
			EXPECT_EQ(UV->GetIndexArray().GetAt(5), 4);
			EXPECT_EQ(UV->GetDirectArray().GetAt(4), FbxVector2(2, 0.5));
			const FbxGeometryElementMaterial* Material = Mesh->GetElementMaterial(0);
			ASSERT_NE(Material, nullptr);
			EXPECT_EQ(Material->GetMappingMode(), FbxLayerElement::eByPolygon);
			EXPECT_EQ(Material->GetIndexArray().GetAt(0), 1);
			EXPECT_STREQ(Node->GetMaterial(1)->GetName(), "Blue");
			EXPECT_EQ(Node->GetMaterial(2), nullptr);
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
	for (const uint32_t Version : {7400u, 7500u})
	{
		// Only the geometry: every record kind and both array encodings, small enough to cut at every byte.
		FRecord Objects = FixtureDocument(Version, DefaultUV())[2];
		Objects.Children.resize(1);
		FRecord& Geometry = Objects.Children[0];
		Geometry.Children[0].Properties[0] = Floats(FixturePoints);
		const std::string Bytes = WriteBinary({Objects}, Version, Version == 7500);
		// The footer after the top-level null record is not read; every cut before its end must fail.
		const size_t RecordsEnd = Bytes.size() - (16 + 4 + 4 + 120 + 16);
		// Cuts are parsed in memory: the importer would only add a file round trip per cut.
		for (size_t Length = 0; Length < RecordsEnd; ++Length)
		{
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

TEST(FbxBinaryReader, RefusesCorruptRecords)
{
	struct FCase
	{
		const char* Name;
		bool bCompress;
		std::function<void(std::string&)> Damage;
	};
	const auto PatchU32 = [](std::string& Bytes, size_t At, uint32_t Value) { std::memcpy(Bytes.data() + At, &Value, 4); };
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
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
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
		EXPECT_EQ(Loaded.Error, Case.Expected);
	}
	FbxTest::FLoadedScene Missing(FbxTest::TempPath("does-not-exist.fbx"));
	EXPECT_FALSE(Missing.bInitialized);
	EXPECT_EQ(Missing.Error, "File not found");
}

TEST(FbxImporter, ImportRefusesVersionsOutsideSeven)
{
	for (const uint32_t Version : {6100u, 7000u, 7800u})
	{
		SCOPED_TRACE(Version);
		FbxTest::FLoadedScene Loaded(WriteFixture("old.fbx", WriteBinary(FixtureDocument(Version, DefaultUV()), Version, false)));
		EXPECT_TRUE(Loaded.bInitialized);
		EXPECT_FALSE(Loaded.bImported);
		EXPECT_EQ(Loaded.Error, "Unsupported file version " + std::to_string(Version) + " (FBX 7.1 to 7.7 are read)");
	}
}
