#pragma once

#include "fbxsdk/fbxsdk_def.h"

#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace fbxsdk::Private
{
	/**
	 * The integer reading of a real value: truncated toward zero, held at the int64 limits beyond
	 * them, 0 for NaN. A file may store any double; converting one outside int64 unchecked is undefined.
	 */
	inline int64_t RealToInt(double Value)
	{
		// 2^63 is exact as a double; every double below it in magnitude truncates into int64.
		constexpr double Limit = 9223372036854775808.0;
		if (std::isnan(Value))
		{
			return 0;
		}
		if (Value >= Limit)
		{
			return INT64_MAX;
		}
		if (Value < -Limit)
		{
			return INT64_MIN;
		}
		return static_cast<int64_t>(Value);
	}

	/**
	 * One property value of a record. Scalars keep both an integer and a real reading; arrays keep the
	 * values as read (integers or reals) and are converted on access. Type is the binary type code
	 * ('Y','C','I','F','D','L','S','R','f','d','l','i','b', and 'c' for byte arrays some exporters write); ASCII numbers read as 'L' or 'D', ASCII
	 * words and strings as 'S', ASCII arrays as 'l' or 'd'.
	 */
	struct FbxRecordProperty
	{
		char Type = 0;
		int64_t Int = 0;
		double Real = 0.0;
		std::string String;
		std::vector<int64_t> Ints;
		std::vector<double> Reals;

		bool IsArray() const { return Type == 'f' || Type == 'd' || Type == 'l' || Type == 'i' || Type == 'b' || Type == 'c'; }
		bool IsNumber() const { return !IsArray() && Type != 'S' && Type != 'R'; }
		size_t ArraySize() const { return Ints.empty() ? Reals.size() : Ints.size(); }
		double RealAt(size_t Index) const { return Ints.empty() ? Reals[Index] : static_cast<double>(Ints[Index]); }
		int64_t IntAt(size_t Index) const { return Ints.empty() ? RealToInt(Reals[Index]) : Ints[Index]; }
	};

	/** A named record with properties and nested records, binary and ASCII alike. */
	struct FbxRecord
	{
		std::string Name;
		std::vector<FbxRecordProperty> Properties;
		std::vector<FbxRecord> Children;

		/** The first child of that name, or null. */
		const FbxRecord* Find(std::string_view ChildName) const;
	};

	/** The magic of a binary file, 23 bytes with its two terminators. */
	inline constexpr std::string_view FbxBinaryMagic{"Kaydara FBX Binary  \0\x1a\0", 23};
	/** The magic plus the uint32 version. */
	inline constexpr size_t FbxBinaryHeaderSize = 27;
	/** Versions from here on store record offsets, counts and lengths in 64 bits. */
	inline constexpr uint32_t FbxFirst64BitVersion = 7500;
	/** Records nest a handful of levels in practice; a deeper file is corrupt and would exhaust the stack. */
	inline constexpr int FbxMaxRecordDepth = 64;

	/**
	 * Parses a binary file's records (Contents includes the header) into Root's children.
	 * False with OutError for anything that does not fit the file.
	 */
	FBXSDK_DLL bool ParseFbxBinary(std::string_view Contents, FbxRecord& Root, std::string& OutError);

	/** Parses an ASCII file into Root's children. False with OutError for malformed text. */
	FBXSDK_DLL bool ParseFbxAscii(std::string_view Contents, FbxRecord& Root, std::string& OutError);
}
