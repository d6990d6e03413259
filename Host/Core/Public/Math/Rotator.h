/*
 * Holds an orientation as Pitch, Yaw and Roll in degrees, for float or double. It offers
 * componentwise arithmetic, exact and tolerance-based comparison, and wrapping of angles into [0,
 * 360) or (-180, 180]. The tolerance checks and normalization all go through ClampAxis and
 * NormalizeAxis. As a result, angles that differ by whole turns match there, while operator==
 * compares raw values. The file also defines TVector's conversion to a rotator and the rotator
 * hash.
 */
#pragma once

// The outermost math header completes the family once its own includes are done (see UnrealMath.h).
#ifndef UE_MATH_HEADER_OPEN
#define UE_MATH_HEADER_OPEN
#define UE_MATH_OPENED_BY_ROTATOR
#endif

#include "CoreTypes.h"
#include "Math/MathFwd.h"
#include "Math/UnrealMathUtility.h"
#include "Math/Vector.h"
#include "Containers/UnrealString.h"

namespace UE::Math
{
	/** Orientation in degrees: Pitch about the Y axis, Yaw about Z, Roll about X. */
	template <typename T>
	struct TRotator
	{
		static_assert(std::is_floating_point_v<T>, "TRotator holds float or double components");

		using FReal = T;

		// All three default to zero, so a default-constructed rotator has no rotation.
		T Pitch = T(0);
		T Yaw = T(0);
		T Roll = T(0);

		static const TRotator<T> ZeroRotator;

		constexpr TRotator() = default;
		constexpr TRotator(T InPitch, T InYaw, T InRoll)
			: Pitch(InPitch), Yaw(InYaw), Roll(InRoll) {}
		explicit constexpr TRotator(T InF)
			: Pitch(InF), Yaw(InF), Roll(InF) {}
		explicit constexpr TRotator(EForceInit)
			: Pitch(0), Yaw(0), Roll(0) {}
		explicit TRotator(const TQuat<T>& Quat);

		// Converts between precisions; the requires clause keeps it from competing with the
		// same-type copy constructor.
		template <typename FArg>
			requires(!std::is_same_v<T, FArg>)
		explicit constexpr TRotator(const TRotator<FArg>& From)
			: Pitch(T(From.Pitch)), Yaw(T(From.Yaw)), Roll(T(From.Roll)) {}

		constexpr TRotator operator+(const TRotator& R) const { return TRotator(Pitch + R.Pitch, Yaw + R.Yaw, Roll + R.Roll); }
		constexpr TRotator operator-(const TRotator& R) const { return TRotator(Pitch - R.Pitch, Yaw - R.Yaw, Roll - R.Roll); }
		constexpr TRotator operator-() const { return TRotator(-Pitch, -Yaw, -Roll); }

		template <typename FArg>
			requires std::is_arithmetic_v<FArg>
		constexpr TRotator operator*(FArg Scale) const { return TRotator(Pitch * T(Scale), Yaw * T(Scale), Roll * T(Scale)); }

		TRotator& operator+=(const TRotator& R)
		{
			Pitch += R.Pitch;
			Yaw += R.Yaw;
			Roll += R.Roll;
			return *this;
		}
		TRotator& operator-=(const TRotator& R)
		{
			Pitch -= R.Pitch;
			Yaw -= R.Yaw;
			Roll -= R.Roll;
			return *this;
		}

		template <typename FArg>
			requires(std::is_arithmetic_v<FArg>)
		TRotator& operator*=(FArg Scale)
		{
			Pitch *= T(Scale);
			Yaw *= T(Scale);
			Roll *= T(Scale);
			return *this;
		}

		constexpr bool operator==(const TRotator& R) const { return Pitch == R.Pitch && Yaw == R.Yaw && Roll == R.Roll; }
		constexpr bool operator!=(const TRotator& R) const { return !(*this == R); }

		/** Same orientation within Tolerance degrees per axis, comparing angles modulo 360. */
		bool Equals(const TRotator& R, T Tolerance = T(UE_KINDA_SMALL_NUMBER)) const
		{
			// Wrapping the difference makes whole turns vanish: Pitch 359 against -1 differs by
			// 360, which ClampAxis turns into 0, so the pitch test passes.
			return FMath::Abs(NormalizeAxis(Pitch - R.Pitch)) <= Tolerance
				&& FMath::Abs(NormalizeAxis(Yaw - R.Yaw)) <= Tolerance
				&& FMath::Abs(NormalizeAxis(Roll - R.Roll)) <= Tolerance;
		}

		bool IsNearlyZero(T Tolerance = T(UE_KINDA_SMALL_NUMBER)) const
		{
			return FMath::Abs(NormalizeAxis(Pitch)) <= Tolerance
				&& FMath::Abs(NormalizeAxis(Yaw)) <= Tolerance
				&& FMath::Abs(NormalizeAxis(Roll)) <= Tolerance;
		}

		// Exact test after wrapping into [0, 360), so 360 or -720 count as zero but 1e-9 does not.
		bool IsZero() const { return ClampAxis(Pitch) == T(0) && ClampAxis(Yaw) == T(0) && ClampAxis(Roll) == T(0); }

		/** Angle wrapped to [0, 360). */
		static T ClampAxis(T Angle)
		{
			// Fmod keeps the sign of Angle, so negatives need the +360 below: -90 stays -90 after
			// Fmod, then becomes 270.
			Angle = FMath::Fmod(Angle, T(360));
			if (Angle < T(0))
			{
				Angle += T(360);
			}
			return Angle;
		}

		/** Angle wrapped to (-180, 180]. */
		static T NormalizeAxis(T Angle)
		{
			// Wraps into [0, 360) first, then folds the upper half down: 270 becomes -90, while
			// 180 stays 180.
			Angle = ClampAxis(Angle);
			if (Angle > T(180))
			{
				Angle -= T(360);
			}
			return Angle;
		}

		void Normalize()
		{
			Pitch = NormalizeAxis(Pitch);
			Yaw = NormalizeAxis(Yaw);
			Roll = NormalizeAxis(Roll);
		}

		TRotator GetNormalized() const
		{
			TRotator Result = *this;
			Result.Normalize();
			return Result;
		}

		// Counterpart of GetNormalized: an angle of -90 yields 270 here and -90 there.
		TRotator GetDenormalized() const
		{
			return TRotator(ClampAxis(Pitch), ClampAxis(Yaw), ClampAxis(Roll));
		}

		bool ContainsNaN() const { return !FMath::IsFinite(Pitch) || !FMath::IsFinite(Yaw) || !FMath::IsFinite(Roll); }

		/** Unit direction this rotation points the X axis to. */
		TVector<T> Vector() const
		{
			// Fmod trims whole turns before the conversion to radians. Only pitch and yaw set the
			// direction; roll turns about X and does not move where X points.
			const T PitchRad = FMath::DegreesToRadians(FMath::Fmod(Pitch, T(360)));
			const T YawRad = FMath::DegreesToRadians(FMath::Fmod(Yaw, T(360)));
			const T CP = FMath::Cos(PitchRad);
			return TVector<T>(CP * FMath::Cos(YawRad), CP * FMath::Sin(YawRad), FMath::Sin(PitchRad));
		}

		/** (Roll, Pitch, Yaw) as X, Y, Z. */
		TVector<T> Euler() const { return TVector<T>(Roll, Pitch, Yaw); }

		// Inverse of Euler(): Y is read as Pitch, Z as Yaw and X as Roll.
		static TRotator MakeFromEuler(const TVector<T>& Euler) { return TRotator(Euler.Y, Euler.Z, Euler.X); }

		TQuat<T> Quaternion() const;
		TVector<T> RotateVector(const TVector<T>& V) const;
		TVector<T> UnrotateVector(const TVector<T>& V) const;
		TRotator GetInverse() const;

		FString ToString() const
		{
			return FString::Printf(TEXT("P=%f Y=%f R=%f"), double(Pitch), double(Yaw), double(Roll));
		}
	};

	template <typename T> inline const TRotator<T> TRotator<T>::ZeroRotator(T(0), T(0), T(0));

	// Yaw is the heading in the XY plane and Pitch the elevation above it. Roll is always 0
	// because a direction alone does not fix it. E.g. (1,1,0) gives Yaw 45, Pitch 0.
	template <typename T>
	TRotator<T> TVector<T>::ToOrientationRotator() const
	{
		TRotator<T> R;
		R.Yaw = FMath::RadiansToDegrees(FMath::Atan2(Y, X));
		R.Pitch = FMath::RadiansToDegrees(FMath::Atan2(Z, FMath::Sqrt(X * X + Y * Y)));
		R.Roll = T(0);
		return R;
	}

	template <typename T>
	TRotator<T> TVector<T>::Rotation() const
	{
		return ToOrientationRotator();
	}

	template <typename T>
	inline uint32 GetTypeHash(const TRotator<T>& R)
	{
		using namespace Private;
		// Combines the three component hashes in the order Pitch, Yaw, Roll.
		return MixHash(MixHash(HashScalar(R.Pitch), HashScalar(R.Yaw)), HashScalar(R.Roll));
	}
}

#ifdef UE_MATH_OPENED_BY_ROTATOR
#include "Math/UnrealMath.h"
#undef UE_MATH_OPENED_BY_ROTATOR
#undef UE_MATH_HEADER_OPEN
#endif
