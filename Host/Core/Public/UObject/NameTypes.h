#pragma once

#include "CoreTypes.h"
#include "Containers/UnrealString.h"

/** Characters an object's name may not hold. */
#define INVALID_OBJECTNAME_CHARACTERS TEXT("\"' ,/.:|&!~\n\r\t@#(){}[]=;^%$`")
/** Characters a long package name may not hold. */
#define INVALID_LONGPACKAGE_CHARACTERS TEXT("\\:*?\"<>|' ,.&!~\n\r\t@#")

enum EName : uint32
{
	NAME_None = 0,
};

enum EFindName
{
	FNAME_Find,
	FNAME_Add,
};

/**
 * An interned, case-insensitive name. Two names compare equal when their texts differ only in
 * letter case; each keeps the spelling it was made with for display.
 */
class CORE_API FName
{
public:
	FName() = default;
	FName(EName) {}
	FName(const TCHAR* Name, EFindName FindType = FNAME_Add);
	FName(const ANSICHAR* Name, EFindName FindType = FNAME_Add);
	FName(const FString& Name, EFindName FindType = FNAME_Add)
		: FName(*Name, FindType) {}

	FString ToString() const;
	void ToString(FString& Out) const { Out = ToString(); }
	void AppendString(FString& Out) const { Out += ToString(); }
	bool IsNone() const { return ComparisonIndex == 0; }
	bool IsValid() const { return true; }
	uint32 GetComparisonIndex() const { return ComparisonIndex; }
	uint32 GetDisplayIndex() const { return DisplayIndex; }
	bool IsEqual(const FName& Other, ESearchCase::Type SearchCase = ESearchCase::IgnoreCase) const;
	/** Orders by text, ignoring case (the engine's FName::LexicalLess). */
	bool LexicalLess(const FName& Other) const { return ToString() < Other.ToString(); }

	friend bool operator==(const FName& A, const FName& B) { return A.ComparisonIndex == B.ComparisonIndex; }
	friend bool operator!=(const FName& A, const FName& B) { return A.ComparisonIndex != B.ComparisonIndex; }
	friend bool operator==(const FName& A, EName B) { return A.ComparisonIndex == static_cast<uint32>(B); }
	friend bool operator<(const FName& A, const FName& B) { return A.ComparisonIndex < B.ComparisonIndex; }

	friend uint32 GetTypeHash(const FName& Name) { return GetTypeHash(Name.ComparisonIndex); }

private:
	uint32 ComparisonIndex = 0;
	uint32 DisplayIndex = 0;
};

inline FString LexToString(const FName& Name)
{
	return Name.ToString();
}
