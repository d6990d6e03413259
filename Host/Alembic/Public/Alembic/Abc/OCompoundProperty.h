#pragma once

#include "Alembic/Abc/Foundation.h"
#include "Alembic/AbcCoreAbstract/WriteInterfaces.h"

#include <string>

namespace Alembic::Abc
{
	class ALEMBIC_API OCompoundProperty
	{
	public:
		OCompoundProperty() = default;
		explicit OCompoundProperty(const AbcA::CompoundPropertyWriterPtr& iPtr)
			: m_property(iPtr) {}
		// A new compound inside iParent; throws when the name is empty, holds '/', or is taken.
		OCompoundProperty(const OCompoundProperty& iParent, const std::string& iName, const MetaData& iMetaData = MetaData());

		bool valid() const { return m_property != nullptr; }
		explicit operator bool() const { return valid(); }
		void reset() { m_property.reset(); }

		const PropertyHeader& getHeader() const;
		const std::string& getName() const { return getHeader().getName(); }
		std::size_t getNumProperties() const;
		// Null when absent.
		const PropertyHeader* getPropertyHeader(const std::string& iName) const;
		// The compound child iName, created on first use.
		OCompoundProperty getOrCreateCompound(const std::string& iName, const MetaData& iMetaData = MetaData()) const;
		// The archive's time sampling at iIndex, to check indices against.
		TimeSamplingPtr getTimeSampling(std::uint32_t iIndex) const;

		AbcA::CompoundPropertyWriterPtr getPtr() const { return m_property; }

	protected:
		void require() const;

		AbcA::CompoundPropertyWriterPtr m_property;
	};
} // namespace Alembic::Abc
