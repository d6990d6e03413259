/*
 * Wraps a shared object reader as a copyable value for walking the object hierarchy: children by
 * index or name, the parent, the owning archive and the object's properties. Copies share the
 * reader, and a default-constructed or reset object is invalid. The destructor is virtual, so a
 * class derived from IObject is destroyed correctly through an IObject pointer or reference.
 */
#pragma once

#include "Alembic/Abc/ISampleSelector.h"

#include <string>

namespace Alembic::Abc
{
	class IArchive;
	class ICompoundProperty;

	class ALEMBIC_API IObject
	{
	public:
		IObject() = default;
		explicit IObject(const AbcA::ObjectReaderPtr& iPtr)
			: m_object(iPtr) {}
		// Invalid when the parent has no such child; throws when the stored child is damaged.
		IObject(const IObject& iParent, const std::string& iName);
		virtual ~IObject();

		bool valid() const { return m_object != nullptr; }
		explicit operator bool() const { return valid(); }
		void reset() { m_object.reset(); }

		const ObjectHeader& getHeader() const;
		const std::string& getName() const { return getHeader().getName(); }
		const std::string& getFullName() const { return getHeader().getFullName(); }
		const MetaData& getMetaData() const { return getHeader().getMetaData(); }

		std::size_t getNumChildren() const;
		const ObjectHeader& getChildHeader(std::size_t i) const;
		// Null when absent.
		const ObjectHeader* getChildHeader(const std::string& iName) const;
		IObject getChild(std::size_t i) const;
		IObject getChild(const std::string& iName) const;
		IObject getParent() const;
		IArchive getArchive() const;
		ICompoundProperty getProperties() const;

		Util::Digest getPropertiesHash() const;
		Util::Digest getChildrenHash() const;

		AbcA::ObjectReaderPtr getPtr() const { return m_object; }

	protected:
		void require() const;

		AbcA::ObjectReaderPtr m_object;
	};
} // namespace Alembic::Abc
