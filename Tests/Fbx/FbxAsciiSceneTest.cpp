/*
 * Builds small ASCII FBX 7 texts, loads each through FbxTest::FLoadedScene and checks the
 * resulting scene. AsciiFile wraps a header and a GlobalSettings Properties70 block around an
 * Objects and Connections body. Model writes one Model record with the given property lines, and C
 * writes one object-to-object connection, child first. PointOf carries a control point through its
 * node's world matrix, so each transform case reads its answer off a point of the one-edge
 * PointMesh. Within a test every case rewrites the same temporary file before loading it, so the
 * cases run strictly one after another.
 */
#include "FbxTestSupport.h"

#include <fstream>

namespace
{
	// Binary mode keeps the newlines exactly as written. A later call with the same Name
	// overwrites the file, which every case loop depends on.
	std::string WriteText(const std::string& Name, const std::string& Text)
	{
		const std::string Path = FbxTest::TempPath(Name);
		std::ofstream(Path, std::ios::binary) << Text;
		return Path;
	}

	/** An ASCII 7.4 file: header, global settings from SettingsP70, then Body (objects and connections). */
	std::string AsciiFile(const std::string& SettingsP70, const std::string& Body, int Version = 7400)
	{
		// Version changes only the FBXVersion record; the leading comment line always says 7.4.0.
		// A file built with 6100 is refused as version 6100, so the record's number is the one
		// that is judged.
		return "; FBX 7.4.0 project file\n; a comment line\n"
			   "FBXHeaderExtension:  {\n\tFBXHeaderVersion: 1003\n\tFBXVersion: "
			+ std::to_string(Version)
			+ "\n}\n"
			  "GlobalSettings:  {\n\tVersion: 1000\n\tProperties70:  {\n"
			+ SettingsP70 + "\t}\n}\n" + Body;
	}

	/*
	 * One point at the origin and one at (1,0,0), as a degenerate triangle, so that transforms can be
	 * read off the control points:
	 *
	 *   0 ---- 1
	 */
	const char* PointMesh = R"(	Geometry: 100, "Geometry::Points", "Mesh" {
		Vertices: *9 {
			a: 0,0,0,1,0,0,1,0,0
		}
		PolygonVertexIndex: *3 {
			a: 0,1,-3
		}
	}
)";

	// Id is the object id that C refers to. P70 is pasted verbatim inside Properties70, so callers
	// pass whole tab-indented P lines, each ending in a newline, or an empty string for no
	// properties.
	std::string Model(int Id, const std::string& Name, const std::string& P70)
	{
		return "\tModel: " + std::to_string(Id) + ", \"Model::" + Name + "\", \"Mesh\" {\n\t\tVersion: 232\n\t\tProperties70:  {\n" + P70
			+ "\t\t}\n\t\tShading: T\n\t\tCulling: \"CullingOff\"\n\t}\n";
	}

	// Parent 0 stands for the scene root: models joined with C(Id, 0) become root children. The
	// order of C lines sets the order of children, mesh instances and materials (see the
	// shared-mesh test).
	std::string C(int Child, int Parent)
	{
		return "\tC: \"OO\"," + std::to_string(Child) + "," + std::to_string(Parent) + "\n";
	}

	// MultT applies the rotation, scale and translation of the world matrix, so the point's scene
	// position comes back rather than just a direction.
	FbxVector4 PointOf(FbxNode* Node, int Point)
	{
		return FbxTest::WorldOf(Node).MultT(Node->GetMesh()->GetControlPointAt(Point));
	}
}

// Loads one translated node under several file axis and unit settings, converts the scene to Z up,
// odd front parity, right-handed centimetres, and compares one point.
TEST(FbxAsciiScene, ConvertsAxesAndUnitsAboveTheRootChildren)
{
	struct FCase
	{
		const char* Name;
		std::string Settings;
		// World position of mesh point 0 after both conversions; that point is the origin, so only
		// the node's translation moves it.
		double Expected[3];
	};
	// The node stands at (1,2,3) in file axes and units.
	const FCase Cases[] = {
		{"Y up, centimetres", "", {-1, 3, 2}},
		{"Y up, inches", "\t\tP: \"UnitScaleFactor\", \"double\", \"Number\", \"\",2.54\n", {-2.54, 7.62, 5.08}},
		{"Z up front -Y, metres",
			"\t\tP: \"UpAxis\", \"int\", \"Integer\", \"\",2\n\t\tP: \"FrontAxis\", \"int\", \"Integer\", \"\",1\n"
			"\t\tP: \"FrontAxisSign\", \"int\", \"Integer\", \"\",-1\n\t\tP: \"UnitScaleFactor\", \"double\", \"Number\", \"\",100\n",
			{-100, -200, 300}},
		{"Z up front +Y (the target)",
			"\t\tP: \"UpAxis\", \"int\", \"Integer\", \"\",2\n\t\tP: \"FrontAxis\", \"int\", \"Integer\", \"\",1\n"
			"\t\tP: \"CoordAxisSign\", \"int\", \"Integer\", \"\",-1\n",
			{1, 2, 3}},
	};
	// Worked: with no settings the file is Y up, and (1,2,3) becomes (-1,3,2): file Y turns into
	// Z, file Z into Y, and X flips sign. A UnitScaleFactor of 2.54 then scales every coordinate,
	// giving (-2.54,7.62,5.08). The Z-up metre case compared with the target case has X and Y
	// negated and everything times 100: (-100,-200,300).
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		// Model 200 hangs under the root and mesh 100 under model 200, so the node's translation
		// is the only transform on the path.
		const std::string Body = "Objects:  {\n" + std::string(PointMesh)
			+ Model(200, "Node", "\t\t\tP: \"Lcl Translation\", \"Lcl Translation\", \"\", \"A\",1,2,3\n")
			+ "}\nConnections:  {\n" + C(200, 0) + C(100, 200) + "}\n";
		FbxTest::FLoadedScene Loaded(WriteText("axes.fbx", AsciiFile(Case.Settings, Body)));
		ASSERT_TRUE(Loaded.bImported) << Loaded.Error;
		const FbxAxisSystem Target(FbxAxisSystem::eZAxis, FbxAxisSystem::eParityOdd, FbxAxisSystem::eRightHanded);
		// ConvertScene runs only when the file's axes differ. The last case is already in the
		// target axes and keeps its point at (1,2,3).
		if (Loaded.Scene->GetGlobalSettings().GetAxisSystem() != Target)
		{
			Target.ConvertScene(Loaded.Scene);
		}
		// Unit conversion runs every time; for a centimetre file it changes nothing.
		FbxSystemUnit::cm.ConvertScene(Loaded.Scene, FbxSystemUnit::DefaultConversionOptions);
		EXPECT_EQ(Loaded.Scene->GetGlobalSettings().GetAxisSystem(), Target);
		EXPECT_EQ(Loaded.Scene->GetGlobalSettings().GetSystemUnit(), FbxSystemUnit::cm);
		FbxTest::ExpectPoint(PointOf(Loaded.FindNode("Node"), 0), Case.Expected[0], Case.Expected[1], Case.Expected[2], 1e-9);
	}
}

// Each case sets a few transform properties on one node in a file already in the target axes and
// units, then reads one of the two mesh points back.
TEST(FbxAsciiScene, EvaluatesPivotsOffsetsOrdersAndPrePostRotation)
{
	struct FCase
	{
		const char* Name;
		std::string P70;
		int Point;
		double Expected[3];
	};
	// P3 writes a Vector3D property from a comma-separated text of three values; P1 writes an enum
	// property with a single value.
	const auto P3 = [](const char* Name, const char* Values) {
		return "\t\t\tP: \"" + std::string(Name) + "\", \"Vector3D\", \"Vector\", \"\"," + Values + "\n";
	};
	const auto P1 = [](const char* Name, const char* Value) {
		return "\t\t\tP: \"" + std::string(Name) + "\", \"enum\", \"\", \"\"," + Value + "\n";
	};
	// The inactive cases show that pre-rotation and rotation order are ignored unless
	// RotationActive is 1.
	const std::string Active = P1("RotationActive", "1");
	// Worked: the origin minus pivot (2,0,0) is (-2,0,0); turned 90 about Z it becomes (0,-2,0),
	// and adding the pivot back gives (2,-2,0). Scaling point 1 (1,0,0) by 2 about the same pivot
	// gives (1-2)*2+2 = 0. Offsets simply add: (5,0,0)+(0,5,0). Post-rotation is applied inverted,
	// so 90 about Z turns (1,0,0) to (0,-1,0).
	const FCase Cases[] = {
		{"rotation about a pivot", Active + P3("Lcl Rotation", "0,0,90") + P3("RotationPivot", "2,0,0"), 0, {2, -2, 0}},
		{"scaling about a pivot", P3("Lcl Scaling", "2,2,2") + P3("ScalingPivot", "2,0,0"), 1, {0, 0, 0}},
		{"rotation and scaling offsets", P3("RotationOffset", "5,0,0") + P3("ScalingOffset", "0,5,0"), 0, {5, 5, 0}},
		{"pre-rotation while active", Active + P3("PreRotation", "0,0,90"), 1, {0, 1, 0}},
		{"pre-rotation while inactive", P3("PreRotation", "0,0,90"), 1, {1, 0, 0}},
		{"post-rotation inverted", Active + P3("PostRotation", "0,0,90"), 1, {0, -1, 0}},
		{"rotation order XYZ", Active + P3("Lcl Rotation", "90,0,90"), 1, {0, 1, 0}},
		{"rotation order ZYX", Active + P1("RotationOrder", "5") + P3("Lcl Rotation", "90,0,90"), 1, {0, 0, 1}},
		{"rotation order ignored while inactive", P1("RotationOrder", "5") + P3("Lcl Rotation", "90,0,90"), 1, {0, 1, 0}},
		{"geometric transform below the node", P3("Lcl Translation", "0,0,1") + P3("GeometricTranslation", "7,20,30") + P3("GeometricScaling", "2,1,1"), 1, {9, 20, 31}},
	};
	// The Z-up, right-handed, centimetre settings leave the file as written.
	const std::string Settings = "\t\tP: \"UpAxis\", \"int\", \"Integer\", \"\",2\n\t\tP: \"FrontAxis\", \"int\", \"Integer\", \"\",1\n"
								 "\t\tP: \"CoordAxisSign\", \"int\", \"Integer\", \"\",-1\n";
	// Worked: XYZ order applies X first, which leaves (1,0,0) alone, then Z turns it to (0,1,0).
	// ZYX (order 5) turns it to (0,1,0) first, and X then lifts it to (0,0,1). In the geometric
	// case, scaling (2,1,1) gives (2,0,0) and the geometric translation gives (9,20,30). The
	// node's own translation (0,0,1) then gives (9,20,31), so the geometric transform applies to
	// the mesh before the node's transform.
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		const std::string Body = "Objects:  {\n" + std::string(PointMesh) + Model(200, "Node", Case.P70) + "}\nConnections:  {\n" + C(200, 0) + C(100, 200) + "}\n";
		FbxTest::FLoadedScene Loaded(WriteText("pivots.fbx", AsciiFile(Settings, Body)));
		ASSERT_TRUE(Loaded.bImported) << Loaded.Error;
		FbxTest::ExpectPoint(PointOf(Loaded.FindNode("Node"), Case.Point), Case.Expected[0], Case.Expected[1], Case.Expected[2], 1e-9);
	}
}

TEST(FbxAsciiScene, ChildrenInheritByTheirInheritType)
{
	// Parent: scale (2,1,1) then rotation 90 about Z. Each child: translation (1,0,0), rotation 90 about Z.
	const std::string Parent = "\t\t\tP: \"Lcl Rotation\", \"Lcl Rotation\", \"\", \"A\",0,0,90\n\t\t\tP: \"Lcl Scaling\", \"Lcl Scaling\", \"\", \"A\",2,1,1\n";
	// Inherit is the InheritType enum value (0, 1, 2), matching the model names RrSs, RSrs and
	// Rrs; Rotation is the child's Lcl Rotation text.
	const auto Child = [](int Inherit, const char* Rotation) {
		return "\t\t\tP: \"InheritType\", \"enum\", \"\", \"\"," + std::to_string(Inherit)
			+ "\n\t\t\tP: \"Lcl Translation\", \"Lcl Translation\", \"\", \"A\",1,0,0\n\t\t\tP: \"Lcl Rotation\", \"Lcl Rotation\", \"\", \"A\","
			+ Rotation + "\n";
	};
	// All three children hang under Parent and share mesh 100. Each one reads point 1, (1,0,0),
	// through its own chain.
	const std::string Body = "Objects:  {\n" + std::string(PointMesh) + Model(200, "Parent", Parent) + Model(201, "RrSs", Child(0, "0,0,90"))
		+ Model(202, "RSrs", Child(1, "0,0,90")) + Model(203, "Rrs", Child(2, "0,0,0")) + "}\nConnections:  {\n" + C(200, 0)
		+ C(201, 200) + C(202, 200) + C(203, 200) + C(100, 201) + C(100, 202) + C(100, 203) + "}\n";
	const std::string Settings = "\t\tP: \"UpAxis\", \"int\", \"Integer\", \"\",2\n\t\tP: \"FrontAxis\", \"int\", \"Integer\", \"\",1\n"
								 "\t\tP: \"CoordAxisSign\", \"int\", \"Integer\", \"\",-1\n";
	// The file is loaded once; the cases only look up nodes.
	FbxTest::FLoadedScene Loaded(WriteText("inherit.fbx", AsciiFile(Settings, Body)));
	ASSERT_TRUE(Loaded.bImported) << Loaded.Error;
	struct FCase
	{
		const char* Node;
		double Expected[3];
	};
	// RrSs: the parent's scale takes the point to (2,0,0) before either rotation. The child's
	// rotation turns it to (0,2,0) and the parent's to (-2,0,0). The child translation (1,0,0),
	// carried through the parent's scale and rotation, adds (0,2,0), giving (-2,2,0).
	const FCase Cases[] = {{"RrSs", {-2, 2, 0}}, {"RSrs", {-1, 2, 0}}, {"Rrs", {0, 3, 0}}};
	// RSrs is the plain matrix product. The child's local transform gives (0,1,0)+(1,0,0) =
	// (1,1,0), the parent's scale gives (2,1,0), and its rotation gives (-1,2,0).
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Node);
		// Rrs: the child's rotation is zero here and the parent's scale reaches only the
		// translation. The point turned by the parent becomes (0,1,0). The translation (1,0,0),
		// scaled to (2,0,0) and turned to (0,2,0), adds to it for (0,3,0).
		FbxTest::ExpectPoint(PointOf(Loaded.FindNode(Case.Node), 1), Case.Expected[0], Case.Expected[1], Case.Expected[2], 1e-9);
	}
}

TEST(FbxAsciiScene, SharesAMeshAcrossNodesAndKeepsMaterialConnectionOrder)
{
	// The connections list B before A under the root and the mesh on B before A. On A, Blue (301)
	// comes before Red (300). The line starting with ';' inside Connections is a comment the
	// reader has to skip.
	const std::string Body = "Objects:  {\n" + std::string(PointMesh)
		+ Model(200, "A", "\t\t\tP: \"Lcl Translation\", \"Lcl Translation\", \"\", \"A\",10,0,0\n")
		+ Model(201, "B", "\t\t\tP: \"Lcl Scaling\", \"Lcl Scaling\", \"\", \"A\",-1,1,1\n")
		+ "\tMaterial: 300, \"Material::Red\", \"\" {\n\t}\n\tMaterial: 301, \"Material::Blue\", \"\" {\n\t}\n"
		  "}\nConnections:  {\n\t;Model::B, Model::RootNode\n"
		+ C(201, 0) + C(200, 0) + C(100, 201) + C(100, 200) + C(301, 200) + C(300, 200) + "}\n";
	// Empty settings and no conversion call, so the expected points stay in file coordinates.
	FbxTest::FLoadedScene Loaded(WriteText("shared.fbx", AsciiFile("", Body)));
	ASSERT_TRUE(Loaded.bImported) << Loaded.Error;
	FbxNode* Root = Loaded.Scene->GetRootNode();
	ASSERT_EQ(Root->GetChildCount(), 2);
	// B is the first root child because its root connection comes first, though its id is larger.
	EXPECT_STREQ(Root->GetChild(0)->GetName(), "B");
	FbxNode* A = Loaded.FindNode("A");
	FbxNode* B = Loaded.FindNode("B");
	// One mesh object serves both nodes.
	ASSERT_EQ(A->GetMesh(), B->GetMesh());
	FbxMesh* Mesh = A->GetMesh();
	// Instance order follows connection order, and an index past the count gives nullptr rather
	// than failing.
	ASSERT_EQ(Mesh->GetNodeCount(), 2);
	EXPECT_EQ(Mesh->GetNode(0), B);
	EXPECT_EQ(Mesh->GetNode(1), A);
	EXPECT_EQ(Mesh->GetNode(2), nullptr);
	// B's scale of -1 on X mirrors, so its world matrix has a negative determinant and point 1
	// lands at (-1,0,0). A's translation of 10 puts that point at (11,0,0).
	EXPECT_LT(FbxTest::WorldOf(B).Determinant(), 0.0);
	EXPECT_GT(FbxTest::WorldOf(A).Determinant(), 0.0);
	FbxTest::ExpectPoint(PointOf(A, 1), 11, 0, 0);
	FbxTest::ExpectPoint(PointOf(B, 1), -1, 0, 0);
	ASSERT_EQ(A->GetMaterialCount(), 2);
	// Material slots follow connection order, not object order or id.
	EXPECT_STREQ(A->GetMaterial(0)->GetName(), "Blue");
	EXPECT_STREQ(A->GetMaterial(1)->GetName(), "Red");
	// B has no material connections, so slot 0 is already out of range.
	EXPECT_EQ(B->GetMaterial(0), nullptr);
}

TEST(FbxAsciiScene, ReadsUVAndMaterialLayers)
{
	// A quad of four points with two UV layers and one material layer. Layer 1 has no Version or
	// Name record and still loads, so those records are optional.
	const std::string Geometry = R"(	Geometry: 100, "Geometry::Quad", "Mesh" {
		Vertices: *12 {
			a: 0,0,0,1,0,0,1,1,0,0,1,0
		}
		PolygonVertexIndex: *4 {
			a: 0,1,2,-4
		}
		LayerElementUV: 0 {
			Version: 101
			Name: "map1"
			MappingInformationType: "ByPolygonVertex"
			ReferenceInformationType: "IndexToDirect"
			UV: *8 {
				a: 0,0,1,0,1,1,0,1
			}
			UVIndex: *4 {
				a: 3,2,1,0
			}
		}
		LayerElementUV: 1 {
			MappingInformationType: "ByVertice"
			ReferenceInformationType: "Direct"
			UV: *2 {
				a: 0.5,0.25
			}
		}
		LayerElementMaterial: 0 {
			MappingInformationType: "AllSame"
			ReferenceInformationType: "IndexToDirect"
			Materials: *1 {
				a: 0
			}
		}
	}
)";
	const std::string Body = "Objects:  {\n" + Geometry + Model(200, "Quad", "") + "}\nConnections:  {\n" + C(200, 0) + C(100, 200) + "}\n";
	FbxTest::FLoadedScene Loaded(WriteText("layers.fbx", AsciiFile("", Body)));
	ASSERT_TRUE(Loaded.bImported) << Loaded.Error;
	FbxMesh* Mesh = Loaded.FindNode("Quad")->GetMesh();
	ASSERT_EQ(Mesh->GetElementUVCount(), 2);
	const FbxGeometryElementUV* UV = Mesh->GetElementUV(0);
	EXPECT_STREQ(UV->GetName(), "map1");
	EXPECT_EQ(UV->GetMappingMode(), FbxLayerElement::eByPolygonVertex);
	EXPECT_EQ(UV->GetReferenceMode(), FbxLayerElement::eIndexToDirect);
	// UVIndex is 3,2,1,0, so the first corner uses UV 3, which is (0,1).
	EXPECT_EQ(UV->GetIndexArray().GetAt(0), 3);
	EXPECT_EQ(UV->GetDirectArray().GetAt(3), FbxVector2(0, 1));
	// The file's "ByVertice" mapping reads as eByControlPoint.
	EXPECT_EQ(Mesh->GetElementUV(1)->GetMappingMode(), FbxLayerElement::eByControlPoint);
	EXPECT_EQ(Mesh->GetElementUV(1)->GetDirectArray().GetAt(0), FbxVector2(0.5, 0.25));
	// Only two UV layers exist, so index 2 yields null; the material layer at 254 behaves the same
	// way.
	EXPECT_EQ(Mesh->GetElementUV(2), nullptr);
	EXPECT_EQ(Mesh->GetElementMaterial(0)->GetMappingMode(), FbxLayerElement::eAllSame);
	EXPECT_EQ(Mesh->GetElementMaterial(0)->GetIndexArray().GetCount(), 1);
	EXPECT_EQ(Mesh->GetElementMaterial(1), nullptr);
}

// Each malformed text is written and loaded. bInitializes says whether the file is accepted before
// import; import fails in every case, and the message must start with ExpectedStart.
TEST(FbxAsciiScene, RefusesOldVersionsAndMalformedText)
{
	struct FCase
	{
		const char* Name;
		std::string Text;
		bool bInitializes;
		const char* ExpectedStart;
	};
	const std::string Good = "Objects:  {\n" + std::string(PointMesh) + "}\n";
	std::string ShortArray = Good;
	// "*8" declares eight values while the array still holds nine.
	ShortArray.replace(ShortArray.find("*9"), 2, "*8");
	std::string VersionBeyondInt = AsciiFile("", Good);
	// 16 is the length of "FBXVersion: 7400", so the whole number is replaced.
	VersionBeyondInt.replace(VersionBeyondInt.find("FBXVersion: 7400"), 16, "FBXVersion: 99999999999");
	// Every case except the last keeps FBX-looking text and passes initialization, then fails at
	// import. The "comment version beyond int" text carries no FBXHeaderExtension, so its only
	// version is on the comment line.
	const FCase Cases[] = {
		{"FBX 6.1", AsciiFile("", Good, 6100), true, "Unsupported file version 6100"},
		// Numbers that do not fit an int read as no version, never as a wrapped one.
		{"FBXVersion beyond int", VersionBeyondInt, true, "Unsupported file version 0 (FBX 7.1 to 7.7 are read)"},
		{"comment version beyond int", "; FBX 7.52672936127584 project file\n" + Good, true, "Unsupported file version 0 (FBX 7.1 to 7.7 are read)"},
		{"array count differs", AsciiFile("", ShortArray), true, "File is corrupted"},
		{"unclosed record", AsciiFile("", "Objects:  {\n\tModel: 1, \"Model::A\", \"Null\" {\n"), true, "File is corrupted"},
		{"unterminated string", AsciiFile("", "Objects:  {\n\tModel: 1, \"Model::A}\n"), true, "File is corrupted"},
		{"stray character", AsciiFile("", "Objects:  {\n\t@\n}\n"), true, "File is corrupted"},
		{"duplicate object id", AsciiFile("", "Objects:  {\n" + Model(5, "A", "") + Model(5, "B", "") + "}\n"), true, "File is corrupted"},
		{"text that is not FBX", "just: some text\n", false, "Unexpected file type"},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		FbxTest::FLoadedScene Loaded(WriteText("bad.fbx", Case.Text));
		EXPECT_EQ(Loaded.bInitialized, Case.bInitializes);
		EXPECT_FALSE(Loaded.bImported);
		// rfind at position 0 can match only at the start, so this checks that the message begins
		// with ExpectedStart and allows detail after it.
		EXPECT_EQ(Loaded.Error.rfind(Case.ExpectedStart, 0), 0u) << Loaded.Error;
	}
}
