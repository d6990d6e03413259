/*
 * Stores brushes under names in two parallel arrays, where a key's index in BrushKeys is also its
 * brush's index in Brushes, and resolves paths against the content root.
 */
#include "Styling/SlateStyle.h"

#include "Misc/Paths.h"

FSlateStyleSet::FSlateStyleSet(const FName& InStyleSetName)
	: StyleSetName(InStyleSetName)
{
}

FSlateStyleSet::~FSlateStyleSet() = default;

FString FSlateStyleSet::RootToContentDir(const FString& RelativePath, const TCHAR* Extension) const
{
	return FPaths::Combine(ContentRootDir, RelativePath) + Extension;
}

FString FSlateStyleSet::RootToContentDir(const FString& RelativePath) const
{
	return FPaths::Combine(ContentRootDir, RelativePath);
}

// Search is linear; an existing key keeps its place and its old brush is deleted by reset, while a
// new key is appended to both arrays together.
void FSlateStyleSet::Set(const FName PropertyName, FSlateBrush* InBrush)
{
	const int32 Index = BrushKeys.IndexOfByKey(PropertyName);
	if (Index != INDEX_NONE)
	{
		Brushes[Index].reset(InBrush);
		return;
	}
	BrushKeys.Add(PropertyName);
	Brushes.emplace_back(InBrush);
}

TArray<FName> FSlateStyleSet::GetBrushKeys() const
{
	return BrushKeys;
}

const FSlateBrush* FSlateStyleSet::GetBrush(const FName PropertyName) const
{
	// Never null: a missing key yields the member DefaultBrush.
	return GetOptionalBrush(PropertyName, &DefaultBrush);
}

const FSlateBrush* FSlateStyleSet::GetOptionalBrush(const FName PropertyName, const FSlateBrush* const Default) const
{
	const int32 Index = BrushKeys.IndexOfByKey(PropertyName);
	return Index == INDEX_NONE ? Default : Brushes[Index].get();
}
