/*
 * Handles for writing properties. WithInterpretation copies metadata and adds an interpretation
 * key only if none is present. A compound handle can create a new child compound or reopen an
 * existing one. Scalar and array handles are created under a valid compound parent and then take
 * samples through set or setFromPrevious. Each of these calls checks its writer with require()
 * before forwarding to it.
 */
#include "Alembic/Abc/OArrayProperty.h"
#include "Alembic/Abc/OCompoundProperty.h"
#include "Alembic/Abc/OScalarProperty.h"

namespace Alembic::Abc
{
	// Returns a modified copy. A null or empty interpretation leaves it unchanged, and setUnique
	// keeps any interpretation already in iMetaData: existing "interpretation=normal" plus "point"
	// stays "normal".
	MetaData WithInterpretation(const MetaData& iMetaData, const char* iInterpretation)
	{
		MetaData Result = iMetaData;
		if (iInterpretation != nullptr && iInterpretation[0] != '\0')
		{
			Result.setUnique("interpretation", iInterpretation);
		}
		return Result;
	}

	void OCompoundProperty::require() const
	{
		if (!m_property)
		{
			ABC_THROW("Invalid OCompoundProperty");
		}
	}

	OCompoundProperty::OCompoundProperty(const OCompoundProperty& iParent, const std::string& iName, const MetaData& iMetaData)
	{
		iParent.require();
		m_property = iParent.m_property->createCompoundProperty(iName, iMetaData);
	}

	const PropertyHeader& OCompoundProperty::getHeader() const
	{
		require();
		return m_property->getHeader();
	}

	std::size_t OCompoundProperty::getNumProperties() const
	{
		require();
		return m_property->getNumProperties();
	}

	const PropertyHeader* OCompoundProperty::getPropertyHeader(const std::string& iName) const
	{
		require();
		return m_property->getPropertyHeader(iName);
	}

	// Looks the name up before creating anything, because creating a compound under a name already
	// in use is left to the writer. A missing name creates a new compound. An existing name is
	// reused only if getProperty hands back a compound writer; a scalar, an array or anything else
	// under that name throws.
	OCompoundProperty OCompoundProperty::getOrCreateCompound(const std::string& iName, const MetaData& iMetaData) const
	{
		require();
		const PropertyHeader* Existing = m_property->getPropertyHeader(iName);
		if (Existing == nullptr)
		{
			return OCompoundProperty(*this, iName, iMetaData);
		}
		auto Compound = std::dynamic_pointer_cast<AbcA::CompoundPropertyWriter>(m_property->getProperty(iName));
		if (!Compound)
		{
			ABC_THROW("Property \"" << iName << "\" is not an open compound");
		}
		return OCompoundProperty(Compound);
	}

	// The index is resolved against the archive reached through this property's owning object, so
	// it must be an index that archive handed out.
	TimeSamplingPtr OCompoundProperty::getTimeSampling(std::uint32_t iIndex) const
	{
		require();
		return m_property->getObject()->getArchive()->getTimeSampling(iIndex);
	}

	void OScalarProperty::require() const
	{
		if (!m_property)
		{
			ABC_THROW("Invalid OScalarProperty");
		}
	}

	OScalarProperty::OScalarProperty(const OCompoundProperty& iParent, const std::string& iName,
		const AbcA::DataType& iDataType, const MetaData& iMetaData, std::uint32_t iTimeSamplingIndex)
	{
		// valid() is tested here instead of require() so that the error message names the property
		// being created.
		if (!iParent.valid())
		{
			ABC_THROW("Invalid parent for scalar property \"" << iName << "\"");
		}
		m_property = iParent.getPtr()->createScalarProperty(iName, iMetaData, iDataType, iTimeSamplingIndex);
	}

	const PropertyHeader& OScalarProperty::getHeader() const
	{
		require();
		return m_property->getHeader();
	}

	std::size_t OScalarProperty::getNumSamples() const
	{
		require();
		return m_property->getNumSamples();
	}

	// iSample is passed to the writer unchanged; it must point at data laid out for the DataType
	// given when the property was created.
	void OScalarProperty::set(const void* iSample)
	{
		require();
		m_property->setSample(iSample);
	}

	void OScalarProperty::setFromPrevious()
	{
		require();
		m_property->setFromPreviousSample();
	}

	void OArrayProperty::require() const
	{
		if (!m_property)
		{
			ABC_THROW("Invalid OArrayProperty");
		}
	}

	// Same checks as the scalar constructor. The time sampling index is passed to the writer
	// without being checked here.
	OArrayProperty::OArrayProperty(const OCompoundProperty& iParent, const std::string& iName,
		const AbcA::DataType& iDataType, const MetaData& iMetaData, std::uint32_t iTimeSamplingIndex)
	{
		if (!iParent.valid())
		{
			ABC_THROW("Invalid parent for array property \"" << iName << "\"");
		}
		m_property = iParent.getPtr()->createArrayProperty(iName, iMetaData, iDataType, iTimeSamplingIndex);
	}

	const PropertyHeader& OArrayProperty::getHeader() const
	{
		require();
		return m_property->getHeader();
	}

	std::size_t OArrayProperty::getNumSamples() const
	{
		require();
		return m_property->getNumSamples();
	}

	void OArrayProperty::set(const AbcA::ArraySample& iSample)
	{
		require();
		m_property->setSample(iSample);
	}

	void OArrayProperty::setFromPrevious()
	{
		require();
		m_property->setFromPreviousSample();
	}
} // namespace Alembic::Abc
