/*
 * Interns names in one process-wide table guarded by a mutex. Each name has a comparison index,
 * shared by all spellings that lowercase alike, and a display index for its exact spelling. Entry
 * 0 is the empty text used for None. IsEqual picks which index to compare from the case mode, and
 * ToString reads the exact spelling.
 */
#include "UObject/NameTypes.h"

#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace
{
	/** The name table: every spelling once, and one comparison entry per case-folded text. */
	struct FNameTable
	{
		std::mutex Mutex;
		std::vector<std::u16string> Entries{std::u16string()};
		std::unordered_map<std::u16string, uint32> ByExactText{{std::u16string(), 0u}};
		std::unordered_map<std::u16string, uint32> ByFoldedText{{std::u16string(), 0u}};

		static FNameTable& Get()
		{
			static FNameTable Table;
			return Table;
		}
	};

	std::u16string Folded(const std::u16string& Text)
	{
		std::u16string Result(Text);
		for (TCHAR& Char : Result)
		{
			Char = FChar::ToLower(Char);
		}
		return Result;
	}
}

FName::FName(const TCHAR* Name, EFindName FindType)
{
	const std::u16string Text(Name ? Name : u"");
	// A null or empty text, or "None" in any case, returns early and leaves the indices at their
	// defaults.
	if (Text.empty() || FCString::Stricmp(Text.c_str(), u"None") == 0)
	{
		return;
	}
	FNameTable& Table = FNameTable::Get();
	std::lock_guard<std::mutex> Lock(Table.Mutex);
	const std::u16string Key = Folded(Text);
	auto Comparison = Table.ByFoldedText.find(Key);
	if (Comparison == Table.ByFoldedText.end())
	{
		if (FindType == FNAME_Find)
		{
			return;
		}
		// For example, a first "Foo" becomes entry 1 under both "foo" and "Foo". A later "FOO"
		// finds comparison index 1, adds entry 2 for its own spelling, and gets display index 2.
		// Under FNAME_Find, a new spelling of a known name is still added.
		const uint32 Index = static_cast<uint32>(Table.Entries.size());
		Table.Entries.push_back(Text);
		Table.ByExactText.emplace(Text, Index);
		Comparison = Table.ByFoldedText.emplace(Key, Index).first;
	}
	ComparisonIndex = Comparison->second;
	auto Display = Table.ByExactText.find(Text);
	if (Display == Table.ByExactText.end())
	{
		const uint32 Index = static_cast<uint32>(Table.Entries.size());
		Table.Entries.push_back(Text);
		Display = Table.ByExactText.emplace(Text, Index).first;
	}
	DisplayIndex = Display->second;
}

FName::FName(const ANSICHAR* Name, EFindName FindType)
	: FName(UTF8_TO_TCHAR(Name), FindType)
{
}

FString FName::ToString() const
{
	if (ComparisonIndex == 0)
	{
		return FString(TEXT("None"));
	}
	FNameTable& Table = FNameTable::Get();
	std::lock_guard<std::mutex> Lock(Table.Mutex);
	// Locked because a push_back on another thread can reallocate Entries.
	return FString(std::u16string_view(Table.Entries[DisplayIndex]));
}

bool FName::IsEqual(const FName& Other, ESearchCase::Type SearchCase) const
{
	// With the example above, "Foo" and "FOO" are equal ignoring case (1 and 1) but differ
	// case-sensitively (1 and 2).
	return SearchCase == ESearchCase::IgnoreCase ? ComparisonIndex == Other.ComparisonIndex : DisplayIndex == Other.DisplayIndex;
}
