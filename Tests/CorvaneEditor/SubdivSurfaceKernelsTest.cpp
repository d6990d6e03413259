/*
 * GPU tests of the subdivision surface kernels: cooked levels of a seamed cube and a torus, plus
 * small hand-built meshes, go through the normal, gather and UV tangent kernels, and the results
 * are checked for unit length, perpendicularity, outward direction and packed handedness against
 * CPU sums. Each test cooks a cage or builds positions by hand, runs the kernels through the GPU
 * test support helpers and reads the results back. The order is fixed: normals are computed on
 * welded points, gathered to unwelded render vertices, and those positions and normals feed the
 * tangent kernel. Whole-mesh checks count the vertices that pass and compare the count with a
 * fraction of the total.
 */
#include "SubdivComputeShaders.h"

#include "CoreMinimal.h"
#include "SubdivGpuEvalTestSupport.h"
#include "SubdivGpuTestSupport.h"
#include "Cook/SubdivStencilCook.h"
#include "SubdivTestShapes.h"

#include <gtest/gtest.h>

#include <cmath>

// Normals and UV tangents of the surface kernels, against CPU references of the same sums.
namespace
{
	// Unpacks a tangent word and keeps only X, Y and Z; the fourth component, the handedness sign,
	// is dropped.
	FVector3d Decode3(uint32 Word)
	{
		const FVector4f Value = DecodePackedTangent(Word);
		return FVector3d(Value.X, Value.Y, Value.Z);
	}

	/** Which way "outward" is for a closed test shape. */
	enum class EOutwardReference : uint8
	{
		/** Away from the centroid of the points. */
		Centroid,
		/** Away from the torus's core circle (radius 1 around Z). */
		TorusCore,
	};

	// An empty subclass, so these tests form their own suite on top of the FSubdivGpuTest fixture.
	class SubdivSurfaceKernelsGpu : public FSubdivGpuTest
	{
	};

	// One closed shape, the level it is cooked to, and the rule that decides which way counts as
	// outward for it.
	struct FCookedShapeCase
	{
		FSubdivTestShape Shape;
		int32 Level;
		EOutwardReference Outward;
	};

	TArray<FCookedShapeCase> MakeCookedShapeCases()
	{
		return {{{"CubeSeams", MakeCubeCage(ESubdivTestCubeUVs::Seams)}, 2, EOutwardReference::Centroid},
			{{"Torus200", MakeTorusCage(200)}, 2, EOutwardReference::TorusCore}};
	}

	// For the torus, outward is away from the nearest point of the unit core circle: at (1.5, 0,
	// 0.3) the core point is (1, 0, 0) and the result is (0.5, 0, 0.3). Z is zeroed before
	// normalizing, so the core point always lies in the XY plane.
	FVector3f GetOutwardDirection(const FVector3f& Position, const FVector3f& Centroid, EOutwardReference Outward)
	{
		if (Outward == EOutwardReference::Centroid)
		{
			return Position - Centroid;
		}
		const FVector3f Core = FVector3f(Position.X, Position.Y, 0.0f).GetSafeNormal();
		return Position - Core;
	}

	TEST_F(SubdivSurfaceKernelsGpu, NormalsOfCookedClosedMeshesAreUnitOutwardAndMatchTheCpu)
	{
		for (const FCookedShapeCase& Case : MakeCookedShapeCases())
		{
			SCOPED_TRACE(Case.Shape.Name);
			TArray<SubdivCookedLevel> Levels;
			ASSERT_TRUE(CookLevels(Case.Shape.Cage, Case.Level, Levels));
			const SubdivCookedLevel& Level = Levels[Case.Level];
			// Flip flag 0 leaves normals as computed; the flip test passes 1.
			const TArray<FVector3f> Normals = RunNormalKernels(Level.RefLimitPositions, Level.RenderIndices, 0);
			ASSERT_EQ(Normals.Num(), Level.NumOutVerts);
			// The reference sums the same faces on the CPU; a dot product above 0.999 between unit
			// vectors means they are within about 2.6 degrees.
			const TArray<FVector3d> Reference = AccumulateNormalsOnCpu(Level.RefLimitPositions, Level.RenderIndices, Level.RefLimitPositions.Num());

			FVector3f Centroid(0.0f, 0.0f, 0.0f);
			for (const FVector3f& Position : Level.RefLimitPositions)
			{
				// Each position is divided before it is added, so the sum is already the mean.
				Centroid += Position / float(Level.NumOutVerts);
			}
			int32 NumOutward = 0;
			for (int32 Vert = 0; Vert < Normals.Num(); ++Vert)
			{
				ASSERT_NEAR(Normals[Vert].Size(), 1.0f, 1e-3f) << "vertex " << Vert;
				ASSERT_GT(ToDouble(Normals[Vert]) | Reference[Vert], 0.999) << "vertex " << Vert << " differs from the CPU normal";
				// Counts each normal whose dot product with the outward direction from its
				// position is positive.
				NumOutward += (Normals[Vert] | GetOutwardDirection(Level.RefLimitPositions[Vert], Centroid, Case.Outward)) > 0.0f ? 1 : 0;
			}
			// More than 90 percent must point outward: of 1000 vertices, 1000 * 9 / 10 = 900, so
			// at least 901.
			EXPECT_GT(NumOutward, Normals.Num() * 9 / 10) << NumOutward << " of " << Normals.Num() << " point outward";
		}
	}

	TEST_F(SubdivSurfaceKernelsGpu, FlipNormalsNegatesEveryNormal)
	{
		TArray<SubdivCookedLevel> Levels;
		ASSERT_TRUE(CookLevels(MakeTorusCage(200), 1, Levels));
		const SubdivCookedLevel& Level = Levels[1];
		const TArray<FVector3f> Normals = RunNormalKernels(Level.RefLimitPositions, Level.RenderIndices, 0);
		// Same inputs with flip flag 1; every normal should come back negated.
		const TArray<FVector3f> Flipped = RunNormalKernels(Level.RefLimitPositions, Level.RenderIndices, 1);
		ASSERT_EQ(Normals.Num(), Level.NumOutVerts);
		ASSERT_EQ(Flipped.Num(), Level.NumOutVerts);
		// Two runs add in different orders, so the sums may differ in their last bits.
		for (int32 Vert = 0; Vert < Normals.Num(); ++Vert)
		{
			// A sum near zero means Flipped equals minus Normals to within 1e-5 per component.
			ASSERT_TRUE((Flipped[Vert] + Normals[Vert]).IsNearlyZero(1e-5f)) << "vertex " << Vert;
			ASSERT_NEAR(Flipped[Vert].Size(), 1.0f, 1e-3f) << "vertex " << Vert;
		}
	}

	TEST_F(SubdivSurfaceKernelsGpu, FinalizeTangentsPacksAUnitTangentPerpendicularToTheNormal)
	{
		TArray<SubdivCookedLevel> Levels;
		ASSERT_TRUE(CookLevels(MakeTorusCage(60), 1, Levels));
		const SubdivCookedLevel& Level = Levels[1];
		const int32 NumVerts = Level.NumOutVerts;
		const FSubdivGpuBuffer Positions = MakeTypedGpuBuffer(Level.RefLimitPositions, PF_R32_FLOAT, false, TEXT("Positions"));
		const FSubdivGpuBuffer Index32 = MakeTypedGpuBuffer(Level.RenderIndices, PF_R32_UINT, false, TEXT("Index32"));
		const FSubdivGpuBuffer Accumulator = MakeAccumulator(NumVerts, TEXT("NormalAccumU"));
		const FSubdivGpuBuffer Tangents = MakeTypedGpuBuffer(nullptr, uint32(NumVerts) * 4u, PF_R32_UINT, true, TEXT("OutTangents"));
		// The accumulator is cleared, face normals are summed into it, and the finalize pass reads
		// it; these are the three dispatches in order, with no normal output buffer in between.
		ASSERT_TRUE(ClearNormalAccumulator(Accumulator, NumVerts));
		ASSERT_TRUE(AccumulateFaceNormals(Positions, Index32, Accumulator, NumVerts, Level.NumRenderTriangles));
		FSubdivFinalizeTangentsCS::FParameters Finalize;
		Finalize.NormalAccumU = Accumulator.UAV;
		Finalize.OutTangents = Tangents.UAV;
		Finalize.NumVerts = uint32(NumVerts);
		ASSERT_TRUE(DispatchSubdivKernel<FSubdivFinalizeTangentsCS>(Finalize, NumVerts));
		// One packed 32-bit tangent word per vertex.
		const TArray<uint32> Words = ReadBackGpuBufferAs<uint32>(Tangents.Buffer, ERHIAccess::UAVCompute);
		ASSERT_EQ(Words.Num(), NumVerts);
		const TArray<FVector3d> Normals = AccumulateNormalsOnCpu(Level.RefLimitPositions, Level.RenderIndices, Level.RefLimitPositions.Num());
		for (int32 Vert = 0; Vert < NumVerts; ++Vert)
		{
			const FVector3d Tangent = Decode3(Words[Vert]);
			// Packing to bytes costs precision, so length and perpendicularity are checked to 0.05
			// rather than tightly.
			ASSERT_NEAR(Tangent.Size(), 1.0, 0.05) << "vertex " << Vert;
			ASSERT_NEAR(Tangent | Normals[Vert], 0.0, 0.05) << "vertex " << Vert;
		}
	}

	TEST_F(SubdivSurfaceKernelsGpu, GatherUnweldedCopiesEachRenderVertexItsPoint)
	{
		TArray<SubdivCookedLevel> Levels;
		ASSERT_TRUE(CookLevels(MakeCubeCage(ESubdivTestCubeUVs::Seams), 1, Levels));
		const SubdivCookedLevel& Level = Levels[1];
		// The cube's UV seams split points into several render vertices, so the unwelded count
		// must exceed the welded one, or the gather would be trivial.
		ASSERT_GT(Level.NumRenderVertsUnwelded, Level.NumOutVerts) << "the seams split points";
		const TArray<FVector3f> WeldedNormals = RunNormalKernels(Level.RefLimitPositions, Level.RenderIndices, 0);
		const FUnweldedVertices Unwelded = RunGatherUnwelded(Level.RefLimitPositions, WeldedNormals, Level.RenderVertToPoint);
		ASSERT_EQ(Unwelded.Positions.Num(), Level.NumRenderVertsUnwelded);
		ASSERT_EQ(Unwelded.Normals.Num(), Level.NumRenderVertsUnwelded);
		for (int32 RenderVert = 0; RenderVert < Level.NumRenderVertsUnwelded; ++RenderVert)
		{
			const int32 Point = Level.RenderVertToPoint[RenderVert];
			// Gather copies values, so exact equality with the point's position and normal is
			// expected.
			ASSERT_EQ(Unwelded.Positions[RenderVert], Level.RefLimitPositions[Point]) << "render vertex " << RenderVert;
			ASSERT_EQ(Unwelded.Normals[RenderVert], WeldedNormals[Point]) << "render vertex " << RenderVert;
		}
	}

	/**
	 * Triangle A carries the UVs; B shares its corner 0 and has a degenerate UV mapping.
	 *
	 *        2            A: P0 (0,0,0), P1 (0.6,0.8,0), P2 (-0.8,0.6,0); UV (0,0), (1,0), (0,1)
	 *       / \   1          tangent along P1 - P0 = (0.6, 0.8, 0), bitangent along P2 - P0
	 *      /   \ /        B: P0, P3 (0,2,0), P4 (0,0,3)
	 *     0-----'
	 */
	TEST_F(SubdivSurfaceKernelsGpu, TriangleWithDegenerateUVsAddsNothing)
	{
		const TArray<FVector3f> Positions = {FVector3f(0, 0, 0), FVector3f(0.6f, 0.8f, 0), FVector3f(-0.8f, 0.6f, 0), FVector3f(0, 2, 0), FVector3f(0, 0, 3)};
		TArray<FVector3f> Normals;
		// Normals are fixed at +Z, so only the tangent kernels are under test here.
		Normals.Init(FVector3f(0.0f, 0.0f, 1.0f), Positions.Num());
		const struct
		{
			const char* Name;
			FVector2f UV3;
			FVector2f UV4;
		} Cases[] = {
			{"all corners on one UV", FVector2f(0.0f, 0.0f), FVector2f(0.0f, 0.0f)},
			{"collinear UVs", FVector2f(0.5f, 0.0f), FVector2f(1.0f, 0.0f)},
			{"determinant 1e-13", FVector2f(1.0f, 0.0f), FVector2f(0.0f, 1e-13f)},
		};
		// UVs of vertices 3 and 4 are replaced in each case; in the base run triangle B is left
		// out entirely.
		const TArray<FVector2f> BaseUVs = {FVector2f(0, 0), FVector2f(1, 0), FVector2f(0, 1), FVector2f(0, 0), FVector2f(0, 0)};
		// Triangle A on its own gives the reference words for vertices 0 to 2.
		const FPackedTangents Alone = RunUvTangentKernels(Positions, BaseUVs, {0, 1, 2}, Normals);
		ASSERT_EQ(Alone.TangentX.Num(), 5);
		// round(0.6 * 127) = 76, round(0.8 * 127) = 102, right-handed.
		EXPECT_EQ(GetPackedTangentByte(Alone.TangentX[0], 0), 76);
		EXPECT_EQ(GetPackedTangentByte(Alone.TangentX[0], 1), 102);
		// Byte 2 is the tangent's Z, which is 0 because A lies in the XY plane; byte 3 holds
		// handedness as plus or minus 127.
		EXPECT_EQ(GetPackedTangentByte(Alone.TangentX[0], 2), 0);
		EXPECT_EQ(GetPackedTangentByte(Alone.TangentX[0], 3), 127);
		for (const auto& Case : Cases)
		{
			SCOPED_TRACE(Case.Name);
			TArray<FVector2f> UVs = BaseUVs;
			UVs[3] = Case.UV3;
			UVs[4] = Case.UV4;
			// B shares only vertex 0 with A; any contribution from B's degenerate UVs would change
			// vertex 0's words. Third case: UV edges (1, 0) and (0, 1e-13) give a determinant of 1
			// * 1e-13 - 0 * 0 = 1e-13.
			const FPackedTangents WithB = RunUvTangentKernels(Positions, UVs, {0, 1, 2, 0, 3, 4}, Normals);
			ASSERT_EQ(WithB.TangentX.Num(), 5);
			for (int32 Vert = 0; Vert < 3; ++Vert)
			{
				EXPECT_EQ(WithB.TangentX[Vert], Alone.TangentX[Vert]) << "vertex " << Vert;
				EXPECT_EQ(WithB.TangentZ[Vert], Alone.TangentZ[Vert]) << "vertex " << Vert;
			}
		}
	}

	/**
	 * One quad island, two triangles; the mirrored case runs u from 1 to 0 across it.
	 *   3-----2
	 *   |   / |
	 *   | /   |
	 *   0-----1
	 */
	TEST_F(SubdivSurfaceKernelsGpu, MirroredUVIslandPacksNegativeHandednessInBothWords)
	{
		const TArray<FVector3f> Positions = {FVector3f(0, 0, 0), FVector3f(1, 0, 0), FVector3f(1, 1, 0), FVector3f(0, 1, 0)};
		TArray<FVector3f> Normals;
		Normals.Init(FVector3f(0.0f, 0.0f, 1.0f), 4);
		const struct
		{
			const char* Name;
			TArray<FVector2f> UVs;
			int32 ExpectedW;
			int32 ExpectedTangentX;
		} Cases[] = {
			{"plain", {FVector2f(0, 0), FVector2f(1, 0), FVector2f(1, 1), FVector2f(0, 1)}, 127, 127},
			{"mirrored in u", {FVector2f(1, 0), FVector2f(0, 0), FVector2f(0, 1), FVector2f(1, 1)}, -127, -127},
		};
		for (const auto& Case : Cases)
		{
			SCOPED_TRACE(Case.Name);
			// Two triangles, (0, 1, 2) and (0, 2, 3), covering the unit quad.
			const FPackedTangents Tangents = RunUvTangentKernels(Positions, Case.UVs, {0, 1, 2, 0, 2, 3}, Normals);
			ASSERT_EQ(Tangents.TangentX.Num(), 4);
			for (int32 Vert = 0; Vert < 4; ++Vert)
			{
				// Plain: u grows along +X, so tangent X is 127. Mirrored: u falls along +X, so the
				// tangent points along -X, giving -127 and negative handedness.
				EXPECT_EQ(GetPackedTangentByte(Tangents.TangentX[Vert], 0), Case.ExpectedTangentX) << "vertex " << Vert;
				EXPECT_EQ(GetPackedTangentByte(Tangents.TangentX[Vert], 3), Case.ExpectedW) << "vertex " << Vert;
				// TangentZ byte 2 is the +Z normal at 127; its byte 3 must carry the same
				// handedness sign as TangentX.
				EXPECT_EQ(GetPackedTangentByte(Tangents.TangentZ[Vert], 2), 127) << "vertex " << Vert;
				EXPECT_EQ(GetPackedTangentByte(Tangents.TangentZ[Vert], 3), Case.ExpectedW) << "vertex " << Vert;
			}
		}
	}

	TEST_F(SubdivSurfaceKernelsGpu, MirroredQuadOfACookedCageHasNegativeHandedness)
	{
		// The second quad of the shared-UV cage mirrors the first in u; the seam between them is x = 1.
		TArray<SubdivCookedLevel> Levels;
		ASSERT_TRUE(CookLevels(MakeSharedUVCage(), 1, Levels));
		const SubdivCookedLevel& Level = Levels[1];
		const TArray<FVector3f> WeldedNormals = RunNormalKernels(Level.RefLimitPositions, Level.RenderIndices, 0);
		const FUnweldedVertices Unwelded = RunGatherUnwelded(Level.RefLimitPositions, WeldedNormals, Level.RenderVertToPoint);
		const FPackedTangents Tangents = RunUvTangentKernels(Unwelded.Positions, Level.RenderUVs, Level.RenderIndicesUnwelded, Unwelded.Normals);
		ASSERT_EQ(Tangents.TangentX.Num(), Level.NumRenderVertsUnwelded);
		int32 NumMirrored = 0;
		int32 NumPlain = 0;
		for (int32 Vert = 0; Vert < Level.NumRenderVertsUnwelded; ++Vert)
		{
			const float X = Unwelded.Positions[Vert].X;
			// Vertices within 0.25 of the seam at x = 1 are skipped; only vertices clearly on one
			// side are checked.
			if (FMath::Abs(X - 1.0f) < 0.25f)
			{
				continue;
			}
			const int32 ExpectedSign = X > 1.0f ? -1 : 1;
			(ExpectedSign < 0 ? NumMirrored : NumPlain) += 1;
			EXPECT_EQ(FMath::Sign(GetPackedTangentByte(Tangents.TangentX[Vert], 3)), ExpectedSign) << "render vertex " << Vert << " at x " << X;
			EXPECT_EQ(FMath::Sign(GetPackedTangentByte(Tangents.TangentZ[Vert], 3)), ExpectedSign) << "render vertex " << Vert << " at x " << X;
		}
		EXPECT_GT(NumMirrored, 0);
		EXPECT_GT(NumPlain, 0);
	}

	TEST_F(SubdivSurfaceKernelsGpu, UVTangentsOfCookedMeshesAreUnitPerpendicularAndHandedLikeTheCpu)
	{
		for (const FCookedShapeCase& Case : MakeCookedShapeCases())
		{
			SCOPED_TRACE(Case.Shape.Name);
			TArray<SubdivCookedLevel> Levels;
			ASSERT_TRUE(CookLevels(Case.Shape.Cage, Case.Level, Levels));
			const SubdivCookedLevel& Level = Levels[Case.Level];
			// The tangent kernel needs exactly one UV per unwelded render vertex.
			ASSERT_EQ(Level.RenderUVs.Num(), Level.NumRenderVertsUnwelded);
			const TArray<FVector3f> WeldedNormals = RunNormalKernels(Level.RefLimitPositions, Level.RenderIndices, 0);
			const FUnweldedVertices Unwelded = RunGatherUnwelded(Level.RefLimitPositions, WeldedNormals, Level.RenderVertToPoint);
			const FPackedTangents Tangents = RunUvTangentKernels(Unwelded.Positions, Level.RenderUVs, Level.RenderIndicesUnwelded, Unwelded.Normals);
			ASSERT_EQ(Tangents.TangentX.Num(), Level.NumRenderVertsUnwelded);
			ASSERT_EQ(Tangents.TangentZ.Num(), Level.NumRenderVertsUnwelded);
			// CPU sums of tangents and bitangents per unwelded vertex, used only to decide the
			// expected handedness sign.
			const FCpuTangentSums Sums = AccumulateTangentsOnCpu(Unwelded.Positions, Level.RenderUVs, Level.RenderIndicesUnwelded);

			int32 NumGoodBasis = 0;
			int32 NumDecisive = 0;
			int32 NumAgreeing = 0;
			int32 NumSameSignInBothWords = 0;
			for (int32 Vert = 0; Vert < Level.NumRenderVertsUnwelded; ++Vert)
			{
				const FVector3d Normal = ToDouble(Unwelded.Normals[Vert]);
				const FVector3d Tangent = Decode3(Tangents.TangentX[Vert]);
				const bool bUnit = FMath::Abs(Tangent.Size() - 1.0) <= 0.05;
				const bool bPerpendicular = FMath::Abs(Tangent | Normal) <= 0.05;
				NumGoodBasis += (bUnit && bPerpendicular) ? 1 : 0;

				const int32 SignX = FMath::Sign(GetPackedTangentByte(Tangents.TangentX[Vert], 3));
				NumSameSignInBothWords += SignX == FMath::Sign(GetPackedTangentByte(Tangents.TangentZ[Vert], 3)) ? 1 : 0;
				// Removes the normal's component from the summed tangent, leaving its part in the
				// tangent plane.
				const FVector3d Projected = Sums.Tangent[Vert] - Normal * (Normal | Sums.Tangent[Vert]);
				// The sign of (N x T) . B gives the handedness; a negative value means a mirrored
				// UV mapping.
				const double Handedness = (Normal ^ Projected) | Sums.Bitangent[Vert];
				// Vertices with a vanishing projected tangent or a near-zero handedness are not
				// decisive and are left out of the agreement count.
				if (Projected.SizeSquared() >= 1e-12 && FMath::Abs(Handedness) >= 1e-6)
				{
					++NumDecisive;
					NumAgreeing += SignX == (Handedness < 0.0 ? -1 : 1) ? 1 : 0;
				}
			}
			const int32 NumVerts = Level.NumRenderVertsUnwelded;
			// More than 90 percent must form a good basis, more than half must be decisive, more
			// than 95 percent of decisive ones must agree, and both words must carry the same sign
			// at every vertex.
			EXPECT_GT(NumGoodBasis, NumVerts * 9 / 10) << NumGoodBasis << " of " << NumVerts << " tangents are unit and perpendicular";
			EXPECT_GT(NumDecisive, NumVerts / 2);
			EXPECT_GT(NumAgreeing, NumDecisive * 95 / 100) << NumAgreeing << " of " << NumDecisive << " decisive handedness signs agree";
			EXPECT_EQ(NumSameSignInBothWords, NumVerts);
		}
	}
} // namespace
