/*
 * Describes how one element of a property is stored: a POD kind and a count of them, compared
 * field by field to match readers with written data.
 */
#pragma once

#include "Alembic/AbcCoreAbstract/Foundation.h"

namespace Alembic::AbcCoreAbstract
{
	// A POD type and the number of PODs per element (V3f: float32 x 3).
	class DataType
	{
	public:
		DataType() = default;
		explicit DataType(Util::PlainOldDataType iPod, std::uint8_t iExtent = 1)
			: m_pod(iPod), m_extent(iExtent) {}

		Util::PlainOldDataType getPod() const { return m_pod; }
		void setPod(Util::PlainOldDataType iPod) { m_pod = iPod; }
		std::uint8_t getExtent() const { return m_extent; }
		void setExtent(std::uint8_t iExtent) { m_extent = iExtent; }

		// Bytes for one element: the POD's size times the extent. float32 x 3, for example, is
		// three float32 sizes.
		std::size_t getNumBytes() const { return Util::PODNumBytes(m_pod) * m_extent; }

		// Two types are equal only when both POD and extent match, so float32 x 3 differs from
		// float32 x 4.
		bool operator==(const DataType& iOther) const { return m_pod == iOther.m_pod && m_extent == iOther.m_extent; }
		bool operator!=(const DataType& iOther) const { return !(*this == iOther); }

	private:
		// The default is an unknown POD with extent 1, which equals none of the traits' data
		// types.
		Util::PlainOldDataType m_pod = Util::kUnknownPOD;
		std::uint8_t m_extent = 1;
	};
} // namespace Alembic::AbcCoreAbstract
