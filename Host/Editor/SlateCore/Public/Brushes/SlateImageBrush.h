/*
 * Declares a brush that draws the image file named by its path.
 */
#pragma once

#include "Styling/SlateBrush.h"

/** A brush drawn from an image file. */
struct FSlateImageBrush : public FSlateBrush
{
	FSlateImageBrush(const FString& InImageName, const FVector2D& InImageSize, const FLinearColor& InTint = FLinearColor::White,
		ESlateBrushTileType InTiling = ESlateBrushTileType::NoTile, ESlateBrushImageType InImageType = ESlateBrushImageType::FullColor)
	{
		/* The path is stored as given as the resource name; the image type defaults to full
		   colour, unlike the base brush. */
		ResourceName = FName(*InImageName);
		ImageSize = InImageSize;
		TintColor = InTint;
		Tiling = InTiling;
		ImageType = InImageType;
		DrawAs = ESlateBrushDrawType::Image;
	}
};
