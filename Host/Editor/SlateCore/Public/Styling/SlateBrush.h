/*
 * Declares the brush description widgets draw with, and the enums that choose its shape, tiling
 * and image kind.
 */
#pragma once

#include "CoreMinimal.h"
#include "Math/Color.h"
#include "Math/Vector2D.h"

enum class ESlateBrushDrawType : uint8
{
	NoDrawType,
	Box,
	Border,
	Image,
	RoundedBox,
};

enum class ESlateBrushTileType : uint8
{
	NoTile,
	Horizontal,
	Vertical,
	Both,
};

enum class ESlateBrushImageType : uint8
{
	NoImage,
	FullColor,
	Linear,
	Vector,
};

/** How to draw one image: its resource (an image file path), size, tint and tiling. */
struct SLATECORE_API FSlateBrush
{
	FSlateBrush() = default;
	/* Virtual so a derived brush such as FSlateImageBrush can be deleted through a base pointer,
	   as the style set's unique_ptr does. */
	virtual ~FSlateBrush() = default;

	const FName& GetResourceName() const { return ResourceName; }
	const FVector2D& GetImageSize() const { return ImageSize; }

	FVector2D ImageSize = FVector2D(32.0, 32.0);
	ESlateBrushDrawType DrawAs = ESlateBrushDrawType::Image;
	ESlateBrushTileType Tiling = ESlateBrushTileType::NoTile;
	ESlateBrushImageType ImageType = ESlateBrushImageType::NoImage;
	FLinearColor TintColor = FLinearColor::White;

protected:
	/* Protected, so only derived brushes can set it. */
	FName ResourceName;
};
