/*
 * Wraps a std::string. A null const char* builds an empty string, Buffer and the implicit
 * conversion both return the same c_str pointer, and GetLen and Size both give the byte count.
 */
#pragma once

#include <fbxsdk/fbxsdk_def.h>

#include <string>

namespace fbxsdk
{
	/** A narrow (UTF-8) string, as the SDK hands names and messages back. */
	class FBXSDK_DLL FbxString
	{
	public:
		FbxString() = default;
		FbxString(const char* Text)
			: Value(Text ? Text : "") {}
		FbxString(const std::string& Text)
			: Value(Text) {}

		const char* Buffer() const { return Value.c_str(); }
		operator const char*() const { return Value.c_str(); }
		size_t GetLen() const { return Value.size(); }
		size_t Size() const { return Value.size(); }
		bool IsEmpty() const { return Value.empty(); }
		bool operator==(const FbxString& Other) const { return Value == Other.Value; }
		bool operator!=(const FbxString& Other) const { return Value != Other.Value; }
		FbxString& operator+=(const FbxString& Other)
		{
			Value += Other.Value;
			return *this;
		}

	private:
		std::string Value;
	};
}
