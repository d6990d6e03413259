/*
 * Thin handle types over the abstract archive and object writers. Each public method first calls
 * require(), which throws when the handle holds no writer, and then forwards to the held writer.
 * Any writer pointer that comes back is wrapped in a new handle. An OObject is built either from a
 * writer pointer or as a named child of a valid parent, and getProperties returns the object's
 * compound property, to which properties are added.
 */
#include "Alembic/Abc/OArchive.h"

#include "Alembic/Abc/OCompoundProperty.h"

namespace Alembic::Abc
{
	void OArchive::require() const
	{
		if (!m_archive)
		{
			ABC_THROW("Invalid OArchive");
		}
	}

	const std::string& OArchive::getName() const
	{
		require();
		return m_archive->getName();
	}

	OObject OArchive::getTop() const
	{
		require();
		return OObject(m_archive->getTop());
	}

	std::uint32_t OArchive::addTimeSampling(const TimeSampling& iTimeSampling)
	{
		require();
		return m_archive->addTimeSampling(iTimeSampling);
	}

	TimeSamplingPtr OArchive::getTimeSampling(std::uint32_t iIndex) const
	{
		require();
		return m_archive->getTimeSampling(iIndex);
	}

	std::uint32_t OArchive::getNumTimeSamplings() const
	{
		require();
		// The writer's count is narrowed to 32 bits, the same width as the indices that
		// addTimeSampling returns.
		return static_cast<std::uint32_t>(m_archive->getNumTimeSamplings());
	}

	void OObject::require() const
	{
		if (!m_object)
		{
			ABC_THROW("Invalid OObject");
		}
	}

	OObject::OObject(const OObject& iParent, const std::string& iName, const MetaData& iMetaData)
	{
		// The parent is checked before anything else, so an invalid parent throws before
		// createChild is reached; the name and metadata are packed into one ObjectHeader.
		iParent.require();
		m_object = iParent.m_object->createChild(ObjectHeader(iName, iMetaData));
	}

	const ObjectHeader& OObject::getHeader() const
	{
		require();
		return m_object->getHeader();
	}

	std::size_t OObject::getNumChildren() const
	{
		require();
		return m_object->getNumChildren();
	}

	const ObjectHeader& OObject::getChildHeader(std::size_t i) const
	{
		require();
		return m_object->getChildHeader(i);
	}

	OObject OObject::getChild(const std::string& iName) const
	{
		require();
		return OObject(m_object->getChild(iName));
	}

	OObject OObject::getParent() const
	{
		require();
		return OObject(m_object->getParent());
	}

	OCompoundProperty OObject::getProperties() const
	{
		require();
		return OCompoundProperty(m_object->getProperties());
	}
} // namespace Alembic::Abc
