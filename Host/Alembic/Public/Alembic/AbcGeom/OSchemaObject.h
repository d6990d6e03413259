#pragma once

#include "Alembic/Abc/OObject.h"
#include "Alembic/Abc/OScalarProperty.h"
#include "Alembic/AbcGeom/Foundation.h"

namespace Alembic::AbcGeom
{
	// Object metadata naming a schema: schema, schemaObjTitle and (when there is one) schemaBaseType.
	ALEMBIC_API MetaData SchemaObjectMetaData(const MetaData& iMetaData, const char* iSchemaTitle,
		const char* iSchemaBaseType, const char* iDefaultName);
	// Metadata of the schema compound itself: schema and schemaBaseType.
	ALEMBIC_API MetaData SchemaCompoundMetaData(const char* iSchemaTitle, const char* iSchemaBaseType);
	// Bounds of iPoints; the empty box for none.
	ALEMBIC_API Box3d ComputeBounds(const V3f* iPoints, std::size_t iNumPoints);

	// An object written with its schema, as the library's OSchemaObject.
	template <class SCHEMA>
	class OSchemaObject : public OObject
	{
	public:
		using schema_type = SCHEMA;

		OSchemaObject() = default;
		OSchemaObject(const OObject& iParent, const std::string& iName, std::uint32_t iTimeSamplingIndex = 0,
			const MetaData& iMetaData = MetaData())
			: OObject(iParent, iName,
				SchemaObjectMetaData(iMetaData, SCHEMA::getSchemaTitle(), SCHEMA::getSchemaBaseType(),
					SCHEMA::getDefaultSchemaName()))
		{
			m_schema = SCHEMA(getProperties(), SCHEMA::getDefaultSchemaName(), iTimeSamplingIndex);
		}

		SCHEMA& getSchema() { return m_schema; }
		const SCHEMA& getSchema() const { return m_schema; }
		bool valid() const { return OObject::valid() && m_schema.valid(); }
		void reset()
		{
			m_schema.reset();
			OObject::reset();
		}

	private:
		SCHEMA m_schema;
	};
} // namespace Alembic::AbcGeom
