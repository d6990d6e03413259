#pragma once

#include "Alembic/AbcGeom/IXform.h"
#include "Alembic/AbcGeom/OSchemaObject.h"

#include <memory>

namespace Alembic::AbcGeom
{
	// Every sample of one transform must list the same ops; channels that move are recorded in
	// ".animChans" when the transform is written.
	class ALEMBIC_API OXformSchema
	{
	public:
		using Sample = XformSample;

		static const char* getSchemaTitle() { return "AbcGeom_Xform_v3"; }
		static const char* getSchemaBaseType() { return ""; }
		static const char* getDefaultSchemaName() { return ".xform"; }

		OXformSchema() = default;
		OXformSchema(const OCompoundProperty& iParent, const std::string& iName, std::uint32_t iTimeSamplingIndex);

		bool valid() const { return m_state != nullptr; }
		void reset() { m_state.reset(); }
		std::size_t getNumSamples() const;
		// Throws when the ops differ from the first sample's.
		void set(const XformSample& iSample);
		OCompoundProperty getArbGeomParams();
		OCompoundProperty getUserProperties();

	private:
		struct FState;
		std::shared_ptr<FState> m_state;
	};

	using OXform = OSchemaObject<OXformSchema>;
} // namespace Alembic::AbcGeom
