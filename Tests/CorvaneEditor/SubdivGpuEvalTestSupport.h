#pragma once

// GPU evaluation tests: a validated Vulkan device, read-back of buffers at rest, and the CPU
// references the evaluated buffers are compared with.

#include "CoreMinimal.h"
#include "RHI.h"
#include "SubdivGpuTestSupport.h"
#include "SubdivInfo.h"
#include "SubdivRenderBuffers.h"
#include "Cook/SubdivStencilCook.h"
#include "Templates/Function.h"

#include <gtest/gtest.h>

#include <string>

/**
 * The kernels' GPU fixture (device, validation, shader folder, no RHI error left behind) plus the
 * render-buffer objects a test makes, released before the checks run.
 */
class FSubdivRenderBuffersGpuTest : public FSubdivGpuTest
{
protected:
	void TearDown() override;

	/** A new object, released at the end of the test if it was initialised. */
	FSubdivRenderBuffers& MakeBuffers();

private:
	TArray<TUniquePtr<FSubdivRenderBuffers>> OwnedBuffers;
};

std::string ToStdString(const FString& Text);

/** Cage cooked to MaxLevel into a new transient asset named after NamePrefix; null, with a test failure, when refused. */
USubdivInfo* CookTransientAsset(const FSubdivCage& Cage, int32 MaxLevel, const TCHAR* NamePrefix);

/** Render positions Index of Buffers, three floats per render vertex. */
TArray<FVector3f> ReadRenderPositions(const FSubdivRenderBuffers& Buffers, int32 Index);

/** Runs one graph with whatever Record adds, as a proxy's frame does. */
void ExecuteGraph(TFunctionRef<void(FRDGBuilder&)> Record);

/** Initialises Buffers on the immediate command list and waits for the GPU. */
void InitBuffers(FSubdivRenderBuffers& Buffers, const USubdivInfo* Info, int32 Level);

/** The points of Level of Info evaluated on the CPU from Cage; a level that cannot be evaluated fails the test. */
TArray<FVector3f> EvaluateStencilsOnCpu(const USubdivInfo& Info, int32 Level, const TArray<FVector3f>& Cage);

/** Levels 0 to MaxLevel of Cage; a refusal fails with the cook's message. */
testing::AssertionResult CookLevels(const FSubdivCage& Cage, int32 MaxLevel, TArray<SubdivCookedLevel>& OutLevels);

/** Unit area-weighted vertex normals of the triangles (double sums); zero where no triangle touches. */
TArray<FVector3d> AccumulateNormalsOnCpu(const TArray<FVector3f>& Positions, const TArray<int32>& Triangles, int32 NumVerts);

/** Per render vertex: the tangent and bitangent sums of every triangle with a usable UV mapping, in double. */
struct FCpuTangentSums
{
	TArray<FVector3d> Tangent;
	TArray<FVector3d> Bitangent;
};

FCpuTangentSums AccumulateTangentsOnCpu(const TArray<FVector3f>& Positions, const TArray<FVector2f>& UVs, const TArray<int32>& Triangles);

/** The UV tangent of one render vertex as the finalise step defines it, from the sums of every triangle. */
struct FTangentReference
{
	/** T' = T - N (N . T), the tangent made perpendicular to the normal; not normalised. */
	FVector3d Projected = FVector3d::ZeroVector;
	/** The bitangent sum B. */
	FVector3d Bitangent = FVector3d::ZeroVector;
	/** (N x T') . B: its sign is the handedness. */
	double HandednessValue = 0.0;
	/** The direction and the sign are both well defined, so a GPU result can be held to them. */
	bool bDecisive = false;
};

/** Tangent references of every render vertex from the evaluated positions and normals. */
TArray<FTangentReference> ComputeTangentsOnCpu(const TArray<FVector3f>& RenderPositions, const TArray<FVector2f>& RenderUVs,
	const TArray<int32>& Triangles, const TArray<FVector3f>& RenderNormals);

/** The signed byte a component packs to: round(clamp(c, -1, 1) x 127). */
int32 PackComponent(double Component);

/** Angle in radians between two directions; pi when either is zero. */
double AngleBetween(const FVector3d& A, const FVector3d& B);

FVector3d ToDouble(const FVector3f& Value);

/** Every component within RelativeTolerance of the expected value, or within AbsoluteFloor; the worst offenders are printed. */
testing::AssertionResult PositionsMatch(const TArray<FVector3f>& Actual, const TArray<FVector3f>& Expected, double RelativeTolerance, double AbsoluteFloor);

/** What one evaluation left in the buffers a draw reads. */
struct FEvaluatedLevel
{
	TArray<FVector3f> WeldedPositions;
	TArray<FVector3f> WeldedNormals;
	TArray<FVector3f> RenderPositions;
	TArray<FVector3f> RenderNormals;
	TArray<uint32> TangentX;
	TArray<uint32> TangentZ;
};

/** Everything of FEvaluatedLevel, with render positions CurrentIndex. */
FEvaluatedLevel ReadEvaluatedLevel(const FSubdivRenderBuffers& Buffers, int32 CurrentIndex);

/** Welded normals against the CPU's accumulation over the GPU's own positions, negated when flipped; unit length within 1e-3. */
testing::AssertionResult NormalsMatch(const FEvaluatedLevel& Evaluated, const TArray<int32>& Triangles, bool bFlipped);

/** Every render vertex is an exact copy of its welded point's position and normal. */
testing::AssertionResult UnweldedGatherMatches(const FEvaluatedLevel& Evaluated, const TArray<int32>& RenderVertToPoint);

struct FTangentSummary
{
	int32 NumDecisive = 0;
	int32 NumNegative = 0;
};

/**
 * Every render vertex's TangentZ packs its render normal, and TangentX and TangentZ carry the
 * same handedness in their fourth byte, as +-127.
 */
testing::AssertionResult PackedNormalsMatch(const FEvaluatedLevel& Evaluated);

/**
 * Packed tangents against the CPU's: the packed normals as above, and TangentX packs the
 * normalised T' with the CPU's handedness wherever direction and sign are decisive.
 */
testing::AssertionResult TangentsMatch(const FEvaluatedLevel& Evaluated, const TArray<FVector2f>& RenderUVs, const TArray<int32>& Triangles,
	FTangentSummary& OutSummary);

/** The elements Triangles use, renumbered in order of first use; OutKept lists their old indices. */
TArray<int32> CompactTriangles(const TArray<int32>& Triangles, TArray<int32>& OutKept);

template <typename ElementType>
TArray<ElementType> SelectElements(const TArray<ElementType>& Source, const TArray<int32>& Kept)
{
	TArray<ElementType> Selected;
	for (const int32 Index : Kept)
	{
		Selected.Add(Source[Index]);
	}
	return Selected;
}
