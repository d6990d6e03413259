/*
 * Describes a property: its name, kind, metadata, element data type and time sampling. Compound
 * headers use only name and metadata. Scalar and array headers also carry a data type and a shared
 * time sampling. The kind queries tell the typed wrappers which reader or writer applies.
 */
#pragma once

#include "Alembic/AbcCoreAbstract/DataType.h"
#include "Alembic/AbcCoreAbstract/MetaData.h"
#include "Alembic/AbcCoreAbstract/TimeSampling.h"

#include <string>

namespace Alembic::AbcCoreAbstract
{
	// Explicit values 0, 1 and 2, so the numbers stay fixed if the order of names changes.
	enum PropertyType
	{
		kCompoundProperty = 0,
		kScalarProperty = 1,
		kArrayProperty = 2
	};

	class PropertyHeader
	{
	public:
		// A default header is of scalar kind, with an unknown data type and a null time sampling.
		PropertyHeader() = default;
		// Compound.
		PropertyHeader(const std::string& iName, const MetaData& iMetaData)
			: m_name(iName), m_propertyType(kCompoundProperty), m_metaData(iMetaData)
		{
		}
		// Scalar or array.
		PropertyHeader(const std::string& iName, PropertyType iType, const MetaData& iMetaData,
			const DataType& iDataType, const TimeSamplingPtr& iTimeSampling)
			: m_name(iName)
			, m_propertyType(iType)
			, m_metaData(iMetaData)
			, m_dataType(iDataType)
			, m_timeSampling(iTimeSampling)
		{
		}

		const std::string& getName() const { return m_name; }
		void setName(const std::string& iName) { m_name = iName; }
		PropertyType getPropertyType() const { return m_propertyType; }
		void setPropertyType(PropertyType iType) { m_propertyType = iType; }
		bool isScalar() const { return m_propertyType == kScalarProperty; }
		bool isArray() const { return m_propertyType == kArrayProperty; }
		bool isCompound() const { return m_propertyType == kCompoundProperty; }
		// True for both scalar and array properties, the kinds that hold samples.
		bool isSimple() const { return !isCompound(); }
		const MetaData& getMetaData() const { return m_metaData; }
		void setMetaData(const MetaData& iMetaData) { m_metaData = iMetaData; }
		const DataType& getDataType() const { return m_dataType; }
		void setDataType(const DataType& iDataType) { m_dataType = iDataType; }
		// Returns a copy of the shared pointer, so the caller shares the sampling object rather
		// than copying it.
		TimeSamplingPtr getTimeSampling() const { return m_timeSampling; }
		void setTimeSampling(const TimeSamplingPtr& iTimeSampling) { m_timeSampling = iTimeSampling; }

	private:
		std::string m_name;
		PropertyType m_propertyType = kScalarProperty;
		MetaData m_metaData;
		DataType m_dataType;
		TimeSamplingPtr m_timeSampling;
	};
} // namespace Alembic::AbcCoreAbstract
