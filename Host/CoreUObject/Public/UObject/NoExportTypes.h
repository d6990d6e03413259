#pragma once

// Reflection of the core types that live in Core without a generated body: the header tool reads
// the declarations below, the compiler only the part outside #if !CPP.
#include "CoreMinimal.h"
#include "UObject/ObjectMacros.h"

/** A GUID exports as its 32 hex digits, as the engine writes it. */
COREUOBJECT_API void ExportNativeText(const FGuid& Value, FString& OutText);
/** Reads the 32 hex digits back, advancing Buffer past them; false, Buffer unmoved, when they are not there. */
COREUOBJECT_API bool ImportNativeText(FGuid& Value, const TCHAR*& Buffer);

#if !CPP

USTRUCT(immutable, noexport, BlueprintType)
struct FVector3f
{
	UPROPERTY()
	float X;

	UPROPERTY()
	float Y;

	UPROPERTY()
	float Z;
};

USTRUCT(immutable, noexport, BlueprintType)
struct FVector
{
	UPROPERTY()
	double X;

	UPROPERTY()
	double Y;

	UPROPERTY()
	double Z;
};

USTRUCT(immutable, noexport, BlueprintType)
struct FVector2f
{
	UPROPERTY()
	float X;

	UPROPERTY()
	float Y;
};

USTRUCT(immutable, noexport, BlueprintType)
struct FVector2D
{
	UPROPERTY()
	double X;

	UPROPERTY()
	double Y;
};

USTRUCT(immutable, noexport, BlueprintType)
struct FVector4f
{
	UPROPERTY()
	float X;

	UPROPERTY()
	float Y;

	UPROPERTY()
	float Z;

	UPROPERTY()
	float W;
};

USTRUCT(immutable, noexport, BlueprintType)
struct FBox3f
{
	UPROPERTY()
	FVector3f Min;

	UPROPERTY()
	FVector3f Max;

	UPROPERTY()
	bool IsValid;
};

USTRUCT(immutable, noexport, BlueprintType)
struct FBox
{
	UPROPERTY()
	FVector Min;

	UPROPERTY()
	FVector Max;

	UPROPERTY()
	bool IsValid;
};

USTRUCT(immutable, noexport, BlueprintType)
struct FRotator
{
	UPROPERTY()
	double Pitch;

	UPROPERTY()
	double Yaw;

	UPROPERTY()
	double Roll;
};

USTRUCT(immutable, noexport, BlueprintType)
struct FGuid
{
	UPROPERTY()
	uint32 A;

	UPROPERTY()
	uint32 B;

	UPROPERTY()
	uint32 C;

	UPROPERTY()
	uint32 D;
};

USTRUCT(immutable, noexport, BlueprintType)
struct FColor
{
	UPROPERTY()
	uint8 B;

	UPROPERTY()
	uint8 G;

	UPROPERTY()
	uint8 R;

	UPROPERTY()
	uint8 A;
};

USTRUCT(immutable, noexport, BlueprintType)
struct FLinearColor
{
	UPROPERTY()
	float R;

	UPROPERTY()
	float G;

	UPROPERTY()
	float B;

	UPROPERTY()
	float A;
};

#endif

#include "NoExportTypes.generated.h"
