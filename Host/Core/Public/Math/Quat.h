/*
 * Defines the unit-quaternion rotation type: arithmetic, comparison that treats Q and -Q alike,
 * normalisation, vector rotation, axis and angle queries, shortest-arc construction and spherical
 * interpolation. It also supplies the conversions between quaternions, rotators and matrices. It
 * defines the TRotator, TVector and TMatrix members that route through TQuat, which is why this
 * header includes Rotator.h and Matrix.h. A matrix becomes a rotator by first becoming a TQuat, so
 * the conventions of both conversions meet in the functions here.
 */
#pragma once

// The outermost math header completes the family once its own includes are done (see UnrealMath.h).
#ifndef UE_MATH_HEADER_OPEN
#define UE_MATH_HEADER_OPEN
#define UE_MATH_OPENED_BY_QUAT
#endif

#include "CoreTypes.h"
#include "Math/MathFwd.h"
#include "Math/UnrealMathUtility.h"
#include "Math/Vector.h"
#include "Math/Rotator.h"
#include "Math/Matrix.h"
#include "Containers/UnrealString.h"

namespace UE::Math
{
	/**
	 * Rotation as a unit quaternion. A * B applies B first, then A (the opposite of TTransform and TMatrix,
	 * as in the engine).
	 */
	template <typename T>
	struct alignas(16) TQuat
	{
		static_assert(std::is_floating_point_v<T>, "TQuat holds float or double components");

		using FReal = T;

		T X = T(0);
		T Y = T(0);
		T Z = T(0);
		// With X, Y and Z at 0 and W at 1, a default-constructed TQuat is the identity rotation.
		T W = T(1);

		static const TQuat<T> Identity;

		constexpr TQuat() = default;
		constexpr TQuat(T InX, T InY, T InZ, T InW)
			: X(InX), Y(InY), Z(InZ), W(InW) {}
		explicit constexpr TQuat(EForceInit ZeroOrNot)
			: X(0), Y(0), Z(0), W(ZeroOrNot == ForceInitToZero ? T(0) : T(1)) {}

		/** Rotation of AngleRad radians about the unit vector Axis. */
		TQuat(const TVector<T>& Axis, T AngleRad)
		{
			// Uses half the angle, so Axis (0,0,1) with pi/2 gives (0,0,0.707,0.707). Axis is not
			// normalised here, so a longer axis gives a non-unit result.
			const T HalfA = T(0.5) * AngleRad;
			const T S = FMath::Sin(HalfA);
			X = S * Axis.X;
			Y = S * Axis.Y;
			Z = S * Axis.Z;
			W = FMath::Cos(HalfA);
		}

		explicit TQuat(const TRotator<T>& R);

		/** Rotation part of M; the axes are normalised first, so a scaled matrix is accepted. */
		explicit TQuat(const TMatrix<T>& M);

		template <typename FArg>
			requires(!std::is_same_v<T, FArg>)
		explicit constexpr TQuat(const TQuat<FArg>& From)
			: X(T(From.X)), Y(T(From.Y)), Z(T(From.Z)), W(T(From.W)) {}

		constexpr TQuat operator+(const TQuat& Q) const { return TQuat(X + Q.X, Y + Q.Y, Z + Q.Z, W + Q.W); }
		constexpr TQuat operator-(const TQuat& Q) const { return TQuat(X - Q.X, Y - Q.Y, Z - Q.Z, W - Q.W); }
		constexpr TQuat operator-() const { return TQuat(-X, -Y, -Z, -W); }

		template <typename FArg>
			requires std::is_arithmetic_v<FArg>
		constexpr TQuat operator*(FArg Scale) const { return TQuat(X * T(Scale), Y * T(Scale), Z * T(Scale), W * T(Scale)); }

		template <typename FArg>
			requires std::is_arithmetic_v<FArg>
		constexpr TQuat operator/(FArg Scale) const
		{
			// Takes one reciprocal and multiplies by it, instead of dividing four times.
			const T Recip = T(1) / T(Scale);
			return TQuat(X * Recip, Y * Recip, Z * Recip, W * Recip);
		}

		/** Q applied first, then this. */
		constexpr TQuat operator*(const TQuat& Q) const
		{
			// Hamilton product; for example, (0,0,0.707,0.707) times itself gives (0,0,1,0), a
			// half turn about Z.
			return TQuat(
				W * Q.X + X * Q.W + Y * Q.Z - Z * Q.Y,
				W * Q.Y - X * Q.Z + Y * Q.W + Z * Q.X,
				W * Q.Z + X * Q.Y - Y * Q.X + Z * Q.W,
				W * Q.W - X * Q.X - Y * Q.Y - Z * Q.Z);
		}

		TQuat& operator*=(const TQuat& Q)
		{
			*this = *this * Q;
			return *this;
		}

		TVector<T> operator*(const TVector<T>& V) const { return RotateVector(V); }

		/** Dot product. */
		constexpr T operator|(const TQuat& Q) const { return X * Q.X + Y * Q.Y + Z * Q.Z + W * Q.W; }

		constexpr bool operator==(const TQuat& Q) const { return X == Q.X && Y == Q.Y && Z == Q.Z && W == Q.W; }
		constexpr bool operator!=(const TQuat& Q) const { return !(*this == Q); }

		/** Same rotation within Tolerance; Q and -Q are the same rotation. */
		bool Equals(const TQuat& Q, T Tolerance = T(UE_KINDA_SMALL_NUMBER)) const
		{
			// The second test compares against the negated quaternion, so (0,0,0,1) and (0,0,0,-1)
			// both count as the identity.
			return (FMath::Abs(X - Q.X) <= Tolerance && FMath::Abs(Y - Q.Y) <= Tolerance && FMath::Abs(Z - Q.Z) <= Tolerance && FMath::Abs(W - Q.W) <= Tolerance)
				|| (FMath::Abs(X + Q.X) <= Tolerance && FMath::Abs(Y + Q.Y) <= Tolerance && FMath::Abs(Z + Q.Z) <= Tolerance && FMath::Abs(W + Q.W) <= Tolerance);
		}

		bool IsIdentity(T Tolerance = T(UE_SMALL_NUMBER)) const { return Equals(Identity, Tolerance); }

		T SizeSquared() const { return X * X + Y * Y + Z * Z + W * W; }
		T Size() const { return FMath::Sqrt(SizeSquared()); }
		// Compares the squared size, not the size, with the threshold.
		bool IsNormalized() const { return FMath::Abs(T(1) - SizeSquared()) < T(UE_THRESH_QUAT_NORMALIZED); }

		/** Makes this unit length; a near-zero quaternion becomes the identity. */
		void Normalize(T Tolerance = T(UE_SMALL_NUMBER))
		{
			const T SquareSum = SizeSquared();
			// Tolerance bounds the squared size; below it, the identity is used instead of scaling
			// a near-zero quaternion up.
			if (SquareSum >= Tolerance)
			{
				const T Scale = FMath::InvSqrt(SquareSum);
				X *= Scale;
				Y *= Scale;
				Z *= Scale;
				W *= Scale;
			}
			else
			{
				*this = Identity;
			}
		}

		TQuat GetNormalized(T Tolerance = T(UE_SMALL_NUMBER)) const
		{
			TQuat Result = *this;
			Result.Normalize(Tolerance);
			return Result;
		}

		/** The inverse of a unit quaternion (its conjugate). */
		constexpr TQuat Inverse() const { return TQuat(-X, -Y, -Z, W); }

		TVector<T> RotateVector(const TVector<T>& V) const
		{
			// V' = V + 2w(Q x V) + 2(Q x (Q x V)), with Q the vector part.
			const TVector<T> Q(X, Y, Z);
			// Uses two cross products instead of building a matrix. The identity leaves TT zero
			// and V unchanged, and (0,0,0.707,0.707) turns (1,0,0) into (0,1,0).
			const TVector<T> TT = T(2) * (Q ^ V);
			return V + (W * TT) + (Q ^ TT);
		}

		TVector<T> UnrotateVector(const TVector<T>& V) const
		{
			// Negating the vector part gives the conjugate, which undoes RotateVector for unit
			// quaternions.
			const TVector<T> Q(-X, -Y, -Z);
			const TVector<T> TT = T(2) * (Q ^ V);
			return V + (W * TT) + (Q ^ TT);
		}

		TVector<T> GetAxisX() const { return RotateVector(TVector<T>(T(1), T(0), T(0))); }
		TVector<T> GetAxisY() const { return RotateVector(TVector<T>(T(0), T(1), T(0))); }
		TVector<T> GetAxisZ() const { return RotateVector(TVector<T>(T(0), T(0), T(1))); }
		TVector<T> GetForwardVector() const { return GetAxisX(); }
		TVector<T> GetRightVector() const { return GetAxisY(); }
		TVector<T> GetUpVector() const { return GetAxisZ(); }
		TVector<T> Vector() const { return GetAxisX(); }

		/** Rotation angle in radians, in [0, 2 pi]. */
		T GetAngle() const { return T(2) * FMath::Acos(W); }

		/** Unit rotation axis; the X axis for a rotation of zero. */
		TVector<T> GetRotationAxis() const
		{
			// A near-zero vector part means almost no rotation, so X is returned instead of
			// dividing by a near-zero length.
			const T SquareSum = X * X + Y * Y + Z * Z;
			if (SquareSum < T(UE_SMALL_NUMBER))
			{
				return TVector<T>(T(1), T(0), T(0));
			}
			const T Scale = FMath::InvSqrt(SquareSum);
			return TVector<T>(X * Scale, Y * Scale, Z * Scale);
		}

		void ToAxisAndAngle(TVector<T>& Axis, T& Angle) const
		{
			// Both parts assume a unit quaternion: the angle comes from W alone, and the axis from
			// X, Y and Z rescaled to length one.
			Angle = GetAngle();
			Axis = GetRotationAxis();
		}

		TRotator<T> Rotator() const;
		TMatrix<T> ToMatrix() const;

		/** (Roll, Pitch, Yaw) in degrees. */
		TVector<T> Euler() const { return Rotator().Euler(); }

		static TQuat MakeFromEuler(const TVector<T>& Euler) { return TQuat(TRotator<T>::MakeFromEuler(Euler)); }

		static TQuat MakeFromRotator(const TRotator<T>& R) { return TQuat(R); }

		/** Shortest rotation taking unit vector A to unit vector B. */
		static TQuat FindBetweenNormals(const TVector<T>& A, const TVector<T>& B)
		{
			const T NormAB = T(1);
			// Wq is 1 plus the cosine of the angle, and the cross product forms the vector part,
			// so normalising yields half the angle. A = (1,0,0) and B = (0,1,0) give (0,0,1,1),
			// which normalises to 90 degrees about Z.
			T Wq = NormAB + (A | B);
			TQuat Result;
			if (Wq >= T(1e-6) * NormAB)
			{
				Result = TQuat(A.Y * B.Z - A.Z * B.Y, A.Z * B.X - A.X * B.Z, A.X * B.Y - A.Y * B.X, Wq);
			}
			else
			{
				// Opposite vectors: turn half way round any axis perpendicular to A.
				Wq = T(0);
				// Chooses the axis by the larger of |A.X| and |A.Y| so it does not come out near
				// zero; A = (1,0,0) gives (0,0,1,0), a half turn about Z.
				Result = FMath::Abs(A.X) > FMath::Abs(A.Y) ? TQuat(-A.Z, T(0), A.X, Wq) : TQuat(T(0), -A.Z, A.Y, Wq);
			}
			Result.Normalize();
			return Result;
		}

		static TQuat FindBetweenVectors(const TVector<T>& A, const TVector<T>& B)
		{
			// Inputs of any length are normalised with GetSafeNormal first.
			return FindBetweenNormals(A.GetSafeNormal(), B.GetSafeNormal());
		}

		static TQuat FindBetween(const TVector<T>& A, const TVector<T>& B) { return FindBetweenVectors(A, B); }

		/** Spherical interpolation along the shorter arc, normalised. */
		static TQuat Slerp(const TQuat& Quat1, const TQuat& Quat2, T Slerp)
		{
			const T RawCosom = Quat1 | Quat2;
			// Taking the absolute value chooses the shorter arc, and the sign is restored on
			// Scale1 below.
			const T Cosom = RawCosom >= T(0) ? RawCosom : -RawCosom;
			T Scale0;
			T Scale1;
			// Nearly parallel inputs make Sin(Omega) close to zero, so plain linear weights are
			// used instead, and Normalize at the end restores unit length.
			if (Cosom < T(0.9999))
			{
				const T Omega = FMath::Acos(Cosom);
				const T InvSin = T(1) / FMath::Sin(Omega);
				Scale0 = FMath::Sin((T(1) - Slerp) * Omega) * InvSin;
				Scale1 = FMath::Sin(Slerp * Omega) * InvSin;
			}
			else
			{
				Scale0 = T(1) - Slerp;
				Scale1 = Slerp;
			}
			Scale1 = RawCosom >= T(0) ? Scale1 : -Scale1;
			TQuat Result(Scale0 * Quat1.X + Scale1 * Quat2.X, Scale0 * Quat1.Y + Scale1 * Quat2.Y, Scale0 * Quat1.Z + Scale1 * Quat2.Z, Scale0 * Quat1.W + Scale1 * Quat2.W);
			Result.Normalize();
			return Result;
		}

		/** Angle in radians between the two rotations. */
		T AngularDistance(const TQuat& Q) const
		{
			const T InnerProd = *this | Q;
			// Uses cos(angle) = 2 dot^2 - 1, so Q and -Q are at distance 0, and equal rotations
			// give Acos(1) = 0.
			return FMath::Acos((T(2) * InnerProd * InnerProd) - T(1));
		}

		// IsFinite fails for infinities too, so an infinite component also makes this return true.
		bool ContainsNaN() const { return !FMath::IsFinite(X) || !FMath::IsFinite(Y) || !FMath::IsFinite(Z) || !FMath::IsFinite(W); }

		FString ToString() const
		{
			return FString::Printf(TEXT("X=%.9f Y=%.9f Z=%.9f W=%.9f"), double(X), double(Y), double(Z), double(W));
		}
	};

	template <typename T> inline const TQuat<T> TQuat<T>::Identity(T(0), T(0), T(0), T(1));

	template <typename T>
	TQuat<T>::TQuat(const TRotator<T>& R)
	{
		// Multiplies by pi/360 because each sine and cosine takes half the angle in radians. Fmod
		// first brings each input within one turn.
		const T HalfDegToRad = T(UE_DOUBLE_PI / 360.0);
		T SP, SY, SR;
		T CP, CY, CR;
		FMath::SinCos(&SP, &CP, FMath::Fmod(R.Pitch, T(360)) * HalfDegToRad);
		FMath::SinCos(&SY, &CY, FMath::Fmod(R.Yaw, T(360)) * HalfDegToRad);
		FMath::SinCos(&SR, &CR, FMath::Fmod(R.Roll, T(360)) * HalfDegToRad);

		// Combines the three half-angle rotations; a yaw of 90 alone gives (0,0,0.707,0.707).
		X = CR * SP * SY - SR * CP * CY;
		Y = -CR * SP * CY - SR * CP * SY;
		Z = CR * CP * SY - SR * SP * CY;
		W = CR * CP * CY + SR * SP * SY;
	}

	template <typename T>
	TQuat<T>::TQuat(const TMatrix<T>& InM)
	{
		// Scaling is removed first so the trace formulas see unit axes; rows below the tolerance
		// stay as they are.
		const TMatrix<T> M = InM.GetMatrixWithoutScale();
		const T Trace = M.M[0][0] + M.M[1][1] + M.M[2][2];
		// A positive trace keeps Trace + 1 above 1, so InvSqrt stays away from zero. The identity
		// gives InvS 0.5, W 1 and a zero vector part.
		if (Trace > T(0))
		{
			const T InvS = FMath::InvSqrt(Trace + T(1));
			W = T(0.5) * (T(1) / InvS);
			const T S = T(0.5) * InvS;
			X = (M.M[1][2] - M.M[2][1]) * S;
			Y = (M.M[2][0] - M.M[0][2]) * S;
			Z = (M.M[0][1] - M.M[1][0]) * S;
		}
		else
		{
			// Largest diagonal entry first, for precision.
			int32 I = 0;
			if (M.M[1][1] > M.M[0][0])
			{
				I = 1;
			}
			if (M.M[2][2] > M.M[I][I])
			{
				I = 2;
			}
			// Next cycles 0 to 1 to 2 to 0, so J and K are the other two axes in turn; Qt holds X,
			// Y, Z at indices 0 to 2 and W at index 3.
			static constexpr int32 Next[3] = {1, 2, 0};
			const int32 J = Next[I];
			const int32 K = Next[J];
			T S = M.M[I][I] - M.M[J][J] - M.M[K][K] + T(1);
			const T InvS = FMath::InvSqrt(S);
			T Qt[4];
			Qt[I] = T(0.5) * (T(1) / InvS);
			S = T(0.5) * InvS;
			Qt[3] = (M.M[J][K] - M.M[K][J]) * S;
			Qt[J] = (M.M[I][J] + M.M[J][I]) * S;
			Qt[K] = (M.M[I][K] + M.M[K][I]) * S;
			X = Qt[0];
			Y = Qt[1];
			Z = Qt[2];
			W = Qt[3];
		}
	}

	template <typename T>
	TRotator<T> TQuat<T>::Rotator() const
	{
		// Pitch below is Asin of twice this value.
		const T SingularityTest = Z * X - W * Y;
		const T YawY = T(2) * (W * Z + X * Y);
		const T YawX = T(1) - T(2) * (Y * Y + Z * Z);
		// Near the poles pitch is +-90 and yaw and roll are one degree of freedom.
		const T SingularityThreshold = T(0.4999995);
		const T RadToDeg = T(180.0 / UE_DOUBLE_PI);
		TRotator<T> Result;
		// Beyond the threshold, pitch is pinned at -90 or +90, and roll is derived from yaw and
		// the X, W angle, then wrapped by NormalizeAxis.
		if (SingularityTest < -SingularityThreshold)
		{
			Result.Pitch = T(-90);
			Result.Yaw = FMath::Atan2(YawY, YawX) * RadToDeg;
			Result.Roll = TRotator<T>::NormalizeAxis(-Result.Yaw - (T(2) * FMath::Atan2(X, W) * RadToDeg));
		}
		else if (SingularityTest > SingularityThreshold)
		{
			Result.Pitch = T(90);
			Result.Yaw = FMath::Atan2(YawY, YawX) * RadToDeg;
			Result.Roll = TRotator<T>::NormalizeAxis(Result.Yaw - (T(2) * FMath::Atan2(X, W) * RadToDeg));
		}
		else
		{
			// For the identity the test is 0, so pitch, yaw and roll all come out 0.
			Result.Pitch = FMath::Asin(T(2) * SingularityTest) * RadToDeg;
			Result.Yaw = FMath::Atan2(YawY, YawX) * RadToDeg;
			Result.Roll = FMath::Atan2(T(-2) * (W * X + Y * Z), T(1) - T(2) * (X * X + Y * Y)) * RadToDeg;
		}
		return Result;
	}

	template <typename T>
	TMatrix<T> TQuat<T>::ToMatrix() const
	{
		TMatrix<T> R;
		// The doubled components give each product its factor of 2. The identity gives the
		// identity matrix, and (0,0,0.707,0.707) puts (0,1,0) in row 0, the image of X.
		const T X2 = X + X;
		const T Y2 = Y + Y;
		const T Z2 = Z + Z;
		const T XX = X * X2;
		const T XY = X * Y2;
		const T XZ = X * Z2;
		const T YY = Y * Y2;
		const T YZ = Y * Z2;
		const T ZZ = Z * Z2;
		const T WX = W * X2;
		const T WY = W * Y2;
		const T WZ = W * Z2;

		R.M[0][0] = T(1) - (YY + ZZ);
		R.M[0][1] = XY + WZ;
		R.M[0][2] = XZ - WY;
		R.M[0][3] = T(0);
		R.M[1][0] = XY - WZ;
		R.M[1][1] = T(1) - (XX + ZZ);
		R.M[1][2] = YZ + WX;
		R.M[1][3] = T(0);
		R.M[2][0] = XZ + WY;
		R.M[2][1] = YZ - WX;
		R.M[2][2] = T(1) - (XX + YY);
		R.M[2][3] = T(0);
		R.M[3][0] = T(0);
		R.M[3][1] = T(0);
		R.M[3][2] = T(0);
		R.M[3][3] = T(1);
		return R;
	}

	// Defined here because it needs TQuat's Rotator; the TRotator rotation helpers below also work
	// through a quaternion.
	template <typename T>
	TRotator<T>::TRotator(const TQuat<T>& Quat)
	{
		*this = Quat.Rotator();
	}

	template <typename T>
	TQuat<T> TRotator<T>::Quaternion() const
	{
		return TQuat<T>(*this);
	}

	template <typename T>
	TVector<T> TRotator<T>::RotateVector(const TVector<T>& V) const
	{
		return Quaternion().RotateVector(V);
	}

	template <typename T>
	TVector<T> TRotator<T>::UnrotateVector(const TVector<T>& V) const
	{
		return Quaternion().UnrotateVector(V);
	}

	template <typename T>
	TRotator<T> TRotator<T>::GetInverse() const
	{
		// Inverts through the quaternion and back, so the angles come from Rotator's conversion
		// instead of from negating each angle.
		return Quaternion().Inverse().Rotator();
	}

	template <typename T>
	TQuat<T> TVector<T>::ToOrientationQuat() const
	{
		return TQuat<T>(ToOrientationRotator());
	}

	template <typename T>
	TQuat<T> TMatrix<T>::ToQuat() const
	{
		return TQuat<T>(*this);
	}

	template <typename T>
	TRotator<T> TMatrix<T>::Rotator() const
	{
		// Goes through TQuat, so the matrix's scaling is removed before the angles are read.
		return TQuat<T>(*this).Rotator();
	}

	template <typename T, typename FArg>
		requires std::is_arithmetic_v<FArg>
	constexpr TQuat<T> operator*(FArg Scale, const TQuat<T>& Q)
	{
		// Lets a scalar appear on the left, as in 2 * Q.
		return Q * Scale;
	}

	template <typename T>
	inline uint32 GetTypeHash(const TQuat<T>& Q)
	{
		using namespace Private;
		// Mixes X, Y, Z and W in that order. Q and -Q describe the same rotation but are hashed
		// from different component values.
		return MixHash(MixHash(MixHash(HashScalar(Q.X), HashScalar(Q.Y)), HashScalar(Q.Z)), HashScalar(Q.W));
	}
}

#ifdef UE_MATH_OPENED_BY_QUAT
#include "Math/UnrealMath.h"
#undef UE_MATH_OPENED_BY_QUAT
#undef UE_MATH_HEADER_OPEN
#endif
