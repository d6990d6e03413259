/*
 * Tests for matching a subdivision cage to render mesh data. The cage's vertices are mapped to
 * render vertices by position within a tolerance. Each face's winding is compared with the render
 * triangles, and faces wound against them are flipped together with their UV corners. Face
 * materials are taken from the render triangles around each face. Render data comes from
 * BuildSubdivRenderData, sometimes scaled, offset and noised, and the cage positions are moved
 * into the same space before mapping. The map from MapCageToRenderVertices feeds the winding
 * calls, and the failure cases check the exact error text and that the map is emptied or the cage
 * and materials are left as they were.
 */
#include "Matching/SubdivRenderMatching.h"

#include "Matching/SubdivCageWinding.h"
#include "SubdivRenderDataBuilder.h"
#include "Matching/SubdivSkeletalReader.h"
#include "SubdivTestShapes.h"

#include "Tests/LogCapture.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
	std::string ToUtf8(const FString& Text)
	{
		// The converted buffer lives only until the end of this full expression, so it is copied
		// into the returned std::string here and can then be compared and printed by gtest.
		return TCHAR_TO_UTF8(*Text);
	}

	/** Face Face's corners as cage vertex indices. */
	TArray<int32> FaceCorners(const FSubdivCage& Cage, int32 Face)
	{
		// First becomes Face's start offset in FaceVertexIndices, the sum of all earlier face
		// sizes; with all quads, face 2 starts at 8. Face must be below VertsPerFace.Num(), since
		// nothing here checks the bounds.
		int32 First = 0;
		for (int32 Earlier = 0; Earlier < Face; ++Earlier)
		{
			First += Cage.VertsPerFace[Earlier];
		}
		TArray<int32> Corners;
		for (int32 Corner = 0; Corner < Cage.VertsPerFace[Face]; ++Corner)
		{
			Corners.Add(Cage.FaceVertexIndices[First + Corner]);
		}
		return Corners;
	}

	/** Every face of Cage with its corners in reverse order, UV corners with them. */
	FSubdivCage ReverseAllFaces(FSubdivCage Cage)
	{
		// Cage is taken by value, so only the returned copy is reversed and the caller's cage
		// stays as it was.
		int32 First = 0;
		for (const int32 NumCorners : Cage.VertsPerFace)
		{
			// Low and High walk inward from both ends of one face and stop when they meet. A quad
			// starting at 4 swaps 4 with 7 and 5 with 6, and the middle corner of an odd-sized
			// face stays put.
			for (int32 Low = First, High = First + NumCorners - 1; Low < High; ++Low, --High)
			{
				Swap(Cage.FaceVertexIndices[Low], Cage.FaceVertexIndices[High]);
				// UV indices are swapped only when present, because they are indexed in step with
				// FaceVertexIndices, corner for corner.
				if (!Cage.FaceVertexUVIndices.IsEmpty())
				{
					Swap(Cage.FaceVertexUVIndices[Low], Cage.FaceVertexUVIndices[High]);
				}
			}
			First += NumCorners;
		}
		return Cage;
	}
}

TEST(SubdivRenderMatching, MapsEachCageVertexToTheRenderVertexAtItsPosition)
{
	// Within range, the nearest render vertex wins: (0, 0.0002, 0) beats (0.0008, 0, 0), and (5,
	// 5, 5) is out of range. When two render vertices are equal, as indices 0 and 2 at (2, 2, 2),
	// index 2 is expected.
	const TArray<FVector3f> Render = {FVector3f(0, 0, 0), FVector3f(1, 0, 0), FVector3f(0, 1, 0)};
	struct FCase
	{
		const char* Name;
		TArray<FVector3f> Cage;
		TArray<FVector3f> RenderPositions;
		TArray<int32> Expected;
	};
	const FCase Cases[] = {
		{"exact positions", {FVector3f(0, 1, 0), FVector3f(1, 0, 0)}, Render, {2, 1}},
		{"0.0001 apart in one cell", {FVector3f(0.0015f, 0, 0)}, {FVector3f(0.0014f, 0, 0)}, {0}},
		{"neighbouring cells", {FVector3f(0.0006f, 0, 0)}, {FVector3f(0.0004f, 0, 0)}, {0}},
		{"nearest of two in range", {FVector3f(0, 0, 0)}, {FVector3f(0.0008f, 0, 0), FVector3f(0, 0.0002f, 0), FVector3f(5, 5, 5)}, {1}},
		// Equally near: the cell dz, dy, dx = -1 comes first, then the highest index within a cell.
		{"tie: lower cell first", {FVector3f(0, 0, 0)}, {FVector3f(0.0006f, 0, 0), FVector3f(-0.0006f, 0, 0)}, {1}},
		{"tie: dz before dx", {FVector3f(0, 0, 0)}, {FVector3f(-0.0006f, 0, 0), FVector3f(0, 0, -0.0006f)}, {1}},
		{"tie: highest index first", {FVector3f(2, 2, 2)}, {FVector3f(2, 2, 2), FVector3f(7, 7, 7), FVector3f(2, 2, 2)}, {2}},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		// Map is seeded with 42 so that a passing case shows the call replaces earlier content
		// rather than appending to it; an append would give {42, 2, 1}.
		TArray<int32> Map = {42};
		FString Error;
		ASSERT_TRUE(MapCageToRenderVertices(Case.Cage, Case.RenderPositions, Map, Error)) << ToUtf8(Error);
		EXPECT_TRUE(Error.IsEmpty());
		EXPECT_EQ(Map, Case.Expected);
	}
}

TEST(SubdivRenderMatching, MapFailsWholeWhenAnyCageVertexIsUnmatched)
{
	// In "far away", (9, 9, 9) is nearest to (1, 0, 0) and (0, 1, 0), at sqrt(64 + 81 + 81) =
	// 15.033297. (0.0011, 0, 0) is just past the 0.001 tolerance, and one unmatched vertex fails
	// the whole map.
	const TArray<FVector3f> Render = {FVector3f(0, 0, 0), FVector3f(1, 0, 0), FVector3f(0, 1, 0)};
	struct FCase
	{
		const char* Name;
		TArray<FVector3f> Cage;
		TArray<FVector3f> RenderPositions;
		const char* Expected;
	};
	const FCase Cases[] = {
		{"far away", {FVector3f(0, 1, 0), FVector3f(9, 9, 9)}, Render,
			"1/2 cage control points unmatched (tol=0.001). First idx 1 (9.000000,9.000000,9.000000); nearest render vertex is 15.033297 away (3 render verts)"},
		{"just past the tolerance", {FVector3f(0.0011f, 0, 0), FVector3f(1.5f, 0, 0)}, {FVector3f(0, 0, 0)},
			"2/2 cage control points unmatched (tol=0.001). First idx 0 (0.001100,0.000000,0.000000); nearest render vertex is 0.001100 away (1 render verts)"},
		{"no cage", {}, Render, "empty cage or render data"},
		{"no render data", {FVector3f(0, 0, 0)}, {}, "empty cage or render data"},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		// Map starts non-empty so each failing case shows that a failure leaves it empty, with no
		// partial result.
		TArray<int32> Map = {7, 7};
		FString Error;
		EXPECT_FALSE(MapCageToRenderVertices(Case.Cage, Case.RenderPositions, Map, Error));
		EXPECT_EQ(ToUtf8(Error), Case.Expected);
		EXPECT_TRUE(Map.IsEmpty());
	}
}

TEST(SubdivRenderMatching, MapsHelperBuiltMeshesUnderNoiseScaleAndOffset)
{
	struct FCase
	{
		const char* Name;
		float Scale;
		FVector3f Offset;
		float Noise;
	};
	const FCase Cases[] = {
		{"exact", 1.0f, FVector3f(0, 0, 0), 0.0f},
		{"noise below the tolerance", 1.0f, FVector3f(0, 0, 0), 0.0004f},
		{"uniform scale and offset", 2.5f, FVector3f(10, -4, 3), 0.0f},
		{"scale, offset and noise", 0.5f, FVector3f(-1, 2, 0.25f), 0.0003f},
	};
	for (const FSubdivTestShape& Shape : MakeSubdivTestShapes())
	{
		for (const FCase& Case : Cases)
		{
			SCOPED_TRACE(std::string(Shape.Name) + ": " + Case.Name);
			FSubdivRenderDataOptions Options;
			Options.Scale = Case.Scale;
			Options.Offset = Case.Offset;
			Options.NoiseAmplitude = Case.Noise;
			const FSubdivBuiltRenderData Built = BuildSubdivRenderData(Shape.Cage, Options);

			// Cage positions in the render data's space, as the cooks pass them.
			TArray<FVector3f> Fitted;
			for (const FVector3f& Position : Shape.Cage.Positions)
			{
				// Cage positions get the same scale and offset as the render data; without this, a
				// scale of 2.5 would put most vertices far out of range.
				Fitted.Add(Position * Case.Scale + Case.Offset);
			}
			TArray<int32> Map;
			FString Error;
			ASSERT_TRUE(MapCageToRenderVertices(Fitted, Built.Positions, Map, Error)) << ToUtf8(Error);
			ASSERT_EQ(Map.Num(), Fitted.Num());
			for (int32 CageVertex = 0; CageVertex < Map.Num(); ++CageVertex)
			{
				// Round trip: the render vertex chosen for a cage vertex must have been built from
				// that same cage vertex.
				EXPECT_EQ(Built.RenderVertexToCageVertex[Map[CageVertex]], CageVertex) << "cage vertex " << CageVertex;
			}
		}
	}
}

// The cases require a face to oppose only when more of its edges appear reversed in the set than
// forward. In "two back, one forward", A→B counts forward while C→B and D→C count backward, giving
// 2 against 1. In the both-ways case, A→B counts forward while B→A and C→B count backward, giving
// 1 against 2.
TEST(SubdivRenderMatching, FaceOpposesOnlyWhenMoreEdgesRunBackward)
{
	const FSubdivPositionCell A{0, 0, 0}, B{1, 0, 0}, C{1, 1, 0}, D{0, 1, 0};
	struct FCase
	{
		const char* Name;
		TArray<FSubdivPositionCell> Corners;
		TArray<FSubdivDirectedCellEdge> Edges;
		bool bExpected;
	};
	const FCase Cases[] = {
		{"same way", {A, B, C}, {{A, B}, {B, C}, {C, A}}, false},
		{"opposite way", {A, B, C}, {{B, A}, {C, B}, {A, C}}, true},
		{"no shared edge", {A, B, C}, {{D, {5, 5, 5}}}, false},
		{"one each way ties", {A, B, C, D}, {{A, B}, {C, B}}, false},
		{"two back, one forward", {A, B, C, D}, {{A, B}, {C, B}, {D, C}}, true},
		{"an edge held both ways counts both ways", {A, B, C}, {{A, B}, {B, A}, {C, B}}, true},
		{"two corners never oppose", {A, B}, {{B, A}}, false},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		// The edges go into a TSet because the call takes a set, so a listed duplicate would count
		// only once.
		TSet<FSubdivDirectedCellEdge> Edges;
		for (const FSubdivDirectedCellEdge& Edge : Case.Edges)
		{
			Edges.Add(Edge);
		}
		EXPECT_EQ(FaceOpposesRenderEdges(Case.Corners, Edges), Case.bExpected);
	}
}

TEST(SubdivRenderMatching, WindingFlipsOpposedFacesWithTheirUVs)
{
	//   3---2
	//   | / |   render: triangles (0,1,2), (0,2,3), counter-clockwise seen from +Z
	//   0---1
	const TArray<FVector3f> Render = {FVector3f(0, 0, 0), FVector3f(1, 0, 0), FVector3f(1, 1, 0), FVector3f(0, 1, 0), FVector3f(5, 5, 0), FVector3f(6, 5, 0), FVector3f(5, 6, 0)};
	// Only triangles (0,1,2) and (0,2,3) are indexed; vertices 4 to 6 belong to no render
	// triangle, so face (6,5,4) shares no edge and must stay.
	const TArray<uint32> Indices = {0, 1, 2, 0, 2, 3};
	struct FCase
	{
		const char* Name;
		TArray<int32> Corners;
		TArray<int32> Expected;
	};
	const FCase Cases[] = {
		{"same way stays", {0, 1, 2, 3}, {0, 1, 2, 3}},
		{"opposite way flips", {3, 2, 1, 0}, {0, 1, 2, 3}},
		{"no shared edge stays", {6, 5, 4}, {6, 5, 4}},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		FSubdivCage Cage;
		Cage.Positions = Render;
		Cage.VertsPerFace = {Case.Corners.Num()};
		Cage.FaceVertexIndices = Case.Corners;
		for (const int32 Corner : Case.Corners)
		{
			// Each UV index is 10 plus its vertex, so the later check shows the UV corners moved
			// with the vertex corners when a face flipped.
			Cage.FaceVertexUVIndices.Add(10 + Corner);
		}
		// The identity map fits because the cage positions are the render positions themselves.
		const TArray<int32> Identity = {0, 1, 2, 3, 4, 5, 6};
		FString Error;
		ASSERT_TRUE(FixCageWindingFromRenderData(Indices, Render, Identity, Cage, Error)) << ToUtf8(Error);
		EXPECT_EQ(Cage.FaceVertexIndices, Case.Expected);
		for (int32 Corner = 0; Corner < Case.Expected.Num(); ++Corner)
		{
			EXPECT_EQ(Cage.FaceVertexUVIndices[Corner], 10 + Case.Expected[Corner]);
		}
	}
}

TEST(SubdivRenderMatching, ClosedMeshFacesTieAndStay)
{
	// Every edge of a closed, consistently wound cube is held both ways: nothing decides.
	for (const bool bReversed : {false, true})
	{
		SCOPED_TRACE(bReversed ? "cage against the render data" : "cage with the render data");
		const FSubdivCage Cube = MakeCubeCage(ESubdivTestCubeUVs::Seams);
		const FSubdivBuiltRenderData Built = BuildSubdivRenderData(Cube);
		// In both directions the flip count must be 0/6, because a face whose edges all tie is
		// never flipped, whichever way it was wound.
		FSubdivCage Cage = bReversed ? ReverseAllFaces(Cube) : Cube;
		const FSubdivCage Before = Cage;
		TArray<int32> Map;
		FString Error;
		ASSERT_TRUE(MapCageToRenderVertices(Cage.Positions, Built.Positions, Map, Error)) << ToUtf8(Error);
		FLogCapture Log;
		ASSERT_TRUE(FixCageWindingFromRenderData(Built.Indices, Built.Positions, Map, Cage, Error)) << ToUtf8(Error);
		EXPECT_EQ(Cage.FaceVertexIndices, Before.FaceVertexIndices);
		EXPECT_TRUE(Log.Contains(ELogVerbosity::Log, TEXT("FixCageWindingFromRenderData: flipped 0/6 cage faces")));
	}
}

/**
 * A 4x3 open grid, every face wound against the render data. Only the faces on the border hold
 * a render edge in one direction; the two inner faces (5, 6) see each edge both ways and learn
 * their winding from their neighbours.
 *
 *   +---+---+---+---+
 *   | 8 | 9 |10 |11 |
 *   +---+---+---+---+
 *   | 4 | 5 | 6 | 7 |
 *   +---+---+---+---+
 *   | 0 | 1 | 2 | 3 |
 *   +---+---+---+---+
 */
TEST(SubdivRenderMatching, OpenGridWoundAgainstTheRenderDataFlipsAsOnePiece)
{
	const FSubdivCage Grid = MakeOpenGridCage(4, 3);
	const FSubdivBuiltRenderData Built = BuildSubdivRenderData(Grid);
	FSubdivCage Cage = ReverseAllFaces(Grid);
	TArray<int32> Map;
	FString Error;
	ASSERT_TRUE(MapCageToRenderVertices(Cage.Positions, Built.Positions, Map, Error)) << ToUtf8(Error);

	FLogCapture Log;
	ASSERT_TRUE(FixCageWindingFromRenderData(Built.Indices, Built.Positions, Map, Cage, Error)) << ToUtf8(Error);
	// All 12 faces flip, the inner faces 5 and 6 included, even though their own edges tie.
	EXPECT_TRUE(Log.Contains(ELogVerbosity::Log, TEXT("FixCageWindingFromRenderData: flipped 12/12 cage faces")));
	for (int32 Face = 0; Face < 12; ++Face)
	{
		// Faces are compared corner for corner, so each flip has to restore the original starting
		// corner, not just the direction.
		EXPECT_EQ(FaceCorners(Cage, Face), FaceCorners(Grid, Face)) << "face " << Face;
	}
	EXPECT_EQ(Cage.FaceVertexUVIndices, Grid.FaceVertexUVIndices);
}

TEST(SubdivRenderMatching, WindingCarriesEachPieceItsOwnDecision)
{
	// Two separate grids: the first wound against the render data, the second with it.
	FSubdivCage Both = MakeOpenGridCage(3, 3);
	// The second grid is moved 10 units along X so its vertices cannot match the first grid's
	// vertices within the tolerance.
	const FSubdivCage Second = MakeOpenGridCage(3, 3);
	const int32 NumFirstVertices = Both.Positions.Num();
	const int32 NumFirstFaces = Both.VertsPerFace.Num();
	for (const FVector3f& Position : Second.Positions)
	{
		Both.Positions.Add(Position + FVector3f(10, 0, 0));
	}
	for (const int32 Vertex : Second.FaceVertexIndices)
	{
		// The second grid's indices are shifted past the first grid's vertices so they point at
		// its own appended positions.
		Both.FaceVertexIndices.Add(Vertex + NumFirstVertices);
	}
	Both.VertsPerFace.Append(Second.VertsPerFace);
	Both.FaceMaterialIndices.Append(Second.FaceMaterialIndices);
	// The merge appends no UV data for the second grid, so UVs are cleared rather than left
	// covering only the first grid's corners.
	Both.UVValues.Reset();
	Both.FaceVertexUVIndices.Reset();
	const FSubdivBuiltRenderData Built = BuildSubdivRenderData(Both);

	FSubdivCage Cage = Both;
	int32 First = 0;
	for (int32 Face = 0; Face < NumFirstFaces; ++Face)
	{
		// Only the first grid's faces are reversed. The final check expects them flipped back and
		// the second grid's faces left alone.
		for (int32 Low = First, High = First + Cage.VertsPerFace[Face] - 1; Low < High; ++Low, --High)
		{
			Swap(Cage.FaceVertexIndices[Low], Cage.FaceVertexIndices[High]);
		}
		First += Cage.VertsPerFace[Face];
	}
	TArray<int32> Map;
	FString Error;
	ASSERT_TRUE(MapCageToRenderVertices(Cage.Positions, Built.Positions, Map, Error)) << ToUtf8(Error);
	ASSERT_TRUE(FixCageWindingFromRenderData(Built.Indices, Built.Positions, Map, Cage, Error)) << ToUtf8(Error);
	EXPECT_EQ(Cage.FaceVertexIndices, Both.FaceVertexIndices);
}

TEST(SubdivRenderMatching, WindingRefusesWithoutChanging)
{
	const FSubdivCage Quad = MakeUnitQuadCage();
	const FSubdivBuiltRenderData Built = BuildSubdivRenderData(Quad);
	const TArray<int32> Map = {0, 1, 2, 3};
	struct FCase
	{
		const char* Name;
		TArray<uint32> Indices;
		TArray<int32> FaceVertexIndices;
		const char* Expected;
	};
	// Two indices give the "no render indices" error. Three corners against a quad's face size of
	// 4 is refused before anything changes.
	const FCase Cases[] = {
		{"two indices", {0, 1}, {3, 2, 1, 0}, "no render indices"},
		{"corners short of the face sizes", Built.Indices, {3, 2, 1}, "FaceVertexIndices 3 != corners 4"},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		FSubdivCage Cage = Quad;
		Cage.FaceVertexIndices = Case.FaceVertexIndices;
		Cage.FaceVertexUVIndices.Reset();
		FString Error;
		EXPECT_FALSE(FixCageWindingFromRenderData(Case.Indices, Built.Positions, Map, Cage, Error));
		EXPECT_EQ(ToUtf8(Error), Case.Expected);
		// On refusal the cage's corners stay exactly as they were given, reversed quad or short
		// list alike.
		EXPECT_EQ(Cage.FaceVertexIndices, Case.FaceVertexIndices);
	}
}

TEST(SubdivRenderMatching, WindingFromSkeletalMeshReadsLodZero)
{
	const FSubdivCage Grid = MakeOpenGridCage(2, 2);
	USkeletalMesh* Mesh = MakeSubdivSkeletalMesh(Grid, FString());
	FSubdivRenderMeshData Data;
	FString Error;
	// The map is built from Data.RenderPositions read from the mesh, so the same vertex order that
	// FixCageWindingFromSkeletalMesh works on is used.
	ASSERT_TRUE(ReadSkeletalRenderData(Mesh, Data, Error)) << ToUtf8(Error);
	FSubdivCage Cage = ReverseAllFaces(Grid);
	TArray<int32> Map;
	ASSERT_TRUE(MapCageToRenderVertices(Cage.Positions, Data.RenderPositions, Map, Error)) << ToUtf8(Error);
	ASSERT_TRUE(FixCageWindingFromSkeletalMesh(Mesh, Data, Map, Cage, Error)) << ToUtf8(Error);
	EXPECT_EQ(Cage.FaceVertexIndices, Grid.FaceVertexIndices);

	// A null mesh is refused with its own message after a successful call has already run.
	EXPECT_FALSE(FixCageWindingFromSkeletalMesh(nullptr, Data, Map, Cage, Error));
	EXPECT_EQ(ToUtf8(Error), "null mesh");
}

/**
 * Two quads, four triangles: the left quad's triangles on material 1, the right quad's on 2.
 *
 *   3---4---5
 *   | 1 | 2 |
 *   0---1---2
 */
TEST(SubdivRenderMatching, MaterialsComeFromTheRenderTrianglesAroundEachFace)
{
	FSubdivCage Cage;
	Cage.Positions = {FVector3f(0, 0, 0), FVector3f(1, 0, 0), FVector3f(2, 0, 0), FVector3f(0, 1, 0), FVector3f(1, 1, 0), FVector3f(2, 1, 0)};
	Cage.VertsPerFace = {4, 4};
	Cage.FaceVertexIndices = {0, 1, 4, 3, 1, 2, 5, 4};
	Cage.FaceMaterialIndices = {1, 1};
	// Triangles (0,1,4) and (0,4,3) cover face 0 with material 1, and (1,2,5) and (1,5,4) cover
	// face 1 with material 2. Only face 1 changes from its starting slot 1, so NumCorrected is 1.
	const TArray<uint32> Indices = {0, 1, 4, 0, 4, 3, 1, 2, 5, 1, 5, 4};
	const TArray<int32> TriMaterials = {1, 1, 2, 2};

	FLogCapture Log;
	int32 NumCorrected = -1;
	FString Error;
	// The same array is passed as both render and cage positions because here the cage is the
	// render mesh.
	ASSERT_TRUE(AssignCageMaterialsFromRender(Indices, TriMaterials, Cage.Positions, Cage.Positions, Cage, NumCorrected, Error)) << ToUtf8(Error);
	EXPECT_EQ(Cage.VertsPerFace.Num(), 2);
	EXPECT_EQ(Cage.FaceMaterialIndices, (TArray<int32>{1, 2}));
	EXPECT_EQ(NumCorrected, 1);
	EXPECT_TRUE(Log.Contains(ELogVerbosity::Log, TEXT("AssignCageMaterialsFromRender: corrected 1/2 cage faces (0 undecided, kept by name)")));
}

TEST(SubdivRenderMatching, MaterialsUndecidedFacesKeepTheirSlot)
{
	// One triangle of each material over the same three positions: the face cannot choose.
	FSubdivCage Cage;
	Cage.Positions = {FVector3f(0, 0, 0), FVector3f(1, 0, 0), FVector3f(0, 1, 0), FVector3f(8, 8, 8)};
	Cage.VertsPerFace = {3, 3};
	Cage.FaceVertexIndices = {0, 1, 2, 0, 1, 3};
	Cage.FaceMaterialIndices = {5, 6};
	// Render positions 3 to 5 repeat 0 to 2, so face 0 sees one triangle of each material and
	// cannot choose. Face 1 uses (8, 8, 8), which no render vertex comes near, and is counted as
	// undecided too.
	const TArray<FVector3f> Render = {FVector3f(0, 0, 0), FVector3f(1, 0, 0), FVector3f(0, 1, 0), FVector3f(0, 0, 0), FVector3f(1, 0, 0), FVector3f(0, 1, 0)};
	const TArray<uint32> Indices = {0, 1, 2, 3, 4, 5};
	const TArray<int32> TriMaterials = {0, 1};
	FLogCapture Log;
	int32 NumCorrected = -1;
	FString Error;
	ASSERT_TRUE(AssignCageMaterialsFromRender(Indices, TriMaterials, Render, Cage.Positions, Cage, NumCorrected, Error)) << ToUtf8(Error);
	EXPECT_EQ(Cage.FaceMaterialIndices, (TArray<int32>{5, 6}));
	EXPECT_EQ(NumCorrected, 0);
	EXPECT_TRUE(Log.Contains(ELogVerbosity::Log, TEXT("AssignCageMaterialsFromRender: corrected 0/2 cage faces (2 undecided, kept by name)")));
}

TEST(SubdivRenderMatching, MaterialsFromHelperBuiltMeshWithScaleAndNoise)
{
	const FSubdivCage Sample = MakeMixedSampleCage();
	FSubdivRenderDataOptions Options;
	Options.Scale = 3.0f;
	Options.Offset = FVector3f(1, 2, 3);
	Options.NoiseAmplitude = 0.0003f;
	const FSubdivBuiltRenderData Built = BuildSubdivRenderData(Sample, Options);
	TArray<int32> TriMaterials;
	// TriMaterials gets one entry per triangle, section by section, in the order the sections are
	// listed.
	for (const FSubdivBuiltSection& Section : Built.Sections)
	{
		for (uint32 Triangle = 0; Triangle < Section.NumTriangles; ++Triangle)
		{
			TriMaterials.Add(Section.MaterialIndex);
		}
	}
	TArray<FVector3f> Fitted;
	for (const FVector3f& Position : Sample.Positions)
	{
		Fitted.Add(Position * Options.Scale + Options.Offset);
	}
	FSubdivCage Cage = Sample;
	// Every face is reset to material 0, so the call has to rebuild the sample's materials from
	// the render triangles under a scale of 3 and 0.0003 noise.
	for (int32& Material : Cage.FaceMaterialIndices)
	{
		Material = 0;
	}
	int32 NumCorrected = 0;
	FString Error;
	ASSERT_TRUE(AssignCageMaterialsFromRender(Built.Indices, TriMaterials, Built.Positions, Fitted, Cage, NumCorrected, Error)) << ToUtf8(Error);
	EXPECT_EQ(Cage.FaceMaterialIndices, Sample.FaceMaterialIndices);
	EXPECT_EQ(NumCorrected, 6) << "the six cube faces move to material 1";
}

TEST(SubdivRenderMatching, MaterialsRefuseWithoutChanging)
{
	FSubdivCage Quad = MakeUnitQuadCage();
	const FSubdivBuiltRenderData Built = BuildSubdivRenderData(Quad);
	struct FCase
	{
		const char* Name;
		int32 NumFaces;
		int32 NumRenderPositions;
		int32 NumIndices;
		int32 NumTriMaterials;
		int32 NumFaceMaterials;
		const char* Expected;
	};
	// The quad's render data has 4 positions, 6 indices and 2 triangles, and each case shortens
	// one of them. "No face" still has one face material, yet the emptiness error is the one
	// reported, because emptiness is checked before the counts.
	const FCase Cases[] = {
		{"no face", 0, 4, 6, 2, 1, "empty cage or render data"},
		{"no render position", 1, 0, 6, 2, 1, "empty cage or render data"},
		{"two indices", 1, 4, 2, 2, 1, "empty cage or render data"},
		{"triangle materials short", 1, 4, 6, 1, 1, "TriMaterial 1 does not describe 6 indices"},
		{"face materials short", 1, 4, 6, 2, 0, "FaceMaterialIndices 0 != faces 1"},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		FSubdivCage Cage = Quad;
		if (Case.NumFaces == 0)
		{
			Cage.VertsPerFace.Reset();
			Cage.FaceVertexIndices.Reset();
		}
		Cage.FaceMaterialIndices.SetNum(Case.NumFaceMaterials);
		TArray<FVector3f> Render = Built.Positions;
		Render.SetNum(Case.NumRenderPositions);
		TArray<uint32> Indices = Built.Indices;
		Indices.SetNum(Case.NumIndices);
		TArray<int32> TriMaterials;
		// Triangle materials are filled with 7, a slot the quad does not hold, so a wrongly
		// applied write would show up in the unchanged-materials check.
		TriMaterials.Init(7, Case.NumTriMaterials);
		const TArray<int32> Before = Cage.FaceMaterialIndices;
		int32 NumCorrected = -1;
		FString Error;
		EXPECT_FALSE(AssignCageMaterialsFromRender(Indices, TriMaterials, Render, Cage.Positions, Cage, NumCorrected, Error));
		EXPECT_EQ(ToUtf8(Error), Case.Expected);
		// NumCorrected starts at -1, so this shows a refusal writes 0 instead of leaving the old
		// value.
		EXPECT_EQ(NumCorrected, 0);
		EXPECT_EQ(Cage.FaceMaterialIndices, Before);
	}
}
