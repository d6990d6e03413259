#pragma once

#include "Alembic/Abc/All.h"

namespace Alembic::AbcGeom
{
	using namespace ::Alembic::Abc;

	enum GeometryScope
	{
		kConstantScope = 0,
		kUniformScope = 1,
		kVaryingScope = 2,
		kVertexScope = 3,
		kFacevaryingScope = 4,
		kUnknownScope = 127
	};

	// A missing "geoScope" key reads as constant, as in the library.
	ALEMBIC_API GeometryScope GetGeometryScope(const MetaData& iMetaData);

	// Common part of schemas: the schema compound inside an object's top compound.
	class ALEMBIC_API ISchemaBase : public ICompoundProperty
	{
	public:
		ISchemaBase() = default;
		// Throws when the compound is absent or carries another schema.
		ISchemaBase(const ICompoundProperty& iParent, const std::string& iName, const char* iSchemaTitle);

		ICompoundProperty getArbGeomParams() const { return optionalCompound(".arbGeomParams"); }
		ICompoundProperty getUserProperties() const { return optionalCompound(".userProperties"); }

	protected:
		ICompoundProperty optionalCompound(const std::string& iName) const;
	};

	// True when the object metadata names the schema (strictly by schemaObjTitle, else by schema).
	ALEMBIC_API bool MatchesSchema(const MetaData& iMetaData, const char* iSchemaTitle, const char* iDefaultName,
		SchemaInterpMatching iMatching);

	// An object wrapped with its schema, as the library's ISchemaObject.
	template <class SCHEMA>
	class ISchemaObject : public IObject
	{
	public:
		using schema_type = SCHEMA;

		ISchemaObject() = default;
		ISchemaObject(const IObject& iParent, const std::string& iName)
			: IObject(iParent, iName) { init(); }
		explicit ISchemaObject(const IObject& iObject, WrapExistingFlag = kWrapExisting)
			: IObject(iObject.getPtr())
		{
			init();
		}

		static const char* getSchemaTitle() { return SCHEMA::getSchemaTitle(); }
		static bool matches(const MetaData& iMetaData, SchemaInterpMatching iMatching = kStrictMatching)
		{
			return MatchesSchema(iMetaData, SCHEMA::getSchemaTitle(), SCHEMA::getDefaultSchemaName(), iMatching);
		}
		static bool matches(const ObjectHeader& iHeader, SchemaInterpMatching iMatching = kStrictMatching)
		{
			return matches(iHeader.getMetaData(), iMatching);
		}

		SCHEMA& getSchema() { return m_schema; }
		const SCHEMA& getSchema() const { return m_schema; }
		bool valid() const { return IObject::valid() && m_schema.valid(); }

	private:
		void init()
		{
			if (!IObject::valid())
			{
				return;
			}
			if (!matches(getHeader()))
			{
				ABC_THROW("Object " << getFullName() << " is not a " << SCHEMA::getSchemaTitle());
			}
			m_schema = SCHEMA(getProperties(), SCHEMA::getDefaultSchemaName());
		}

		SCHEMA m_schema;
	};
} // namespace Alembic::AbcGeom
