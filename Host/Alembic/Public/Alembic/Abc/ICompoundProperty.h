/*
 * Wraps a shared compound property reader as a copyable value that is invalid when
 * default-constructed or reset. Child property headers can be looked up by index, which returns a
 * reference, or by name, which returns a pointer that is null when absent; the name constructor
 * instead throws when the compound is missing.
 */
#pragma once

#include "Alembic/Abc/IObject.h"

namespace Alembic::Abc
{
	class ALEMBIC_API ICompoundProperty
	{
	public:
		ICompoundProperty() = default;
		explicit ICompoundProperty(const AbcA::CompoundPropertyReaderPtr& iPtr)
			: m_property(iPtr) {}
		// Throws when the parent has no compound of that name.
		ICompoundProperty(const ICompoundProperty& iParent, const std::string& iName);

		bool valid() const { return m_property != nullptr; }
		explicit operator bool() const { return valid(); }
		void reset() { m_property.reset(); }

		const PropertyHeader& getHeader() const;
		const std::string& getName() const { return getHeader().getName(); }
		const MetaData& getMetaData() const { return getHeader().getMetaData(); }
		std::size_t getNumProperties() const;
		const PropertyHeader& getPropertyHeader(std::size_t i) const;
		// Null when absent.
		const PropertyHeader* getPropertyHeader(const std::string& iName) const;
		IObject getObject() const;

		AbcA::CompoundPropertyReaderPtr getPtr() const { return m_property; }

	protected:
		void require() const;

		AbcA::CompoundPropertyReaderPtr m_property;
	};
} // namespace Alembic::Abc
