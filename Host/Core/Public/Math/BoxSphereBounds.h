#pragma once

// The outermost math header completes the family once its own includes are done (see UnrealMath.h).
#ifndef UE_MATH_HEADER_OPEN
#define UE_MATH_HEADER_OPEN
#define UE_MATH_OPENED_BY_BOXSPHEREBOUNDS
#endif

#include "CoreTypes.h"
#include "Math/MathFwd.h"
#include "Math/UnrealMathUtility.h"
#include "Math/Vector.h"
#include "Math/Matrix.h"
#include "Math/Box.h"
#include "Math/Transform.h"
#include "Containers/UnrealString.h"

namespace UE::Math
{
	/**
	 * An axis-aligned box and a sphere sharing one origin, both enclosing the same thing. The sphere
	 * is never larger than the sphere around the box, so either may be used for culling.
	 */
	template <typename T, typename TExtent>
	struct TBoxSphereBounds
	{
		static_assert(std::is_floating_point_v<T> && std::is_floating_point_v<TExtent>, "TBoxSphereBounds holds float or double components");

		using FReal = T;

		TVector<T> Origin = TVector<T>(T(0), T(0), T(0));
		TVector<TExtent> BoxExtent = TVector<TExtent>(TExtent(0), TExtent(0), TExtent(0));
		TExtent SphereRadius = TExtent(0);

		TBoxSphereBounds() = default;
		explicit TBoxSphereBounds(EForceInit) {}

		TBoxSphereBounds(const TVector<T>& InOrigin, const TVector<TExtent>& InBoxExtent, TExtent InSphereRadius)
			: Origin(InOrigin)
			, BoxExtent(InBoxExtent)
			, SphereRadius(InSphereRadius)
		{
		}

		/** Around Box; an invalid box gives zero bounds at the origin. */
		explicit TBoxSphereBounds(const TBox<T>& Box)
		{
			if (Box.IsValid)
			{
				Origin = Box.GetCenter();
				BoxExtent = TVector<TExtent>(Box.GetExtent());
				SphereRadius = TExtent(BoxExtent.Size());
			}
		}

		/** Around Count points; none gives zero bounds at the origin. */
		TBoxSphereBounds(const TVector<T>* Points, int32 Count)
			: TBoxSphereBounds(TBox<T>(Points, Count))
		{
		}

		template <typename FArg, typename FArgExtent>
			requires(!std::is_same_v<T, FArg> || !std::is_same_v<TExtent, FArgExtent>)
		explicit TBoxSphereBounds(const TBoxSphereBounds<FArg, FArgExtent>& From)
			: Origin(TVector<T>(From.Origin))
			, BoxExtent(TVector<TExtent>(From.BoxExtent))
			, SphereRadius(TExtent(From.SphereRadius))
		{
		}

		TBox<T> GetBox() const { return TBox<T>(Origin - TVector<T>(BoxExtent), Origin + TVector<T>(BoxExtent)); }

		/** Corner Index (bit 0: +X, bit 1: +Y, bit 2: +Z) of the box. */
		TVector<T> GetBoxExtrema(uint32 Index) const
		{
			const TVector<T> Extent(BoxExtent);
			return TVector<T>(Index & 1 ? Origin.X + Extent.X : Origin.X - Extent.X, Index & 2 ? Origin.Y + Extent.Y : Origin.Y - Extent.Y,
				Index & 4 ? Origin.Z + Extent.Z : Origin.Z - Extent.Z);
		}

		/**
		 * The bounds of these bounds after M: the box's centre is transformed and its extent taken along
		 * the transformed axes; the sphere grows by the largest axis scale but never past the new box.
		 */
		TBoxSphereBounds TransformBy(const TMatrix<T>& M) const
		{
			TBoxSphereBounds Result;
			Result.Origin = TVector<T>(M.TransformPosition(Origin));
			const TVector<T> Extent(BoxExtent);
			TVector<T> NewExtent;
			for (int32 Col = 0; Col < 3; ++Col)
			{
				NewExtent[Col] = FMath::Abs(Extent.X * M.M[0][Col]) + FMath::Abs(Extent.Y * M.M[1][Col]) + FMath::Abs(Extent.Z * M.M[2][Col]);
			}
			Result.BoxExtent = TVector<TExtent>(NewExtent);
			T MaxAxisSquared = T(0);
			for (int32 Row = 0; Row < 3; ++Row)
			{
				const TVector<T> Axis(M.M[Row][0], M.M[Row][1], M.M[Row][2]);
				MaxAxisSquared = FMath::Max(MaxAxisSquared, Axis.SizeSquared());
			}
			const T ScaledRadius = T(SphereRadius) * FMath::Sqrt(MaxAxisSquared);
			Result.SphereRadius = TExtent(FMath::Min(ScaledRadius, NewExtent.Size()));
			return Result;
		}

		TBoxSphereBounds TransformBy(const TTransform<T>& M) const { return TransformBy(M.ToMatrixWithScale()); }

		/** The union: the box around both boxes, the sphere around both spheres, capped by the box. */
		TBoxSphereBounds operator+(const TBoxSphereBounds& Other) const
		{
			TBox<T> Box = GetBox();
			Box += Other.GetBox();
			TBoxSphereBounds Result(Box);
			const T Reach = FMath::Max(T((Origin - Result.Origin).Size()) + T(SphereRadius), T((Other.Origin - Result.Origin).Size()) + T(Other.SphereRadius));
			Result.SphereRadius = TExtent(FMath::Min(T(Result.SphereRadius), Reach));
			return Result;
		}

		TBoxSphereBounds ExpandBy(TExtent ExpandAmount) const
		{
			return TBoxSphereBounds(Origin, BoxExtent + TVector<TExtent>(ExpandAmount), SphereRadius + ExpandAmount);
		}

		bool operator==(const TBoxSphereBounds& Other) const
		{
			return Origin == Other.Origin && BoxExtent == Other.BoxExtent && SphereRadius == Other.SphereRadius;
		}
		bool operator!=(const TBoxSphereBounds& Other) const { return !(*this == Other); }

		bool Equals(const TBoxSphereBounds& Other, T Tolerance = T(UE_KINDA_SMALL_NUMBER)) const
		{
			return Origin.Equals(Other.Origin, Tolerance) && TVector<T>(BoxExtent).Equals(TVector<T>(Other.BoxExtent), Tolerance)
				&& FMath::Abs(T(SphereRadius) - T(Other.SphereRadius)) <= Tolerance;
		}

		bool ContainsNaN() const { return Origin.ContainsNaN() || BoxExtent.ContainsNaN() || !FMath::IsFinite(SphereRadius); }

		FString ToString() const
		{
			return FString::Printf(TEXT("Origin=%s, BoxExtent=(%s), SphereRadius=(%f)"), *Origin.ToString(), *BoxExtent.ToString(), double(SphereRadius));
		}
	};
}

#ifdef UE_MATH_OPENED_BY_BOXSPHEREBOUNDS
#include "Math/UnrealMath.h"
#undef UE_MATH_OPENED_BY_BOXSPHEREBOUNDS
#undef UE_MATH_HEADER_OPEN
#endif
