/*
 * Loads an FBX file in two steps. Initialize reads the whole file into memory, decides between
 * binary and ASCII, and records the version. Import requires a successful Initialize; it checks
 * the version, parses the stored data into a record tree, indexes it as an FbxFileDocument and
 * builds the scene. Each step clears the status first and reports failure through it with a code
 * and message. The contents stay in the importer between the calls.
 */
#include <fbxsdk/fileio/fbximporter.h>

#include "FbxFileDocument.h"
#include "FbxRecord.h"
#include "FbxSceneBuilder.h"

#include <fbxsdk/scene/fbxscene.h>

#include <charconv>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>

namespace fbxsdk
{
	namespace
	{
		// Versions are kept as major * 1000 + minor * 100, so this range covers 7.1 to 7.7.
		constexpr int FirstSupportedVersion = 7100;
		constexpr int LastSupportedVersion = 7700;
		/** How far into an ASCII file its header must show that it is FBX text. */
		constexpr size_t AsciiSniffLength = 64 * 1024;

		bool LooksLikeAsciiFbx(std::string_view Contents)
		{
			const std::string_view Head = Contents.substr(0, AsciiSniffLength);
			// A NUL byte in the first 64 KiB marks the data as not text.
			if (Head.find('\0') != std::string_view::npos)
			{
				return false;
			}
			return Head.rfind("; FBX", 0) == 0 || Head.find("FBXHeaderExtension:") != std::string_view::npos;
		}

		/** The decimal number at the start of Text after blanks; false when there is none or it does not fit an int. */
		bool ReadLeadingInt(std::string_view& Text, int& OutValue)
		{
			const size_t First = Text.find_first_not_of(" \t");
			Text.remove_prefix(First == std::string_view::npos ? Text.size() : First);
			// For text with no number, End equals the start, so nothing more is removed. For a
			// number too large for int, End is past its digits and the error is
			// result_out_of_range.
			const auto [End, Error] = std::from_chars(Text.data(), Text.data() + Text.size(), OutValue);
			Text.remove_prefix(static_cast<size_t>(End - Text.data()));
			return Error == std::errc();
		}

		/**
		 * The FBXVersion the text states, else the version in the "; FBX 7.4.0 project file" comment, else 0
		 * (also for a number that does not fit: a version is a few thousand).
		 */
		int AsciiVersion(std::string_view Contents)
		{
			const std::string_view Head = Contents.substr(0, AsciiSniffLength);
			const size_t Field = Head.find("FBXVersion:");
			int Version = 0;
			if (Field != std::string_view::npos)
			{
				// 11 is the length of "FBXVersion:", so "FBXVersion: 7400" reads 7400.
				std::string_view Text = Head.substr(Field + 11);
				return ReadLeadingInt(Text, Version) ? Version : 0;
			}
			if (Head.rfind("; FBX ", 0) != 0)
			{
				return 0;
			}
			// "<major>.<minor>", each part a digit or two as exporters write them.
			constexpr int MaxVersionPart = 99;
			std::string_view Text = Head.substr(6);
			int Major = 0, Minor = 0;
			if (!ReadLeadingInt(Text, Major) || Text.rfind(".", 0) != 0)
			{
				return 0;
			}
			Text.remove_prefix(1);
			if (!ReadLeadingInt(Text, Minor) || Major < 0 || Major > MaxVersionPart || Minor < 0 || Minor > MaxVersionPart)
			{
				return 0;
			}
			// Example: "; FBX 7.4.0 project file" reads 7 and 4, giving 7400; the third part is
			// never read.
			return Major * 1000 + Minor * 100;
		}
	}

	bool FbxImporter::Initialize(const char* FileName, int, FbxIOSettings*)
	{
		bInitialized = false;
		Contents.clear();
		FileVersion = 0;
		Status.Clear();
		if (!FileName || !*FileName)
		{
			Status.SetCode(FbxStatus::eFailure, "File not found");
			return false;
		}
		std::ifstream Stream(FileName, std::ios::binary);
		if (!Stream)
		{
			Status.SetCode(FbxStatus::eFailure, "File not found");
			return false;
		}
		std::ostringstream Buffer;
		Buffer << Stream.rdbuf();
		if (Stream.bad())
		{
			Status.SetCode(FbxStatus::eFailure, "File could not be read");
			return false;
		}
		Contents = std::move(Buffer).str();
		const std::string_view View(Contents);
		if (View.size() >= Private::FbxBinaryHeaderSize && View.substr(0, Private::FbxBinaryMagic.size()) == Private::FbxBinaryMagic)
		{
			uint32_t Version = 0;
			// The four bytes after the magic are copied in the machine's byte order.
			std::memcpy(&Version, View.data() + Private::FbxBinaryMagic.size(), sizeof(Version));
			bBinary = true;
			FileVersion = static_cast<int>(Version);
		}
		else if (LooksLikeAsciiFbx(View))
		{
			bBinary = false;
			FileVersion = AsciiVersion(View);
		}
		else
		{
			// Dropping the contents leaves a rejected importer holding no file data.
			Contents.clear();
			Status.SetCode(FbxStatus::eInvalidFile, "Unexpected file type");
			return false;
		}
		bInitialized = true;
		return true;
	}

	bool FbxImporter::Import(FbxDocument* Document, bool)
	{
		Status.Clear();
		FbxScene* Scene = dynamic_cast<FbxScene*>(Document);
		if (!bInitialized || !Scene)
		{
			Status.SetCode(FbxStatus::eInvalidParameter, bInitialized ? "No scene to import into" : "Importer is not initialized");
			return false;
		}
		if (FileVersion < FirstSupportedVersion || FileVersion > LastSupportedVersion)
		{
			const std::string Message = "Unsupported file version " + std::to_string(FileVersion) + " (FBX 7.1 to 7.7 are read)";
			Status.SetCode(FbxStatus::eInvalidFileVersion, Message.c_str());
			return false;
		}
		Private::FbxRecord Root;
		std::string Error;
		const bool bParsed = bBinary ? Private::ParseFbxBinary(Contents, Root, Error) : Private::ParseFbxAscii(Contents, Root, Error);
		Private::FbxFileDocument FileDocument;
		// The scene is cleared only after parsing and indexing succeed, so a file that fails those
		// steps leaves the scene as it was.
		if (bParsed && FileDocument.Build(Root, bBinary, Error))
		{
			Scene->Clear();
			if (Private::BuildFbxScene(FileDocument, *Scene, Error))
			{
				return true;
			}
			// A failed import leaves no half-built scene behind.
			Scene->Clear();
		}
		const std::string Message = "File is corrupted (" + Error + ")";
		Status.SetCode(FbxStatus::eInvalidFile, Message.c_str());
		return false;
	}

	void FbxImporter::GetFileVersion(int& Major, int& Minor, int& Revision) const
	{
		// Example: 7400 gives 7, 4 and 0; the revision is the last two decimal digits.
		Major = FileVersion / 1000;
		Minor = FileVersion % 1000 / 100;
		Revision = FileVersion % 100;
	}
}
