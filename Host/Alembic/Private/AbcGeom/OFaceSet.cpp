/*
 * Writes a face set schema. The constructor creates the schema compound, and the .selfBnds, .faces
 * and .facesExclusive properties are made on first use with the stored time sampling index. State
 * lives in a shared FState, so copies of a schema write to the same properties. A schema whose
 * state pointer is null throws on writes and reports zero samples.
 */
#include "Alembic/AbcGeom/OFaceSet.h"

namespace Alembic::AbcGeom
{
	struct OFaceSetSchema::FState
	{
		OCompoundProperty Compound;
		std::uint32_t TimeSamplingIndex = 0;
		OBox3dProperty SelfBounds;
		OInt32ArrayProperty Faces;
		OUInt32Property Exclusivity;
	};

	OFaceSetSchema::OFaceSetSchema(const OCompoundProperty& iParent, const std::string& iName, std::uint32_t iTimeSamplingIndex)
		: m_state(std::make_shared<FState>())
	{
		m_state->Compound = OCompoundProperty(iParent, iName, SchemaCompoundMetaData(getSchemaTitle(), getSchemaBaseType()));
		m_state->TimeSamplingIndex = iTimeSamplingIndex;
	}

	std::size_t OFaceSetSchema::getNumSamples() const
	{
		// The sample count is that of .faces, which is 0 until the first set().
		return m_state && m_state->Faces.valid() ? m_state->Faces.getNumSamples() : 0;
	}

	void OFaceSetSchema::set(const Sample& iSample)
	{
		if (!m_state)
		{
			ABC_THROW("Invalid OFaceSetSchema");
		}
		if (!m_state->Faces.valid())
		{
			// Bounds and faces are created together, so both properties get one sample per set()
			// call.
			m_state->SelfBounds = OBox3dProperty(m_state->Compound, ".selfBnds", m_state->TimeSamplingIndex);
			m_state->Faces = OInt32ArrayProperty(m_state->Compound, ".faces", m_state->TimeSamplingIndex);
		}
		m_state->SelfBounds.set(iSample.getSelfBounds());
		m_state->Faces.set(iSample.getFaces());
	}

	void OFaceSetSchema::setFaceExclusivity(FaceSetExclusivity iExclusivity)
	{
		if (!m_state)
		{
			ABC_THROW("Invalid OFaceSetSchema");
		}
		if (!m_state->Exclusivity.valid())
		{
			m_state->Exclusivity = OUInt32Property(m_state->Compound, ".facesExclusive", m_state->TimeSamplingIndex);
		}
		// The enum is written as a uint32, and this property keeps its own sample count,
		// independent of set().
		m_state->Exclusivity.set(static_cast<std::uint32_t>(iExclusivity));
	}
} // namespace Alembic::AbcGeom
