#pragma once

#include "CoreMinimal.h"
#include "Styling/ISlateStyle.h"
#include "Styling/SlateBrush.h"
#include "Templates/UniquePtr.h"

#include <memory>
#include <vector>

/** A style set that owns its brushes; image paths are resolved against its content root. */
class SLATECORE_API FSlateStyleSet : public ISlateStyle
{
public:
	explicit FSlateStyleSet(const FName& InStyleSetName);
	virtual ~FSlateStyleSet() override;

	void SetContentRoot(const FString& InContentRootDir) { ContentRootDir = InContentRootDir; }
	const FString& GetContentRootDir() const { return ContentRootDir; }
	/** ContentRoot/RelativePath followed by Extension (".png"). */
	FString RootToContentDir(const FString& RelativePath, const TCHAR* Extension) const;
	FString RootToContentDir(const FString& RelativePath) const;

	/** Adds or replaces the brush under PropertyName; the set takes ownership. */
	void Set(const FName PropertyName, FSlateBrush* InBrush);
	/** Keys of every brush, in the order they were first added. */
	TArray<FName> GetBrushKeys() const;

	//~ Begin ISlateStyle Interface
	virtual const FName& GetStyleSetName() const override { return StyleSetName; }
	virtual const FSlateBrush* GetBrush(const FName PropertyName) const override;
	virtual const FSlateBrush* GetOptionalBrush(const FName PropertyName, const FSlateBrush* const Default = nullptr) const override;
	//~ End ISlateStyle Interface

private:
	FName StyleSetName;
	FString ContentRootDir;
	/** Brush keys and brushes, in the order first added. */
	TArray<FName> BrushKeys;
	std::vector<std::unique_ptr<FSlateBrush>> Brushes;
	FSlateBrush DefaultBrush;
};
