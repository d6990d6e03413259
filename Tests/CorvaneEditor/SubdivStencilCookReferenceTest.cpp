// Cooked levels against OpenSubdiv's own refinement of the same cage: positions and UVs by
// PrimvarRefiner, UVs against the per-level UV stencil tables earlier cooks evaluated them with,
// sizes against the estimates the cook refuses levels by.

#include "SubdivStencilCookTestSupport.h"

#include "Cook/SubdivCageValidation.h"

#include <opensubdiv/far/primvarRefiner.h>
#include <opensubdiv/far/stencilTable.h>
#include <opensubdiv/far/stencilTableFactory.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <sstream>
#include <vector>

namespace Far = OpenSubdiv::Far;

// The single-precision factory proper: the float-named wrapper downcasts its result to a type the
// table was never created as.
using FStencilTable = Far::StencilTableReal<float>;
using FStencilTableFactory = Far::StencilTableFactoryReal<float>;

namespace
{
	// The deepest level every test here cooks and refines to. Loops compare positions over levels
	// 0..3 and UVs over 1..3, so the reference refiner is always built to this same level.
	constexpr int32 ReferenceMaxLevel = 3;
	// Scaled by the extent passed to ExpectMatchesReference. A cage reaching 10 units allows an
	// absolute error of 1e-4. UVs pass an extent of 1.0, so they get exactly 1e-5.
	constexpr double RelativeTolerance = 1e-5;

	/** A primvar of any width in double precision, as PrimvarRefiner wants its values. */
	template <int Width>
	struct TReferenceValue
	{
		// Zero-initialised, so the cage values built by brace initialisation carry no stray
		// components.
		double Values[Width] = {};

		// Clear and AddWithWeight are the two members PrimvarRefiner uses on each destination
		// value. It clears the value, then adds every weighted source.
		void Clear() { std::fill(Values, Values + Width, 0.0); }
		void AddWithWeight(const TReferenceValue& Source, float Weight)
		{
			for (int Component = 0; Component < Width; ++Component)
			{
				// The weight arrives as float but the sum builds up in double. The reference
				// therefore rounds less than the cook's single-precision sums.
				Values[Component] += Weight * Source.Values[Component];
			}
		}
	};

	/** Reference values of every level 0..MaxLevel, interpolated one level at a time. */
	template <int Width, typename InterpolateType>
	std::vector<std::vector<TReferenceValue<Width>>> RefineLevelByLevel(std::vector<TReferenceValue<Width>> Base, int32 MaxLevel,
		const std::function<int(int32)>& NumValuesOfLevel, InterpolateType&& Interpolate)
	{
		// Level 0 is the cage values themselves, so Levels[L] lines up index for index with cooked
		// level L.
		std::vector<std::vector<TReferenceValue<Width>>> Levels{MoveTemp(Base)};
		for (int32 Level = 1; Level <= MaxLevel; ++Level)
		{
			// Sized to the refiner's count for this level before Interpolate runs, because
			// Interpolate writes through a raw pointer and needs every slot to exist.
			std::vector<TReferenceValue<Width>> Child(NumValuesOfLevel(Level));
			// Levels.back() is the level just produced. Each step therefore interpolates from
			// Level - 1 into Level, one level at a time.
			Interpolate(Level, Levels.back().data(), Child.data());
			Levels.push_back(MoveTemp(Child));
		}
		return Levels;
	}

	/**
	 * Compares Actual(i) with the reference value i within RelativeTolerance of the cage's extent;
	 * on failure lists the five worst entries.
	 */
	template <int Width, typename ActualType>
	void ExpectMatchesReference(const std::vector<TReferenceValue<Width>>& Reference, int32 NumActual, ActualType&& Actual,
		double Extent, const char* What)
	{
		// A size mismatch stops here, since Actual(Index) past the shorter side would read out of
		// range.
		ASSERT_EQ(NumActual, static_cast<int32>(Reference.size())) << What;
		std::vector<std::pair<double, int32>> Errors;
		for (int32 Index = 0; Index < NumActual; ++Index)
		{
			const TReferenceValue<Width> Value = Actual(Index);
			double Error = 0.0;
			for (int Component = 0; Component < Width; ++Component)
			{
				// An entry's error is its largest absolute component difference. For example,
				// cooked (1.0, 2.00002) against reference (1.0, 2.0) gives 2e-5.
				Error = std::max(Error, std::abs(Value.Values[Component] - Reference[Index].Values[Component]));
			}
			Errors.push_back({Error, Index});
		}
		// Sorted descending through reverse iterators, so the front is the worst entry; equal
		// errors put the higher index first.
		std::sort(Errors.rbegin(), Errors.rend());
		// Only the worst entry needs checking against the tolerance. An empty level passes without
		// further work.
		if (Errors.empty() || Errors.front().first <= RelativeTolerance * Extent)
		{
			return;
		}
		std::ostringstream Worst;
		// Lists at most five entries, or fewer if the level has fewer values.
		for (size_t Rank = 0; Rank < std::min<size_t>(5, Errors.size()); ++Rank)
		{
			const int32 Index = Errors[Rank].second;
			Worst << "\n  " << What << " " << Index << ": error " << Errors[Rank].first << ", cooked (";
			for (int Component = 0; Component < Width; ++Component)
			{
				// Actual is called again here rather than kept from the first pass, so it must
				// give the same value for the same index.
				Worst << (Component ? ", " : "") << Actual(Index).Values[Component];
			}
			Worst << "), reference (";
			for (int Component = 0; Component < Width; ++Component)
			{
				Worst << (Component ? ", " : "") << Reference[Index].Values[Component];
			}
			Worst << ")";
		}
		ADD_FAILURE() << "worst " << What << "s beyond " << RelativeTolerance << " x extent " << Extent << ":" << Worst.str();
	}

	double CageExtent(const FSubdivCage& Cage)
	{
		// Starting at 1.0 keeps the tolerance from shrinking for tiny cages. A cage inside the
		// unit cube gives 1.0, and one reaching x = -4 gives 4.0.
		double Extent = 1.0;
		for (const FVector3f& Position : Cage.Positions)
		{
			Extent = std::max({Extent, std::abs(double(Position.X)), std::abs(double(Position.Y)), std::abs(double(Position.Z))});
		}
		return Extent;
	}

	bool ShapeHasUVs(const FSubdivCage& Cage)
	{
		// UVs count only when there are values and exactly one UV index per face corner; anything
		// else is treated as a cage without UVs.
		return Cage.UVValues.Num() > 0 && Cage.FaceVertexUVIndices.Num() == Cage.FaceVertexIndices.Num();
	}
}

TEST(SubdivStencilCookReference, PositionsMatchPrimvarRefinerAtEveryLevel)
{
	for (const FSubdivTestShape& Shape : MakeSubdivTestShapes())
	{
		SCOPED_TRACE(Shape.Name);
		TArray<SubdivCookedLevel> Levels;
		ASSERT_TRUE(CookCage(Shape.Cage, ReferenceMaxLevel, Levels));
		// Built from the same cage and to the same level as the cook, so vertex and face-varying
		// indices of both sides correspond.
		const std::unique_ptr<Far::TopologyRefiner> Refiner = MakeReferenceRefiner(Shape.Cage, ReferenceMaxLevel);
		ASSERT_TRUE(Refiner);

		std::vector<TReferenceValue<3>> Cage;
		for (const FVector3f& Position : Shape.Cage.Positions)
		{
			// Positions are widened from float to double for the reference.
			Cage.push_back({{Position.X, Position.Y, Position.Z}});
		}
		const Far::PrimvarRefiner Primvars(*Refiner);
		const auto Reference = RefineLevelByLevel<3>(
			Cage, ReferenceMaxLevel,
			[&](int32 Level) { return Refiner->GetLevel(Level).GetNumVertices(); },
			[&](int32 Level, const TReferenceValue<3>* Source, TReferenceValue<3>* Destination) { Primvars.Interpolate(Level, Source, Destination); });

		for (int32 Level = 0; Level <= ReferenceMaxLevel; ++Level)
		{
			SCOPED_TRACE(testing::Message() << "level " << Level);
			// Level 0 is compared too, where the reference is the unrefined cage.
			const TArray<FVector3f>& Cooked = Levels[Level].RefLimitPositions;
			ExpectMatchesReference<3>(
				Reference[Level], Cooked.Num(),
				[&](int32 Vert) { return TReferenceValue<3>{{Cooked[Vert].X, Cooked[Vert].Y, Cooked[Vert].Z}}; },
				CageExtent(Shape.Cage), "vertex");
		}
	}
}

TEST(SubdivStencilCookReference, UVsMatchPrimvarRefinerAtEveryRefinedLevel)
{
	for (const FSubdivTestShape& Shape : MakeSubdivTestShapes())
	{
		if (!ShapeHasUVs(Shape.Cage))
		{
			continue;
		}
		SCOPED_TRACE(Shape.Name);
		TArray<SubdivCookedLevel> Levels;
		ASSERT_TRUE(CookCage(Shape.Cage, ReferenceMaxLevel, Levels));
		const std::unique_ptr<Far::TopologyRefiner> Refiner = MakeReferenceRefiner(Shape.Cage, ReferenceMaxLevel);
		ASSERT_TRUE(Refiner);

		std::vector<TReferenceValue<2>> CageUVs;
		for (const FVector2f& UV : Shape.Cage.UVValues)
		{
			CageUVs.push_back({{UV.X, UV.Y}});
		}
		const Far::PrimvarRefiner Primvars(*Refiner);
		// Face-varying channel 0 is the channel whose values are counted and interpolated here.
		const auto Reference = RefineLevelByLevel<2>(
			CageUVs, ReferenceMaxLevel,
			[&](int32 Level) { return Refiner->GetLevel(Level).GetNumFVarValues(0); },
			[&](int32 Level, const TReferenceValue<2>* Source, TReferenceValue<2>* Destination) { Primvars.InterpolateFaceVarying(Level, Source, Destination); });

		// Only refined levels are compared; level 0 UVs are not checked by this test.
		for (int32 LevelIndex = 1; LevelIndex <= ReferenceMaxLevel; ++LevelIndex)
		{
			SCOPED_TRACE(testing::Message() << "level " << LevelIndex);
			const SubdivCookedLevel& Level = Levels[LevelIndex];
			ExpectMatchesReference<2>(
				Reference[LevelIndex], Level.NumRenderVertsUnwelded,
				[&](int32 Value) { return TReferenceValue<2>{{Level.RenderUVs[Value].X, Level.RenderUVs[Value].Y}}; }, 1.0, "uv value");

			// Every corner's face-varying value is a render vertex standing on that corner's point.
			const Far::TopologyLevel& Topology = Refiner->GetLevel(LevelIndex);
			for (int32 Face = 0; Face < Topology.GetNumFaces(); ++Face)
			{
				const Far::ConstIndexArray Verts = Topology.GetFaceVertices(Face);
				const Far::ConstIndexArray Values = Topology.GetFaceFVarValues(Face, 0);
				for (int32 Corner = 0; Corner < Verts.size(); ++Corner)
				{
					// The corner's face-varying value index is used as a render vertex, and
					// mapping it back through RenderVertToPoint must land on that corner's vertex.
					ASSERT_EQ(Level.RenderVertToPoint[Values[Corner]], Verts[Corner]) << "face " << Face << " corner " << Corner;
				}
			}
		}
	}
}

namespace
{
	// An absolute bound, not scaled by extent, because both sides sum in float over the same cage
	// UVs.
	constexpr float FormerUVTolerance = 1e-6f;

	/**
	 * The UVs of one level as cooks stored them before the level-by-level interpolation: one
	 * face-varying stencil table for the level, expressed over the cage's UV values, summed in single
	 * precision in stored order.
	 */
	TArray<FVector2f> EvaluateFormerLevelUVs(const Far::TopologyRefiner& Refiner, int32 Level, const TArray<FVector2f>& CageUVs)
	{
		FStencilTableFactory::Options Options;
		Options.interpolationMode = FStencilTableFactory::INTERPOLATE_FACE_VARYING;
		Options.generateOffsets = true;
		// No stencils for the cage values themselves, so stencil i of the table is value i of the
		// requested level.
		Options.generateControlVerts = false;
		// Only the stencils of maxLevel are produced. Factorizing expresses them directly over the
		// cage values rather than over the level below, which is why CageUVs is the right input.
		Options.generateIntermediateLevels = false;
		Options.factorizeIntermediateLevels = true;
		Options.maxLevel = static_cast<unsigned int>(Level);
		Options.fvarChannel = 0;
		const std::unique_ptr<const FStencilTable> Table(FStencilTableFactory::Create(Refiner, Options));
		TArray<FVector2f> UVs;
		if (!Table)
		{
			// An empty result then fails the size assertions in the test that calls this.
			return UVs;
		}
		for (int32 Value = 0; Value < Table->GetNumStencils(); ++Value)
		{
			const Far::StencilReal<float> Stencil = Table->GetStencil(Value);
			float U = 0.0f;
			float V = 0.0f;
			for (int32 Entry = 0; Entry < Stencil.GetSize(); ++Entry)
			{
				// Summed in float in the table's stored entry order, to reproduce that
				// evaluation's rounding rather than an exact value.
				U += Stencil.GetWeights()[Entry] * CageUVs[Stencil.GetVertexIndices()[Entry]].X;
				V += Stencil.GetWeights()[Entry] * CageUVs[Stencil.GetVertexIndices()[Entry]].Y;
			}
			UVs.Add(FVector2f(U, V));
		}
		return UVs;
	}
}

TEST(SubdivStencilCookReference, UVsEqualThoseOfThePerLevelUVStencilTables)
{
	for (const FSubdivTestShape& Shape : MakeSubdivTestShapes())
	{
		if (!ShapeHasUVs(Shape.Cage))
		{
			continue;
		}
		SCOPED_TRACE(Shape.Name);
		TArray<SubdivCookedLevel> Levels;
		ASSERT_TRUE(CookCage(Shape.Cage, ReferenceMaxLevel, Levels));
		const std::unique_ptr<Far::TopologyRefiner> Refiner = MakeReferenceRefiner(Shape.Cage, ReferenceMaxLevel);
		ASSERT_TRUE(Refiner);
		for (int32 LevelIndex = 1; LevelIndex <= ReferenceMaxLevel; ++LevelIndex)
		{
			SCOPED_TRACE(testing::Message() << "level " << LevelIndex);
			const TArray<FVector2f> Former = EvaluateFormerLevelUVs(*Refiner, LevelIndex, Shape.Cage.UVValues);
			const TArray<FVector2f>& Cooked = Levels[LevelIndex].RenderUVs;
			ASSERT_EQ(Cooked.Num(), Former.Num());
			// One render vertex per stencil ties the unwelded render vertices to the face-varying
			// values of the level.
			ASSERT_EQ(Levels[LevelIndex].NumRenderVertsUnwelded, Former.Num());
			float Largest = 0.0f;
			int32 Worst = 0;
			for (int32 Value = 0; Value < Former.Num(); ++Value)
			{
				const float Difference = std::max(std::abs(Cooked[Value].X - Former[Value].X), std::abs(Cooked[Value].Y - Former[Value].Y));
				if (Difference > Largest)
				{
					Largest = Difference;
					Worst = Value;
				}
			}
			// On failure, reports only the single worst value, found by the max-norm scan above.
			EXPECT_LE(Largest, FormerUVTolerance) << "uv value " << Worst << ": cooked (" << Cooked[Worst].X << ", " << Cooked[Worst].Y
												  << "), per-level table (" << Former[Worst].X << ", " << Former[Worst].Y << ")";
		}
	}
}

TEST(SubdivStencilCookReference, LevelSizeEstimatesAreExactOrAboveWhatTheCookMakes)
{
	for (const FSubdivTestShape& Shape : MakeSubdivTestShapes())
	{
		SCOPED_TRACE(Shape.Name);
		TArray<SubdivCookedLevel> Levels;
		ASSERT_TRUE(CookCage(Shape.Cage, ReferenceMaxLevel, Levels));
		const std::unique_ptr<Far::TopologyRefiner> Refiner = MakeReferenceRefiner(Shape.Cage, ReferenceMaxLevel);
		ASSERT_TRUE(Refiner);
		TArray<FSubdivLevelSizes> Sizes;
		// Expected to fill one entry per level 0..ReferenceMaxLevel, which the next assertion
		// requires before any indexing.
		EstimateLevelSizes(Shape.Cage, ReferenceMaxLevel, Sizes);
		ASSERT_EQ(Sizes.Num(), ReferenceMaxLevel + 1);

		int64 StencilEntriesSoFar = 0;
		for (int32 Level = 0; Level <= ReferenceMaxLevel; ++Level)
		{
			SCOPED_TRACE(testing::Message() << "level " << Level);
			const Far::TopologyLevel& Topology = Refiner->GetLevel(Level);
			// Counts of vertices, faces, corners and render indices must match exactly, while the
			// Max fields below need only be upper bounds.
			EXPECT_EQ(Sizes[Level].NumVertices, Levels[Level].NumOutVerts);
			EXPECT_EQ(Sizes[Level].NumFaces, Topology.GetNumFaces());
			EXPECT_EQ(Sizes[Level].NumFaceCorners, Topology.GetNumFaceVertices());
			EXPECT_EQ(Sizes[Level].NumRenderIndices, Levels[Level].RenderIndices.Num());
			if (ShapeHasUVs(Shape.Cage))
			{
				EXPECT_GE(Sizes[Level].MaxFVarValues, Levels[Level].NumRenderVertsUnwelded);
			}
			if (Level == 0)
			{
				continue;
			}
			// A running total over levels 1..Level; the identity stencils of level 0 are left out.
			StencilEntriesSoFar += Levels[Level].StencilIndices.Num();
			EXPECT_GE(Sizes[Level].MaxStencilEntriesUpToLevel, StencilEntriesSoFar);
			if (ShapeHasUVs(Shape.Cage))
			{
				EXPECT_GE(Sizes[Level].MaxFVarValues, Topology.GetNumFVarValues(0));
				FStencilTableFactory::Options Options;
				Options.interpolationMode = FStencilTableFactory::INTERPOLATE_FACE_VARYING;
				Options.generateIntermediateLevels = false;
				Options.maxLevel = static_cast<unsigned int>(Level);
				// Built with the factory's default factorizing, so the table is expressed over the
				// cage. Its control index count is the total number of stencil entries a
				// cage-based UV table would need at this level.
				const std::unique_ptr<const FStencilTable> UVTable(FStencilTableFactory::Create(*Refiner, Options));
				ASSERT_TRUE(UVTable);
				EXPECT_GE(Sizes[Level].MaxFVarStencilEntries, static_cast<int64>(UVTable->GetControlIndices().size()));
			}
		}
	}
}
