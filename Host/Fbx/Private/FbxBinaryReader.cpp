/*
 * Parses the binary form of FBX into a tree of FbxRecord. After the magic and a fixed header, the
 * file is a list of records. Each record has a header (end offset, property count, property byte
 * length and name length), then its name, typed properties and nested records ended by a null
 * record. The version chooses 32- or 64-bit header words. Each record is read through a cursor
 * clamped at its end offset, and its properties through one clamped at their byte length, so no
 * length can reach past what holds it.
 */
#include "FbxRecord.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <limits>

namespace fbxsdk::Private
{
	namespace
	{
		/** deflate cannot compress better than about 1032:1; a larger claim is a corrupt (or hostile) length. */
		constexpr uint64_t MaxDeflateRatio = 1032;
		/** The smallest property: its type code and a one-byte value. */
		constexpr uint64_t MinPropertyBytes = 2;
		/** The first output buffer of an inflate; it doubles as the stream really yields more. */
		constexpr size_t FirstInflateBufferBytes = 4096;

		class FBinaryCursor
		{
		public:
			FBinaryCursor(std::string_view InContents, bool bIn64Bit)
				: Contents(InContents), b64Bit(bIn64Bit) {}

			size_t Position() const { return Offset; }
			size_t Size() const { return Contents.size(); }
			size_t Remaining() const { return Contents.size() - Offset; }
			bool Is64Bit() const { return b64Bit; }

			// memcpy allows unaligned reads. A short read fails and leaves both Offset and
			// OutValue unchanged.
			template <typename T>
			bool Read(T& OutValue)
			{
				if (Remaining() < sizeof(T))
				{
					return false;
				}
				std::memcpy(&OutValue, Contents.data() + Offset, sizeof(T));
				Offset += sizeof(T);
				return true;
			}
			/** A record offset, count or length: 32 or 64 bits by version. */
			bool ReadWord(uint64_t& OutValue)
			{
				if (b64Bit)
				{
					return Read(OutValue);
				}
				// A 32-bit word is zero-extended to 64 bits.
				uint32_t Value = 0;
				const bool bRead = Read(Value);
				OutValue = Value;
				return bRead;
			}
			bool ReadBytes(uint64_t Count, std::string_view& OutBytes)
			{
				if (Remaining() < Count)
				{
					return false;
				}
				OutBytes = Contents.substr(Offset, Count);
				Offset += Count;
				return true;
			}
			/** A cursor at this one's position that cannot read past End (at most Size()). */
			FBinaryCursor Until(size_t End) const
			{
				// Offsets stay absolute, because the bounded cursor keeps Contents from byte 0, so
				// Position and record end offsets compare as file offsets. End must not be below
				// Offset, or Remaining would wrap; substr clamps an End beyond the size.
				FBinaryCursor Bounded(Contents.substr(0, End), b64Bit);
				Bounded.Offset = Offset;
				return Bounded;
			}
			/** Moves on to where a bounded cursor made from this one stopped. */
			void SkipTo(const FBinaryCursor& Bounded) { Offset = Bounded.Offset; }

		private:
			std::string_view Contents;
			size_t Offset = 0;
			bool b64Bit;
		};

		// 0 means not an array type; ReadArray is reached only with array types.
		size_t ArrayElementSize(char Type)
		{
			switch (Type)
			{
			case 'f':
			case 'i':
				return 4;
			case 'd':
			case 'l':
				return 8;
			case 'b':
			case 'c':
				return 1;
			default:
				return 0;
			}
		}

		// memcpy reads elements whose address need not be aligned, as in a stored or inflated
		// buffer.
		template <typename T>
		T LoadAt(const unsigned char* Bytes, size_t Index)
		{
			T Value;
			std::memcpy(&Value, Bytes + Index * sizeof(T), sizeof(T));
			return Value;
		}

		/**
		 * Inflates a zlib stream that must yield exactly ByteLength bytes. The output grows with what the
		 * stream really yields, so a length the header merely claims is never allocated up front.
		 */
		bool Inflate(std::string_view Stored, uint64_t ByteLength, std::string& OutBytes)
		{
			// OutBytes must start empty: the loop compares its size with total_out, which starts
			// at 0.
			z_stream Stream{};
			if (inflateInit(&Stream) != Z_OK)
			{
				return false;
			}
			Stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(Stored.data()));
			Stream.avail_in = static_cast<uInt>(Stored.size());
			int Result = Z_OK;
			for (;;)
			{
				// The output grows only once the stream has filled what it had. Example: a
				// ByteLength of 10000 gives buffer sizes of 4096, 8192 and then 10001.
				if (Stream.total_out == OutBytes.size())
				{
					// One byte beyond the claim is room enough to see a stream that runs longer.
					if (OutBytes.size() > ByteLength)
					{
						break;
					}
					OutBytes.resize(static_cast<size_t>(std::min<uint64_t>(ByteLength + 1, std::max(OutBytes.size() * 2, FirstInflateBufferBytes))));
				}
				const size_t Produced = static_cast<size_t>(Stream.total_out);
				Stream.next_out = reinterpret_cast<Bytef*>(OutBytes.data() + Produced);
				Stream.avail_out = static_cast<uInt>(std::min<size_t>(OutBytes.size() - Produced, std::numeric_limits<uInt>::max()));
				// Any result other than Z_OK ends the loop: Z_STREAM_END on success, Z_BUF_ERROR
				// when the input runs out before the stream ends, or an error.
				Result = inflate(&Stream, Z_NO_FLUSH);
				if (Result != Z_OK)
				{
					break;
				}
			}
			// A stream that fills all ByteLength + 1 bytes stops with Z_OK and fails here, as does
			// one that ends short. On failure OutBytes is emptied.
			const bool bComplete = Result == Z_STREAM_END && Stream.total_out == ByteLength;
			inflateEnd(&Stream);
			OutBytes.resize(bComplete ? static_cast<size_t>(ByteLength) : 0);
			return bComplete;
		}

		bool ReadArray(FBinaryCursor& Cursor, FbxRecordProperty& Property, std::string& OutError)
		{
			// Array headers are three 32-bit fields in every version.
			uint32_t Count = 0, Encoding = 0, StoredLength = 0;
			if (!Cursor.Read(Count) || !Cursor.Read(Encoding) || !Cursor.Read(StoredLength))
			{
				OutError = "truncated array header";
				return false;
			}
			const size_t ElementSize = ArrayElementSize(Property.Type);
			// There are at most 2^32 - 1 elements of at most 8 bytes, so the product fits in 64
			// bits.
			const uint64_t ByteLength = static_cast<uint64_t>(Count) * ElementSize;
			std::string_view Stored;
			if (!Cursor.ReadBytes(StoredLength, Stored))
			{
				OutError = "array runs past the end of the file";
				return false;
			}
			std::string Inflated;
			const unsigned char* Bytes = reinterpret_cast<const unsigned char*>(Stored.data());
			if (Encoding == 0)
			{
				// Raw data must be exactly the element bytes.
				if (ByteLength != StoredLength)
				{
					OutError = "array length does not match its element count";
					return false;
				}
			}
			else if (Encoding == 1)
			{
				// This check runs before inflating, so no length beyond what the stored bytes
				// could yield is ever inflated. Example: 100 stored bytes allow at most 100 * 1032
				// + 64 = 103264 output bytes.
				if (ByteLength > static_cast<uint64_t>(StoredLength) * MaxDeflateRatio + 64)
				{
					OutError = "compressed array claims more elements than it can hold";
					return false;
				}
				if (!Inflate(Stored, ByteLength, Inflated))
				{
					OutError = "compressed array does not inflate to its element count";
					return false;
				}
				// From here Bytes holds exactly ByteLength bytes in either encoding, so each loop
				// below stays inside it.
				Bytes = reinterpret_cast<const unsigned char*>(Inflated.data());
			}
			else
			{
				OutError = "unknown array encoding";
				return false;
			}
			switch (Property.Type)
			{
			case 'f':
				Property.Reals.resize(Count);
				for (uint32_t Index = 0; Index < Count; ++Index)
				{
					Property.Reals[Index] = LoadAt<float>(Bytes, Index);
				}
				break;
			case 'd':
				Property.Reals.resize(Count);
				for (uint32_t Index = 0; Index < Count; ++Index)
				{
					Property.Reals[Index] = LoadAt<double>(Bytes, Index);
				}
				break;
			case 'i':
				Property.Ints.resize(Count);
				for (uint32_t Index = 0; Index < Count; ++Index)
				{
					Property.Ints[Index] = LoadAt<int32_t>(Bytes, Index);
				}
				break;
			case 'l':
				Property.Ints.resize(Count);
				for (uint32_t Index = 0; Index < Count; ++Index)
				{
					Property.Ints[Index] = LoadAt<int64_t>(Bytes, Index);
				}
				break;
			// 'b' and 'c' arrays land here and become 0 or 1 in Ints.
			default:
				Property.Ints.resize(Count);
				for (uint32_t Index = 0; Index < Count; ++Index)
				{
					Property.Ints[Index] = Bytes[Index] != 0 ? 1 : 0;
				}
				break;
			}
			return true;
		}

		template <typename T>
		bool ReadScalar(FBinaryCursor& Cursor, FbxRecordProperty& Property)
		{
			T Value;
			if (!Cursor.Read(Value))
			{
				return false;
			}
			// Both Real and Int are filled, so a property can be read as either.
			if constexpr (std::is_floating_point_v<T>)
			{
				Property.Real = Value;
				Property.Int = RealToInt(Value);
			}
			else
			{
				Property.Int = static_cast<int64_t>(Value);
				Property.Real = static_cast<double>(Value);
			}
			return true;
		}

		bool ReadProperty(FBinaryCursor& Cursor, FbxRecordProperty& Property, std::string& OutError)
		{
			if (!Cursor.Read(Property.Type))
			{
				OutError = "truncated property";
				return false;
			}
			bool bRead = true;
			switch (Property.Type)
			{
			case 'Y':
				bRead = ReadScalar<int16_t>(Cursor, Property);
				break;
			case 'C':
				bRead = ReadScalar<uint8_t>(Cursor, Property);
				// The 'C' value is normalised to 0 or 1.
				Property.Int = Property.Int != 0 ? 1 : 0;
				Property.Real = static_cast<double>(Property.Int);
				break;
			case 'I':
				bRead = ReadScalar<int32_t>(Cursor, Property);
				break;
			case 'F':
				bRead = ReadScalar<float>(Cursor, Property);
				break;
			case 'D':
				bRead = ReadScalar<double>(Cursor, Property);
				break;
			case 'L':
				bRead = ReadScalar<int64_t>(Cursor, Property);
				break;
			// Raw bytes and text are both kept in String behind a 32-bit length. A failed read
			// leaves Bytes empty, so String is then empty too.
			case 'S':
			case 'R':
			{
				uint32_t Length = 0;
				std::string_view Bytes;
				bRead = Cursor.Read(Length) && Cursor.ReadBytes(Length, Bytes);
				Property.String.assign(Bytes);
				break;
			}
			case 'f':
			case 'd':
			case 'l':
			case 'i':
			case 'b':
			case 'c':
				// Arrays return at once with their own error message.
				return ReadArray(Cursor, Property, OutError);
			default:
				OutError = "unknown property type";
				return false;
			}
			if (!bRead)
			{
				OutError = "truncated property";
			}
			return bRead;
		}

		/** Reads one record; sets bOutNull for the null record that ends a list. */
		bool ReadRecord(FBinaryCursor& Cursor, FbxRecord& Record, bool& bOutNull, int Depth, std::string& OutError)
		{
			if (Depth > FbxMaxRecordDepth)
			{
				OutError = "records nest too deeply";
				return false;
			}
			uint64_t EndOffset = 0, PropertyCount = 0, PropertyBytes = 0;
			uint8_t NameLength = 0;
			if (!Cursor.ReadWord(EndOffset) || !Cursor.ReadWord(PropertyCount) || !Cursor.ReadWord(PropertyBytes)
				|| !Cursor.Read(NameLength))
			{
				OutError = "truncated record header";
				return false;
			}
			// A null record is a header with every field zero: 25 bytes in 64-bit files (3 * 8 +
			// 1) and 13 in 32-bit ones.
			bOutNull = EndOffset == 0 && PropertyCount == 0 && PropertyBytes == 0 && NameLength == 0;
			if (bOutNull)
			{
				return true;
			}
			// A record's name, properties and nested records all lie between its header and its end,
			// and that end lies inside whatever holds the record: every count below is bounded by those bytes.
			if (EndOffset < Cursor.Position() || EndOffset > Cursor.Size())
			{
				OutError = "record end lies outside its parent record or the file";
				return false;
			}
			// From here nothing is read past this record's end, including by nested records.
			FBinaryCursor RecordCursor = Cursor.Until(static_cast<size_t>(EndOffset));
			std::string_view Name;
			if (!RecordCursor.ReadBytes(NameLength, Name))
			{
				OutError = "record name runs past the record's end";
				return false;
			}
			Record.Name.assign(Name);
			// Each property takes at least 2 bytes, so a count above half the bytes is rejected
			// before any read. Example: 10 property bytes allow at most 5 properties.
			if (PropertyBytes > RecordCursor.Remaining() || PropertyCount > PropertyBytes / MinPropertyBytes)
			{
				OutError = "property list does not fit its record";
				return false;
			}
			FBinaryCursor PropertyCursor = RecordCursor.Until(RecordCursor.Position() + static_cast<size_t>(PropertyBytes));
			// Properties are added as they are read, so a count that outruns the bytes stops at the first failed read.
			for (uint64_t Index = 0; Index < PropertyCount; ++Index)
			{
				if (!ReadProperty(PropertyCursor, Record.Properties.emplace_back(), OutError))
				{
					return false;
				}
			}
			// The properties must use exactly the declared bytes.
			if (PropertyCursor.Remaining() != 0)
			{
				OutError = "property list length does not match its properties";
				return false;
			}
			RecordCursor.SkipTo(PropertyCursor);
			bool bTerminated = false;
			// Children are read while bytes remain, and a null record ends them.
			while (RecordCursor.Remaining() > 0)
			{
				FbxRecord Child;
				bool bNull = false;
				if (!ReadRecord(RecordCursor, Child, bNull, Depth + 1, OutError))
				{
					return false;
				}
				if (bNull)
				{
					bTerminated = true;
					break;
				}
				Record.Children.push_back(std::move(Child));
			}
			// A record with children must end them with a null record and reach its end exactly. A
			// record without children may end right after its properties.
			if (RecordCursor.Remaining() != 0 || (!Record.Children.empty() && !bTerminated))
			{
				OutError = "nested records do not end at their record's end";
				return false;
			}
			// The outer cursor moves to this record's end offset.
			Cursor.SkipTo(RecordCursor);
			return true;
		}
	}

	bool ParseFbxBinary(std::string_view Contents, FbxRecord& Root, std::string& OutError)
	{
		if (Contents.size() < FbxBinaryHeaderSize || Contents.substr(0, FbxBinaryMagic.size()) != FbxBinaryMagic)
		{
			OutError = "not a binary FBX file";
			return false;
		}
		uint32_t Version = 0;
		// The version follows the magic and is copied as a raw 32-bit integer.
		std::memcpy(&Version, Contents.data() + FbxBinaryMagic.size(), sizeof(Version));
		// Versions from FbxFirst64BitVersion on use 64-bit header words.
		FBinaryCursor Cursor(Contents, Version >= FbxFirst64BitVersion);
		std::string_view Header;
		// The size check above guarantees that this skip succeeds.
		Cursor.ReadBytes(FbxBinaryHeaderSize, Header);
		for (;;)
		{
			FbxRecord Record;
			bool bNull = false;
			if (!ReadRecord(Cursor, Record, bNull, 0, OutError))
			{
				return false;
			}
			// Reading stops at the first top-level null record, and any bytes after it are not
			// read. A file that runs out before one fails on a truncated record header.
			if (bNull)
			{
				return true;
			}
			Root.Children.push_back(std::move(Record));
		}
	}
}
