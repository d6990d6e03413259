/*
 * Helpers for the stencil-cook tests: CookCage runs the cook and turns a refusal or a wrong level
 * count into a gtest failure, and MakeReferenceRefiner builds a refiner straight from the same
 * cage with OpenSubdiv, giving an independent reference to compare cooked levels against.
 */
#include "SubdivStencilCookTestSupport.h"

#include <opensubdiv/far/topologyDescriptor.h>
#include <opensubdiv/far/topologyRefinerFactory.h>

namespace Far = OpenSubdiv::Far;
namespace Sdc = OpenSubdiv::Sdc;

::testing::AssertionResult CookCage(const FSubdivCage& Cage, int32 MaxLevel, TArray<SubdivCookedLevel>& OutLevels)
{
	FString Error;
	// BuildAllLevels reports a refusal by returning false with the reason in Error, which is
	// converted to UTF-8 so gtest can print it.
	if (!BuildAllLevels(Cage, MaxLevel, OutLevels, Error))
	{
		return ::testing::AssertionFailure() << "cook to level " << MaxLevel << " refused: " << ToUtf8(Error);
	}
	// A cook that succeeds but returns the wrong count still fails: cooking to level 2 must give
	// exactly 3 levels (0, 1 and 2), so callers can index OutLevels[MaxLevel].
	if (OutLevels.Num() != MaxLevel + 1)
	{
		return ::testing::AssertionFailure() << "cook to level " << MaxLevel << " gave " << OutLevels.Num() << " levels";
	}
	return ::testing::AssertionSuccess();
}

std::unique_ptr<Far::TopologyRefiner> MakeReferenceRefiner(const FSubdivCage& Cage, int32 MaxLevel)
{
	// UVs become a face-varying channel only when every face-vertex has a UV index; otherwise the
	// descriptor declares no channels and UVChannel goes unused.
	const bool bHasUVs = Cage.UVValues.Num() > 0 && Cage.FaceVertexUVIndices.Num() == Cage.FaceVertexIndices.Num();
	Far::TopologyDescriptor::FVarChannel UVChannel;
	UVChannel.numValues = Cage.UVValues.Num();
	UVChannel.valueIndices = Cage.FaceVertexUVIndices.GetData();

	Far::TopologyDescriptor Descriptor;
	Descriptor.numVertices = Cage.Positions.Num();
	Descriptor.numFaces = Cage.VertsPerFace.Num();
	Descriptor.numVertsPerFace = Cage.VertsPerFace.GetData();
	Descriptor.vertIndicesPerFace = Cage.FaceVertexIndices.GetData();
	Descriptor.numFVarChannels = bHasUVs ? 1 : 0;
	Descriptor.fvarChannels = bHasUVs ? &UVChannel : nullptr;

	// These scheme options define the reference; changing one here changes what every cooked level
	// is compared against.
	Sdc::Options Scheme;
	Scheme.SetVtxBoundaryInterpolation(Sdc::Options::VTX_BOUNDARY_EDGE_ONLY);
	Scheme.SetFVarLinearInterpolation(Sdc::Options::FVAR_LINEAR_CORNERS_ONLY);
	Scheme.SetCreasingMethod(Sdc::Options::CREASE_UNIFORM);
	Scheme.SetTriangleSubdivision(Sdc::Options::TRI_SUB_CATMARK);
	using FFactory = Far::TopologyRefinerFactory<Far::TopologyDescriptor>;
	std::unique_ptr<Far::TopologyRefiner> Refiner(FFactory::Create(Descriptor, FFactory::Options(Sdc::SCHEME_CATMARK, Scheme)));
	// Create returns null for a descriptor it rejects; refinement is then skipped and the null
	// pointer is returned for the caller to check.
	if (Refiner)
	{
		Far::TopologyRefiner::UniformOptions Uniform(MaxLevel);
		// Keeps the full topology of the finest level so its faces and edges can be queried, not
		// only its vertices.
		Uniform.fullTopologyInLastLevel = true;
		Refiner->RefineUniform(Uniform);
	}
	return Refiner;
}
