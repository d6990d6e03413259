// The FBX cage reader over hand-written ASCII FBX 7.4 files and the assimp sample files.

#include "SubdivCage.h"
#include "Fbx/SubdivFbxReader.h"
#include "TestResources.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace
{
	// Converts an FString to UTF-8 std::string so that gtest can compare reader errors and
	// material names with string literals and print them readably when they differ.
	std::string ToUtf8(const FString& Text)
	{
		return std::string(TCHAR_TO_UTF8(*Text));
	}

	// Copies into std::vector so that EXPECT_EQ can compare against braced literals such as {0, 1,
	// 2, 3} and print both sides on a mismatch.
	std::vector<int32> ToStd(const TArray<int32>& Values)
	{
		std::vector<int32> Out;
		for (const int32 Value : Values)
		{
			Out.push_back(Value);
		}
		return Out;
	}

	std::vector<std::string> ToStd(const TArray<FString>& Values)
	{
		std::vector<std::string> Out;
		for (const FString& Value : Values)
		{
			Out.push_back(ToUtf8(Value));
		}
		return Out;
	}

	// Writes the text byte for byte, in binary mode so that "\n" is not translated, into a
	// subdirectory of gtest's temporary directory, and returns the path in the form the reader
	// takes. Tests reuse one name per test for every case, so each case's file replaces the last
	// one, because ofstream truncates by default.
	FString WriteFixture(const std::string& Name, const std::string& Text)
	{
		const std::filesystem::path Dir = std::filesystem::path(testing::TempDir()) / "corvane-fbx-cage";
		std::filesystem::create_directories(Dir);
		const std::string Path = (Dir / Name).string();
		// The unnamed stream is destroyed at the end of this statement, which flushes and closes
		// the file before the reader opens it.
		std::ofstream(Path, std::ios::binary) << Text;
		return FString(UTF8_TO_TCHAR(Path.c_str()));
	}

	// Global settings. The first leaves the scene as written: Z up, front +Y, right-handed, centimetres.
	const std::string ZUpCentimetres = "\t\tP: \"UpAxis\", \"int\", \"Integer\", \"\",2\n\t\tP: \"FrontAxis\", \"int\", \"Integer\", \"\",1\n"
									   "\t\tP: \"CoordAxisSign\", \"int\", \"Integer\", \"\",-1\n";
	// Y up with front +Z. The axes test expects file Y to end up as cage Z.
	const std::string YUpCentimetres = "\t\tP: \"UpAxis\", \"int\", \"Integer\", \"\",1\n\t\tP: \"FrontAxis\", \"int\", \"Integer\", \"\",2\n";
	// UnitScaleFactor 100 declares one file unit as 100 centimetres, so the axes test expects
	// every coordinate scaled by 100 after the half turn.
	const std::string ZUpFrontMinusYMetres = "\t\tP: \"UpAxis\", \"int\", \"Integer\", \"\",2\n\t\tP: \"FrontAxis\", \"int\", \"Integer\", \"\",1\n"
											 "\t\tP: \"FrontAxisSign\", \"int\", \"Integer\", \"\",-1\n"
											 "\t\tP: \"UnitScaleFactor\", \"double\", \"Number\", \"\",100\n";

	// Assembles the smallest ASCII FBX the tests need: a header carrying FBXVersion,
	// GlobalSettings whose Properties70 holds Settings, and then the Objects and Connections
	// blocks. Callers supply their own tabs and newlines. Version defaults to 7400 and is changed
	// only by the test that expects the version error for 6100.
	std::string AsciiFbx(const std::string& Settings, const std::string& Objects, const std::string& Connections, int Version = 7400)
	{
		return "; FBX 7.4.0 project file\n"
			   "FBXHeaderExtension:  {\n\tFBXHeaderVersion: 1003\n\tFBXVersion: "
			+ std::to_string(Version)
			+ "\n}\n"
			  "GlobalSettings:  {\n\tVersion: 1000\n\tProperties70:  {\n"
			+ Settings
			+ "\t}\n}\n"
			  "Objects:  {\n"
			+ Objects + "}\nConnections:  {\n" + Connections + "}\n";
	}

	// Counts comma-separated values as the number of commas plus one. For example, "0,1,2,-4" has
	// three commas and gives 4. Spaces after commas, as in the cube's points, do not change the
	// count. An empty list gives 0, so an empty UV set is declared with a length of *0.
	int CountValues(const std::string& List)
	{
		if (List.empty())
		{
			return 0;
		}
		int Count = 1;
		for (char Character : List)
		{
			Count += Character == ',' ? 1 : 0;
		}
		return Count;
	}

	// Builds an ASCII FBX array node whose "*N" length is counted from the values. For example,
	// Array("Vertices", QuadPoints) declares *12, which is four points of three floats.
	std::string Array(const std::string& Name, const std::string& Values)
	{
		return Name + ": *" + std::to_string(CountValues(Values)) + " {\n\t\t\ta: " + Values + "\n\t\t}\n";
	}

	/** Polygons as the file stores them: the last corner of each as its bitwise complement (-1 - index). */
	std::string Geometry(int Id, const std::string& Name, const std::string& Points, const std::string& Polygons, const std::string& Layers = "")
	{
		// Id is the object id that C() connects. The reader's messages name the mesh by the text
		// after "Geometry::", as in "mesh Shape". Layers go inside the Geometry block, after both
		// arrays.
		return "\tGeometry: " + std::to_string(Id) + ", \"Geometry::" + Name + "\", \"Mesh\" {\n\t\t" + Array("Vertices", Points) + "\t\t"
			+ Array("PolygonVertexIndex", Polygons) + Layers + "\t}\n";
	}

	// Always writes UV layer 0 with the set name map1. UVs are flat u,v pairs. The UVIndex array
	// is written only when Indices is non-empty, so Direct cases carry none, and an empty Indices
	// cannot test an empty index array.
	std::string UVLayer(const std::string& Mapping, const std::string& Reference, const std::string& UVs, const std::string& Indices = "")
	{
		return "\t\tLayerElementUV: 0 {\n\t\t\tVersion: 101\n\t\t\tName: \"map1\"\n\t\t\tMappingInformationType: \"" + Mapping
			+ "\"\n\t\t\tReferenceInformationType: \"" + Reference + "\"\n\t\t\t" + Array("UV", UVs)
			+ (Indices.empty() ? std::string() : "\t\t\t" + Array("UVIndex", Indices)) + "\t\t}\n";
	}

	// The reference type is always IndexToDirect. Each slot value picks one of the materials
	// connected to the model, in connection order, which is how the material test lays out its
	// expectations.
	std::string MaterialLayer(const std::string& Mapping, const std::string& Slots)
	{
		return "\t\tLayerElementMaterial: 0 {\n\t\t\tMappingInformationType: \"" + Mapping
			+ "\"\n\t\t\tReferenceInformationType: \"IndexToDirect\"\n\t\t\t" + Array("Materials", Slots) + "\t\t}\n";
	}

	// A mesh node. Properties holds P3 lines such as "Lcl Translation" or "GeometricScaling", and
	// without them the node has no transform of its own.
	std::string Model(int Id, const std::string& Name, const std::string& Properties = "")
	{
		return "\tModel: " + std::to_string(Id) + ", \"Model::" + Name + "\", \"Mesh\" {\n\t\tVersion: 232\n\t\tProperties70:  {\n"
			+ Properties + "\t\t}\n\t}\n";
	}

	// One Vector3D property line. For example, P3("Lcl Scaling", "-1,1,1") mirrors the node in X.
	std::string P3(const std::string& Name, const std::string& Values)
	{
		return "\t\t\tP: \"" + Name + "\", \"Vector3D\", \"Vector\", \"\"," + Values + "\n";
	}

	// A material with no properties. The reader's use of it shows up in the tests only through its
	// name and its connection to a model.
	std::string Material(int Id, const std::string& Name)
	{
		return "\tMaterial: " + std::to_string(Id) + ", \"Material::" + Name + "\", \"\" {\n\t}\n";
	}

	// An object-to-object connection of Child under Parent. Parent 0 is the scene root, and the
	// order of these lines is the order the walk tests rely on.
	std::string C(int Child, int Parent)
	{
		return "\tC: \"OO\"," + std::to_string(Child) + "," + std::to_string(Parent) + "\n";
	}

	/*
	 * A unit quad in the XY plane, corners counter-clockwise seen from +Z:
	 *
	 *   3 ---- 2
	 *   |      |
	 *   0 ---- 1
	 */
	const std::string QuadPoints = "0,0,0,1,0,0,1,1,0,0,1,0";
	// Corners 0 1 2 3, where 3 is stored as -1 - 3 = -4 to end the polygon.
	const std::string QuadPolygon = "0,1,2,-4";

	/*
	 * The quad with a triangle on its right edge (shared edge 1-2):
	 *
	 *   3 ---- 2
	 *   |      | \
	 *   |  Q   | T 4
	 *   |      | /
	 *   0 ---- 1
	 *
	 * Corners in file order: Q = 0 1 2 3, T = 1 4 2.
	 */
	const std::string QuadTrianglePoints = "0,0,0,1,0,0,1,1,0,0,1,0,2,0.5,0";
	// The quad ends on -4 for corner 3. The triangle 1 4 2 ends on -3 for corner 2. There are five
	// control points, with point 4 at (2, 0.5, 0).
	const std::string QuadTrianglePolygons = "0,1,2,-4,1,4,-3";

	/** One mesh (100) on one node (200) under the root, with optional node properties and layers. */
	std::string OneMeshFile(const std::string& Settings, const std::string& Points, const std::string& Polygons, const std::string& Layers = "",
		const std::string& NodeProperties = "")
	{
		// Model 200 hangs under the root and geometry 100 hangs under model 200, so the mesh is
		// placed only by that node's properties.
		return AsciiFbx(Settings, Geometry(100, "Shape", Points, Polygons, Layers) + Model(200, "Shape", NodeProperties), C(200, 0) + C(100, 200));
	}

	// Holds the reader's result flag, its output cage and its error text in UTF-8, so that each
	// test can assert on all three.
	struct FReadResult
	{
		bool bRead = false;
		FSubdivCage Cage;
		std::string Error;
	};

	// Error starts as "stale", so the tests that expect "" after a successful read show that
	// ReadCage overwrites the error rather than leaving it as it was.
	FReadResult Read(const std::string& Name, const std::string& Text)
	{
		FReadResult Result;
		FString Error = TEXT("stale");
		Result.bRead = FSubdivFbxReader::ReadCage(WriteFixture(Name, Text), Result.Cage, Error);
		Result.Error = ToUtf8(Error);
		return Result;
	}

	// A tolerance of 1e-4 absorbs the float rounding left by rotations such as the 90-degree node
	// rotation, whose cosine is not exactly zero in float.
	void ExpectPosition(const FVector3f& Actual, float X, float Y, float Z)
	{
		constexpr float Tolerance = 1e-4f;
		EXPECT_NEAR(Actual.X, X, Tolerance);
		EXPECT_NEAR(Actual.Y, Y, Tolerance);
		EXPECT_NEAR(Actual.Z, Z, Tolerance);
	}

	/** The invariants every successful read keeps, whatever the file. */
	void ExpectWellFormedCage(const FSubdivCage& Cage)
	{
		// The corner count is the sum of the face sizes. Each per-corner array below must have
		// exactly this length.
		int32 NumCorners = 0;
		for (const int32 Size : Cage.VertsPerFace)
		{
			NumCorners += Size;
		}
		// ASSERT_* inside this void helper returns from the helper only, and the calling test goes
		// on with its other checks.
		ASSERT_EQ(Cage.FaceVertexIndices.Num(), NumCorners);
		ASSERT_EQ(Cage.FaceMaterialIndices.Num(), Cage.VertsPerFace.Num());
		TArray<bool> bReferenced;
		// One flag per cage position. Each position must end up referenced, because the reader
		// drops the control points that no polygon uses.
		bReferenced.Init(false, Cage.Positions.Num());
		for (const int32 Index : Cage.FaceVertexIndices)
		{
			ASSERT_GE(Index, 0);
			ASSERT_LT(Index, Cage.Positions.Num());
			bReferenced[Index] = true;
		}
		for (int32 Vertex = 0; Vertex < Cage.Positions.Num(); ++Vertex)
		{
			EXPECT_TRUE(bReferenced[Vertex]) << "cage vertex " << Vertex << " is used by no face";
		}
		// Every face must name an existing slot, so any cage with faces also has at least one
		// material name.
		for (const int32 Slot : Cage.FaceMaterialIndices)
		{
			ASSERT_GE(Slot, 0);
			ASSERT_LT(Slot, Cage.MaterialNames.Num());
		}
		// UVs are optional as a whole. An empty index array means the cage has no UVs, but once
		// there are UVs, every corner needs an index into UVValues.
		if (!Cage.FaceVertexUVIndices.IsEmpty())
		{
			ASSERT_EQ(Cage.FaceVertexUVIndices.Num(), NumCorners);
			for (const int32 UV : Cage.FaceVertexUVIndices)
			{
				ASSERT_GE(UV, 0);
				ASSERT_LT(UV, Cage.UVValues.Num());
			}
		}
	}
}

TEST(SubdivFbxReader, ConvertsAxesAndUnitsThenNegatesX)
{
	struct FCase
	{
		const char* Name;
		std::string Settings;
		// Cage positions of quad corners 0 and 1 when the node stands at (1,2,3) in file axes and units.
		float Corner0[3];
		float Corner1[3];
	};
	// For example, in the metre case the node puts corner 0 at (1,2,3). The half turn gives
	// (-1,-2,3), the scale gives (-100,-200,300), and negating X gives (100,-200,300). Corner 1
	// goes from (2,2,3) to (200,-200,300) the same way.
	const FCase Cases[] = {
		// Already Z up, right-handed, centimetres: only X is negated.
		{"Z up, front +Y, centimetres", ZUpCentimetres, {-1, 2, 3}, {-2, 2, 3}},
		// Y up: the scene turns about Z and X so that file Y becomes Z; file X becomes -X, then the reader negates it.
		{"Y up, centimetres", YUpCentimetres, {1, 3, 2}, {2, 3, 2}},
		// Z up facing -Y: a half turn about Z, then metres become centimetres.
		{"Z up, front -Y, metres", ZUpFrontMinusYMetres, {100, -200, 300}, {200, -200, 300}},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		// The node translation is written in file axes and units, so it travels through the same
		// conversion as the points and shows up in the expected values.
		const FReadResult Result = Read("axes.fbx", OneMeshFile(Case.Settings, QuadPoints, QuadPolygon, "", P3("Lcl Translation", "1,2,3")));
		ASSERT_TRUE(Result.bRead) << Result.Error;
		EXPECT_EQ(Result.Error, "");
		// All four quad points are used, so the count shows that no point is added or dropped.
		ASSERT_EQ(Result.Cage.Positions.Num(), 4);
		ExpectPosition(Result.Cage.Positions[0], Case.Corner0[0], Case.Corner0[1], Case.Corner0[2]);
		ExpectPosition(Result.Cage.Positions[1], Case.Corner1[0], Case.Corner1[1], Case.Corner1[2]);
		// Axis and unit conversions are rotations and uniform scales: they never turn faces.
		EXPECT_EQ(ToStd(Result.Cage.FaceVertexIndices), (std::vector<int32>{0, 1, 2, 3}));
	}
}

TEST(SubdivFbxReader, PlacesPointsByTheNodeAndItsGeometricOffset)
{
	struct FCase
	{
		const char* Name;
		std::string NodeProperties;
		float Corner1[3];
	};
	// Corner 1 sits at (1,0,0) in the file. With GeometricScaling (3,1,1) it becomes (3,0,0), and
	// the node's 90-degree turn about Z takes that to (0,3,0), where the negated X is zero.
	// Applying the rotation before the scale would give (0,1,0) instead, so this case pins the
	// geometric offset below the node. The translation cases show that the geometric and node
	// offsets add: 5 + 40 = 45.
	const FCase Cases[] = {
		{"no transform", "", {-1, 0, 0}},
		{"geometric translation", P3("GeometricTranslation", "7,20,30"), {-8, 20, 30}},
		{"node translation", P3("Lcl Translation", "0,0,5"), {-1, 0, 5}},
		{"node translation and geometric translation", P3("Lcl Translation", "0,0,5") + P3("GeometricTranslation", "0,0,40"), {-1, 0, 45}},
		{"geometric scaling below the node's rotation", P3("Lcl Rotation", "0,0,90") + P3("GeometricScaling", "3,1,1"), {0, 3, 0}},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		const FReadResult Result = Read("placement.fbx", OneMeshFile(ZUpCentimetres, QuadPoints, QuadPolygon, "", Case.NodeProperties));
		ASSERT_TRUE(Result.bRead) << Result.Error;
		ASSERT_EQ(Result.Cage.Positions.Num(), 4);
		ExpectPosition(Result.Cage.Positions[1], Case.Corner1[0], Case.Corner1[1], Case.Corner1[2]);
	}
}

TEST(SubdivFbxReader, ReversesCornersOnlyUnderAMirroringNode)
{
	struct FCase
	{
		const char* Name;
		std::string NodeProperties;
		std::vector<int32> Corners;
	};
	const std::vector<int32> FileOrder = {0, 1, 2, 3, 1, 4, 2};
	const std::vector<int32> Reversed = {3, 2, 1, 0, 2, 4, 1};
	// Corners reverse when the node and geometric scales together hold an odd number of negative
	// components: one gives Reversed, two give file order again, even when split between the node
	// and the geometry. The identity case shows that the reader's own X negation does not reverse
	// corners by itself.
	const FCase Cases[] = {
		{"identity", "", FileOrder},
		{"one negative scale", P3("Lcl Scaling", "-1,1,1"), Reversed},
		{"two negative scales", P3("Lcl Scaling", "-1,-1,1"), FileOrder},
		{"negative geometric scale", P3("GeometricScaling", "1,1,-2"), Reversed},
		{"negative node and geometric scales", P3("Lcl Scaling", "1,-1,1") + P3("GeometricScaling", "-1,1,1"), FileOrder},
	};
	// One UV per polygon vertex, so each corner's UV index names its source corner.
	const std::string UVs = UVLayer("ByPolygonVertex", "Direct", "0,0,1,0,1,1,0,1,0.1,0.1,0.2,0.2,0.3,0.3");
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		const FReadResult Result = Read("mirror.fbx", OneMeshFile(ZUpCentimetres, QuadTrianglePoints, QuadTrianglePolygons, UVs, Case.NodeProperties));
		ASSERT_TRUE(Result.bRead) << Result.Error;
		EXPECT_EQ(ToStd(Result.Cage.VertsPerFace), (std::vector<int32>{4, 3}));
		EXPECT_EQ(ToStd(Result.Cage.FaceVertexIndices), Case.Corners);
		// Reversal runs over the whole of each polygon. Q 0 1 2 3 becomes 3 2 1 0 and T 1 4 2
		// becomes 2 4 1, so the triangle's polygon-vertex UVs 4 5 6 become 6 5 4.
		const bool bReversed = Case.Corners != FileOrder;
		// UV indices travel with their corners.
		EXPECT_EQ(ToStd(Result.Cage.FaceVertexUVIndices), bReversed ? (std::vector<int32>{3, 2, 1, 0, 6, 5, 4}) : (std::vector<int32>{0, 1, 2, 3, 4, 5, 6}));
	}
}

TEST(SubdivFbxReader, FlipsVAndKeepsU)
{
	// Each V becomes 1 - V while U is kept: (0.25, 0.25) becomes (0.25, 0.75) and (1, 0) becomes
	// (1, 1). The index array passes through unchanged.
	const FReadResult Result = Read("flip.fbx", OneMeshFile(ZUpCentimetres, QuadPoints, QuadPolygon, UVLayer("ByPolygonVertex", "IndexToDirect", "0.25,0.25,1,0", "0,1,1,0")));
	ASSERT_TRUE(Result.bRead) << Result.Error;
	ASSERT_EQ(Result.Cage.UVValues.Num(), 2);
	EXPECT_FLOAT_EQ(Result.Cage.UVValues[0].X, 0.25f);
	EXPECT_FLOAT_EQ(Result.Cage.UVValues[0].Y, 0.75f);
	EXPECT_FLOAT_EQ(Result.Cage.UVValues[1].X, 1.0f);
	EXPECT_FLOAT_EQ(Result.Cage.UVValues[1].Y, 1.0f);
	EXPECT_EQ(ToStd(Result.Cage.FaceVertexUVIndices), (std::vector<int32>{0, 1, 1, 0}));
}

TEST(SubdivFbxReader, ReadsEachUVMappingByItsOwnRule)
{
	struct FCase
	{
		const char* Name;
		std::string Layer;
		int32 NumValues;
		// One index per corner in file order, worked out from that corner's control point, polygon
		// vertex or polygon. For example, by control point with the index-to-direct list
		// 1,0,1,0,1, the corners on points 0 1 2 3 1 4 2 get 1 0 1 0 0 1 1. By polygon with the
		// list 2,0, the quad gets 2 four times and the triangle gets 0 three times. The "Index"
		// reference type is expected to read like IndexToDirect.
		std::vector<int32> UVIndices;
	};
	// Corners in file order use control points 0 1 2 3 | 1 4 2 and polygon vertices 0..6.
	const FCase Cases[] = {
		{"by polygon vertex, direct", UVLayer("ByPolygonVertex", "Direct", "0,0,1,0,1,1,0,1,0.1,0.1,0.2,0.2,0.3,0.3"), 7, {0, 1, 2, 3, 4, 5, 6}},
		{"by polygon vertex, index to direct", UVLayer("ByPolygonVertex", "IndexToDirect", "0,0,1,0,1,1,0,1,1,0.5", "0,1,2,3,1,4,2"), 5, {0, 1, 2, 3, 1, 4, 2}},
		{"by polygon vertex, index", UVLayer("ByPolygonVertex", "Index", "0,0,1,0,1,1", "2,1,0,1,2,0,0"), 3, {2, 1, 0, 1, 2, 0, 0}},
		{"by control point, direct", UVLayer("ByControlPoint", "Direct", "0,0,1,0,1,1,0,1,1,0.5"), 5, {0, 1, 2, 3, 1, 4, 2}},
		{"by control point, index to direct", UVLayer("ByControlPoint", "IndexToDirect", "0,0,1,1", "1,0,1,0,1"), 2, {1, 0, 1, 0, 0, 1, 1}},
		{"by polygon, direct", UVLayer("ByPolygon", "Direct", "0,0,1,1"), 2, {0, 0, 0, 0, 1, 1, 1}},
		{"by polygon, index to direct", UVLayer("ByPolygon", "IndexToDirect", "0,0,0.5,0.5,1,1", "2,0"), 3, {2, 2, 2, 2, 0, 0, 0}},
		{"all same, direct", UVLayer("AllSame", "Direct", "0.5,0.5"), 1, {0, 0, 0, 0, 0, 0, 0}},
		{"all same, index to direct", UVLayer("AllSame", "IndexToDirect", "0,0,0.5,0.5", "1"), 2, {1, 1, 1, 1, 1, 1, 1}},
	};
	// NumValues is the number of UV pairs kept, which is the value list's length divided by two.
	// For example, "0,0,1,1" gives 2.
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		const FReadResult Result = Read("uvmodes.fbx", OneMeshFile(ZUpCentimetres, QuadTrianglePoints, QuadTrianglePolygons, Case.Layer));
		ASSERT_TRUE(Result.bRead) << Result.Error;
		EXPECT_EQ(Result.Cage.UVValues.Num(), Case.NumValues);
		EXPECT_EQ(ToStd(Result.Cage.FaceVertexUVIndices), Case.UVIndices);
		ExpectWellFormedCage(Result.Cage);
	}
}

TEST(SubdivFbxReader, RefusesMalformedIndicesAndUnusableUVMappings)
{
	struct FCase
	{
		const char* Name;
		std::string Polygons;
		std::string Layer;
		const char* Error;
	};
	// Polygons and corners are counted from 0 in the messages. For example, in "0,1,2,-4,1,7,-3",
	// control point 7 is corner 1 of polygon 1, and there are only 5 points. The direct cases work
	// the same way: 5 UV pairs fail on polygon vertex 5, which is polygon 1 corner 1; 4
	// control-point UVs fail on point 4; and one per-polygon UV fails on polygon 1.
	const FCase Cases[] = {
		{"control point beyond the points", "0,1,2,-4,1,7,-3", "",
			"FBX control point out of range: mesh Shape polygon 1 corner 1 uses 7 of 5 points"},
		{"UV index beyond the values", QuadTrianglePolygons, UVLayer("ByPolygonVertex", "IndexToDirect", "0,0,1,0,1,1,0,1,1,0.5", "0,1,9,3,1,4,2"),
			"FBX UV index out of range: mesh Shape polygon 0 corner 2 uses UV 9 of 5"},
		{"negative UV index", QuadTrianglePolygons, UVLayer("ByPolygonVertex", "IndexToDirect", "0,0,1,0,1,1,0,1,1,0.5", "0,1,2,3,-1,4,2"),
			"FBX UV index out of range: mesh Shape polygon 1 corner 0 uses UV -1 of 5"},
		{"UV index array shorter than the corners", QuadTrianglePolygons, UVLayer("ByPolygonVertex", "IndexToDirect", "0,0,1,0,1,1,0,1,1,0.5", "0,1,2,3,1,4"),
			"FBX UV index out of range: mesh Shape polygon 1 corner 2 needs UV index entry 6 of 6"},
		{"direct UVs fewer than the corners", QuadTrianglePolygons, UVLayer("ByPolygonVertex", "Direct", "0,0,1,0,1,1,0,1,1,0.5"),
			"FBX UV index out of range: mesh Shape polygon 1 corner 1 uses UV 5 of 5"},
		{"direct UVs fewer than the control points", QuadTrianglePolygons, UVLayer("ByControlPoint", "Direct", "0,0,1,0,1,1,0,1"),
			"FBX UV index out of range: mesh Shape polygon 1 corner 1 uses UV 4 of 4"},
		{"direct UVs fewer than the polygons", QuadTrianglePolygons, UVLayer("ByPolygon", "Direct", "0,0"),
			"FBX UV index out of range: mesh Shape polygon 1 corner 0 uses UV 1 of 1"},
		{"UVs mapped by edge", QuadTrianglePolygons, UVLayer("ByEdge", "Direct", "0,0,1,0,1,1,0,1,1,0.5,0.5,0.5"),
			"FBX UV mapping not supported: mesh Shape maps its UVs by edge"},
		{"UVs without mapping", QuadTrianglePolygons, UVLayer("NoMappingInformation", "Direct", "0,0"),
			"FBX UV mapping not supported: mesh Shape maps its UVs by nothing"},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		FSubdivCage Cage;
		// The cage is filled beforehand, so the emptiness checks below show that a failed read
		// clears every output array rather than leaving the previous content.
		Cage.Positions.Add(FVector3f(9.0f, 9.0f, 9.0f));
		FString Error;
		const FString Path = WriteFixture("malformed.fbx", OneMeshFile(ZUpCentimetres, QuadTrianglePoints, Case.Polygons, Case.Layer));
		EXPECT_FALSE(FSubdivFbxReader::ReadCage(Path, Cage, Error));
		EXPECT_EQ(ToUtf8(Error), Case.Error);
		EXPECT_TRUE(Cage.Positions.IsEmpty());
		EXPECT_TRUE(Cage.VertsPerFace.IsEmpty());
		EXPECT_TRUE(Cage.FaceVertexIndices.IsEmpty());
		EXPECT_TRUE(Cage.UVValues.IsEmpty());
		EXPECT_TRUE(Cage.MaterialNames.IsEmpty());
	}
}

// The cube's faces use only the points with file indices 1 to 4 and 6 to 9, so the three far-off
// points must not appear in the cage.
TEST(SubdivFbxReader, DropsControlPointsNoPolygonUses)
{
	/*
	 * A cube whose corners sit at file indices 1-4 (bottom) and 6-9 (top), with unused points at
	 * 0, 5 and 10 placed far away:
	 *
	 *      9 ---- 8        top    (z = 1)
	 *     /|     /|
	 *    6 ---- 7 |
	 *    | 4 ---| 3        bottom (z = 0)
	 *    |/     |/
	 *    1 ---- 2
	 */
	const std::string Points = "50,50,50, 0,0,0, 1,0,0, 1,1,0, 0,1,0, 60,60,60, 0,0,1, 1,0,1, 1,1,1, 0,1,1, 70,70,70";
	// The last corner of each face is complemented. For example, "1,4,3,-3" is the bottom face 1 4
	// 3 2 and "6,7,8,-10" is the top face 6 7 8 9.
	const std::string Polygons = "1,4,3,-3, 6,7,8,-10, 1,2,7,-7, 2,3,8,-8, 3,4,9,-9, 4,1,6,-10";
	const FReadResult Result = Read("unused.fbx", OneMeshFile(ZUpCentimetres, Points, Polygons));
	ASSERT_TRUE(Result.bRead) << Result.Error;
	EXPECT_EQ(Result.Cage.Positions.Num(), 8);
	EXPECT_EQ(ToStd(Result.Cage.VertsPerFace), (std::vector<int32>{4, 4, 4, 4, 4, 4}));
	EXPECT_EQ(Result.Cage.FaceVertexIndices.Num(), 24);
	// Used points keep their file order: file 1 is cage 0, file 6 is cage 4.
	EXPECT_EQ(ToStd(Result.Cage.FaceVertexIndices).front(), 0);
	// The second face starts at corner 4. Its first point, file 6, becomes cage 4, because files 1
	// to 4 took cage 0 to 3 and file 5 is dropped.
	EXPECT_EQ(Result.Cage.FaceVertexIndices[4], 4);
	// Cage points 4 and 7 are files 6 and 9. Both have X = 0, so the reader's X negation cannot
	// alter what is compared.
	ExpectPosition(Result.Cage.Positions[4], 0, 0, 1);
	ExpectPosition(Result.Cage.Positions[7], 0, 1, 1);
	ExpectWellFormedCage(Result.Cage);
	EXPECT_TRUE(Result.Cage.UVValues.IsEmpty());
	EXPECT_TRUE(Result.Cage.FaceVertexUVIndices.IsEmpty());
}

TEST(SubdivFbxReader, NamesMaterialSlotsByNameAcrossMeshes)
{
	struct FCase
	{
		const char* Name;
		std::string LayerA;
		std::vector<std::string> MaterialsA;
		std::string LayerB;
		std::vector<std::string> MaterialsB;
		std::vector<std::string> Slots;
		std::vector<int32> FaceSlots;
	};
	// Each mesh is the quad and triangle; mesh A comes first in the walk.
	const FCase Cases[] = {
		{"names differing in case share the first one's slot", MaterialLayer("AllSame", "0"), {"Skin"}, MaterialLayer("AllSame", "0"), {"SKIN"},
			{"Skin"}, {0, 0, 0, 0}},
		{"names differing in namespace keep two slots", MaterialLayer("AllSame", "0"), {"Skin"}, MaterialLayer("AllSame", "0"), {"ns1:Skin"},
			{"Skin", "ns1:Skin"}, {0, 0, 1, 1}},
		{"by polygon, slots in order of first use", MaterialLayer("ByPolygon", "1,0"), {"Red", "Blue"}, MaterialLayer("ByPolygon", "0,0"), {"blue"},
			{"Blue", "Red"}, {0, 1, 0, 0}},
		{"a slot the node lacks is named by its index", MaterialLayer("ByPolygon", "1,0"), {"Red"}, MaterialLayer("AllSame", "3"), {},
			{"Material_1", "Red", "Material_3"}, {0, 1, 2, 2}},
		{"no material layer is slot 0", "", {"Red"}, "", {}, {"Red", "Material_0"}, {0, 0, 1, 1}},
		{"a short by-polygon list gives slot 0", MaterialLayer("ByPolygon", "1"), {"Red", "Blue"}, MaterialLayer("ByPolygonVertex", "1"), {"Red", "Blue"},
			{"Blue", "Red"}, {0, 1, 1, 1}},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		std::string Objects = Geometry(100, "A", QuadTrianglePoints, QuadTrianglePolygons, Case.LayerA)
			+ Geometry(101, "B", QuadTrianglePoints, QuadTrianglePolygons, Case.LayerB) + Model(200, "A") + Model(201, "B");
		// A is connected to the root before B, which makes A first in the walk and fixes the order
		// of the slots.
		std::string Connections = C(200, 0) + C(201, 0) + C(100, 200) + C(101, 201);
		// Ids keep counting across both meshes so that no two materials share an id. Each name is
		// connected to its own node in list order, and that order sets its index on the node.
		int MaterialId = 300;
		for (const auto& [Names, Node] : {std::pair{Case.MaterialsA, 200}, std::pair{Case.MaterialsB, 201}})
		{
			for (const std::string& Name : Names)
			{
				Objects += Material(MaterialId, Name);
				Connections += C(MaterialId++, Node);
			}
		}
		const FReadResult Result = Read("materials.fbx", AsciiFbx(ZUpCentimetres, Objects, Connections));
		ASSERT_TRUE(Result.bRead) << Result.Error;
		EXPECT_EQ(ToStd(Result.Cage.MaterialNames), Case.Slots);
		EXPECT_EQ(ToStd(Result.Cage.FaceMaterialIndices), Case.FaceSlots);
		ExpectWellFormedCage(Result.Cage);
	}
}

TEST(SubdivFbxReader, PlacesASharedMeshByEachOfItsNodes)
{
	// Node B is connected first, so the mesh's first node is B; A must still use its own transform and material.
	const std::string Objects = Geometry(100, "Quad", QuadPoints, QuadPolygon) + Model(200, "A", P3("Lcl Translation", "10,0,0"))
		+ Model(201, "B", P3("Lcl Scaling", "-1,1,1")) + Material(300, "Red")
		+ Material(301, "Blue");
	// One geometry under two nodes becomes two copies of its points. B's scaling of -1 in X takes
	// corner 1 to (-1,0,0), which the reader's negation turns back into (1,0,0). A's translation
	// of 10 takes it to (11,0,0), which becomes (-11,0,0) at cage index 4 + 1 = 5. Each copy takes
	// the material of its own node: Blue for B, then Red for A.
	const std::string Connections = C(201, 0) + C(200, 0) + C(100, 201) + C(100, 200) + C(301, 201) + C(300, 200);
	const FReadResult Result = Read("instances.fbx", AsciiFbx(ZUpCentimetres, Objects, Connections));
	ASSERT_TRUE(Result.bRead) << Result.Error;
	ASSERT_EQ(Result.Cage.Positions.Num(), 8);
	// B (first in the walk) mirrors X, which the reader's own negation cancels; its face turns over.
	ExpectPosition(Result.Cage.Positions[1], 1, 0, 0);
	ExpectPosition(Result.Cage.Positions[5], -11, 0, 0);
	EXPECT_EQ(ToStd(Result.Cage.FaceVertexIndices), (std::vector<int32>{3, 2, 1, 0, 4, 5, 6, 7}));
	EXPECT_EQ(ToStd(Result.Cage.MaterialNames), (std::vector<std::string>{"Blue", "Red"}));
	EXPECT_EQ(ToStd(Result.Cage.FaceMaterialIndices), (std::vector<int32>{0, 1}));
	ExpectWellFormedCage(Result.Cage);
}

TEST(SubdivFbxReader, GivesMeshesWithoutUVsZeroUVsOnlyWhenAnotherMeshHasUVs)
{
	const std::string Textured = Geometry(100, "Textured", QuadPoints, QuadPolygon, UVLayer("ByPolygonVertex", "Direct", "0,0,1,0,1,1,0,1"));
	const std::string Plain = Geometry(101, "Plain", QuadTrianglePoints, QuadTrianglePolygons);
	const std::string Nodes = Model(200, "Textured") + Model(201, "Plain");
	const std::string Connections = C(200, 0) + C(201, 0) + C(100, 200) + C(101, 201);

	// The plain mesh gets one (0,0) UV per corner because the textured mesh has UVs. That gives 4
	// + 7 UVs, indexed 0 to 10 in corner order, and 4 + 5 positions.
	const FReadResult Mixed = Read("mixeduv.fbx", AsciiFbx(ZUpCentimetres, Textured + Plain + Nodes, Connections));
	ASSERT_TRUE(Mixed.bRead) << Mixed.Error;
	EXPECT_EQ(Mixed.Cage.Positions.Num(), 9);
	EXPECT_EQ(Mixed.Cage.UVValues.Num(), 4 + 7);
	EXPECT_EQ(ToStd(Mixed.Cage.FaceVertexUVIndices), (std::vector<int32>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
	EXPECT_EQ(Mixed.Cage.UVValues[10], FVector2f(0.0f, 0.0f));
	// The plain mesh's triangle 1 4 2 comes last: its point 4 is the last cage vertex.
	EXPECT_EQ(ToStd(Mixed.Cage.FaceVertexIndices), (std::vector<int32>{0, 1, 2, 3, 4, 5, 6, 7, 5, 8, 6}));
	ExpectWellFormedCage(Mixed.Cage);

	const std::string PlainOnly = Geometry(100, "Plain", QuadPoints, QuadPolygon) + Plain;
	// The same node ids and connections are reused, now over two meshes without UVs. No UV arrays
	// are produced when no mesh has UVs.
	const FReadResult Untextured = Read("nouv.fbx", AsciiFbx(ZUpCentimetres, PlainOnly + Nodes, Connections));
	ASSERT_TRUE(Untextured.bRead) << Untextured.Error;
	EXPECT_TRUE(Untextured.Cage.UVValues.IsEmpty());
	EXPECT_TRUE(Untextured.Cage.FaceVertexUVIndices.IsEmpty());
	ExpectWellFormedCage(Untextured.Cage);

	// A UV set without values, as some exporters write, is no UV set.
	const std::string EmptySet = Geometry(100, "Plain", QuadPoints, QuadPolygon, UVLayer("ByPolygonVertex", "Direct", "")) + Plain;
	const FReadResult EmptyUVs = Read("emptyuv.fbx", AsciiFbx(ZUpCentimetres, EmptySet + Nodes, Connections));
	ASSERT_TRUE(EmptyUVs.bRead) << EmptyUVs.Error;
	EXPECT_TRUE(EmptyUVs.Cage.UVValues.IsEmpty());
	EXPECT_TRUE(EmptyUVs.Cage.FaceVertexUVIndices.IsEmpty());
}

TEST(SubdivFbxReader, FailsWithTheFilesProblemAndAnEmptyCage)
{
	struct FCase
	{
		const char* Name;
		std::string Text;
		const char* Error;
	};
	// Each message is the exact text the reader reports: file type problems during init, version
	// problems during import, a scene without a mesh, and a mesh that has Vertices but no
	// PolygonVertexIndex.
	const FCase Cases[] = {
		{"not an FBX file", "hello, not a scene\n", "FBX init failed: Unexpected file type"},
		{"an FBX 6 file", AsciiFbx(ZUpCentimetres, "", "", 6100), "FBX import failed: Unsupported file version 6100 (FBX 7.1 to 7.7 are read)"},
		{"nodes without a mesh", AsciiFbx(ZUpCentimetres, Model(200, "Empty"), C(200, 0)), "no mesh in FBX"},
		{"a mesh without polygons",
			AsciiFbx(ZUpCentimetres,
				"\tGeometry: 100, \"Geometry::Shape\", \"Mesh\" {\n\t\t" + Array("Vertices", QuadPoints) + "\t}\n" + Model(200, "Shape"),
				C(200, 0) + C(100, 200)),
			"empty mesh"},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		FSubdivCage Cage;
		// The filled face list must come back empty, so a failing read never returns the previous
		// cage.
		Cage.VertsPerFace.Add(3);
		FString Error;
		EXPECT_FALSE(FSubdivFbxReader::ReadCage(WriteFixture("failing.fbx", Case.Text), Cage, Error));
		EXPECT_EQ(ToUtf8(Error), Case.Error);
		EXPECT_TRUE(Cage.VertsPerFace.IsEmpty());
	}
}

TEST(SubdivFbxReader, ReportsAMissingFileByPathAndEmptiesTheCage)
{
	// The fixture's directory exists but the file with ".missing" appended does not, so the reader
	// must report the exact path it was given.
	const FString Path = WriteFixture("placeholder.fbx", "") + TEXT(".missing");
	FSubdivCage Cage;
	Cage.Positions.Add(FVector3f(1.0f, 2.0f, 3.0f));
	Cage.MaterialNames.Add(TEXT("Old"));
	FString Error;
	EXPECT_FALSE(FSubdivFbxReader::ReadCage(Path, Cage, Error));
	EXPECT_EQ(ToUtf8(Error), "FBX not found: " + ToUtf8(Path));
	EXPECT_TRUE(Cage.Positions.IsEmpty());
	EXPECT_TRUE(Cage.MaterialNames.IsEmpty());
}

TEST(SubdivFbxReader, ReadsTheAssimpSampleFiles)
{
	struct FCase
	{
		const char* File;
		int32 MinPositions;
		int32 MinFaces;
	};
	const FCase Cases[] = {
		{"box.fbx", 8, 6},
		{"phong_cube.fbx", 8, 6},
		{"cubes_with_names.fbx", 16, 12},
		{"spider.fbx", 100, 100},
	};
	// A missing sample directory skips the test, but a missing file inside a present directory is
	// a failure, and the loop goes on to the next file.
	const std::filesystem::path Dir = GetAssimpFbxModelPath();
	if (!std::filesystem::exists(Dir))
	{
		CORVANE_SKIP_WITHOUT(ETestResource::AssimpTestModels, Dir << " is absent");
	}
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.File);
		const std::filesystem::path File = Dir / Case.File;
		if (!std::filesystem::exists(File))
		{
			ADD_FAILURE() << File << " is missing from assimp-testmodels";
			continue;
		}
		FSubdivCage Cage;
		FString Error;
		// ASSERT_TRUE ends the whole test at the first file that fails to read, so the files after
		// it are not tried.
		ASSERT_TRUE(FSubdivFbxReader::ReadCage(FString(UTF8_TO_TCHAR(File.string().c_str())), Cage, Error)) << ToUtf8(Error);
		EXPECT_EQ(ToUtf8(Error), "");
		// Only lower bounds are checked, because the exact counts depend on how the sample files
		// were exported.
		EXPECT_GE(Cage.Positions.Num(), Case.MinPositions);
		EXPECT_GE(Cage.VertsPerFace.Num(), Case.MinFaces);
		EXPECT_FALSE(Cage.MaterialNames.IsEmpty());
		ExpectWellFormedCage(Cage);
	}
}
