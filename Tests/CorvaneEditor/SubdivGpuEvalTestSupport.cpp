/*
 * Helpers for GPU subdivision evaluation tests: a fixture that owns render buffers, wrappers that
 * cook assets, initialise buffers and run a render graph to completion, and CPU references in
 * double precision that the read-back GPU buffers are held to. A test cooks an asset, initialises
 * buffers from it, records its passes through ExecuteGraph, then reads every output buffer with
 * ReadEvaluatedLevel. The matchers compare that snapshot with normals and tangents recomputed from
 * the GPU's own positions, so each check isolates one stage from errors in the stages before it.
 * Mismatches are counted, and the first five are listed in the failure message.
 */
#include "SubdivGpuEvalTestSupport.h"

#include "RenderGraphBuilder.h"
#include "SubdivCookedAsset.h"
#include "SubdivCpuEvaluator.h"
#include "UObject/Package.h"
#include "UObject/UObjectGlobals.h"
#include "Tests/RHITestControl.h"

#include <cmath>

namespace
{
	/** Welded normals: float sums in any order on the GPU against double sums here. */
	constexpr double NormalAngleTolerance = 1e-3;
	/** A packed component rounds to the nearest 1/127; the GPU's float direction may sit across a rounding edge. */
	constexpr double PackedTolerance = 1.01 / 127.0;
}

// Buffers are released only while the RHI is up, and they are destroyed and removed before the
// base fixture's own teardown runs.
void FSubdivRenderBuffersGpuTest::TearDown()
{
	if (IsRHIInitialized())
	{
		for (TUniquePtr<FSubdivRenderBuffers>& Buffers : OwnedBuffers)
		{
			Buffers->Release();
		}
	}
	OwnedBuffers.Empty();
	FSubdivGpuTest::TearDown();
}

FSubdivRenderBuffers& FSubdivRenderBuffersGpuTest::MakeBuffers()
{
	// The fixture keeps ownership. The returned reference stays valid when more buffers are made,
	// because growing the array moves only the unique pointers, not the objects.
	return *OwnedBuffers.Add_GetRef(MakeUnique<FSubdivRenderBuffers>());
}

std::string ToStdString(const FString& Text)
{
	return TCHAR_TO_UTF8(*Text);
}

TArray<FVector3f> ReadRenderPositions(const FSubdivRenderBuffers& Buffers, int32 Index)
{
	// Index picks one of the render position buffers, and the read expects that buffer to rest in
	// an SRV state.
	return ReadBackGpuBufferAs<FVector3f>(Buffers.RenderPosBuffers[Index], ERHIAccess::SRVMask);
}

void ExecuteGraph(TFunctionRef<void(FRDGBuilder&)> Record)
{
	FRDGBuilder GraphBuilder(FRHICommandListImmediate::Get());
	Record(GraphBuilder);
	GraphBuilder.Execute();
	// The flush waits for the GPU, so a read-back right after this call sees the graph's results.
	FRHICommandListImmediate::Get().SubmitCommandsAndFlushGPU();
}

void InitBuffers(FSubdivRenderBuffers& Buffers, const USubdivInfo* Info, int32 Level)
{
	Buffers.InitResources(FRHICommandListImmediate::Get(), Info, Level);
	// Flushing here means later passes and reads find the buffers already filled.
	FRHICommandListImmediate::Get().SubmitCommandsAndFlushGPU();
}

TArray<FVector3f> EvaluateStencilsOnCpu(const USubdivInfo& Info, int32 Level, const TArray<FVector3f>& Cage)
{
	TArray<FVector3f> Points;
	if (!FSubdivCpuEvaluator::EvalLevelPoints(Info, Level, Cage, Points))
	{
		// This is a non-fatal failure: the test goes on and receives whatever Points holds.
		ADD_FAILURE() << "level " << Level << " cannot be evaluated on the CPU from a cage of " << Cage.Num() << " points";
	}
	return Points;
}

testing::AssertionResult CookLevels(const FSubdivCage& Cage, int32 MaxLevel, TArray<SubdivCookedLevel>& OutLevels)
{
	FString Error;
	if (!BuildAllLevels(Cage, MaxLevel, OutLevels, Error))
	{
		return testing::AssertionFailure() << "cook refused: " << ToStdString(Error);
	}
	return testing::AssertionSuccess();
}

TArray<FVector3d> AccumulateNormalsOnCpu(const TArray<FVector3f>& Positions, const TArray<int32>& Triangles, int32 NumVerts)
{
	TArray<FVector3d> Sums;
	Sums.Init(FVector3d::ZeroVector, NumVerts);
	// Only whole triangles are read: with 7 indices the loop takes 0-2 and 3-5 and leaves index 6
	// alone.
	for (int32 Triangle = 0; Triangle + 2 < Triangles.Num(); Triangle += 3)
	{
		const FVector3d P0 = ToDouble(Positions[Triangles[Triangle]]);
		const FVector3d P1 = ToDouble(Positions[Triangles[Triangle + 1]]);
		const FVector3d P2 = ToDouble(Positions[Triangles[Triangle + 2]]);
		// The cross product's length is twice the triangle's area, so adding it unnormalised
		// weights each face by area. Its direction follows the winding order.
		const FVector3d Face = FVector3d::CrossProduct(P1 - P0, P2 - P0);
		for (int32 Corner = 0; Corner < 3; ++Corner)
		{
			Sums[Triangles[Triangle + Corner]] += Face;
		}
	}
	for (FVector3d& Sum : Sums)
	{
		Sum = Sum.GetSafeNormal(0.0);
	}
	return Sums;
}

FCpuTangentSums AccumulateTangentsOnCpu(const TArray<FVector3f>& Positions, const TArray<FVector2f>& UVs, const TArray<int32>& Triangles)
{
	FCpuTangentSums Sums;
	Sums.Tangent.Init(FVector3d::ZeroVector, Positions.Num());
	Sums.Bitangent.Init(FVector3d::ZeroVector, Positions.Num());
	for (int32 Triangle = 0; Triangle + 2 < Triangles.Num(); Triangle += 3)
	{
		const int32 I0 = Triangles[Triangle];
		const int32 I1 = Triangles[Triangle + 1];
		const int32 I2 = Triangles[Triangle + 2];
		const FVector3d E1 = ToDouble(Positions[I1]) - ToDouble(Positions[I0]);
		const FVector3d E2 = ToDouble(Positions[I2]) - ToDouble(Positions[I0]);
		const double Du1 = double(UVs[I1].X) - UVs[I0].X;
		const double Dv1 = double(UVs[I1].Y) - UVs[I0].Y;
		const double Du2 = double(UVs[I2].X) - UVs[I0].X;
		const double Dv2 = double(UVs[I2].Y) - UVs[I0].Y;
		const double Determinant = Du1 * Dv2 - Du2 * Dv1;
		// This is the determinant of the two UV edges. When it is near zero the UVs are collinear
		// or coincident, the tangent is undefined, and the triangle adds nothing. For UVs (0,0),
		// (1,0), (2,0) it is 1*0 - 2*0 = 0.
		if (std::abs(Determinant) <= 1e-12)
		{
			continue;
		}
		const double R = 1.0 / Determinant;
		// Solves E1 = Du1 T + Dv1 B and E2 = Du2 T + Dv2 B for T and B. With UVs (0,0), (1,0),
		// (0,1) the determinant is 1, so T = E1 and B = E2.
		const FVector3d Tangent = (E1 * Dv2 - E2 * Dv1) * R;
		const FVector3d Bitangent = (E2 * Du1 - E1 * Du2) * R;
		// Each corner gets the unnormalised vectors, so triangles with more position area per unit
		// of UV area weigh more.
		for (const int32 Corner : {I0, I1, I2})
		{
			Sums.Tangent[Corner] += Tangent;
			Sums.Bitangent[Corner] += Bitangent;
		}
	}
	return Sums;
}

TArray<FTangentReference> ComputeTangentsOnCpu(const TArray<FVector3f>& RenderPositions, const TArray<FVector2f>& RenderUVs,
	const TArray<int32>& Triangles, const TArray<FVector3f>& RenderNormals)
{
	const FCpuTangentSums Sums = AccumulateTangentsOnCpu(RenderPositions, RenderUVs, Triangles);

	TArray<FTangentReference> References;
	References.SetNum(RenderPositions.Num());
	for (int32 Vertex = 0; Vertex < RenderPositions.Num(); ++Vertex)
	{
		// The normal is made unit length in double first, because the projection below removes the
		// normal's component only when N is unit length.
		const FVector3d N = ToDouble(RenderNormals[Vertex]).GetSafeNormal(0.0);
		const FVector3d& T = Sums.Tangent[Vertex];
		FTangentReference& Reference = References[Vertex];
		// Gram-Schmidt step: the tangent sum minus its component along the normal.
		Reference.Projected = T - N * FVector3d::DotProduct(N, T);
		Reference.Bitangent = Sums.Bitangent[Vertex];
		// Positive when B lies on the same side as N x T', negative for a mirrored UV mapping.
		Reference.HandednessValue = FVector3d::DotProduct(FVector3d::CrossProduct(N, Reference.Projected), Reference.Bitangent);
		// Float sums on the GPU against double sums here: hold the GPU only where neither the
		// direction nor the sign hangs on the last bits.
		const double ProjectedSize = Reference.Projected.Size();
		// Three conditions must hold. T' keeps more than a thousandth of T's length, so T was not
		// almost along the normal. T' is not practically zero. The handedness value exceeds a
		// thousandth of |T'| |B|, so B is not almost in the plane of N and T'.
		Reference.bDecisive = ProjectedSize > 1e-3 * T.Size() && ProjectedSize > 1e-9
			&& std::abs(Reference.HandednessValue) > 1e-3 * ProjectedSize * Reference.Bitangent.Size();
	}
	return References;
}

int32 PackComponent(double Component)
{
	// lround rounds halves away from zero: 0.5 gives 63.5 and then 64, and -0.5 gives -64.
	// Anything beyond 1 clamps to 127.
	return int32(std::lround(FMath::Clamp(Component, -1.0, 1.0) * 127.0));
}

double AngleBetween(const FVector3d& A, const FVector3d& B)
{
	const double Sizes = A.Size() * B.Size();
	// The negated comparison also catches a NaN size. Returning pi, the largest angle, makes any
	// tolerance check fail.
	if (!(Sizes > 0.0))
	{
		return UE_DOUBLE_PI;
	}
	// atan2 of |A x B| and A . B stays accurate for tiny angles, where acos does not.
	return std::atan2(FVector3d::CrossProduct(A, B).Size(), FVector3d::DotProduct(A, B));
}

FVector3d ToDouble(const FVector3f& Value)
{
	return FVector3d(Value.X, Value.Y, Value.Z);
}

testing::AssertionResult PositionsMatch(const TArray<FVector3f>& Actual, const TArray<FVector3f>& Expected, double RelativeTolerance, double AbsoluteFloor)
{
	// A size mismatch fails at once, before any element is indexed.
	if (Actual.Num() != Expected.Num())
	{
		return testing::AssertionFailure() << Actual.Num() << " positions, expected " << Expected.Num();
	}
	int32 NumBad = 0;
	testing::AssertionResult Failure = testing::AssertionFailure();
	for (int32 Index = 0; Index < Actual.Num(); ++Index)
	{
		for (int32 Axis = 0; Axis < 3; ++Axis)
		{
			const double Want = Expected[Index][Axis];
			const double Got = Actual[Index][Axis];
			// Each component gets the larger of the floor and the relative bound. With a relative
			// 1e-5 and a floor of 1e-4, an expected 1000 allows 0.01 and an expected 0.001 allows
			// 1e-4.
			if (std::abs(Got - Want) > FMath::Max(AbsoluteFloor, RelativeTolerance * std::abs(Want)))
			{
				// Every miss is counted, but only the first five are written out.
				if (++NumBad <= 5)
				{
					Failure << "\n  vertex " << Index << " axis " << Axis << ": " << Got << " expected " << Want;
				}
			}
		}
	}
	return NumBad == 0 ? testing::AssertionSuccess() : (Failure << "\n  " << NumBad << " components off");
}

FEvaluatedLevel ReadEvaluatedLevel(const FSubdivRenderBuffers& Buffers, int32 CurrentIndex)
{
	FEvaluatedLevel Level;
	// Each read names the state its buffer rests in: welded buffers and render normals in
	// SRVCompute, render positions and packed tangents in SRVMask.
	Level.WeldedPositions = ReadBackGpuBufferAs<FVector3f>(Buffers.WeldedPosBuffer, ERHIAccess::SRVCompute);
	Level.WeldedNormals = ReadBackGpuBufferAs<FVector3f>(Buffers.WeldedNormalBuffer, ERHIAccess::SRVCompute);
	Level.RenderPositions = ReadRenderPositions(Buffers, CurrentIndex);
	Level.RenderNormals = ReadBackGpuBufferAs<FVector3f>(Buffers.RenderNormalBuffer, ERHIAccess::SRVCompute);
	Level.TangentX = ReadBackGpuBufferAs<uint32>(Buffers.TangentXBuffer, ERHIAccess::SRVMask);
	Level.TangentZ = ReadBackGpuBufferAs<uint32>(Buffers.TangentZBuffer, ERHIAccess::SRVMask);
	return Level;
}

testing::AssertionResult NormalsMatch(const FEvaluatedLevel& Evaluated, const TArray<int32>& Triangles, bool bFlipped)
{
	// The reference is accumulated from the GPU's own welded positions, so the comparison tests
	// the normal pass alone and not position error.
	const TArray<FVector3d> Reference = AccumulateNormalsOnCpu(Evaluated.WeldedPositions, Triangles, Evaluated.WeldedPositions.Num());
	if (Evaluated.WeldedNormals.Num() != Reference.Num())
	{
		return testing::AssertionFailure() << Evaluated.WeldedNormals.Num() << " normals for " << Reference.Num() << " points";
	}
	int32 NumBad = 0;
	int32 NumCompared = 0;
	testing::AssertionResult Failure = testing::AssertionFailure();
	for (int32 Point = 0; Point < Reference.Num(); ++Point)
	{
		// Points with a zero reference are skipped and are not counted.
		if (Reference[Point].IsZero())
		{
			continue;
		}
		++NumCompared;
		const FVector3d Normal = ToDouble(Evaluated.WeldedNormals[Point]);
		// With bFlipped the GPU normal is held to the negated reference.
		const double Angle = AngleBetween(Normal, bFlipped ? -Reference[Point] : Reference[Point]);
		// Besides matching direction, each normal must be unit length within 1e-3.
		if (Angle > NormalAngleTolerance || std::abs(Normal.Size() - 1.0) > 1e-3)
		{
			if (++NumBad <= 5)
			{
				Failure << "\n  point " << Point << ": angle " << Angle << ", length " << Normal.Size();
			}
		}
	}
	// Guards against a pass with nothing compared, for example when no triangle is given.
	if (NumCompared == 0)
	{
		return testing::AssertionFailure() << "no normal to compare";
	}
	return NumBad == 0 ? testing::AssertionSuccess() : (Failure << "\n  " << NumBad << " of " << NumCompared << " normals off");
}

testing::AssertionResult UnweldedGatherMatches(const FEvaluatedLevel& Evaluated, const TArray<int32>& RenderVertToPoint)
{
	if (Evaluated.RenderPositions.Num() != RenderVertToPoint.Num() || Evaluated.RenderNormals.Num() != RenderVertToPoint.Num())
	{
		return testing::AssertionFailure() << "render buffers of " << Evaluated.RenderPositions.Num() << " and " << Evaluated.RenderNormals.Num()
										   << " vertices for " << RenderVertToPoint.Num();
	}
	for (int32 Vertex = 0; Vertex < RenderVertToPoint.Num(); ++Vertex)
	{
		const int32 Point = RenderVertToPoint[Vertex];
		// Equality is exact because the gather copies values and does no arithmetic, so any
		// difference means a wrong source point.
		if (Evaluated.RenderPositions[Vertex] != Evaluated.WeldedPositions[Point] || Evaluated.RenderNormals[Vertex] != Evaluated.WeldedNormals[Point])
		{
			return testing::AssertionFailure() << "render vertex " << Vertex << " differs from point " << Point;
		}
	}
	return testing::AssertionSuccess();
}

testing::AssertionResult PackedNormalsMatch(const FEvaluatedLevel& Evaluated)
{
	const int32 NumVerts = Evaluated.RenderNormals.Num();
	if (Evaluated.TangentX.Num() != NumVerts || Evaluated.TangentZ.Num() != NumVerts)
	{
		return testing::AssertionFailure() << "tangent buffers of " << Evaluated.TangentX.Num() << " and " << Evaluated.TangentZ.Num()
										   << " words for " << NumVerts << " render vertices";
	}
	for (int32 Vertex = 0; Vertex < NumVerts; ++Vertex)
	{
		const uint32 WordX = Evaluated.TangentX[Vertex];
		const uint32 WordZ = Evaluated.TangentZ[Vertex];
		const FVector3d Normal = ToDouble(Evaluated.RenderNormals[Vertex]).GetSafeNormal(0.0);
		for (int32 Axis = 0; Axis < 3; ++Axis)
		{
			// The byte GetPackedTangentByte reads for this axis may differ by one step from
			// PackComponent of the renormalised normal. This allows for rounding on either side of
			// a half step.
			if (std::abs(GetPackedTangentByte(WordZ, Axis) - PackComponent(Normal[Axis])) > 1)
			{
				return testing::AssertionFailure() << "render vertex " << Vertex << ": TangentZ " << std::hex << WordZ << std::dec
												   << " does not pack the normal (" << Normal.X << ", " << Normal.Y << ", " << Normal.Z << ")";
			}
		}
		const int32 Handedness = GetPackedTangentByte(WordX, 3);
		// The fourth byte of TangentX must be exactly +127 or -127, and TangentZ's fourth byte
		// must equal it.
		if (std::abs(Handedness) != 127 || GetPackedTangentByte(WordZ, 3) != Handedness)
		{
			return testing::AssertionFailure() << "render vertex " << Vertex << ": fourth bytes " << Handedness << " and " << GetPackedTangentByte(WordZ, 3)
											   << " are not one handedness of +-127";
		}
	}
	return testing::AssertionSuccess();
}

testing::AssertionResult TangentsMatch(const FEvaluatedLevel& Evaluated, const TArray<FVector2f>& RenderUVs, const TArray<int32>& Triangles,
	FTangentSummary& OutSummary)
{
	// A packed normal failure is returned as it is, before any tangent is compared.
	const testing::AssertionResult Packed = PackedNormalsMatch(Evaluated);
	if (!Packed)
	{
		return Packed;
	}
	const TArray<FTangentReference> Reference = ComputeTangentsOnCpu(Evaluated.RenderPositions, RenderUVs, Triangles, Evaluated.RenderNormals);
	int32 NumBad = 0;
	testing::AssertionResult Failure = testing::AssertionFailure();
	for (int32 Vertex = 0; Vertex < Reference.Num(); ++Vertex)
	{
		const FTangentReference& Expected = Reference[Vertex];
		if (!Expected.bDecisive)
		{
			continue;
		}
		// The summary is added to, not reset, so counts carry over from earlier calls and the
		// check after the loop sees the running total.
		++OutSummary.NumDecisive;
		OutSummary.NumNegative += Expected.HandednessValue < 0.0 ? 1 : 0;
		const uint32 WordX = Evaluated.TangentX[Vertex];
		const FVector3d Tangent = Expected.Projected.GetSafeNormal(0.0);
		const FVector4f Decoded = DecodePackedTangent(WordX);
		// Handedness is compared by sign only, because HandednessValue is an unnormalised product.
		const bool bSignMatches = (Decoded.W < 0.0f) == (Expected.HandednessValue < 0.0);
		// Each decoded component must lie within one packing step plus one percent of the
		// normalised CPU tangent.
		const bool bDirectionMatches = std::abs(Decoded.X - Tangent.X) <= PackedTolerance && std::abs(Decoded.Y - Tangent.Y) <= PackedTolerance
			&& std::abs(Decoded.Z - Tangent.Z) <= PackedTolerance;
		if ((!bSignMatches || !bDirectionMatches) && ++NumBad <= 5)
		{
			Failure << "\n  render vertex " << Vertex << ": TangentX " << std::hex << WordX << std::dec << " decodes to (" << Decoded.X << ", "
					<< Decoded.Y << ", " << Decoded.Z << ", " << Decoded.W << "), the CPU has (" << Tangent.X << ", " << Tangent.Y << ", "
					<< Tangent.Z << ") with handedness value " << Expected.HandednessValue;
		}
	}
	if (OutSummary.NumDecisive == 0)
	{
		return testing::AssertionFailure() << "no render vertex has a decisive tangent";
	}
	return NumBad == 0 ? testing::AssertionSuccess() : (Failure << "\n  " << NumBad << " render vertices off");
}

TArray<int32> CompactTriangles(const TArray<int32>& Triangles, TArray<int32>& OutKept)
{
	// Example: Triangles {5, 2, 5, 9} with an empty OutKept give {0, 1, 0, 2} and OutKept {5, 2,
	// 9}. OutKept is appended to, so new indices start at its current count.
	TMap<int32, int32> NewIndices;
	TArray<int32> Compact;
	for (const int32 Index : Triangles)
	{
		const int32* Known = NewIndices.Find(Index);
		const int32 NewIndex = Known ? *Known : OutKept.Num();
		if (!Known)
		{
			NewIndices.Add(Index, NewIndex);
			OutKept.Add(Index);
		}
		Compact.Add(NewIndex);
	}
	return Compact;
}

USubdivInfo* CookTransientAsset(const FSubdivCage& Cage, int32 MaxLevel, const TCHAR* NamePrefix)
{
	// Counts across all calls in the process, so each asset gets its own name. The increment comes
	// first, so the first name is NamePrefix1.
	static int32 Serial = 0;
	FString Error;
	USubdivInfo* Info = MakeCookedAsset(Cage, MaxLevel, GetTransientPackage(), *FString::Printf(TEXT("%s%d"), NamePrefix, ++Serial), Error);
	// A non-fatal check: on a refused cook the caller gets null and the test goes on.
	EXPECT_NE(Info, nullptr) << ToStdString(Error);
	return Info;
}
