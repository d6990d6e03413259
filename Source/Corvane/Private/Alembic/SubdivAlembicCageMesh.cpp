#include "Alembic/SubdivAlembicCageMesh.h"

#include "Alembic/SubdivAlembicObjects.h"

#include <limits>

namespace SubdivAlembic
{
	namespace
	{
		using namespace Alembic::AbcGeom;

		/**
		 * Fewer corners make no area: the stencil cook refuses such faces anyway, and refusing them here names
		 * the mesh they came from.
		 */
		constexpr int32 MinCornersPerFace = 3;

		/** The arrays of one mesh's first sample that the cage is built from. */
		struct FMeshArrays
		{
			P3fArraySamplePtr Positions;
			Int32ArraySamplePtr FaceIndices;
			Int32ArraySamplePtr FaceCounts;

			int64 NumPoints() const { return int64(Positions->size()); }
			int64 NumCorners() const { return int64(FaceIndices->size()); }
			int32 NumFaces() const { return int32(FaceCounts->size()); }
		};

		const TCHAR* ScopeName(const GeometryScope Scope)
		{
			switch (Scope)
			{
			case kConstantScope: return TEXT("constant");
			case kUniformScope: return TEXT("uniform");
			case kVaryingScope: return TEXT("varying");
			case kVertexScope: return TEXT("vertex");
			default: return TEXT("unknown");
			}
		}

		/** Index of Name in Names, compared ignoring case; appended when absent. */
		int32 FindOrAddSlot(TArray<FString>& Names, const FString& Name)
		{
			for (int32 Index = 0; Index < Names.Num(); ++Index)
			{
				if (Names[Index].Equals(Name, ESearchCase::IgnoreCase))
				{
					return Index;
				}
			}
			return Names.Add(Name);
		}

		/** Sample 0's positions, face indices and face counts; false when one of them is not stored. */
		bool ReadMeshArrays(const IPolyMeshSchema& Schema, FMeshArrays& OutArrays, const FMeshReadContext& Context)
		{
			// The library throws on a missing array; asking first keeps this a plain read failure of the mesh.
			const auto IsStored = [](const IArrayProperty& Property) { return Property.valid() && Property.getNumSamples() > 0; };
			if (!IsStored(Schema.getPositionsProperty()) || !IsStored(Schema.getFaceIndicesProperty()) || !IsStored(Schema.getFaceCountsProperty()))
			{
				return Context.FailWithMeshContext(TEXT("mesh sample missing arrays"));
			}
			IPolyMeshSchema::Sample Sample;
			Schema.get(Sample, ISampleSelector(index_t(0)));
			if (!Sample.valid())
			{
				return Context.FailWithMeshContext(TEXT("mesh sample missing arrays"));
			}
			OutArrays.Positions = Sample.getPositions();
			OutArrays.FaceIndices = Sample.getFaceIndices();
			OutArrays.FaceCounts = Sample.getFaceCounts();
			return true;
		}

		bool ValidateTopology(const FMeshArrays& Mesh, const FMeshReadContext& Context)
		{
			// Every face is tested for its corner count before the sum: a negative count would make the sum meaningless.
			int64 NumCornersCounted = 0;
			for (int32 Face = 0; Face < Mesh.NumFaces(); ++Face)
			{
				const int32 NumCorners = (*Mesh.FaceCounts)[Face];
				if (NumCorners < MinCornersPerFace)
				{
					return Context.FailWithMeshContext(FString::Printf(TEXT("face %d has %d corners"), Face, NumCorners));
				}
				NumCornersCounted += NumCorners;
			}
			if (NumCornersCounted != Mesh.NumCorners())
			{
				return Context.FailWithMeshContext(FString::Printf(TEXT("face counts add up to %lld corners but the face index array holds %lld"),
					NumCornersCounted, Mesh.NumCorners()));
			}
			for (int64 Corner = 0; Corner < Mesh.NumCorners(); ++Corner)
			{
				const int32 Point = (*Mesh.FaceIndices)[Corner];
				if (Point < 0 || Point >= Mesh.NumPoints())
				{
					return Context.FailWithMeshContext(FString::Printf(TEXT("face corner %d references point %d, outside the %d-point array"),
						int32(Corner), Point, int32(Mesh.NumPoints())));
				}
			}
			return true;
		}

		/**
		 * Appends the points some face uses, in file order, moved by World and turned onto the engine's axes.
		 * OutCageIndexOfPoint gets one entry per file point: its cage index, or INDEX_NONE for an unused point.
		 */
		void AppendReferencedPoints(const FMeshArrays& Mesh, const M44d& World, const int64 RawBase, FSubdivCage& Cage,
			FSubdivAlembicMeta& Meta, TArray<int32>& OutCageIndexOfPoint)
		{
			const int32 NumPoints = int32(Mesh.NumPoints());
			TArray<bool> bReferenced;
			bReferenced.Init(false, NumPoints);
			for (const int32 Point : *Mesh.FaceIndices)
			{
				bReferenced[Point] = true;
			}
			OutCageIndexOfPoint.Init(INDEX_NONE, NumPoints);
			for (int32 Point = 0; Point < NumPoints; ++Point)
			{
				if (!bReferenced[Point])
				{
					continue;
				}
				const V3f& Source = (*Mesh.Positions)[Point];
				V3d WorldPoint;
				// Divides by the fourth component, so a projective matrix places points as the exporter meant.
				World.multVecMatrix(V3d(Source.x, Source.y, Source.z), WorldPoint);
				OutCageIndexOfPoint[Point] = Cage.Positions.Add(PointToUE(WorldPoint));
				Meta.PointRemap.Add(int32(RawBase + Point));
			}
		}

		/**
		 * The cage UV index of every face corner in file order, after appending the mesh's UV values to the pool.
		 * OutCornerUVs stays empty for a mesh without UVs.
		 */
		bool AppendMeshUVs(const IPolyMeshSchema& Schema, const int64 NumCorners, FSubdivCage& Cage, TArray<int32>& OutCornerUVs,
			const FMeshReadContext& Context)
		{
			const IV2fGeomParam& UVParam = Schema.getUVsParam();
			if (!UVParam.valid() || UVParam.getNumSamples() == 0)
			{
				return true;
			}
			IV2fGeomParam::Sample UVs;
			UVParam.getIndexed(UVs, ISampleSelector(index_t(0)));
			if (!UVs.getVals() || UVs.getVals()->size() == 0)
			{
				return true;
			}
			if (UVs.getScope() != kFacevaryingScope)
			{
				return Context.FailWithMeshContext(FString::Printf(TEXT("UV0 has %s scope; only face-varying UVs are supported"), ScopeName(UVs.getScope())));
			}
			const int64 NumIndices = UVs.getIndices() ? int64(UVs.getIndices()->size()) : 0;
			if (NumIndices < NumCorners)
			{
				return Context.FailWithMeshContext(FString::Printf(TEXT("UV0 has %lld indices but the mesh has %lld face corners"), NumIndices, NumCorners));
			}

			const int32 UVBase = Cage.UVValues.Num();
			for (const V2f& Value : *UVs.getVals())
			{
				Cage.UVValues.Add(FVector2f(Value.x, 1.0f - Value.y));
			}
			const int64 NumValues = int64(UVs.getVals()->size());
			OutCornerUVs.Reserve(int32(NumCorners));
			for (int64 Corner = 0; Corner < NumCorners; ++Corner)
			{
				const uint32 Value = (*UVs.getIndices())[Corner];
				if (int64(Value) >= NumValues)
				{
					return Context.FailWithMeshContext(FString::Printf(TEXT("UV0 corner %lld references UV value %lld, outside the %lld-value array"),
						Corner, int64(Value), NumValues));
				}
				OutCornerUVs.Add(UVBase + int32(Value));
			}
			return true;
		}

		/**
		 * Appends the faces. The axis swap is a reflection, so an ordinary world matrix (det >= 0) needs the corners
		 * reversed to keep the file's facing; a mirrored one cancels the swap. A corner's UV moves with the corner.
		 */
		void AppendFaces(const FMeshArrays& Mesh, const bool bReverseCorners, const TArray<int32>& CageIndexOfPoint,
			const TArray<int32>& CornerUVs, FSubdivCage& Cage)
		{
			int32 FirstCorner = 0;
			for (int32 Face = 0; Face < Mesh.NumFaces(); ++Face)
			{
				const int32 NumCorners = (*Mesh.FaceCounts)[Face];
				Cage.VertsPerFace.Add(NumCorners);
				for (int32 Step = 0; Step < NumCorners; ++Step)
				{
					const int32 Corner = FirstCorner + (bReverseCorners ? NumCorners - 1 - Step : Step);
					Cage.FaceVertexIndices.Add(CageIndexOfPoint[(*Mesh.FaceIndices)[Corner]]);
					// A mesh without UVs still gives every corner its own value, so that every corner has a UV index.
					Cage.FaceVertexUVIndices.Add(CornerUVs.Num() > 0 ? CornerUVs[Corner] : Cage.UVValues.Add(FVector2f(0.0f, 0.0f)));
				}
				FirstCorner += NumCorners;
			}
		}

		/** Gives the faces of each face set that has faces the set's slot, later sets over earlier ones. */
		bool AssignFaceSetSlots(const IPolyMeshSchema& Schema, const int32 FaceBase, const int32 NumFaces, FSubdivCage& Cage,
			const FMeshReadContext& Context)
		{
			std::vector<std::string> SetNames;
			Schema.getFaceSetNames(SetNames);
			for (const std::string& SetName : SetNames)
			{
				const IFaceSet FaceSet = Schema.getFaceSet(SetName);
				if (!FaceSet.valid())
				{
					continue;
				}
				const IFaceSetSchema& SetSchema = FaceSet.getSchema();
				if (!SetSchema.getFacesProperty().valid() || SetSchema.getNumSamples() == 0)
				{
					continue;
				}
				IFaceSetSchema::Sample SetSample;
				SetSchema.get(SetSample, ISampleSelector(index_t(0)));
				if (!SetSample.valid())
				{
					continue;
				}
				// The slot exists before its faces are looked at: a set without faces still names a slot.
				const FString SlotName = StripNamespace(FromUTF8(SetName));
				const int32 Slot = FindOrAddSlot(Cage.MaterialNames, SlotName);
				for (const int32 Face : *SetSample.getFaces())
				{
					if (Face < 0 || Face >= NumFaces)
					{
						return Context.FailWithMeshContext(FString::Printf(TEXT("face set '%s' references face %d, outside this mesh's %d faces"),
							*SlotName, Face, NumFaces));
					}
					Cage.FaceMaterialIndices[FaceBase + Face] = Slot;
				}
			}
			return true;
		}

		/** Puts the faces no face set covers on the mesh's default slot: its material tag, else the mesh's name. */
		void AssignDefaultSlot(const IPolyMesh& Mesh, const int32 FaceBase, const int32 NumFaces, FSubdivCage& Cage, FSubdivAlembicMeta& Meta)
		{
			// Read for every mesh, so that a mistyped tag is reported even where face sets cover everything.
			const FString Tag = StripNamespace(ReadMaterialTag(Mesh));
			int32 DefaultSlot = INDEX_NONE;
			for (int32 Face = FaceBase; Face < FaceBase + NumFaces; ++Face)
			{
				if (Cage.FaceMaterialIndices[Face] != INDEX_NONE)
				{
					continue;
				}
				if (DefaultSlot == INDEX_NONE)
				{
					FString SlotName = Tag;
					if (SlotName.IsEmpty())
					{
						SlotName = StripNamespace(FromUTF8(Mesh.getName()));
						++Meta.NumUntaggedMeshes;
					}
					DefaultSlot = FindOrAddSlot(Cage.MaterialNames, SlotName);
				}
				Cage.FaceMaterialIndices[Face] = DefaultSlot;
			}
		}
	}

	bool FMeshReadContext::FailWithMeshContext(const FString& Reason) const
	{
		Error = CurrentMesh.IsEmpty() ? FString::Printf(TEXT("%s: %s"), *Path, *Reason)
									  : FString::Printf(TEXT("%s: mesh '%s': %s"), *Path, *CurrentMesh, *Reason);
		return false;
	}

	bool AppendMeshToCage(const IPolyMesh& Mesh, const int64 RawBase, FSubdivCage& Cage, FSubdivAlembicMeta& Meta,
		int64& OutNumRawPoints, const FMeshReadContext& Context)
	{
		const IPolyMeshSchema& Schema = Mesh.getSchema();
		FMeshArrays Arrays;
		if (!ReadMeshArrays(Schema, Arrays, Context))
		{
			return false;
		}
		// The remap and the frame stream address all meshes' points as one int32-indexed array.
		constexpr int64 MaxRawPoints = std::numeric_limits<int32>::max();
		if (RawBase + Arrays.NumPoints() > MaxRawPoints)
		{
			return Context.FailWithMeshContext(FString::Printf(TEXT("the meshes hold %lld points together; at most %lld can be addressed"),
				RawBase + Arrays.NumPoints(), MaxRawPoints));
		}
		if (!ValidateTopology(Arrays, Context))
		{
			return false;
		}

		const M44d World = AccumulateWorldMatrix(Mesh, 0);
		TArray<int32> CageIndexOfPoint;
		AppendReferencedPoints(Arrays, World, RawBase, Cage, Meta, CageIndexOfPoint);

		TArray<int32> CornerUVs;
		if (!AppendMeshUVs(Schema, Arrays.NumCorners(), Cage, CornerUVs, Context))
		{
			return false;
		}
		AppendFaces(Arrays, World.determinant() >= 0.0, CageIndexOfPoint, CornerUVs, Cage);

		const int32 FaceBase = Cage.FaceMaterialIndices.Num();
		for (int32 Face = 0; Face < Arrays.NumFaces(); ++Face)
		{
			Cage.FaceMaterialIndices.Add(INDEX_NONE);
		}
		if (!AssignFaceSetSlots(Schema, FaceBase, Arrays.NumFaces(), Cage, Context))
		{
			return false;
		}
		AssignDefaultSlot(Mesh, FaceBase, Arrays.NumFaces(), Cage, Meta);

		OutNumRawPoints = Arrays.NumPoints();
		return true;
	}
}
