#include "EditorScriptFile.h"

#include "Misc/FileHelper.h"

#include <cstdio>
#include <string>

namespace
{
	/** The length of the UTF-8 sequence Lead starts; 0 for a byte no sequence starts with (a continuation byte, an overlong or out-of-range lead). */
	int32 GetUtf8SequenceLength(const uint8 Lead)
	{
		if (Lead < 0x80)
		{
			return 1;
		}
		if ((Lead & 0xE0) == 0xC0)
		{
			return Lead >= 0xC2 ? 2 : 0;
		}
		if ((Lead & 0xF0) == 0xE0)
		{
			return 3;
		}
		return (Lead & 0xF8) == 0xF0 && Lead <= 0xF4 ? 4 : 0;
	}

	/** Whether Bytes are UTF-8 text: every sequence well formed, none a NUL; else OutBadOffset is where the first bad one starts. */
	bool IsUtf8Text(const TArray<uint8>& Bytes, int32& OutBadOffset)
	{
		for (int32 Index = 0; Index < Bytes.Num();)
		{
			const int32 Length = GetUtf8SequenceLength(Bytes[Index]);
			bool bWellFormed = Bytes[Index] != 0 && Length > 0 && Index + Length <= Bytes.Num();
			for (int32 Next = 1; bWellFormed && Next < Length; ++Next)
			{
				bWellFormed = (Bytes[Index + Next] & 0xC0) == 0x80;
			}
			if (!bWellFormed)
			{
				OutBadOffset = Index;
				return false;
			}
			Index += Length;
		}
		return true;
	}
} // namespace

bool ReadEditorScript(const FString& Source, TArray<FString>& OutLines, FString& OutError)
{
	TArray<uint8> Bytes;
	if (Source == TEXT("-"))
	{
		char Buffer[4096];
		std::size_t Read = 0;
		while ((Read = std::fread(Buffer, 1, sizeof(Buffer), stdin)) > 0)
		{
			Bytes.Append(reinterpret_cast<const uint8*>(Buffer), int32(Read));
		}
	}
	else if (!FFileHelper::LoadFileToArray(Bytes, *Source))
	{
		OutError = TEXT("it cannot be read");
		return false;
	}
	int32 BadOffset = 0;
	if (!IsUtf8Text(Bytes, BadOffset))
	{
		OutError = Bytes[BadOffset] == 0 ? FString::Printf(TEXT("it is not text: a NUL byte at byte %d"), BadOffset)
										 : FString::Printf(TEXT("it is not UTF-8 text: byte %d"), BadOffset);
		return false;
	}
	const std::string Utf8(reinterpret_cast<const char*>(Bytes.GetData()), std::size_t(Bytes.Num()));
	const FString Text(UTF8_TO_TCHAR(Utf8.c_str()));
	if (Text.TrimStartAndEnd().IsEmpty())
	{
		OutError = TEXT("it is empty");
		return false;
	}
	Text.ParseIntoArrayLines(OutLines, false);
	return true;
}
