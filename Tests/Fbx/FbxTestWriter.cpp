/*
 * Serialises an in-memory record tree into the bytes of a binary FBX file. WriteBinary writes the
 * magic and the version, then passes each top-level record to WriteRecord. WriteRecord recurses
 * into child records and writes each property through WriteProperty. For array types,
 * WriteProperty gets the packed elements from ArrayBytes and deflates them with zlib when asked.
 * Each record header is first written with zero placeholders for its end offset and property byte
 * length, and these are patched once the record's content and children are in place. The header
 * word size follows from the version, which is chosen once in WriteBinary and passed down.
 */
#include "FbxTestWriter.h"

#include <zlib.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace FbxTestWriter
{
	namespace
	{
		// Appends the raw bytes of Value in the machine's own byte order, with no padding or
		// terminator.
		template <typename T>
		void Put(std::string& Out, T Value)
		{
			char Bytes[sizeof(T)];
			std::memcpy(Bytes, &Value, sizeof(T));
			Out.append(Bytes, sizeof(T));
		}

		// Header words are 8 bytes when b64Bit is set and 4 otherwise; on the 4-byte path, values
		// above 0xFFFFFFFF lose their high bits.
		void PutWord(std::string& Out, uint64_t Value, bool b64Bit)
		{
			if (b64Bit)
			{
				Put<uint64_t>(Out, Value);
			}
			else
			{
				Put<uint32_t>(Out, static_cast<uint32_t>(Value));
			}
		}

		// Element width depends on the type. 'd' gives 8-byte doubles, 'f' gives 4-byte floats and
		// 'i' gives 4-byte ints. Any other type code takes 8-byte ints from Ints, so Ints with {1,
		// 2, 3} gives 12 bytes.
		std::string ArrayBytes(const FProperty& Property)
		{
			std::string Bytes;
			switch (Property.Type)
			{
			case 'd':
				for (double Value : Property.Reals) Put<double>(Bytes, Value);
				break;
			case 'f':
				for (double Value : Property.Reals) Put<float>(Bytes, static_cast<float>(Value));
				break;
			case 'i':
				for (int64_t Value : Property.Ints) Put<int32_t>(Bytes, static_cast<int32_t>(Value));
				break;
			default:
				for (int64_t Value : Property.Ints) Put<int64_t>(Bytes, Value);
				break;
			}
			return Bytes;
		}

		void WriteProperty(std::string& Out, const FProperty& Property, bool bCompress)
		{
			// Every property begins with its one-byte type code, scalars and arrays alike.
			Out.push_back(Property.Type);
			switch (Property.Type)
			{
			case 'I':
				Put<int32_t>(Out, static_cast<int32_t>(Property.Int));
				return;
			case 'L':
				Put<int64_t>(Out, Property.Int);
				return;
			case 'D':
				Put<double>(Out, Property.Real);
				return;
			// A string is a 4-byte length followed by its bytes, with no terminator, so embedded
			// nulls such as ObjectName's separator are kept.
			case 'S':
				Put<uint32_t>(Out, static_cast<uint32_t>(Property.String.size()));
				Out += Property.String;
				return;
			default:
				break;
			}
			const std::string Raw = ArrayBytes(Property);
			// Count is the number of elements, not bytes: Doubles with three values gives Count 3
			// and 24 raw bytes.
			const uint32_t Count = static_cast<uint32_t>(Property.Type == 'd' || Property.Type == 'f' ? Property.Reals.size() : Property.Ints.size());
			std::string Stored = Raw;
			if (bCompress)
			{
				// compressBound sizes the buffer for the worst case; after compress, Length holds
				// the actual size and Stored is shrunk to it.
				uLongf Length = compressBound(static_cast<uLong>(Raw.size()));
				Stored.resize(Length);
				if (compress(reinterpret_cast<Bytef*>(Stored.data()), &Length, reinterpret_cast<const Bytef*>(Raw.data()), static_cast<uLong>(Raw.size())) != Z_OK)
				{
					throw std::runtime_error("deflate failed");
				}
				Stored.resize(Length);
			}
			// An array header is the element count, the encoding (1 for deflated, 0 for raw) and
			// the stored byte length, followed by the data.
			Put<uint32_t>(Out, Count);
			Put<uint32_t>(Out, bCompress ? 1u : 0u);
			Put<uint32_t>(Out, static_cast<uint32_t>(Stored.size()));
			Out += Stored;
		}

		void WriteRecord(std::string& Out, const FRecord& Record, bool b64Bit, bool bCompress)
		{
			const size_t WordSize = b64Bit ? 8 : 4;
			// Start is remembered so that the two placeholder words written next can be
			// overwritten after the children are written.
			const size_t Start = Out.size();
			PutWord(Out, 0, b64Bit);
			PutWord(Out, Record.Properties.size(), b64Bit);
			PutWord(Out, 0, b64Bit);
			// The name length is a single byte.
			Out.push_back(static_cast<char>(Record.Name.size()));
			Out += Record.Name;
			const size_t PropertiesStart = Out.size();
			for (const FProperty& Property : Record.Properties)
			{
				WriteProperty(Out, Property, bCompress);
			}
			// This is measured before the children are written, so it covers only this record's
			// own properties.
			const uint64_t PropertyBytes = Out.size() - PropertiesStart;
			for (const FRecord& Child : Record.Children)
			{
				WriteRecord(Out, Child, b64Bit, bCompress);
			}
			if (!Record.Children.empty())
			{
				// A record with children ends with a null record: three zero words and a zero
				// name-length byte. A childless record gets none.
				Out.append(WordSize * 3 + 1, '\0');
			}
			const uint64_t End = Out.size();
			// End is an offset into Out, which starts at the file's first byte, so it is the
			// record's absolute end position.
			std::memcpy(Out.data() + Start, &End, WordSize);
			std::memcpy(Out.data() + Start + 2 * WordSize, &PropertyBytes, WordSize);
		}
	}

	FProperty Int(int32_t Value)
	{
		FProperty P;
		P.Type = 'I';
		P.Int = Value;
		return P;
	}
	FProperty Long(int64_t Value)
	{
		FProperty P;
		P.Type = 'L';
		P.Int = Value;
		return P;
	}
	FProperty Double(double Value)
	{
		FProperty P;
		P.Type = 'D';
		P.Real = Value;
		return P;
	}
	FProperty String(const std::string& Value)
	{
		FProperty P;
		P.Type = 'S';
		P.String = Value;
		return P;
	}
	// The two-byte std::string constructor is needed because a plain literal would stop at the
	// embedded null.
	FProperty ObjectName(const std::string& Name, const std::string& Class) { return String(Name + std::string("\0\1", 2) + Class); }
	FProperty Doubles(std::vector<double> Values)
	{
		FProperty P;
		P.Type = 'd';
		P.Reals = std::move(Values);
		return P;
	}
	FProperty Floats(std::vector<double> Values)
	{
		FProperty P;
		P.Type = 'f';
		P.Reals = std::move(Values);
		return P;
	}
	FProperty Ints(std::vector<int64_t> Values)
	{
		FProperty P;
		P.Type = 'i';
		P.Ints = std::move(Values);
		return P;
	}

	FRecord P(const std::string& Name, const std::string& Type, std::vector<FProperty> Values)
	{
		// Every P record starts with four strings: the name, the type, an empty label and the
		// flags "A". The values follow after them.
		FRecord Record{"P", {String(Name), String(Type), String(""), String("A")}, {}};
		for (FProperty& Value : Values)
		{
			Record.Properties.push_back(std::move(Value));
		}
		return Record;
	}

	std::string WriteBinary(const std::vector<FRecord>& Records, uint32_t Version, bool bCompressArrays)
	{
		// Header words become 64-bit from version 7500 on.
		const bool b64Bit = Version >= 7500;
		// The length is given explicitly because the magic contains null bytes.
		std::string Out("Kaydara FBX Binary  \0\x1a\0", 23);
		Put<uint32_t>(Out, Version);
		for (const FRecord& Record : Records)
		{
			WriteRecord(Out, Record, b64Bit, bCompressArrays);
		}
		// The top-level record list ends with a null record in the same word size.
		Out.append((b64Bit ? 8 : 4) * 3 + 1, '\0');
		// The footer: readers do not interpret it, but files carry it.
		Out.append(16, '\xfa');
		Out.append(4, '\0');
		Put<uint32_t>(Out, Version);
		Out.append(120, '\0');
		Out.append(16, '\xf8');
		return Out;
	}

	void WriteFile(const std::string& Path, const std::string& Bytes)
	{
		std::filesystem::create_directories(std::filesystem::path(Path).parent_path());
		// Any existing file is truncated; whether the write succeeded is not checked.
		std::ofstream Stream(Path, std::ios::binary | std::ios::trunc);
		Stream.write(Bytes.data(), static_cast<std::streamsize>(Bytes.size()));
	}
}
