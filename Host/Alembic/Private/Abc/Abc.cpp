/*
 * Wraps the core reader's archive, object and property pointers in value types that check before
 * they forward. Accessors that need the pointer call require(), which throws the library's
 * exception on a null one. Count accessors answer 0 instead, so loops over an invalid wrapper
 * simply do not run. Property constructors that look a child up by name throw when it is missing;
 * the object constructor does not. Sample reads refuse a property with no samples before the
 * selector picks an index, and IFactory opens archives through the Ogawa reader alone.
 */
#include "Alembic/Abc/All.h"
#include "Alembic/AbcCoreFactory/All.h"

#include "AbcCoreOgawa/ReadImpl.h"
#include "Tests/AlembicReadGateTestControl.h"

namespace Alembic::Abc
{
	IObject::~IObject() = default;

	// A child name the core does not resolve is not an error here: if it yields null, the IObject
	// stays invalid and throws only when a method that calls require() is used.
	IObject::IObject(const IObject& iParent, const std::string& iName)
	{
		iParent.require();
		m_object = iParent.m_object->getChild(iName);
	}

	void IObject::require() const
	{
		if (!m_object)
		{
			ABC_THROW("Use of an invalid IObject");
		}
	}

	const ObjectHeader& IObject::getHeader() const
	{
		require();
		return m_object->getHeader();
	}

	std::size_t IObject::getNumChildren() const
	{
		// Answers 0 instead of throwing, so a recursive walk such as the fuzzer's ReadObject stops
		// at an invalid object.
		return m_object ? m_object->getNumChildren() : 0;
	}

	const ObjectHeader& IObject::getChildHeader(std::size_t i) const
	{
		require();
		return m_object->getChildHeader(i);
	}

	// Linear scan by name: the first match wins when names repeat, and nullptr means there is
	// none. An invalid object throws rather than returning nullptr.
	const ObjectHeader* IObject::getChildHeader(const std::string& iName) const
	{
		require();
		for (std::size_t i = 0; i < m_object->getNumChildren(); ++i)
		{
			if (m_object->getChildHeader(i).getName() == iName)
			{
				return &m_object->getChildHeader(i);
			}
		}
		return nullptr;
	}

	IObject IObject::getChild(std::size_t i) const
	{
		require();
		return IObject(m_object->getChild(i));
	}

	IObject IObject::getChild(const std::string& iName) const
	{
		return IObject(*this, iName);
	}

	IObject IObject::getParent() const
	{
		require();
		return IObject(m_object->getParent());
	}

	IArchive IObject::getArchive() const
	{
		require();
		return IArchive(m_object->getArchive());
	}

	ICompoundProperty IObject::getProperties() const
	{
		require();
		return ICompoundProperty(m_object->getProperties());
	}

	Util::Digest IObject::getPropertiesHash() const
	{
		require();
		return m_object->getPropertiesHash();
	}

	Util::Digest IObject::getChildrenHash() const
	{
		require();
		return m_object->getChildrenHash();
	}

	void IArchive::require() const
	{
		if (!m_archive)
		{
			ABC_THROW("Use of an invalid IArchive");
		}
	}

	std::string IArchive::getName() const
	{
		require();
		return m_archive->getName();
	}

	IObject IArchive::getTop() const
	{
		require();
		return IObject(m_archive->getTop());
	}

	std::uint32_t IArchive::getNumTimeSamplings() const
	{
		return m_archive ? static_cast<std::uint32_t>(m_archive->getNumTimeSamplings()) : 0;
	}

	TimeSamplingPtr IArchive::getTimeSampling(std::uint32_t iIndex) const
	{
		require();
		// An out-of-range index gives a null pointer rather than an exception, but the archive
		// itself must be valid.
		return iIndex < m_archive->getNumTimeSamplings() ? m_archive->getTimeSampling(iIndex) : nullptr;
	}

	index_t IArchive::getMaxNumSamplesForTimeSamplingIndex(std::uint32_t iIndex) const
	{
		require();
		return m_archive->getMaxNumSamplesForTimeSamplingIndex(iIndex);
	}

	std::int32_t IArchive::getArchiveVersion() const
	{
		require();
		return m_archive->getArchiveVersion();
	}

	MetaData IArchive::getMetaData() const
	{
		require();
		return m_archive->getMetaData();
	}

	ICompoundProperty::ICompoundProperty(const ICompoundProperty& iParent, const std::string& iName)
	{
		iParent.require();
		// Unlike the scalar and array constructors, an invalid parent throws here as invalid use
		// before any lookup, not as a missing property.
		m_property = iParent.m_property->getCompoundProperty(iName);
		if (!m_property)
		{
			ABC_THROW("Nonexistent compound property: " << iName);
		}
	}

	void ICompoundProperty::require() const
	{
		if (!m_property)
		{
			ABC_THROW("Use of an invalid ICompoundProperty");
		}
	}

	const PropertyHeader& ICompoundProperty::getHeader() const
	{
		require();
		return m_property->getHeader();
	}

	std::size_t ICompoundProperty::getNumProperties() const
	{
		return m_property ? m_property->getNumProperties() : 0;
	}

	const PropertyHeader& ICompoundProperty::getPropertyHeader(std::size_t i) const
	{
		require();
		return m_property->getPropertyHeader(i);
	}

	const PropertyHeader* ICompoundProperty::getPropertyHeader(const std::string& iName) const
	{
		// The one accessor here that never calls require(): an invalid compound gives nullptr,
		// otherwise the core lookup decides.
		return m_property ? m_property->getPropertyHeader(iName) : nullptr;
	}

	IObject ICompoundProperty::getObject() const
	{
		require();
		return IObject(m_property->getObject());
	}

	IScalarProperty::IScalarProperty(const ICompoundProperty& iParent, const std::string& iName)
	{
		// An invalid parent leaves m_property null and so falls into the same "Nonexistent" error
		// as an unknown name.
		if (iParent.valid())
		{
			m_property = iParent.getPtr()->getScalarProperty(iName);
		}
		if (!m_property)
		{
			ABC_THROW("Nonexistent scalar property: " << iName);
		}
	}

	void IScalarProperty::require() const
	{
		if (!m_property)
		{
			ABC_THROW("Use of an invalid IScalarProperty");
		}
	}

	const PropertyHeader& IScalarProperty::getHeader() const
	{
		require();
		return m_property->getHeader();
	}

	std::size_t IScalarProperty::getNumSamples() const
	{
		return m_property ? m_property->getNumSamples() : 0;
	}

	bool IScalarProperty::isConstant() const
	{
		require();
		return m_property->isConstant();
	}

	void IScalarProperty::get(void* oSample, const ISampleSelector& iSS) const
	{
		require();
		// With zero samples there is no index for the selector to land on. The read is refused
		// with the library's exception, which the fuzzer catches as a refusal, before getIndex
		// ever sees a count of 0.
		const index_t Count = static_cast<index_t>(m_property->getNumSamples());
		if (Count == 0)
		{
			ABC_THROW("Scalar property \"" << getName() << "\" has no samples");
		}
		m_property->getSample(iSS.getIndex(getTimeSampling(), Count), oSample);
	}

	IArrayProperty::IArrayProperty(const ICompoundProperty& iParent, const std::string& iName)
	{
		if (iParent.valid())
		{
			m_property = iParent.getPtr()->getArrayProperty(iName);
		}
		if (!m_property)
		{
			ABC_THROW("Nonexistent array property: " << iName);
		}
	}

	void IArrayProperty::require() const
	{
		if (!m_property)
		{
			ABC_THROW("Use of an invalid IArrayProperty");
		}
	}

	const PropertyHeader& IArrayProperty::getHeader() const
	{
		require();
		return m_property->getHeader();
	}

	std::size_t IArrayProperty::getNumSamples() const
	{
		return m_property ? m_property->getNumSamples() : 0;
	}

	bool IArrayProperty::isConstant() const
	{
		require();
		return m_property->isConstant();
	}

	bool IArrayProperty::isScalarLike() const
	{
		require();
		return m_property->isScalarLike();
	}

	// Shared by get, getKey and getDimensions: it checks validity, refuses an empty property, then
	// lets the selector choose an index against the time sampling and the count, so a 3-sample
	// property passes Count = 3.
	index_t IArrayProperty::resolve(const ISampleSelector& iSS) const
	{
		require();
		const index_t Count = static_cast<index_t>(m_property->getNumSamples());
		if (Count == 0)
		{
			ABC_THROW("Array property \"" << getName() << "\" has no samples");
		}
		return iSS.getIndex(getTimeSampling(), Count);
	}

	void IArrayProperty::get(AbcA::ArraySamplePtr& oSample, const ISampleSelector& iSS) const
	{
		// Reached on every array read before the index is resolved, including reads that then
		// throw.
		AlembicReadGateTestControl::PassGate();
		m_property->getSample(resolve(iSS), oSample);
	}

	bool IArrayProperty::getKey(AbcA::ArraySample::Key& oKey, const ISampleSelector& iSS) const
	{
		return m_property->getKey(resolve(iSS), oKey);
	}

	void IArrayProperty::getDimensions(Util::Dimensions& oDims, const ISampleSelector& iSS) const
	{
		m_property->getDimensions(resolve(iSS), oDims);
	}
} // namespace Alembic::Abc

namespace Alembic::AbcCoreFactory
{
	Abc::IArchive IFactory::getArchive(const std::string& iFileName) const
	{
		// The detected core type is filled in and discarded.
		CoreType Type;
		return getArchive(iFileName, Type);
	}

	Abc::IArchive IFactory::getArchive(const std::string& iFileName, CoreType& oType) const
	{
		// A file the Ogawa reader cannot open gives a null reader, reported as kUnknown and still
		// wrapped, so callers must check valid() on the result.
		AbcCoreAbstract::ArchiveReaderPtr Reader = AbcCoreOgawa::openArchive(iFileName);
		oType = Reader ? kOgawa : kUnknown;
		return Abc::IArchive(Reader);
	}
} // namespace Alembic::AbcCoreFactory
