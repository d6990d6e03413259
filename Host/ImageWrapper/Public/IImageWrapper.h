#pragma once

#include "CoreMinimal.h"

/** Compressed image formats. This host reads and writes PNG; the others are named for the engine's interface only. */
enum class EImageFormat : int8
{
	Invalid = -1,
	PNG = 0,
	JPEG,
	GrayscaleJPEG,
	BMP,
	ICO,
	EXR,
	ICNS,
	TGA,
	HDR,
	TIFF,
	DDS,
};

/** The channel layout of raw pixels. */
enum class ERGBFormat : int8
{
	Invalid = -1,
	RGBA = 0,
	BGRA = 1,
	Gray = 2,
};

/**
 * Turns raw pixels into a compressed image and back. Set one side (SetRaw or SetCompressed) and
 * read the other; failures return false or an empty array and leave the wrapper as it was.
 */
class IImageWrapper
{
public:
	virtual ~IImageWrapper() = default;

	/** Takes a compressed image; false when it is not a complete image of the wrapper's format. */
	virtual bool SetCompressed(const void* InCompressedData, int64 InCompressedSize) = 0;
	/**
	 * Takes InWidth x InHeight pixels of InFormat at InBitDepth bits per channel, rows InBytesPerRow
	 * apart (0: packed). InRawSize must cover them. False for a layout the format cannot hold.
	 */
	virtual bool SetRaw(const void* InRawData, int64 InRawSize, const int32 InWidth, const int32 InHeight, const ERGBFormat InFormat, const int32 InBitDepth,
		const int32 InBytesPerRow = 0) = 0;
	/** The compressed image of the raw pixels set last; empty when there are none. Quality is ignored by PNG. */
	virtual TArray<uint8> GetCompressed(int32 Quality = 0) = 0;
	/** The pixels of the image set last, packed rows of InFormat at InBitDepth; false when there is no image or no such conversion. */
	virtual bool GetRaw(const ERGBFormat InFormat, int32 InBitDepth, TArray<uint8>& OutRawData) = 0;

	virtual int64 GetWidth() const = 0;
	virtual int64 GetHeight() const = 0;
	virtual int32 GetBitDepth() const = 0;
	virtual ERGBFormat GetFormat() const = 0;
};
