#pragma once

#include "CoreTypes.h"
#include "Containers/Array.h"
#include "Containers/UnrealString.h"
#include "HAL/FileManager.h"

/** Whole-file reads and writes of bytes and text. */
struct CORE_API FFileHelper
{
	enum class EHashOptions
	{
		None = 0,
		EnableVerify = 1 << 0,
		ErrorMissingHash = 1 << 1,
	};

	/** How text is stored. AutoDetect writes 7-bit text as it is and anything else as UTF-16 LE with a BOM. */
	enum class EEncodingOptions
	{
		AutoDetect,
		/** One byte per character; characters outside 7-bit ASCII become '?'. */
		ForceAnsi,
		/** UTF-16 little-endian behind the BOM FF FE. */
		ForceUnicode,
		/** UTF-8 behind the BOM EF BB BF. */
		ForceUTF8,
		ForceUTF8WithoutBOM,
	};

	/** Replaces Result with the file's bytes; false (Result emptied) when it cannot be read. */
	static bool LoadFileToArray(TArray<uint8>& Result, const TCHAR* Filename, uint32 Flags = FILEREAD_None);

	/**
	 * Replaces Result with the file's text, decoded by its BOM (UTF-16 LE, UTF-16 BE, UTF-8) and as
	 * UTF-8 without one. False when the file cannot be read.
	 */
	static bool LoadFileToString(FString& Result, const TCHAR* Filename, EHashOptions VerifyFlags = EHashOptions::None, uint32 ReadFlags = FILEREAD_None);

	/** Decodes Size bytes of file contents as LoadFileToString does. */
	static void BufferToString(FString& Result, const uint8* Buffer, int32 Size);

	/** Writes the bytes to the file, replacing it; false when it cannot be written completely. */
	static bool SaveArrayToFile(const TArray<uint8>& Array, const TCHAR* Filename, IFileManager* FileManager = &IFileManager::Get(),
		uint32 WriteFlags = FILEWRITE_None);

	/** Writes the text in the encoding asked for, replacing the file; false when it cannot be written completely. */
	static bool SaveStringToFile(const FString& String, const TCHAR* Filename, EEncodingOptions EncodingOptions = EEncodingOptions::AutoDetect,
		IFileManager* FileManager = &IFileManager::Get(), uint32 WriteFlags = FILEWRITE_None);
};
