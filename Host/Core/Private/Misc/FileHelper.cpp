/*
 * Loads files into byte arrays or strings and saves them back through IFileManager archives.
 * Loading reads the whole file, at most the int32 maximum in bytes, and BufferToString picks the
 * decoding from a byte-order mark: UTF-16 little or big endian, or UTF-8 with or without a mark.
 * Saving picks the encoding from EEncodingOptions: UTF-8 with or without a mark, UTF-16 little
 * endian with a mark, or 7-bit text with '?' for anything else. The bytes are then written through
 * SaveArrayToFile.
 */
#include "Misc/FileHelper.h"

#include "Serialization/Archive.h"
#include "Templates/UniquePtr.h"

#include <limits>

namespace
{
	constexpr uint8 UTF8Bom[] = {0xEF, 0xBB, 0xBF};
	constexpr uint8 UTF16LittleEndianBom[] = {0xFF, 0xFE};

	bool IsPureAnsi(const FString& String)
	{
		for (const TCHAR Char : String.GetStdString())
		{
			// One code unit of 0x80 or above makes AutoDetect save as UTF-16.
			if (Char >= 0x80)
			{
				return false;
			}
		}
		return true;
	}

	FString DecodeUTF16(const uint8* Bytes, int32 Size, bool bLittleEndian)
	{
		std::u16string Text;
		// An odd trailing byte is dropped by the integer division.
		Text.resize(static_cast<SIZE_T>(Size / 2));
		for (int32 Index = 0; Index < Size / 2; ++Index)
		{
			const uint8 Low = Bytes[Index * 2 + (bLittleEndian ? 0 : 1)];
			const uint8 High = Bytes[Index * 2 + (bLittleEndian ? 1 : 0)];
			// Each code unit comes from two bytes: 0x41 0x00 read little endian gives 'A'.
			Text[static_cast<SIZE_T>(Index)] = static_cast<TCHAR>(Low | (High << 8));
		}
		return FString(MoveTemp(Text));
	}
}

bool FFileHelper::LoadFileToArray(TArray<uint8>& Result, const TCHAR* Filename, uint32 Flags)
{
	// Emptied first, so every failure returns an empty array.
	Result.Empty();
	TUniquePtr<FArchive> Reader(IFileManager::Get().CreateFileReader(Filename, Flags));
	if (!Reader)
	{
		if (!(Flags & FILEREAD_Silent))
		{
			UE_LOG(LogFileManager, Warning, TEXT("Failed to read file '%s' error."), Filename);
		}
		return false;
	}
	const int64 Size = Reader->TotalSize();
	// The array's int32 count limits the size that can be loaded.
	if (Size > std::numeric_limits<int32>::max())
	{
		UE_LOG(LogFileManager, Error, TEXT("Requested to load file '%s' of %lld bytes into an array; the limit is 2 GB."), Filename, Size);
		return false;
	}
	Result.SetNumUninitialized(static_cast<int32>(Size));
	Reader->Serialize(Result.GetData(), Size);
	if (!Reader->Close())
	{
		// Close reports read errors; the data is then discarded, so no partial content is
		// returned.
		Result.Empty();
		return false;
	}
	return true;
}

bool FFileHelper::LoadFileToString(FString& Result, const TCHAR* Filename, EHashOptions VerifyFlags, uint32 ReadFlags)
{
	(void)VerifyFlags;
	TArray<uint8> Bytes;
	if (!LoadFileToArray(Bytes, Filename, ReadFlags))
	{
		return false;
	}
	BufferToString(Result, Bytes.GetData(), Bytes.Num());
	return true;
}

void FFileHelper::BufferToString(FString& Result, const uint8* Buffer, int32 Size)
{
	// A UTF-16 BOM only counts on a whole number of code units; otherwise the bytes are UTF-8.
	if (Size >= 2 && Size % 2 == 0 && Buffer[0] == 0xFF && Buffer[1] == 0xFE)
	{
		// The mark itself is skipped, so two bytes fewer are decoded.
		Result = DecodeUTF16(Buffer + 2, Size - 2, true);
		return;
	}
	if (Size >= 2 && Size % 2 == 0 && Buffer[0] == 0xFE && Buffer[1] == 0xFF)
	{
		Result = DecodeUTF16(Buffer + 2, Size - 2, false);
		return;
	}
	if (Size >= 3 && Buffer[0] == UTF8Bom[0] && Buffer[1] == UTF8Bom[1] && Buffer[2] == UTF8Bom[2])
	{
		Buffer += 3;
		Size -= 3;
	}
	// What is left is read as UTF-8, after skipping an optional three-byte mark.
	Result = FString(FUTF8ToTCHAR(reinterpret_cast<const ANSICHAR*>(Buffer), Size).Get());
}

bool FFileHelper::SaveArrayToFile(const TArray<uint8>& Array, const TCHAR* Filename, IFileManager* FileManager, uint32 WriteFlags)
{
	TUniquePtr<FArchive> Writer(FileManager->CreateFileWriter(Filename, WriteFlags));
	if (!Writer)
	{
		return false;
	}
	Writer->Serialize(const_cast<uint8*>(Array.GetData()), Array.Num());
	// The result of Close is what tells whether the write succeeded.
	return Writer->Close();
}

bool FFileHelper::SaveStringToFile(const FString& String, const TCHAR* Filename, EEncodingOptions EncodingOptions, IFileManager* FileManager,
	uint32 WriteFlags)
{
	TArray<uint8> Bytes;
	// AutoDetect picks UTF-16 only when some character does not fit in 7 bits; ForceUnicode always
	// picks it.
	const bool bUnicode = EncodingOptions == EEncodingOptions::ForceUnicode || (EncodingOptions == EEncodingOptions::AutoDetect && !IsPureAnsi(String));
	if (EncodingOptions == EEncodingOptions::ForceUTF8 || EncodingOptions == EEncodingOptions::ForceUTF8WithoutBOM)
	{
		if (EncodingOptions == EEncodingOptions::ForceUTF8)
		{
			Bytes.Append(UTF8Bom, UE_ARRAY_COUNT(UTF8Bom));
		}
		const FTCHARToUTF8 Converted(*String, String.Len());
		Bytes.Append(reinterpret_cast<const uint8*>(Converted.Get()), Converted.Length());
	}
	else if (bUnicode)
	{
		Bytes.Append(UTF16LittleEndianBom, UE_ARRAY_COUNT(UTF16LittleEndianBom));
		for (const TCHAR Char : String.GetStdString())
		{
			Bytes.Add(static_cast<uint8>(Char & 0xFF));
			// Little endian after the FF FE mark: 'é' (0x00E9) becomes E9 00.
			Bytes.Add(static_cast<uint8>(Char >> 8));
		}
	}
	else
	{
		for (const TCHAR Char : String.GetStdString())
		{
			// Characters of 0x80 and above become '?', so this branch loses them.
			Bytes.Add(Char < 0x80 ? static_cast<uint8>(Char) : static_cast<uint8>('?'));
		}
	}
	return SaveArrayToFile(Bytes, Filename, FileManager, WriteFlags);
}
