#include "SubdivTestShapes.h"

#include <cmath>
#include <numbers>

namespace
{
	/** Appends one face; an empty UVs list leaves the face's corners without UV indices. */
	void AddFace(FSubdivCage& Cage, const TArray<int32>& Verts, const TArray<int32>& UVs, int32 Material)
	{
		Cage.VertsPerFace.Add(Verts.Num());
		Cage.FaceVertexIndices.Append(Verts.GetData(), Verts.Num());
		Cage.FaceVertexUVIndices.Append(UVs.GetData(), UVs.Num());
		Cage.FaceMaterialIndices.Add(Material);
	}

	/**
	 * Cube [-1,1]^3 appended to Cage with its first vertex at Cage.Positions.Num(), shifted by Offset.
	 *
	 *        7-------6          faces, outward:  bottom 0 3 2 1   top   4 5 6 7
	 *       /|      /|                            front  0 1 5 4   right 1 2 6 5
	 *      4-------5 |   z                        back   2 3 7 6   left  3 0 4 7
	 *      | 3-----|-2   |  y
	 *      |/      |/    | /
	 *      0-------1     +--- x
	 *
	 * Seam UVs unfold the sides into a strip with the top and bottom hung off the front:
	 *
	 *   11--10
	 *   | top|
	 *    5---6---7---8---9      v = 2/3
	 *    |frt|rgt|bck|lft|
	 *    0---1---2---3---4      v = 1/3
	 *    |bot|
	 *   12--13                  v = 0
	 */
	void AppendCube(FSubdivCage& Cage, const FVector3f& Offset, ESubdivTestCubeUVs UVs, int32 Material)
	{
		const int32 V = Cage.Positions.Num();
		const int32 T = Cage.UVValues.Num();
		for (int32 Corner = 0; Corner < 8; ++Corner)
		{
			const float X = (Corner == 1 || Corner == 2 || Corner == 5 || Corner == 6) ? 1.0f : -1.0f;
			const float Y = (Corner == 2 || Corner == 3 || Corner == 6 || Corner == 7) ? 1.0f : -1.0f;
			const float Z = Corner >= 4 ? 1.0f : -1.0f;
			Cage.Positions.Add(FVector3f(X, Y, Z) + Offset);
			if (UVs == ESubdivTestCubeUVs::PerVertex)
			{
				Cage.UVValues.Add(FVector2f(0.25f * (X + 1.0f) + 0.1f * (Z + 1.0f), 0.25f * (Y + 1.0f) + 0.1f * (Z + 1.0f)));
			}
		}
		const int32 Faces[6][4] = {{0, 3, 2, 1}, {4, 5, 6, 7}, {0, 1, 5, 4}, {1, 2, 6, 5}, {2, 3, 7, 6}, {3, 0, 4, 7}};
		const int32 SeamUVs[6][4] = {{0, 12, 13, 1}, {5, 6, 10, 11}, {0, 1, 6, 5}, {1, 2, 7, 6}, {2, 3, 8, 7}, {3, 4, 9, 8}};
		if (UVs == ESubdivTestCubeUVs::Seams)
		{
			for (int32 Column = 0; Column <= 4; ++Column)
			{
				Cage.UVValues.Add(FVector2f(0.25f * Column, 1.0f / 3.0f));
			}
			for (int32 Column = 0; Column <= 4; ++Column)
			{
				Cage.UVValues.Add(FVector2f(0.25f * Column, 2.0f / 3.0f));
			}
			Cage.UVValues.Append({FVector2f(0.25f, 1.0f), FVector2f(0.0f, 1.0f), FVector2f(0.0f, 0.0f), FVector2f(0.25f, 0.0f)});
		}
		for (int32 Face = 0; Face < 6; ++Face)
		{
			const int32* Verts = Faces[Face];
			const int32* Seams = SeamUVs[Face];
			const int32* UVCorners = UVs == ESubdivTestCubeUVs::Seams ? Seams : Verts;
			TArray<int32> FaceUVs;
			if (UVs != ESubdivTestCubeUVs::None)
			{
				FaceUVs = {T + UVCorners[0], T + UVCorners[1], T + UVCorners[2], T + UVCorners[3]};
			}
			AddFace(Cage, {V + Verts[0], V + Verts[1], V + Verts[2], V + Verts[3]}, FaceUVs, Material);
		}
	}

	/** Rows of NumX x NumY quads over vertices laid out row by row, FirstVert at (0, 0). */
	void AppendGridFaces(FSubdivCage& Cage, int32 NumX, int32 NumY, int32 Material)
	{
		for (int32 Row = 0; Row < NumY; ++Row)
		{
			for (int32 Column = 0; Column < NumX; ++Column)
			{
				const int32 A = Row * (NumX + 1) + Column;
				const int32 D = A + NumX + 1;
				AddFace(Cage, {A, A + 1, D + 1, D}, {A, A + 1, D + 1, D}, Material);
			}
		}
	}
}

/**
 *   3-----2
 *   |     |
 *   |  q  |
 *   0-----1
 */
FSubdivCage MakeUnitQuadCage()
{
	FSubdivCage Cage;
	Cage.Positions = {FVector3f(0.0f, 0.0f, 0.0f), FVector3f(1.0f, 0.0f, 0.0f), FVector3f(1.0f, 1.0f, 0.0f), FVector3f(0.0f, 1.0f, 0.0f)};
	Cage.UVValues = {FVector2f(0.0f, 1.0f), FVector2f(1.0f, 1.0f), FVector2f(1.0f, 0.0f), FVector2f(0.0f, 0.0f)};
	AddFace(Cage, {0, 1, 2, 3}, {0, 1, 2, 3}, 0);
	Cage.MaterialNames = {FString(TEXT("Default"))};
	return Cage;
}

FSubdivCage MakeCubeCage(ESubdivTestCubeUVs UVs)
{
	FSubdivCage Cage;
	AppendCube(Cage, FVector3f(0.0f, 0.0f, 0.0f), UVs, 0);
	Cage.MaterialNames = {FString(TEXT("Default"))};
	return Cage;
}

/**
 *   (NumX+1)*NumY ... (NumX+1)*(NumY+1)-1
 *   |     |     |
 *   NumX+1 ---- ...
 *   |     |     |
 *   0 --- 1 --- ... NumX
 */
FSubdivCage MakeOpenGridCage(int32 NumX, int32 NumY)
{
	FSubdivCage Cage;
	for (int32 Row = 0; Row <= NumY; ++Row)
	{
		for (int32 Column = 0; Column <= NumX; ++Column)
		{
			const float Height = 0.3f * std::sin(1.3f * Column) * std::cos(0.9f * Row);
			Cage.Positions.Add(FVector3f(static_cast<float>(Column), static_cast<float>(Row), Height));
			Cage.UVValues.Add(FVector2f(static_cast<float>(Column) / NumX, static_cast<float>(Row) / NumY));
		}
	}
	AppendGridFaces(Cage, NumX, NumY, 0);
	Cage.MaterialNames = {FString(TEXT("Default"))};
	return Cage;
}

/**
 * Open patch at z = 0 (vertices 0..9, UV = planar projection, one value per vertex), then the cube
 * of AppendCube shifted to x in [4,6] (vertices 10..17, UV values 10..23, seams).
 *
 *   6-------7-------8
 *   |     / |        \          faces in order:  q0 q1 (Ground), cube x6 (Box),
 *   | t1 /  |   p0    9                          t0 t1 p0 (Ground)
 *   |   / t0|        /
 *   3-------4-------5
 *   |       |       |
 *   |  q0   |  q1   |
 *   0-------1-------2
 */
FSubdivCage MakeMixedSampleCage()
{
	FSubdivCage Cage;
	const float PatchXY[10][2] = {{0, 0}, {1, 0}, {2, 0}, {0, 1}, {1, 1}, {2, 1}, {0, 2}, {1, 2}, {2, 2}, {2.5f, 1.5f}};
	for (const auto& XY : PatchXY)
	{
		Cage.Positions.Add(FVector3f(XY[0], XY[1], 0.0f));
		Cage.UVValues.Add(FVector2f(XY[0] / 2.5f, 1.0f - XY[1] / 2.0f));
	}
	AddFace(Cage, {0, 1, 4, 3}, {0, 1, 4, 3}, 0);
	AddFace(Cage, {1, 2, 5, 4}, {1, 2, 5, 4}, 0);
	AppendCube(Cage, FVector3f(5.0f, 1.0f, 1.0f), ESubdivTestCubeUVs::Seams, 1);
	AddFace(Cage, {3, 4, 7}, {3, 4, 7}, 0);
	AddFace(Cage, {3, 7, 6}, {3, 7, 6}, 0);
	AddFace(Cage, {4, 5, 9, 8, 7}, {4, 5, 9, 8, 7}, 0);
	Cage.MaterialNames = {FString(TEXT("Ground")), FString(TEXT("Box"))};
	return Cage;
}

/**
 * Valence 5 shown; centre 0 raised to z = 0.5, spokes 1, 3, 5... and rim 2, 4, 6... at z = 0.
 *
 *          4   3   2
 *           \  |  /          quad i = (0, spoke i, rim i, spoke i+1)
 *        5 -- 0 -- 1
 *           /   \
 *          ...   ...
 */
FSubdivCage MakePoleCage(int32 Valence)
{
	FSubdivCage Cage;
	Cage.Positions.Add(FVector3f(0.0f, 0.0f, 0.5f));
	for (int32 Spoke = 0; Spoke < Valence; ++Spoke)
	{
		const float SpokeAngle = 2.0f * std::numbers::pi_v<float> * Spoke / Valence;
		const float RimAngle = 2.0f * std::numbers::pi_v<float> * (Spoke + 0.5f) / Valence;
		Cage.Positions.Add(FVector3f(std::cos(SpokeAngle), std::sin(SpokeAngle), 0.0f));
		Cage.Positions.Add(FVector3f(1.4f * std::cos(RimAngle), 1.4f * std::sin(RimAngle), 0.0f));
	}
	for (const FVector3f& Position : Cage.Positions)
	{
		Cage.UVValues.Add(FVector2f(0.5f + 0.35f * Position.X, 0.5f + 0.35f * Position.Y));
	}
	for (int32 Spoke = 0; Spoke < Valence; ++Spoke)
	{
		const int32 SpokeVert = 1 + 2 * Spoke;
		const int32 NextSpokeVert = 1 + 2 * ((Spoke + 1) % Valence);
		AddFace(Cage, {0, SpokeVert, SpokeVert + 1, NextSpokeVert}, {0, SpokeVert, SpokeVert + 1, NextSpokeVert}, 0);
	}
	Cage.MaterialNames = {FString(TEXT("Default"))};
	return Cage;
}

/**
 *   vertices               UV values (q1 mirrors q0)
 *   3-----4-----5          uv3---uv2---uv3
 *   | q0  | q1  |           |     |     |
 *   0-----1-----2          uv0---uv1---uv0
 *
 * uv0 serves vertices 0 and 2, uv3 serves 3 and 5.
 */
FSubdivCage MakeSharedUVCage()
{
	FSubdivCage Cage;
	Cage.Positions = {FVector3f(0.0f, 0.0f, 0.0f), FVector3f(1.0f, 0.0f, 0.0f), FVector3f(2.0f, 0.0f, 0.2f),
		FVector3f(0.0f, 1.0f, 0.0f), FVector3f(1.0f, 1.0f, 0.0f), FVector3f(2.0f, 1.0f, 0.2f)};
	Cage.UVValues = {FVector2f(0.0f, 0.0f), FVector2f(1.0f, 0.0f), FVector2f(1.0f, 1.0f), FVector2f(0.0f, 1.0f)};
	AddFace(Cage, {0, 1, 4, 3}, {0, 1, 2, 3}, 0);
	AddFace(Cage, {1, 2, 5, 4}, {1, 0, 3, 2}, 0);
	Cage.MaterialNames = {FString(TEXT("Default"))};
	return Cage;
}

/**
 *   3-----2        corners use UV values 0, 1, 3, 4;
 *   |  q  |        value 2 = (0.5, 0.5) is in the pool but unused
 *   0-----1
 */
FSubdivCage MakeUnusedUVCage()
{
	FSubdivCage Cage = MakeUnitQuadCage();
	Cage.UVValues = {FVector2f(0.0f, 1.0f), FVector2f(1.0f, 1.0f), FVector2f(0.5f, 0.5f), FVector2f(1.0f, 0.0f), FVector2f(0.0f, 0.0f)};
	Cage.FaceVertexUVIndices = {0, 1, 3, 4};
	return Cage;
}

/**
 * Ring i (of NumAround around the main axis) by tube segment j (of NumTube); quad (i, j) spans
 * rings i, i+1 and segments j, j+1, wrapping in both. UV values form a (NumAround+1) x (NumTube+1)
 * grid so that both wraps are seams.
 */
FSubdivCage MakeTorusCage(int32 TargetFaceCount)
{
	const int32 NumAround = FMath::Max(3, static_cast<int32>(std::lround(std::sqrt(2.0 * TargetFaceCount))));
	const int32 NumTube = FMath::Max(3, static_cast<int32>(std::lround(static_cast<double>(TargetFaceCount) / NumAround)));
	FSubdivCage Cage;
	for (int32 Ring = 0; Ring < NumAround; ++Ring)
	{
		const float Around = 2.0f * std::numbers::pi_v<float> * Ring / NumAround;
		for (int32 Segment = 0; Segment < NumTube; ++Segment)
		{
			const float Tube = 2.0f * std::numbers::pi_v<float> * Segment / NumTube;
			const float Radius = 1.0f + 0.35f * std::cos(Tube);
			Cage.Positions.Add(FVector3f(Radius * std::cos(Around), Radius * std::sin(Around), 0.35f * std::sin(Tube)));
		}
	}
	for (int32 Ring = 0; Ring <= NumAround; ++Ring)
	{
		for (int32 Segment = 0; Segment <= NumTube; ++Segment)
		{
			Cage.UVValues.Add(FVector2f(static_cast<float>(Ring) / NumAround, static_cast<float>(Segment) / NumTube));
		}
	}
	for (int32 Ring = 0; Ring < NumAround; ++Ring)
	{
		for (int32 Segment = 0; Segment < NumTube; ++Segment)
		{
			const auto Vert = [&](int32 I, int32 J) { return (I % NumAround) * NumTube + J % NumTube; };
			const auto UV = [&](int32 I, int32 J) { return I * (NumTube + 1) + J; };
			AddFace(Cage, {Vert(Ring, Segment), Vert(Ring + 1, Segment), Vert(Ring + 1, Segment + 1), Vert(Ring, Segment + 1)},
				{UV(Ring, Segment), UV(Ring + 1, Segment), UV(Ring + 1, Segment + 1), UV(Ring, Segment + 1)},
				Ring < NumAround / 2 ? 0 : 1);
		}
	}
	Cage.MaterialNames = {FString(TEXT("Inner")), FString(TEXT("Outer"))};
	return Cage;
}

TArray<FSubdivTestShape> MakeSubdivTestShapes()
{
	TArray<FSubdivTestShape> Shapes;
	Shapes.Add({"UnitQuad", MakeUnitQuadCage()});
	Shapes.Add({"CubeNoUVs", MakeCubeCage(ESubdivTestCubeUVs::None)});
	Shapes.Add({"CubePerVertexUVs", MakeCubeCage(ESubdivTestCubeUVs::PerVertex)});
	Shapes.Add({"CubeSeams", MakeCubeCage(ESubdivTestCubeUVs::Seams)});
	Shapes.Add({"OpenGrid3x2", MakeOpenGridCage(3, 2)});
	Shapes.Add({"MixedSample", MakeMixedSampleCage()});
	Shapes.Add({"PoleValence3", MakePoleCage(3)});
	Shapes.Add({"PoleValence5", MakePoleCage(5)});
	Shapes.Add({"SharedUV", MakeSharedUVCage()});
	Shapes.Add({"UnusedUV", MakeUnusedUVCage()});
	Shapes.Add({"Torus60", MakeTorusCage(60)});
	return Shapes;
}
