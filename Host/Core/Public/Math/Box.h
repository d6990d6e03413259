/*
 * Axis-aligned bounding box over float or double vectors, with growth by points or boxes,
 * containment and overlap queries, and transforms. Validity is tracked by IsValid. The +=
 * operators seed an invalid box from the first point or valid box and widen a valid one. The
 * Min/Max constructor, and every helper built on it, marks the result valid. The guard macros at
 * the top and bottom let whichever math header is included first pull in UnrealMath.h after its
 * own includes.
 */
#pragma once

// The outermost math header completes the family once its own includes are done (see UnrealMath.h).
#ifndef UE_MATH_HEADER_OPEN
#define UE_MATH_HEADER_OPEN
#define UE_MATH_OPENED_BY_BOX
#endif

#include "CoreTypes.h"
#include "Math/MathFwd.h"
#include "Math/UnrealMathUtility.h"
#include "Math/Vector.h"
#include "Math/Matrix.h"
#include "Containers/UnrealString.h"

namespace UE::Math
{
	/**
	 * Axis-aligned box. A box holds nothing until a point or a valid box is added: IsValid is 0 and Min and
	 * Max are zero, and such a box is ignored when added to another.
	 */
	template <typename T>
	struct TBox
	{
		static_assert(std::is_floating_point_v<T>, "TBox holds float or double components");

		using FReal = T;

		TVector<T> Min;
		TVector<T> Max;
		uint8 IsValid = 0;

		constexpr TBox() = default;
		explicit constexpr TBox(EForceInit) {}

		constexpr TBox(const TVector<T>& InMin, const TVector<T>& InMax)
			: Min(InMin)
			, Max(InMax)
			, IsValid(1)
		{
		}

		/** The bounds of Count points; empty input gives an invalid box. */
		TBox(const TVector<T>* Points, int32 Count)
		{
			// Each point goes through operator+=, so the first point sets Min and Max and later
			// points widen them; a Count of zero or less leaves the box invalid.
			for (int32 Index = 0; Index < Count; ++Index)
			{
				*this += Points[Index];
			}
		}

		template <typename FArg>
			requires(!std::is_same_v<T, FArg>)
		explicit TBox(const TBox<FArg>& From)
			: Min(TVector<T>(From.Min))
			, Max(TVector<T>(From.Max))
			, IsValid(From.IsValid)
		{
		}

		static TBox BuildAABB(const TVector<T>& Origin, const TVector<T>& Extent)
		{
			return TBox(Origin - Extent, Origin + Extent);
		}

		/** Back to the empty, invalid state. */
		void Init()
		{
			Min = Max = TVector<T>::ZeroVector;
			IsValid = 0;
		}

		// Compares corners only, not IsValid, so a box reset by Init equals a valid box whose
		// corners are both zero.
		bool operator==(const TBox& Other) const { return Min == Other.Min && Max == Other.Max; }
		bool operator!=(const TBox& Other) const { return !(*this == Other); }

		bool Equals(const TBox& Other, T Tolerance = T(UE_KINDA_SMALL_NUMBER)) const
		{
			return Min.Equals(Other.Min, Tolerance) && Max.Equals(Other.Max, Tolerance);
		}

		TBox& operator+=(const TVector<T>& Other)
		{
			if (IsValid)
			{
				Min = TVector<T>::Min(Min, Other);
				Max = TVector<T>::Max(Max, Other);
			}
			else
			{
				// An invalid box takes the point as both corners and becomes a valid box of zero
				// size.
				Min = Max = Other;
				IsValid = 1;
			}
			return *this;
		}

		TBox operator+(const TVector<T>& Other) const { return TBox(*this) += Other; }

		TBox& operator+=(const TBox& Other)
		{
			// Only a valid Other changes this box: if both are valid the corners merge, if only
			// Other is valid it is copied, and an invalid Other leaves this box as it is.
			if (IsValid && Other.IsValid)
			{
				Min = TVector<T>::Min(Min, Other.Min);
				Max = TVector<T>::Max(Max, Other.Max);
			}
			else if (Other.IsValid)
			{
				*this = Other;
			}
			return *this;
		}

		TBox operator+(const TBox& Other) const { return TBox(*this) += Other; }

		// Any index other than 0 selects Max.
		TVector<T>& operator[](int32 Index) { return Index == 0 ? Min : Max; }
		const TVector<T>& operator[](int32 Index) const { return Index == 0 ? Min : Max; }

		TVector<T> GetCenter() const { return (Min + Max) * T(0.5); }
		TVector<T> GetExtent() const { return (Max - Min) * T(0.5); }
		TVector<T> GetSize() const { return Max - Min; }
		T GetVolume() const { return (Max.X - Min.X) * (Max.Y - Min.Y) * (Max.Z - Min.Z); }

		void GetCenterAndExtents(TVector<T>& Center, TVector<T>& Extents) const
		{
			Extents = GetExtent();
			// The centre is computed as Min plus half the size, which gives the same result as
			// GetCenter.
			Center = Min + Extents;
		}

		// Moves every face outward by W; a negative W shrinks the box and can invert it, and the
		// result is always marked valid.
		TBox ExpandBy(T W) const { return TBox(Min - TVector<T>(W), Max + TVector<T>(W)); }
		TBox ExpandBy(const TVector<T>& V) const { return TBox(Min - V, Max + V); }
		TBox ShiftBy(const TVector<T>& Offset) const { return TBox(Min + Offset, Max + Offset); }

		TBox MoveTo(const TVector<T>& Destination) const
		{
			// Shifts the box so its centre lands on Destination while keeping its size; Min
			// (0,0,0) and Max (2,2,2) moved to (5,5,5) become (4,4,4) and (6,6,6).
			const TVector<T> Offset = Destination - GetCenter();
			return TBox(Min + Offset, Max + Offset);
		}

		/** Strictly inside: a point on a face is outside. */
		bool IsInside(const TVector<T>& In) const
		{
			return In.X > Min.X && In.X < Max.X && In.Y > Min.Y && In.Y < Max.Y && In.Z > Min.Z && In.Z < Max.Z;
		}

		bool IsInsideOrOn(const TVector<T>& In) const
		{
			return In.X >= Min.X && In.X <= Max.X && In.Y >= Min.Y && In.Y <= Max.Y && In.Z >= Min.Z && In.Z <= Max.Z;
		}

		// Only Min and Max of Other are tested, each strictly inside this box.
		bool IsInside(const TBox& Other) const { return IsInside(Other.Min) && IsInside(Other.Max); }

		/** True when the boxes overlap or touch. */
		bool Intersect(const TBox& Other) const
		{
			// Separating-axis test: the boxes are disjoint only when one lies wholly past the
			// other on some axis, so strict comparisons make shared faces count as intersecting.
			return !(Min.X > Other.Max.X || Other.Min.X > Max.X || Min.Y > Other.Max.Y || Other.Min.Y > Max.Y || Min.Z > Other.Max.Z || Other.Min.Z > Max.Z);
		}

		/** The common part, or an invalid box when they do not intersect. */
		TBox Overlap(const TBox& Other) const
		{
			if (!Intersect(Other))
			{
				return TBox(ForceInit);
			}
			// Touching boxes produce a valid overlap box with zero thickness on the touching axis.
			return TBox(TVector<T>::Max(Min, Other.Min), TVector<T>::Min(Max, Other.Max));
		}

		TVector<T> GetClosestPointTo(const TVector<T>& Point) const
		{
			// Clamping each coordinate gives the nearest point of the box, so a point inside
			// returns itself and its squared distance is 0.
			return TVector<T>(FMath::Clamp(Point.X, Min.X, Max.X), FMath::Clamp(Point.Y, Min.Y, Max.Y), FMath::Clamp(Point.Z, Min.Z, Max.Z));
		}

		T ComputeSquaredDistanceToPoint(const TVector<T>& Point) const
		{
			return TVector<T>::DistSquared(Point, GetClosestPointTo(Point));
		}

		/** The box around the transformed corners; an invalid box stays invalid. */
		TBox TransformBy(const TMatrix<T>& M) const
		{
			if (!IsValid)
			{
				return TBox(ForceInit);
			}
			const TVector<T> Center = GetCenter();
			const TVector<T> Extent = GetExtent();
			const TVector<T> NewCenter(M.TransformPosition(Center));
			TVector<T> NewExtent;
			for (int32 Col = 0; Col < 3; ++Col)
			{
				// Each new extent component sums the absolute contributions of the old extents
				// along matrix rows, and translation does not affect it; a 90 degree rotation
				// about Z, with rows (0,1,0) and (-1,0,0), swaps the X and Y extents.
				NewExtent[Col] = FMath::Abs(Extent.X * M.M[0][Col]) + FMath::Abs(Extent.Y * M.M[1][Col]) + FMath::Abs(Extent.Z * M.M[2][Col]);
			}
			return TBox(NewCenter - NewExtent, NewCenter + NewExtent);
		}

		TBox TransformBy(const TTransform<T>& M) const;

		FString ToString() const
		{
			return FString::Printf(TEXT("IsValid=%s, Min=(%s), Max=(%s)"), IsValid ? TEXT("true") : TEXT("false"), *Min.ToString(), *Max.ToString());
		}
	};

	template <typename T>
	inline uint32 GetTypeHash(const TBox<T>& Box)
	{
		// Mixes only the two corner hashes, leaving out IsValid, which matches operator==.
		return Private::MixHash(GetTypeHash(Box.Min), GetTypeHash(Box.Max));
	}
}

#ifdef UE_MATH_OPENED_BY_BOX
#include "Math/UnrealMath.h"
#undef UE_MATH_OPENED_BY_BOX
#undef UE_MATH_HEADER_OPEN
#endif
