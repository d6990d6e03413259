/*
 * Sets the export macro to default symbol visibility unless it is already defined, and names the
 * SDK's scalar types.
 */
#pragma once

#include <cstdint>

#ifndef DLLEXPORT
#define DLLEXPORT __attribute__((visibility("default")))
#endif
#ifndef FBXSDK_DLL
#define FBXSDK_DLL DLLEXPORT
#endif

#define FBXSDK_NAMESPACE fbxsdk

namespace fbxsdk
{
	using FbxChar = char;
	using FbxBool = bool;
	using FbxInt = int;
	using FbxUInt = unsigned int;
	using FbxLongLong = long long;
	using FbxFloat = float;
	using FbxDouble = double;
}
