/*
 * Converts between packed 8-bit pixels and PNG bytes with libpng's simplified png_image API.
 * SetRaw and SetCompressed both leave Pixels as packed RGBA or one-byte gray rows described by
 * Width, Height and Format, replacing that state only after every check passes. GetCompressed
 * encodes those pixels, and GetRaw converts them to a requested layout.
 */
#include "PngImageWrapper.h"

#include <png.h>

#include <cstring>

DEFINE_LOG_CATEGORY_STATIC(LogImageWrapper, Log, All)

namespace
{
	// Bytes per pixel for the 8-bit layouts: gray has one, RGBA and BGRA have four.
	int32 GetChannels(ERGBFormat Format)
	{
		return Format == ERGBFormat::Gray ? 1 : 4;
	}

	/**
	 * Whether the chunks after the signature run exactly to the end of the data and the last is IEND.
	 * libpng stops reading after the image data, so a file cut off after it would otherwise pass.
	 */
	bool HasCompleteChunks(const uint8* Data, int64 Size)
	{
		// Chunks begin right after the 8-byte signature, each as a 4-byte big-endian length, a
		// 4-byte type, the data and a 4-byte CRC, hence 12 extra bytes; a 13-byte chunk at offset
		// 8 ends at 33.
		int64 Offset = 8;
		while (Offset + 12 <= Size)
		{
			const uint32 Length = (uint32(Data[Offset]) << 24) | (uint32(Data[Offset + 1]) << 16) | (uint32(Data[Offset + 2]) << 8) | uint32(Data[Offset + 3]);
			const int64 End = Offset + 12 + int64(Length);
			if (End > Size)
			{
				return false;
			}
			if (std::memcmp(Data + Offset + 4, "IEND", 4) == 0)
			{
				return End == Size;
			}
			Offset = End;
		}
		// Reached when the data ends, or leaves fewer than 12 bytes, before any IEND chunk.
		return false;
	}
} // namespace

bool FPngImageWrapper::HasPngSignature(const void* Data, int64 Size)
{
	return Data && Size >= 8 && png_sig_cmp(static_cast<png_const_bytep>(Data), 0, 8) == 0;
}

bool FPngImageWrapper::SetRaw(const void* InRawData, int64 InRawSize, const int32 InWidth, const int32 InHeight, const ERGBFormat InFormat, const int32 InBitDepth,
	const int32 InBytesPerRow)
{
	if (!InRawData || InWidth <= 0 || InHeight <= 0 || InBitDepth != 8 || InFormat == ERGBFormat::Invalid)
	{
		UE_LOG(LogImageWrapper, Warning, TEXT("PNG: %d x %d pixels of %d bits in format %d cannot be written"), InWidth, InHeight, InBitDepth, int32(InFormat));
		return false;
	}
	const int32 Channels = GetChannels(InFormat);
	const int64 PackedRow = int64(InWidth) * Channels;
	const int64 Stride = InBytesPerRow > 0 ? InBytesPerRow : PackedRow;
	// The last row needs only its packed bytes, not a full stride: 3 RGBA pixels wide, a 16-byte
	// stride and 2 rows need 16 + 12 = 28 bytes.
	if (Stride < PackedRow || InRawSize < Stride * (InHeight - 1) + PackedRow)
	{
		UE_LOG(LogImageWrapper, Warning, TEXT("PNG: %lld bytes do not hold %d rows of %lld"), (long long)InRawSize, InHeight, (long long)Stride);
		return false;
	}
	TArray<uint8> Packed;
	Packed.SetNumUninitialized(int32(PackedRow * InHeight));
	for (int32 Row = 0; Row < InHeight; ++Row)
	{
		const uint8* Source = static_cast<const uint8*>(InRawData) + Row * Stride;
		uint8* Dest = Packed.GetData() + Row * PackedRow;
		std::memcpy(Dest, Source, size_t(PackedRow));
		if (InFormat == ERGBFormat::BGRA)
		{
			// Swaps bytes 0 and 2 of every pixel so the copy holds RGBA, the only colour order
			// GetCompressed encodes.
			for (int64 Pixel = 0; Pixel < PackedRow; Pixel += 4)
			{
				std::swap(Dest[Pixel], Dest[Pixel + 2]);
			}
		}
	}
	Pixels = MoveTemp(Packed);
	Width = InWidth;
	Height = InHeight;
	Format = InFormat == ERGBFormat::Gray ? ERGBFormat::Gray : ERGBFormat::RGBA;
	return true;
}

TArray<uint8> FPngImageWrapper::GetCompressed(int32 Quality)
{
	(void)Quality;
	TArray<uint8> Compressed;
	// Empty pixels mean no SetRaw or SetCompressed has succeeded yet, so there is nothing to
	// encode.
	if (Pixels.Num() == 0)
	{
		return Compressed;
	}
	png_image Image;
	std::memset(&Image, 0, sizeof(Image));
	Image.version = PNG_IMAGE_VERSION;
	Image.width = png_uint_32(Width);
	Image.height = png_uint_32(Height);
	Image.format = Format == ERGBFormat::Gray ? PNG_FORMAT_GRAY : PNG_FORMAT_RGBA;
	png_alloc_size_t Size = 0;
	// The first call measures, the second writes.
	if (!png_image_write_to_memory(&Image, nullptr, &Size, 0, Pixels.GetData(), 0, nullptr))
	{
		UE_LOG(LogImageWrapper, Warning, TEXT("PNG: cannot encode: %hs"), Image.message);
		return Compressed;
	}
	// The second call stores the length it actually wrote in Size, which the SetNum below keeps.
	Compressed.SetNumUninitialized(int32(Size));
	if (!png_image_write_to_memory(&Image, Compressed.GetData(), &Size, 0, Pixels.GetData(), 0, nullptr))
	{
		UE_LOG(LogImageWrapper, Warning, TEXT("PNG: cannot encode: %hs"), Image.message);
		Compressed.Empty();
		return Compressed;
	}
	Compressed.SetNum(int32(Size));
	return Compressed;
}

bool FPngImageWrapper::SetCompressed(const void* InCompressedData, int64 InCompressedSize)
{
	if (!HasPngSignature(InCompressedData, InCompressedSize))
	{
		UE_LOG(LogImageWrapper, Warning, TEXT("PNG: the data does not start with the PNG signature"));
		return false;
	}
	if (!HasCompleteChunks(static_cast<const uint8*>(InCompressedData), InCompressedSize))
	{
		UE_LOG(LogImageWrapper, Warning, TEXT("PNG: the data is cut short or runs on past its end chunk"));
		return false;
	}
	png_image Image;
	std::memset(&Image, 0, sizeof(Image));
	Image.version = PNG_IMAGE_VERSION;
	if (!png_image_begin_read_from_memory(&Image, InCompressedData, size_t(InCompressedSize)))
	{
		UE_LOG(LogImageWrapper, Warning, TEXT("PNG: cannot read the header: %hs"), Image.message);
		return false;
	}
	// Only gray without alpha stays one byte per pixel; every other image, gray with alpha
	// included, is requested from libpng as RGBA.
	const bool bGray = (Image.format & PNG_FORMAT_FLAG_COLOR) == 0 && (Image.format & PNG_FORMAT_FLAG_ALPHA) == 0;
	Image.format = bGray ? PNG_FORMAT_GRAY : PNG_FORMAT_RGBA;
	TArray<uint8> Decoded;
	// PNG_IMAGE_SIZE uses the format just set, so the buffer fits packed rows of the chosen
	// layout.
	Decoded.SetNumUninitialized(int32(PNG_IMAGE_SIZE(Image)));
	if (!png_image_finish_read(&Image, nullptr, Decoded.GetData(), 0, nullptr))
	{
		UE_LOG(LogImageWrapper, Warning, TEXT("PNG: cannot decode: %hs"), Image.message);
		png_image_free(&Image);
		return false;
	}
	// State changes only here, after a full decode; every earlier return leaves the previous image
	// in place.
	Pixels = MoveTemp(Decoded);
	Width = int32(Image.width);
	Height = int32(Image.height);
	Format = bGray ? ERGBFormat::Gray : ERGBFormat::RGBA;
	return true;
}

bool FPngImageWrapper::GetRaw(const ERGBFormat InFormat, int32 InBitDepth, TArray<uint8>& OutRawData)
{
	if (Pixels.Num() == 0 || InBitDepth != 8 || InFormat == ERGBFormat::Invalid)
	{
		return false;
	}
	// Each stored pixel is first widened to RGBA, with gray copied to all three colour bytes and
	// opaque alpha, then written in the requested layout.
	const int32 NumPixels = Width * Height;
	TArray<uint8> Raw;
	Raw.SetNumUninitialized(NumPixels * GetChannels(InFormat));
	for (int32 Pixel = 0; Pixel < NumPixels; ++Pixel)
	{
		uint8 Rgba[4];
		if (Format == ERGBFormat::Gray)
		{
			Rgba[0] = Rgba[1] = Rgba[2] = Pixels[Pixel];
			Rgba[3] = 255;
		}
		else
		{
			std::memcpy(Rgba, &Pixels[Pixel * 4], 4);
		}
		switch (InFormat)
		{
		// With the rounding term, pure red 255,0,0 gives (76245 + 500) / 1000 = 76.
		case ERGBFormat::Gray:
			// Rec. 601 luma, as an image viewer turns colour to gray.
			Raw[Pixel] = uint8((Rgba[0] * 299 + Rgba[1] * 587 + Rgba[2] * 114 + 500) / 1000);
			break;
		case ERGBFormat::BGRA:
			Raw[Pixel * 4 + 0] = Rgba[2];
			Raw[Pixel * 4 + 1] = Rgba[1];
			Raw[Pixel * 4 + 2] = Rgba[0];
			Raw[Pixel * 4 + 3] = Rgba[3];
			break;
		default:
			std::memcpy(&Raw[Pixel * 4], Rgba, 4);
			break;
		}
	}
	OutRawData = MoveTemp(Raw);
	return true;
}
