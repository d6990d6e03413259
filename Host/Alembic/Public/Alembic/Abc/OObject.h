#pragma once

#include "Alembic/Abc/Foundation.h"
#include "Alembic/AbcCoreAbstract/WriteInterfaces.h"

#include <string>

namespace Alembic::Abc
{
	class OCompoundProperty;

	// An object being written. It is written to the file when the last handle to it (and to its
	// children and properties) goes away.
	class ALEMBIC_API OObject
	{
	public:
		OObject() = default;
		explicit OObject(const AbcA::ObjectWriterPtr& iPtr)
			: m_object(iPtr) {}
		// A new child of iParent; throws when the name is empty, holds '/', or is taken.
		OObject(const OObject& iParent, const std::string& iName, const MetaData& iMetaData = MetaData());

		bool valid() const { return m_object != nullptr; }
		explicit operator bool() const { return valid(); }
		void reset() { m_object.reset(); }

		const ObjectHeader& getHeader() const;
		const std::string& getName() const { return getHeader().getName(); }
		const std::string& getFullName() const { return getHeader().getFullName(); }
		const MetaData& getMetaData() const { return getHeader().getMetaData(); }
		std::size_t getNumChildren() const;
		const ObjectHeader& getChildHeader(std::size_t i) const;
		// Invalid when there is no such child or nobody holds it any more.
		OObject getChild(const std::string& iName) const;
		OObject getParent() const;
		// The object's top compound.
		OCompoundProperty getProperties() const;

		AbcA::ObjectWriterPtr getPtr() const { return m_object; }

	protected:
		void require() const;

		AbcA::ObjectWriterPtr m_object;
	};
} // namespace Alembic::Abc
