/*
 * Lays out and fills a grid of shrunk frames. The constructor fixes a whole shrink factor, the
 * cell size, the column count and the sheet size, then fills the sheet with the border colour.
 * Place box-averages one frame into the cell chosen by its index.
 */
#include "ContactSheet.h"

namespace
{
	constexpr int32 MaxColumns = 8;
	constexpr int32 MaxCellWidth = 160;
	constexpr int32 Border = 2;
	const FColor BorderColor(48, 48, 48, 255);
}

FContactSheet::FContactSheet(const int32 NumFrames, const FIntPoint InFrameSize)
	: FrameSize(InFrameSize)
{
	// Example: 640x480 frames give Shrink 4 and 160x120 cells. Eight frames make one row, for a
	// sheet of 8*162+2 = 1298 by 124.
	Shrink = FMath::Max(1, FMath::DivideAndRoundUp(FrameSize.X, MaxCellWidth));
	CellSize = FIntPoint(FMath::Max(1, FrameSize.X / Shrink), FMath::Max(1, FrameSize.Y / Shrink));
	NumColumns = FMath::Clamp(NumFrames, 1, MaxColumns);
	const int32 NumRows = FMath::Max(1, FMath::DivideAndRoundUp(NumFrames, NumColumns));
	Size = FIntPoint(NumColumns * (CellSize.X + Border) + Border, NumRows * (CellSize.Y + Border) + Border);
	Pixels.Init(BorderColor, Size.X * Size.Y);
}

void FContactSheet::Place(const int32 Index, const TArray<FColor>& FramePixels)
{
	check(FramePixels.Num() == FrameSize.X * FrameSize.Y);
	const FIntPoint Origin(Border + (Index % NumColumns) * (CellSize.X + Border), Border + (Index / NumColumns) * (CellSize.Y + Border));
	check(Origin.Y + CellSize.Y <= Size.Y);
	const int32 NumSummed = Shrink * Shrink;
	for (int32 CellY = 0; CellY < CellSize.Y; ++CellY)
	{
		for (int32 CellX = 0; CellX < CellSize.X; ++CellX)
		{
			int32 Sum[4] = {0, 0, 0, 0};
			for (int32 Y = CellY * Shrink; Y < (CellY + 1) * Shrink && Y < FrameSize.Y; ++Y)
			{
				for (int32 X = CellX * Shrink; X < (CellX + 1) * Shrink && X < FrameSize.X; ++X)
				{
					const FColor& Pixel = FramePixels[Y * FrameSize.X + X];
					Sum[0] += Pixel.R;
					Sum[1] += Pixel.G;
					Sum[2] += Pixel.B;
					Sum[3] += Pixel.A;
				}
			}
			// Half the divisor is added first so the division rounds to nearest: a sum of 10 over
			// 4 pixels gives 3.
			auto Mean = [NumSummed](int32 Total) { return uint8((Total + NumSummed / 2) / NumSummed); };
			Pixels[(Origin.Y + CellY) * Size.X + Origin.X + CellX] = FColor(Mean(Sum[0]), Mean(Sum[1]), Mean(Sum[2]), Mean(Sum[3]));
		}
	}
}
