#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

/**
 * One input of the package fuzzer: a package file and the bulk-data sidecar saved beside it, as
 * [uint32 little-endian: package bytes][package][sidecar]. A length past the input gives the whole
 * rest to the package and no sidecar.
 */
namespace PackageFrame
{
	struct FView
	{
		const uint8_t* Package = nullptr;
		size_t PackageSize = 0;
		const uint8_t* Sidecar = nullptr;
		size_t SidecarSize = 0;
	};

	inline FView Split(const uint8_t* Data, size_t Size)
	{
		FView View;
		uint32_t Length = 0;
		if (Size < sizeof(Length))
		{
			View.Package = Data;
			View.PackageSize = Size;
			return View;
		}
		std::memcpy(&Length, Data, sizeof(Length));
		const size_t Rest = Size - sizeof(Length);
		View.Package = Data + sizeof(Length);
		View.PackageSize = Length < Rest ? Length : Rest;
		View.Sidecar = View.Package + View.PackageSize;
		View.SidecarSize = Rest - View.PackageSize;
		return View;
	}

	inline std::vector<uint8_t> Join(const std::vector<uint8_t>& Package, const std::vector<uint8_t>& Sidecar)
	{
		const uint32_t Length = static_cast<uint32_t>(Package.size());
		std::vector<uint8_t> Out(sizeof(Length));
		std::memcpy(Out.data(), &Length, sizeof(Length));
		Out.insert(Out.end(), Package.begin(), Package.end());
		Out.insert(Out.end(), Sidecar.begin(), Sidecar.end());
		return Out;
	}
}
