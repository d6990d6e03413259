#include "Cook/SubdivStencilCook.h"

#include "Cook/SubdivCageValidation.h"
#include "Cook/SubdivCookMemory.h"
#include "Cook/SubdivLevelRenderData.h"

#include "Misc/SlowTask.h"
#include "SubdivCpuEvaluator.h"
#include "SubdivProcessMemory.h"

#include <opensubdiv/far/stencilTable.h>
#include <opensubdiv/far/stencilTableFactory.h>
#include <opensubdiv/far/topologyDescriptor.h>
#include <opensubdiv/far/topologyLevel.h>
#include <opensubdiv/far/topologyRefiner.h>
#include <opensubdiv/far/topologyRefinerFactory.h>

#include <algorithm>
#include <new>
#include <vector>

#define LOCTEXT_NAMESPACE "SubdivStencilCook"

namespace Far = OpenSubdiv::Far;
namespace Sdc = OpenSubdiv::Sdc;

// The single-precision factory proper: the float-named wrapper downcasts its result to a type the
// table was never created as.
using FStencilTable = Far::StencilTableReal<float>;
using FStencilTableFactory = Far::StencilTableFactoryReal<float>;

namespace
{
	/** Seconds a cook runs before its progress is shown: quicker cooks finish before a display would help. */
	constexpr float CookProgressDelaySeconds = 1.0f;

	FText MakeLevelProgressText(int32 Level, int32 MaxLevel)
	{
		return FText::Format(LOCTEXT("CookingLevel", "Cooking level {0} of {1}..."), Level, MaxLevel);
	}

	using FRefinerFactory = Far::TopologyRefinerFactory<Far::TopologyDescriptor>;

	TUniquePtr<Far::TopologyRefiner> CreateRefiner(const FSubdivCage& Cage)
	{
		Far::TopologyDescriptor Descriptor;
		Descriptor.numVertices = Cage.Positions.Num();
		Descriptor.numFaces = Cage.VertsPerFace.Num();
		Descriptor.numVertsPerFace = Cage.VertsPerFace.GetData();
		Descriptor.vertIndicesPerFace = Cage.FaceVertexIndices.GetData();
		Descriptor.isLeftHanded = false;

		// Outlives the factory call, which reads the channel through the descriptor.
		Far::TopologyDescriptor::FVarChannel UVChannel;
		if (HasCookableUVs(Cage))
		{
			UVChannel.numValues = Cage.UVValues.Num();
			UVChannel.valueIndices = Cage.FaceVertexUVIndices.GetData();
			Descriptor.numFVarChannels = 1;
			Descriptor.fvarChannels = &UVChannel;
		}

		Sdc::Options SchemeOptions;
		SchemeOptions.SetVtxBoundaryInterpolation(Sdc::Options::VTX_BOUNDARY_EDGE_ONLY);
		SchemeOptions.SetFVarLinearInterpolation(Sdc::Options::FVAR_LINEAR_CORNERS_ONLY);
		SchemeOptions.SetCreasingMethod(Sdc::Options::CREASE_UNIFORM);
		SchemeOptions.SetTriangleSubdivision(Sdc::Options::TRI_SUB_CATMARK);
		FRefinerFactory::Options Options(Sdc::SCHEME_CATMARK, SchemeOptions);
		Options.validateFullTopology = false;
		return TUniquePtr<Far::TopologyRefiner>(FRefinerFactory::Create(Descriptor, Options));
	}

	void RefineToLevel(Far::TopologyRefiner& Refiner, int32 MaxLevel)
	{
		Far::TopologyRefiner::UniformOptions Options(MaxLevel);
		Options.orderVerticesFromFacesFirst = false;
		// Render data reads the last level's face-varying values and face relations.
		Options.fullTopologyInLastLevel = true;
		Refiner.RefineUniform(Options);
	}

	/** Level-to-level stencils of levels 1..MaxLevel, one level after the other, in one table. */
	TUniquePtr<const FStencilTable> CreateVertexStencilTable(const Far::TopologyRefiner& Refiner, int32 MaxLevel)
	{
		FStencilTableFactory::Options Options;
		Options.interpolationMode = FStencilTableFactory::INTERPOLATE_VERTEX;
		Options.generateOffsets = true;
		Options.generateControlVerts = false;
		Options.generateIntermediateLevels = true;
		Options.factorizeIntermediateLevels = false;
		Options.maxLevel = static_cast<unsigned int>(MaxLevel);
		Options.fvarChannel = 0;
		return TUniquePtr<const FStencilTable>(FStencilTableFactory::Create(Refiner, Options));
	}

	/** Position of each level's first stencil in the vertex table; entry MaxLevel + 1 is the table's expected size. */
	void ComputeLevelOffsets(const Far::TopologyRefiner& Refiner, int32 MaxLevel, TArray<int32>& OutLevelOffsets)
	{
		OutLevelOffsets.SetNumZeroed(MaxLevel + 2);
		for (int32 Level = 1; Level <= MaxLevel; ++Level)
		{
			OutLevelOffsets[Level + 1] = OutLevelOffsets[Level] + Refiner.GetLevel(Level).GetNumVertices();
		}
	}

	/** Counts of the stencils [FirstStencil, FirstStencil + NumOutVerts) and their running offsets from 0. */
	void CopyStencilCounts(const FStencilTable& Table, int32 FirstStencil, SubdivCookedLevel& OutLevel)
	{
		const int32* Sizes = Table.GetSizes().data() + FirstStencil;
		OutLevel.StencilCounts.SetNumUninitialized(OutLevel.NumOutVerts);
		OutLevel.StencilOffsets.SetNumUninitialized(OutLevel.NumOutVerts);
		FMemory::Memcpy(OutLevel.StencilCounts.GetData(), Sizes, sizeof(int32) * static_cast<SIZE_T>(OutLevel.NumOutVerts));
		int32* Offsets = OutLevel.StencilOffsets.GetData();
		int32 RunningOffset = 0;
		for (int32 Vert = 0; Vert < OutLevel.NumOutVerts; ++Vert)
		{
			Offsets[Vert] = RunningOffset;
			RunningOffset += Sizes[Vert];
		}
	}

	/**
	 * Copies the entries of the level's stencils from the table, each stencil from the table's own
	 * offset. Stencils the table stores back to back go in one copy, which is all of them when the
	 * table has no gaps.
	 */
	void CopyStencilEntries(const FStencilTable& Table, int32 FirstStencil, SubdivCookedLevel& InOutLevel)
	{
		const Far::Index* TableOffsets = Table.GetOffsets().data() + FirstStencil;
		const Far::Index* Indices = Table.GetControlIndices().data();
		const float* Weights = Table.GetWeights().data();
		const int32* Offsets = InOutLevel.StencilOffsets.GetData();
		// The stencils from RunStart up to the entry RunEntryEnd of the level's arrays.
		const auto CopyRun = [&](int32 RunStart, int32 RunEntryEnd) {
			const SIZE_T Count = static_cast<SIZE_T>(RunEntryEnd - Offsets[RunStart]);
			FMemory::Memcpy(InOutLevel.StencilIndices.GetData() + Offsets[RunStart], Indices + TableOffsets[RunStart], sizeof(int32) * Count);
			FMemory::Memcpy(InOutLevel.StencilWeights.GetData() + Offsets[RunStart], Weights + TableOffsets[RunStart], sizeof(float) * Count);
		};
		int32 RunStart = 0;
		for (int32 Vert = 1; Vert < InOutLevel.NumOutVerts; ++Vert)
		{
			// In 64 bits: the comparison must hold for any offsets the table holds.
			if (int64(TableOffsets[Vert]) - TableOffsets[RunStart] != int64(Offsets[Vert]) - Offsets[RunStart])
			{
				CopyRun(RunStart, Offsets[Vert]);
				RunStart = Vert;
			}
		}
		if (InOutLevel.NumOutVerts > 0)
		{
			CopyRun(RunStart, InOutLevel.StencilIndices.Num());
		}
	}

	/**
	 * Whether every stencil index lies in [0, NumPreviousVerts): one pass over all of them, and only
	 * on a failure a second one to name the first offender.
	 */
	bool AreStencilIndicesInRange(int32 Level, int32 NumPreviousVerts, const SubdivCookedLevel& InLevel, FString& OutError)
	{
		const int32* Indices = InLevel.StencilIndices.GetData();
		const int32 NumEntries = InLevel.StencilIndices.Num();
		// As unsigned, a negative index is above every level size, so one comparison covers both ends.
		uint32 Largest = 0;
		for (int32 Entry = 0; Entry < NumEntries; ++Entry)
		{
			Largest = std::max(Largest, static_cast<uint32>(Indices[Entry]));
		}
		if (NumEntries == 0 || Largest < static_cast<uint32>(NumPreviousVerts))
		{
			return true;
		}
		for (int32 Vert = 0; Vert < InLevel.NumOutVerts; ++Vert)
		{
			const int32 First = InLevel.StencilOffsets[Vert];
			for (int32 Entry = First; Entry < First + InLevel.StencilCounts[Vert]; ++Entry)
			{
				if (Indices[Entry] < 0 || Indices[Entry] >= NumPreviousVerts)
				{
					OutError = FString::Printf(TEXT("L%d vert %d stencil index %d outside previous level [0,%d)"), Level, Vert, Indices[Entry],
						NumPreviousVerts);
					return false;
				}
			}
		}
		return true;
	}

	/** Copies the stencils [FirstStencil, FirstStencil + NumOutVerts) of Table into OutLevel, without gaps. */
	bool CopyLevelStencils(const FStencilTable& Table, int32 Level, int32 FirstStencil, int32 NumPreviousVerts,
		SubdivCookedLevel& OutLevel, FString& OutError)
	{
		CopyStencilCounts(Table, FirstStencil, OutLevel);
		const std::vector<int>& Sizes = Table.GetSizes();
		const std::vector<Far::Index>& Offsets = Table.GetOffsets();
		const std::vector<Far::Index>& Indices = Table.GetControlIndices();
		const std::vector<float>& Weights = Table.GetWeights();

		int64 BlockEnd = 0;
		for (int32 Vert = 0; Vert < OutLevel.NumOutVerts; ++Vert)
		{
			BlockEnd = std::max<int64>(BlockEnd, static_cast<int64>(Offsets[FirstStencil + Vert]) + Sizes[FirstStencil + Vert]);
		}
		if (BlockEnd > static_cast<int64>(Indices.size()) || BlockEnd > static_cast<int64>(Weights.size()))
		{
			OutError = FString::Printf(TEXT("L%d stencil block ends at %d, table has %d indices / %d weights"), Level,
				static_cast<int32>(BlockEnd), static_cast<int32>(Indices.size()), static_cast<int32>(Weights.size()));
			return false;
		}

		const int32 NumEntries = OutLevel.NumOutVerts > 0 ? OutLevel.StencilOffsets.Last() + OutLevel.StencilCounts.Last() : 0;
		OutLevel.StencilIndices.SetNumUninitialized(NumEntries);
		OutLevel.StencilWeights.SetNumUninitialized(NumEntries);
		CopyStencilEntries(Table, FirstStencil, OutLevel);
		return AreStencilIndicesInRange(Level, NumPreviousVerts, OutLevel, OutError);
	}

	/** Positions of a level from those of the level below, through the level's own stencils. */
	void EvaluateLevelPositions(const TArray<FVector3f>& PreviousPositions, SubdivCookedLevel& InOutLevel)
	{
		InOutLevel.RefLimitPositions.SetNumUninitialized(InOutLevel.NumOutVerts);
		FSubdivCpuEvaluator::EvalStencils(PreviousPositions.GetData(), InOutLevel.RefLimitPositions.GetData(),
			InOutLevel.StencilCounts.GetData(), InOutLevel.StencilOffsets.GetData(), InOutLevel.StencilIndices.GetData(),
			InOutLevel.StencilWeights.GetData(), 0, InOutLevel.NumOutVerts);
	}

	/** Levels 1..MaxLevel of a validated cage whose level 0 is built; MaxLevel >= 1. Enters one frame of SlowTask per level. */
	bool BuildRefinedLevels(const FSubdivCage& Cage, int32 MaxLevel, TArray<SubdivCookedLevel>& InOutLevels, FSlowTask& SlowTask,
		FString& OutError)
	{
		// OpenSubdiv refines and tabulates every level in one go, so that work is shown as part of level 1.
		SlowTask.EnterProgressFrame(1.0f, MakeLevelProgressText(1, MaxLevel));
		TUniquePtr<Far::TopologyRefiner> Refiner = CreateRefiner(Cage);
		if (!Refiner)
		{
			OutError = TEXT("refiner create failed");
			return false;
		}
		RefineToLevel(*Refiner, MaxLevel);

		TUniquePtr<const FStencilTable> Table = CreateVertexStencilTable(*Refiner, MaxLevel);
		if (!Table)
		{
			OutError = TEXT("stencil create failed");
			return false;
		}
		TArray<int32> LevelOffsets;
		ComputeLevelOffsets(*Refiner, MaxLevel, LevelOffsets);
		if (Table->GetNumStencils() != LevelOffsets[MaxLevel + 1])
		{
			OutError = FString::Printf(TEXT("stencil count %d != expected %d"), Table->GetNumStencils(), LevelOffsets[MaxLevel + 1]);
			return false;
		}

		FSubdivLevelRenderScratch Scratch;
		for (int32 Level = 1; Level <= MaxLevel; ++Level)
		{
			if (Level > 1)
			{
				SlowTask.EnterProgressFrame(1.0f, MakeLevelProgressText(Level, MaxLevel));
			}
			SubdivCookedLevel& Cooked = InOutLevels[Level];
			Cooked.NumOutVerts = LevelOffsets[Level + 1] - LevelOffsets[Level];
			const int32 NumPreviousVerts = InOutLevels[Level - 1].NumOutVerts;
			if (!CopyLevelStencils(*Table, Level, LevelOffsets[Level], NumPreviousVerts, Cooked, OutError))
			{
				return false;
			}
			if (Level == MaxLevel)
			{
				// Every stencil is copied out: the table's memory goes before the largest level's render data.
				Table.Reset();
			}
			// Above level 0 the render vertices are the level's face-varying values.
			const TArray<FVector2f>& ParentUVValues = Level == 1 ? Cage.UVValues : InOutLevels[Level - 1].RenderUVs;
			if (!BuildLevelRenderData(Cage, *Refiner, Level, ParentUVValues, Scratch, Cooked, OutError))
			{
				return false;
			}
			EvaluateLevelPositions(InOutLevels[Level - 1].RefLimitPositions, Cooked);
		}
		return true;
	}

	/**
	 * BuildRefinedLevels, with an allocation of OpenSubdiv's that fails (its vectors throw) turned into
	 * a refused cook; the levels built so far are freed on the way out. The refiner does not free a
	 * level it was refining when it throws, so CanHoldLevels refuses first whatever it can foresee.
	 */
	bool TryBuildRefinedLevels(const FSubdivCage& Cage, int32 MaxLevel, TArray<SubdivCookedLevel>& InOutLevels, FSlowTask& SlowTask,
		FString& OutError)
	{
		try
		{
			return BuildRefinedLevels(Cage, MaxLevel, InOutLevels, SlowTask, OutError);
		}
		catch (const std::bad_alloc&)
		{
			OutError = FString::Printf(TEXT("the cook to level %d was refused: OpenSubdiv ran out of memory while refining"), MaxLevel);
			return false;
		}
	}

	/** Refuses MaxLevel when the cook's memory, bounded from the cage, is more than the process can have. */
	bool CanHoldLevels(const FSubdivCage& Cage, int32 MaxLevel, const TArray<uint64>& CageEdges, FString& OutError)
	{
		TArray<FSubdivLevelSizes> Sizes;
		EstimateLevelSizes(Cage, MaxLevel, CageEdges, Sizes);
		return CanHoldCook(MaxLevel, EstimateCookMemory(Sizes), GetSubdivAvailableProcessMemory(), OutError);
	}
}

bool HasCookableUVs(const FSubdivCage& Cage)
{
	return Cage.UVValues.Num() > 0 && Cage.FaceVertexUVIndices.Num() == Cage.FaceVertexIndices.Num();
}

int32 GetCageFaceMaterial(const FSubdivCage& Cage, int32 Face)
{
	return Face < Cage.FaceMaterialIndices.Num() ? Cage.FaceMaterialIndices[Face] : 0;
}

bool IsCookableLevel(int32 MaxLevel, FString& OutError)
{
	if (MaxLevel < 0)
	{
		OutError = TEXT("negative MaxLevel");
		return false;
	}
	if (MaxLevel > MaxRefinementLevel)
	{
		OutError = FString::Printf(TEXT("MaxLevel %d is above %d, the highest level the refiner can hold"), MaxLevel, MaxRefinementLevel);
		return false;
	}
	return true;
}

bool BuildAllLevels(const FSubdivCage& Cage, int32 MaxLevel, TArray<SubdivCookedLevel>& OutLevels, FString& OutError)
{
	if (!IsCookableLevel(MaxLevel, OutError))
	{
		return false;
	}
	// OpenSubdiv trusts every index and count it is given: refuse what would overflow or corrupt it first.
	if (!ValidateCage(Cage, OutError))
	{
		return false;
	}
	TArray<uint64> CageEdges;
	if (MaxLevel > 0)
	{
		CollectCageEdges(Cage, CageEdges);
	}
	if ((MaxLevel > 0 && !ValidateRefinerLimits(Cage, CageEdges, OutError)) || !ValidateLevelSizes(Cage, MaxLevel, CageEdges, OutError)
		|| !CanHoldLevels(Cage, MaxLevel, CageEdges, OutError))
	{
		return false;
	}

	// Built aside and published whole, so that a failure leaves the caller's levels as they were.
	TArray<SubdivCookedLevel> Levels;
	Levels.SetNum(MaxLevel + 1);
	if (!BuildLevelZero(Cage, Levels[0], OutError))
	{
		return false;
	}
	FScopedSlowTask SlowTask(static_cast<float>(MaxLevel), LOCTEXT("CookingLevels", "Cooking subdivision levels"));
	SlowTask.MakeDialogDelayed(CookProgressDelaySeconds);
	if (MaxLevel > 0 && !TryBuildRefinedLevels(Cage, MaxLevel, Levels, SlowTask, OutError))
	{
		return false;
	}
	OutLevels = MoveTemp(Levels);
	OutError.Empty();
	return true;
}

#undef LOCTEXT_NAMESPACE
