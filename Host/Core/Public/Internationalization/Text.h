#pragma once

#include "CoreTypes.h"
#include "Containers/Array.h"
#include "Containers/Map.h"
#include "Containers/UnrealString.h"
#include "Templates/SharedPointer.h"
#include "UObject/NameTypes.h"

class FText;

/** Units of a memory size: IEC (KiB, MiB: powers of 1024) or SI (kB, MB). */
enum class EMemoryUnitStandard : uint8
{
	IEC,
	SI,
};

/** One argument of FText::Format: text, a number or a string shown as it is. */
class CORE_API FFormatArgumentValue
{
public:
	FFormatArgumentValue(const FText& Value);
	FFormatArgumentValue(int32 Value);
	FFormatArgumentValue(int64 Value);
	FFormatArgumentValue(uint32 Value)
		: FFormatArgumentValue(static_cast<int64>(Value)) {}
	FFormatArgumentValue(float Value);
	FFormatArgumentValue(double Value);

	FString ToFormattedString() const { return Formatted; }

private:
	FString Formatted;
};

using FFormatNamedArguments = TMap<FString, FFormatArgumentValue>;
using FFormatOrderedArguments = TArray<FFormatArgumentValue>;

/**
 * Localisable text: its source string and, for texts declared with LOCTEXT/NSLOCTEXT, the
 * namespace and key a translation would be found under. No translations are loaded here, so a
 * text displays its source string.
 */
class CORE_API FText
{
public:
	FText();

	static const FText& GetEmpty();
	static FText FromString(const FString& String);
	static FText FromString(FString&& String);
	static FText FromName(const FName& Name) { return FromString(Name.ToString()); }
	static FText AsCultureInvariant(const FString& String);
	static FText AsLocalizable(const FString& Namespace, const FString& Key, const FString& Source);
	static FText AsNumber(int32 Value);
	static FText AsNumber(int64 Value);
	static FText AsNumber(double Value);
	/**
	 * A byte count with its unit: below 1024 "{n} B"; otherwise in the largest unit that keeps the
	 * number under 1024 of the next one, with the default number formatting ("1.5 KiB", "1,024 KiB").
	 */
	static FText AsMemory(uint64 NumBytes, EMemoryUnitStandard UnitStandard = EMemoryUnitStandard::IEC);

	/** Replaces {0}, {1}, ... with the ordered arguments; `{` can be escaped as `` `{ ``. */
	template <typename... ArgTypes>
		requires(!(std::is_same_v<std::decay_t<ArgTypes>, FFormatNamedArguments> || ...))
	static FText Format(const FText& Pattern, ArgTypes&&... Args)
	{
		FFormatOrderedArguments Ordered;
		(Ordered.Add(FFormatArgumentValue(Forward<ArgTypes>(Args))), ...);
		return FormatOrdered(Pattern, Ordered);
	}
	static FText FormatOrdered(const FText& Pattern, const FFormatOrderedArguments& Arguments);
	/** Replaces {Name} with the named arguments. */
	static FText Format(const FText& Pattern, const FFormatNamedArguments& Arguments);
	static FText FormatNamed(const FText& Pattern, const FFormatNamedArguments& Arguments) { return Format(Pattern, Arguments); }

	const FString& ToString() const { return Data->Display; }
	bool IsEmpty() const { return Data->Display.IsEmpty(); }
	bool IsEmptyOrWhitespace() const { return Data->Display.TrimStartAndEnd().IsEmpty(); }
	bool IsCultureInvariant() const { return Data->bCultureInvariant; }
	bool ShouldGatherForLocalization() const { return !Data->Key.IsEmpty(); }
	bool EqualTo(const FText& Other) const { return Data->Display.Equals(Other.Data->Display, ESearchCase::CaseSensitive); }
	bool IdenticalTo(const FText& Other) const { return Data == Other.Data; }

	const FString& GetNamespace() const { return Data->Namespace; }
	const FString& GetKey() const { return Data->Key; }

private:
	struct FTextData
	{
		FString Display;
		FString Namespace;
		FString Key;
		bool bCultureInvariant = false;
	};
	explicit FText(TSharedRef<const FTextData> InData)
		: Data(MoveTemp(InData)) {}

	TSharedRef<const FTextData> Data;
};

/** Reads the localisation identity of a text (tests and tools). */
struct CORE_API FTextInspector
{
	static FString GetNamespace(const FText& Text) { return Text.GetNamespace(); }
	static FString GetKey(const FText& Text) { return Text.GetKey(); }
	static const FString& GetSourceString(const FText& Text) { return Text.ToString(); }
};

#define NSLOCTEXT(InNamespace, InKey, InTextLiteral) FText::AsLocalizable(FString(TEXT(InNamespace)), FString(TEXT(InKey)), FString(TEXT(InTextLiteral)))
#define LOCTEXT(InKey, InTextLiteral) NSLOCTEXT(LOCTEXT_NAMESPACE, InKey, InTextLiteral)
#define INVTEXT(InTextLiteral) FText::AsCultureInvariant(FString(TEXT(InTextLiteral)))
