#pragma once

#include "Alembic/AbcCoreAbstract/DataType.h"

#include <memory>

namespace Alembic::AbcCoreAbstract
{
	// A view of array data; whoever hands out an ArraySamplePtr keeps the data alive through the
	// pointer's deleter, as the library does.
	class ArraySample
	{
	public:
		using Key = Util::Digest;

		ArraySample() = default;
		ArraySample(const void* iData, const DataType& iDataType, const Util::Dimensions& iDimensions)
			: m_data(iData), m_dataType(iDataType), m_dimensions(iDimensions)
		{
		}
		virtual ~ArraySample() = default;

		const void* getData() const { return m_data; }
		const DataType& getDataType() const { return m_dataType; }
		const Util::Dimensions& getDimensions() const { return m_dimensions; }
		bool valid() const { return m_data != nullptr || m_dimensions.numPoints() == 0; }
		void reset()
		{
			m_data = nullptr;
			m_dimensions = Util::Dimensions();
		}

	private:
		const void* m_data = nullptr;
		DataType m_dataType;
		Util::Dimensions m_dimensions;
	};

	using ArraySamplePtr = std::shared_ptr<ArraySample>;
} // namespace Alembic::AbcCoreAbstract
