#pragma once

#include "CoreMinimal.h"
#include "IImageWrapper.h"

/** PNG through libpng: 8-bit RGBA, BGRA and gray pixels, kept as RGBA or gray internally. */
class FPngImageWrapper final : public IImageWrapper
{
public:
	//~ Begin IImageWrapper Interface
	virtual bool SetCompressed(const void* InCompressedData, int64 InCompressedSize) override;
	virtual bool SetRaw(const void* InRawData, int64 InRawSize, const int32 InWidth, const int32 InHeight, const ERGBFormat InFormat, const int32 InBitDepth,
		const int32 InBytesPerRow = 0) override;
	virtual TArray<uint8> GetCompressed(int32 Quality = 0) override;
	virtual bool GetRaw(const ERGBFormat InFormat, int32 InBitDepth, TArray<uint8>& OutRawData) override;
	virtual int64 GetWidth() const override { return Width; }
	virtual int64 GetHeight() const override { return Height; }
	virtual int32 GetBitDepth() const override { return Pixels.Num() > 0 ? 8 : 0; }
	virtual ERGBFormat GetFormat() const override { return Format; }
	//~ End IImageWrapper Interface

	/** Whether the bytes start with the PNG signature. */
	static bool HasPngSignature(const void* Data, int64 Size);

private:
	/** Packed 8-bit rows, RGBA or gray. */
	TArray<uint8> Pixels;
	int32 Width = 0;
	int32 Height = 0;
	ERGBFormat Format = ERGBFormat::Invalid;
};
