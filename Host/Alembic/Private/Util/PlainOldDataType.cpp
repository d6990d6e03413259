/*
 * Maps PlainOldDataType values to their element sizes and to their names. PodNames is indexed by
 * enum value, so its order must follow the enum. PODFromName is the inverse lookup: an exact,
 * case-sensitive match that gives kUnknownPOD when no name matches.
 */
#include "Alembic/Util/Exception.h"
#include "Alembic/Util/PlainOldDataType.h"

#include <cstring>

namespace Alembic::Util
{
	Exception::~Exception() noexcept = default;

	namespace
	{
		const char* const PodNames[kNumPlainOldDataTypes] = {"bool_t", "uint8_t", "int8_t", "uint16_t", "int16_t",
			"uint32_t", "int32_t", "uint64_t", "int64_t", "float16_t", "float32_t", "float64_t", "string", "wstring"};
	}

	std::size_t PODNumBytes(PlainOldDataType iPod)
	{
		switch (iPod)
		{
		case kBooleanPOD:
		case kUint8POD:
		case kInt8POD:
			return 1;
		case kUint16POD:
		case kInt16POD:
		case kFloat16POD:
			return 2;
		case kUint32POD:
		case kInt32POD:
		case kFloat32POD:
			return 4;
		case kUint64POD:
		case kInt64POD:
		case kFloat64POD:
			return 8;
		case kStringPOD:
			// The string types report the size of the in-memory string object, not of any text.
			return sizeof(std::string);
		case kWstringPOD:
			return sizeof(std::wstring);
		default:
			return 0;
		}
	}

	const char* PODName(PlainOldDataType iPod)
	{
		// Negative values and anything from kNumPlainOldDataTypes up give "UNKNOWN" instead of
		// indexing past the table.
		return iPod >= 0 && iPod < kNumPlainOldDataTypes ? PodNames[iPod] : "UNKNOWN";
	}

	PlainOldDataType PODFromName(const std::string& iName)
	{
		for (int i = 0; i < kNumPlainOldDataTypes; ++i)
		{
			if (iName == PodNames[i])
			{
				return static_cast<PlainOldDataType>(i);
			}
		}
		return kUnknownPOD;
	}
} // namespace Alembic::Util
