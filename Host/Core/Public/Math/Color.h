/*
 * Two colour types: FLinearColor holds float channels in linear space for arithmetic, and FColor
 * holds 8-bit channels laid out to match a packed 0xAARRGGBB word on little-endian machines.
 * Conversion goes through the sRGB transfer functions. Building an FLinearColor from an FColor
 * decodes RGB and divides alpha by 255, and ToFColor clamps, optionally encodes, then quantises
 * back. The named constants and the FLinearColor members that return FColor are defined after
 * FColor, because they need its complete definition.
 */
#pragma once

// The outermost math header completes the family once its own includes are done (see UnrealMath.h).
#ifndef UE_MATH_HEADER_OPEN
#define UE_MATH_HEADER_OPEN
#define UE_MATH_OPENED_BY_COLOR
#endif

#include "CoreTypes.h"
#include "Math/MathFwd.h"
#include "Math/UnrealMathUtility.h"
#include "Math/Vector.h"
#include "Math/Vector4.h"
#include "Containers/UnrealString.h"

/** Colour with float components, in linear space. */
struct FLinearColor
{
	float R = 0.0f;
	float G = 0.0f;
	float B = 0.0f;
	float A = 0.0f;

	static const FLinearColor White;
	static const FLinearColor Gray;
	static const FLinearColor Black;
	static const FLinearColor Transparent;
	static const FLinearColor Red;
	static const FLinearColor Green;
	static const FLinearColor Blue;
	static const FLinearColor Yellow;

	constexpr FLinearColor() = default;
	explicit constexpr FLinearColor(EForceInit) {}
	constexpr FLinearColor(float InR, float InG, float InB, float InA = 1.0f)
		: R(InR), G(InG), B(InB), A(InA) {}

	/** Decodes an sRGB-encoded colour; alpha is linear. */
	FLinearColor(const FColor& Color);

	explicit FLinearColor(const FVector3f& Vector)
		: R(Vector.X), G(Vector.Y), B(Vector.Z), A(1.0f) {}
	explicit FLinearColor(const FVector& Vector)
		: R(float(Vector.X)), G(float(Vector.Y)), B(float(Vector.Z)), A(1.0f) {}
	explicit FLinearColor(const FVector4f& Vector)
		: R(Vector.X), G(Vector.Y), B(Vector.Z), A(Vector.W) {}

	static FLinearColor FromSRGBColor(const FColor& Color) { return FLinearColor(Color); }

	/** Channel value of the sRGB transfer function, both in [0, 1]. */
	static float SRGBToLinear(float Value)
	{
		// Uses a linear segment at or below 0.04045 and a 2.4 power curve above it; 0.5 maps to
		// about 0.214.
		return Value <= 0.04045f ? Value / 12.92f : FMath::Pow((Value + 0.055f) / 1.055f, 2.4f);
	}

	static float LinearToSRGB(float Value)
	{
		// Inverse of SRGBToLinear, so 0.214 returns to about 0.5; inputs at or below 0.0031308 are
		// only scaled by 12.92.
		return Value <= 0.0031308f ? Value * 12.92f : 1.055f * FMath::Pow(Value, 1.0f / 2.4f) - 0.055f;
	}

	/** Quantised to 8 bits per channel after clamping to [0, 1]; sRGB-encoded when bSRGB. */
	FColor ToFColor(const bool bSRGB) const;
	FColor ToFColorSRGB() const;
	FColor QuantizeRound() const;

	// Indices 0 to 2 pick R, G and B; any other index, including a negative one, selects A.
	float& Component(int32 Index) { return Index == 0 ? R : (Index == 1 ? G : (Index == 2 ? B : A)); }
	float Component(int32 Index) const { return Index == 0 ? R : (Index == 1 ? G : (Index == 2 ? B : A)); }

	constexpr FLinearColor operator+(const FLinearColor& C) const { return FLinearColor(R + C.R, G + C.G, B + C.B, A + C.A); }
	constexpr FLinearColor operator-(const FLinearColor& C) const { return FLinearColor(R - C.R, G - C.G, B - C.B, A - C.A); }
	constexpr FLinearColor operator*(const FLinearColor& C) const { return FLinearColor(R * C.R, G * C.G, B * C.B, A * C.A); }
	constexpr FLinearColor operator/(const FLinearColor& C) const { return FLinearColor(R / C.R, G / C.G, B / C.B, A / C.A); }
	constexpr FLinearColor operator*(float Scalar) const { return FLinearColor(R * Scalar, G * Scalar, B * Scalar, A * Scalar); }
	constexpr FLinearColor operator/(float Scalar) const { return FLinearColor(R / Scalar, G / Scalar, B / Scalar, A / Scalar); }
	FLinearColor& operator+=(const FLinearColor& C)
	{
		R += C.R;
		G += C.G;
		B += C.B;
		A += C.A;
		return *this;
	}
	FLinearColor& operator-=(const FLinearColor& C)
	{
		R -= C.R;
		G -= C.G;
		B -= C.B;
		A -= C.A;
		return *this;
	}
	FLinearColor& operator*=(const FLinearColor& C)
	{
		R *= C.R;
		G *= C.G;
		B *= C.B;
		A *= C.A;
		return *this;
	}
	FLinearColor& operator*=(float Scalar)
	{
		R *= Scalar;
		G *= Scalar;
		B *= Scalar;
		A *= Scalar;
		return *this;
	}

	constexpr bool operator==(const FLinearColor& C) const { return R == C.R && G == C.G && B == C.B && A == C.A; }
	constexpr bool operator!=(const FLinearColor& C) const { return !(*this == C); }

	bool Equals(const FLinearColor& C, float Tolerance = UE_KINDA_SMALL_NUMBER) const
	{
		// The comparison is strict, so a difference exactly equal to Tolerance counts as unequal.
		return FMath::Abs(R - C.R) < Tolerance && FMath::Abs(G - C.G) < Tolerance && FMath::Abs(B - C.B) < Tolerance && FMath::Abs(A - C.A) < Tolerance;
	}

	FLinearColor GetClamped(float InMin = 0.0f, float InMax = 1.0f) const
	{
		return FLinearColor(FMath::Clamp(R, InMin, InMax), FMath::Clamp(G, InMin, InMax), FMath::Clamp(B, InMin, InMax), FMath::Clamp(A, InMin, InMax));
	}

	FLinearColor CopyWithNewOpacity(float NewOpacity) const { return FLinearColor(R, G, B, NewOpacity); }

	/** Rec. 709 luminance. */
	float GetLuminance() const { return R * 0.2126f + G * 0.7152f + B * 0.0722f; }
	// Includes alpha, unlike GetLuminance and IsAlmostBlack.
	float GetMax() const { return FMath::Max(FMath::Max(FMath::Max(R, G), B), A); }
	float GetMin() const { return FMath::Min(FMath::Min(FMath::Min(R, G), B), A); }
	// Each RGB channel's square must be below UE_DELTA; alpha is ignored.
	bool IsAlmostBlack() const { return FMath::Square(R) < UE_DELTA && FMath::Square(G) < UE_DELTA && FMath::Square(B) < UE_DELTA; }

	static float Dist(const FLinearColor& V1, const FLinearColor& V2)
	{
		// Euclidean distance over all four channels, alpha included.
		return FMath::Sqrt(FMath::Square(V2.R - V1.R) + FMath::Square(V2.G - V1.G) + FMath::Square(V2.B - V1.B) + FMath::Square(V2.A - V1.A));
	}

	FString ToString() const
	{
		return FString::Printf(TEXT("(R=%f,G=%f,B=%f,A=%f)"), double(R), double(G), double(B), double(A));
	}
};

inline constexpr FLinearColor operator*(float Scalar, const FLinearColor& Color)
{
	return Color * Scalar;
}

/** Colour with 8-bit components, usually sRGB-encoded; stored B, G, R, A as the packed 0xAARRGGBB word on little-endian machines. */
struct FColor
{
	uint8 B = 0;
	uint8 G = 0;
	uint8 R = 0;
	uint8 A = 0;

	static const FColor White;
	static const FColor Black;
	static const FColor Transparent;
	static const FColor Red;
	static const FColor Green;
	static const FColor Blue;
	static const FColor Yellow;
	static const FColor Cyan;
	static const FColor Magenta;
	static const FColor Orange;
	static const FColor Purple;
	static const FColor Turquoise;
	static const FColor Silver;
	static const FColor Emerald;

	constexpr FColor() = default;
	explicit constexpr FColor(EForceInit) {}
	// Arguments come in R, G, B, A order even though the members are stored B, G, R, A; alpha
	// defaults to opaque 255.
	constexpr FColor(uint8 InR, uint8 InG, uint8 InB, uint8 InA = 255)
		: B(InB), G(InG), R(InR), A(InA) {}

	/** From a packed 0xAARRGGBB word. */
	explicit constexpr FColor(uint32 InColor)
		: B(uint8(InColor & 0xFF))
		, G(uint8((InColor >> 8) & 0xFF))
		, R(uint8((InColor >> 16) & 0xFF))
		, A(uint8((InColor >> 24) & 0xFF))
	{
	}

	// Alpha is the most significant byte; R=0x12, G=0x34, B=0x56, A=0xFF gives 0xFF123456.
	constexpr uint32 ToPackedARGB() const { return (uint32(A) << 24) | (uint32(R) << 16) | (uint32(G) << 8) | uint32(B); }
	// The same four channels in other byte orders, most significant byte first as the name reads.
	constexpr uint32 ToPackedABGR() const { return (uint32(A) << 24) | (uint32(B) << 16) | (uint32(G) << 8) | uint32(R); }
	constexpr uint32 ToPackedRGBA() const { return (uint32(R) << 24) | (uint32(G) << 16) | (uint32(B) << 8) | uint32(A); }
	constexpr uint32 ToPackedBGRA() const { return (uint32(B) << 24) | (uint32(G) << 16) | (uint32(R) << 8) | uint32(A); }
	// Alias for the ARGB packing; GetTypeHash uses it as well.
	constexpr uint32 DWColor() const { return ToPackedARGB(); }

	constexpr bool operator==(const FColor& C) const { return R == C.R && G == C.G && B == C.B && A == C.A; }
	constexpr bool operator!=(const FColor& C) const { return !(*this == C); }

	/** The bytes taken as linear values divided by 255, with no sRGB decoding. */
	FLinearColor ReinterpretAsLinear() const
	{
		return FLinearColor(float(R) / 255.0f, float(G) / 255.0f, float(B) / 255.0f, float(A) / 255.0f);
	}

	FColor WithAlpha(uint8 Alpha) const { return FColor(R, G, B, Alpha); }

	/** "RRGGBBAA" in upper-case hexadecimal. */
	FString ToHex() const
	{
		// Each byte becomes two digits, high nibble first, and the ninth TCHAR stays zero to end
		// the string; Orange (243,156,18,255) gives F39C12FF.
		static constexpr TCHAR Digits[] = TEXT("0123456789ABCDEF");
		const uint8 Bytes[4] = {R, G, B, A};
		TCHAR Text[9] = {};
		for (int32 Index = 0; Index < 4; ++Index)
		{
			Text[Index * 2] = Digits[Bytes[Index] >> 4];
			Text[Index * 2 + 1] = Digits[Bytes[Index] & 0xF];
		}
		return FString(Text);
	}

	FString ToString() const
	{
		return FString::Printf(TEXT("(R=%d,G=%d,B=%d,A=%d)"), int32(R), int32(G), int32(B), int32(A));
	}
};

inline const FLinearColor FLinearColor::White(1.0f, 1.0f, 1.0f, 1.0f);
inline const FLinearColor FLinearColor::Gray(0.5f, 0.5f, 0.5f, 1.0f);
inline const FLinearColor FLinearColor::Black(0.0f, 0.0f, 0.0f, 1.0f);
inline const FLinearColor FLinearColor::Transparent(0.0f, 0.0f, 0.0f, 0.0f);
inline const FLinearColor FLinearColor::Red(1.0f, 0.0f, 0.0f, 1.0f);
inline const FLinearColor FLinearColor::Green(0.0f, 1.0f, 0.0f, 1.0f);
inline const FLinearColor FLinearColor::Blue(0.0f, 0.0f, 1.0f, 1.0f);
inline const FLinearColor FLinearColor::Yellow(1.0f, 1.0f, 0.0f, 1.0f);

// Constants built with three arguments get alpha 255, so only Transparent is see-through.
inline const FColor FColor::White(255, 255, 255);
inline const FColor FColor::Black(0, 0, 0);
inline const FColor FColor::Transparent(0, 0, 0, 0);
inline const FColor FColor::Red(255, 0, 0);
inline const FColor FColor::Green(0, 255, 0);
inline const FColor FColor::Blue(0, 0, 255);
inline const FColor FColor::Yellow(255, 255, 0);
inline const FColor FColor::Cyan(0, 255, 255);
inline const FColor FColor::Magenta(255, 0, 255);
inline const FColor FColor::Orange(243, 156, 18);
inline const FColor FColor::Purple(169, 7, 228);
inline const FColor FColor::Turquoise(26, 188, 156);
inline const FColor FColor::Silver(189, 195, 199);
inline const FColor FColor::Emerald(46, 204, 113);

// RGB bytes are divided by 255 and decoded with SRGBToLinear, while alpha is only scaled; an R
// byte of 128 gives about 0.216.
inline FLinearColor::FLinearColor(const FColor& Color)
	: R(SRGBToLinear(float(Color.R) / 255.0f))
	, G(SRGBToLinear(float(Color.G) / 255.0f))
	, B(SRGBToLinear(float(Color.B) / 255.0f))
	, A(float(Color.A) / 255.0f)
{
}

inline FColor FLinearColor::ToFColor(const bool bSRGB) const
{
	// Clamping before encoding keeps both the sRGB curve and the byte cast inside their ranges.
	float FloatR = FMath::Clamp(R, 0.0f, 1.0f);
	float FloatG = FMath::Clamp(G, 0.0f, 1.0f);
	float FloatB = FMath::Clamp(B, 0.0f, 1.0f);
	// Alpha is clamped but never sRGB-encoded.
	const float FloatA = FMath::Clamp(A, 0.0f, 1.0f);
	if (bSRGB)
	{
		FloatR = LinearToSRGB(FloatR);
		FloatG = LinearToSRGB(FloatG);
		FloatB = LinearToSRGB(FloatB);
	}
	// 255.999 maps 1.0 to 255 while giving every code an equal share of the range.
	return FColor(uint8(FMath::FloorToInt(FloatR * 255.999f)), uint8(FMath::FloorToInt(FloatG * 255.999f)),
		uint8(FMath::FloorToInt(FloatB * 255.999f)), uint8(FMath::FloorToInt(FloatA * 255.999f)));
}

inline FColor FLinearColor::ToFColorSRGB() const
{
	return ToFColor(true);
}

inline FColor FLinearColor::QuantizeRound() const
{
	const FLinearColor C = GetClamped();
	// Rounds to the nearest value instead of flooring and never applies sRGB; a channel of 0.25
	// gives 64 here (63.75), while ToFColor(false) gives 63 (63.99975 floored).
	return FColor(uint8(FMath::RoundToInt(C.R * 255.0f)), uint8(FMath::RoundToInt(C.G * 255.0f)), uint8(FMath::RoundToInt(C.B * 255.0f)), uint8(FMath::RoundToInt(C.A * 255.0f)));
}

inline uint32 GetTypeHash(const FColor& Color)
{
	// The packed ARGB word is distinct for each colour, so it serves directly as the hash.
	return Color.DWColor();
}

inline uint32 GetTypeHash(const FLinearColor& Color)
{
	using namespace UE::Math::Private;
	// Chains MixHash over the channel hashes in R, G, B, A order.
	return MixHash(MixHash(MixHash(HashScalar(Color.R), HashScalar(Color.G)), HashScalar(Color.B)), HashScalar(Color.A));
}

#ifdef UE_MATH_OPENED_BY_COLOR
#include "Math/UnrealMath.h"
#undef UE_MATH_OPENED_BY_COLOR
#undef UE_MATH_HEADER_OPEN
#endif
