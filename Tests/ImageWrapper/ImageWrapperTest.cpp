/*
 * Tests the engine's PNG image wrapper. One test round-trips an image through a file on disk.
 * Another writes BGRA rows with a padded row pitch and reads them back in either channel order. A
 * third checks that malformed raw or compressed input is refused. MakeRgba gives every channel a
 * distinct pattern, so a swapped channel or shifted row shows up as a mismatch. Each test creates
 * fresh wrappers for writing and reading.
 */
#include "IImageWrapperModule.h"
#include "Misc/FileHelper.h"
#include "Modules/ModuleManager.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace
{
	IImageWrapperModule& GetImageWrapperModule()
	{
		// The module is loaded on the first call; later calls return the same loaded module.
		return FModuleManager::LoadModuleChecked<IImageWrapperModule>(TEXT("ImageWrapper"));
	}

	/** A 5 x 3 image whose every channel of every pixel differs: R = x * 40, G = y * 80, B = 255 - x * 7 - y, A = 100 + x + y. */
	TArray<uint8> MakeRgba(int32 Width, int32 Height)
	{
		TArray<uint8> Pixels;
		for (int32 Y = 0; Y < Height; ++Y)
		{
			for (int32 X = 0; X < Width; ++X)
			{
				// The uint8 casts wrap. X * 40 fits in a byte only while X is at most 6, so X = 7
				// would give 280, stored as 24.
				Pixels.Add(uint8(X * 40));
				Pixels.Add(uint8(Y * 80));
				Pixels.Add(uint8(255 - X * 7 - Y));
				Pixels.Add(uint8(100 + X + Y));
			}
		}
		return Pixels;
	}

	TEST(ImageWrapper, PngRoundTripsThroughAFileOnDisk)
	{
		const TArray<uint8> Pixels = MakeRgba(5, 3);
		TSharedPtr<IImageWrapper> Writer = GetImageWrapperModule().CreateImageWrapper(EImageFormat::PNG);
		ASSERT_TRUE(Writer.IsValid());
		ASSERT_TRUE(Writer->SetRaw(Pixels.GetData(), Pixels.Num(), 5, 3, ERGBFormat::RGBA, 8));
		const TArray<uint8> Compressed = Writer->GetCompressed();
		// A PNG signature alone is 8 bytes, so the output must be longer than that.
		ASSERT_GT(Compressed.Num(), 8);
		const std::filesystem::path Path = std::filesystem::temp_directory_path() / "corvane_imagewrapper_roundtrip.png";
		ASSERT_TRUE(FFileHelper::SaveArrayToFile(Compressed, *FromUTF8(Path.string().c_str())));

		TArray<uint8> FromDisk;
		ASSERT_TRUE(FFileHelper::LoadFileToArray(FromDisk, *FromUTF8(Path.string().c_str())));
		// The file is removed once its bytes are in memory, before a later assertion can return
		// early.
		std::filesystem::remove(Path);
		// The format is detected from the bytes alone, with no hint from the file name.
		EXPECT_EQ(GetImageWrapperModule().DetectImageFormat(FromDisk.GetData(), FromDisk.Num()), EImageFormat::PNG);
		TSharedPtr<IImageWrapper> Reader = GetImageWrapperModule().CreateImageWrapper(EImageFormat::PNG);
		ASSERT_TRUE(Reader->SetCompressed(FromDisk.GetData(), FromDisk.Num()));
		EXPECT_EQ(Reader->GetWidth(), 5);
		EXPECT_EQ(Reader->GetHeight(), 3);
		EXPECT_EQ(Reader->GetBitDepth(), 8);
		TArray<uint8> Raw;
		ASSERT_TRUE(Reader->GetRaw(ERGBFormat::RGBA, 8, Raw));
		// PNG is lossless, so every byte must match, alpha included.
		EXPECT_EQ(Raw, Pixels);
	}

	TEST(ImageWrapper, ChannelOrdersAndRowPitchesAreHonoured)
	{
		const TArray<uint8> Rgba = MakeRgba(2, 2);
		// The same pixels as BGRA rows with 4 bytes of padding after each.
		TArray<uint8> Bgra;
		for (int32 Row = 0; Row < 2; ++Row)
		{
			for (int32 Pixel = 0; Pixel < 2; ++Pixel)
			{
				const uint8* Source = &Rgba[(Row * 2 + Pixel) * 4];
				// BGRA swaps bytes 0 and 2 of each RGBA pixel.
				Bgra.Append({Source[2], Source[1], Source[0], Source[3]});
			}
			// The padding makes each row 2 * 4 + 4 = 12 bytes, which is the row pitch passed
			// below.
			Bgra.Append({0xEE, 0xEE, 0xEE, 0xEE});
		}
		TSharedPtr<IImageWrapper> Wrapper = GetImageWrapperModule().CreateImageWrapper(EImageFormat::PNG);
		// The final 12 is the row pitch in bytes, so the 0xEE padding is skipped rather than read
		// as pixels.
		ASSERT_TRUE(Wrapper->SetRaw(Bgra.GetData(), Bgra.Num(), 2, 2, ERGBFormat::BGRA, 8, 12));
		const TArray<uint8> Compressed = Wrapper->GetCompressed();
		TSharedPtr<IImageWrapper> Reader = GetImageWrapperModule().CreateImageWrapper(EImageFormat::PNG);
		ASSERT_TRUE(Reader->SetCompressed(Compressed.GetData(), Compressed.Num()));
		TArray<uint8> AsRgba;
		TArray<uint8> AsBgra;
		ASSERT_TRUE(Reader->GetRaw(ERGBFormat::RGBA, 8, AsRgba));
		ASSERT_TRUE(Reader->GetRaw(ERGBFormat::BGRA, 8, AsBgra));
		// No padding appears in the output: the RGBA read-back equals the unpadded source.
		EXPECT_EQ(AsRgba, Rgba);
		// Only the first pixel's red and blue are checked in the BGRA read-back.
		EXPECT_EQ(AsBgra[0], Rgba[2]);
		EXPECT_EQ(AsBgra[2], Rgba[0]);
	}

	TEST(ImageWrapper, BadInputIsRefusedAndChangesNothing)
	{
		const TArray<uint8> Pixels = MakeRgba(4, 4);
		TSharedPtr<IImageWrapper> Wrapper = GetImageWrapperModule().CreateImageWrapper(EImageFormat::PNG);
		EXPECT_EQ(Wrapper->GetCompressed().Num(), 0) << "nothing set yet";
		EXPECT_FALSE(Wrapper->SetRaw(Pixels.GetData(), Pixels.Num() - 1, 4, 4, ERGBFormat::RGBA, 8)) << "one byte short";
		EXPECT_FALSE(Wrapper->SetRaw(Pixels.GetData(), Pixels.Num(), 0, 4, ERGBFormat::RGBA, 8)) << "no width";
		EXPECT_FALSE(Wrapper->SetRaw(Pixels.GetData(), Pixels.Num(), 4, 4, ERGBFormat::RGBA, 16)) << "16-bit channels";
		// After three refused calls, a valid SetRaw still succeeds, so a refusal leaves the
		// wrapper usable.
		ASSERT_TRUE(Wrapper->SetRaw(Pixels.GetData(), Pixels.Num(), 4, 4, ERGBFormat::RGBA, 8));
		const TArray<uint8> Compressed = Wrapper->GetCompressed();
		ASSERT_GT(Compressed.Num(), 33);

		TSharedPtr<IImageWrapper> Reader = GetImageWrapperModule().CreateImageWrapper(EImageFormat::PNG);
		TArray<uint8> Corrupt = Compressed;
		// Byte 1 lies inside the PNG signature.
		Corrupt[1] = 'X';
		EXPECT_FALSE(Reader->SetCompressed(Corrupt.GetData(), Corrupt.Num())) << "bad signature";
		// Every truncation, and one byte too many.
		for (int32 Length = 0; Length < Compressed.Num(); ++Length)
		{
			SCOPED_TRACE(Length);
			EXPECT_FALSE(Reader->SetCompressed(Compressed.GetData(), Length));
		}
		TArray<uint8> Longer = Compressed;
		Longer.Add(0);
		EXPECT_FALSE(Reader->SetCompressed(Longer.GetData(), Longer.Num())) << "a trailing byte";
		// After the failed calls the reader reports width 0, so nothing was decoded into it.
		EXPECT_EQ(Reader->GetWidth(), 0);
		TArray<uint8> Raw;
		EXPECT_FALSE(Reader->GetRaw(ERGBFormat::RGBA, 8, Raw));
		// A JPEG wrapper is expected to be unavailable and to come back as null.
		EXPECT_EQ(GetImageWrapperModule().CreateImageWrapper(EImageFormat::JPEG), nullptr);
		// With the signature changed, the bytes are not detected as any format.
		EXPECT_EQ(GetImageWrapperModule().DetectImageFormat(Corrupt.GetData(), Corrupt.Num()), EImageFormat::Invalid);
	}
} // namespace
