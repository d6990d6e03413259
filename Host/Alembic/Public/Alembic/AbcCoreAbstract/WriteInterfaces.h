#pragma once

#include "Alembic/AbcCoreAbstract/ArraySample.h"
#include "Alembic/AbcCoreAbstract/ObjectHeader.h"
#include "Alembic/AbcCoreAbstract/PropertyHeader.h"
#include "Alembic/AbcCoreAbstract/TimeSampling.h"

#include <memory>
#include <string>

// The back end's writing side, as the Abc layer sees it; AbcCoreOgawa implements it.
// Writers hold their parents, so an object or property is finished (and written) when the last
// pointer to it goes away; the archive is finished when every object and property is.
namespace Alembic::AbcCoreAbstract
{
	class ArchiveWriter;
	class ObjectWriter;
	class CompoundPropertyWriter;
	class ScalarPropertyWriter;
	class ArrayPropertyWriter;

	using ArchiveWriterPtr = std::shared_ptr<ArchiveWriter>;
	using ObjectWriterPtr = std::shared_ptr<ObjectWriter>;
	using CompoundPropertyWriterPtr = std::shared_ptr<CompoundPropertyWriter>;
	using ScalarPropertyWriterPtr = std::shared_ptr<ScalarPropertyWriter>;
	using ArrayPropertyWriterPtr = std::shared_ptr<ArrayPropertyWriter>;

	class ALEMBIC_API ArchiveWriter
	{
	public:
		virtual ~ArchiveWriter();
		virtual const std::string& getName() const = 0;
		virtual const MetaData& getMetaData() const = 0;
		virtual ObjectWriterPtr getTop() = 0;
		// Index of the sampling in the archive's table; an equal sampling already there is reused.
		virtual std::uint32_t addTimeSampling(const TimeSampling& iTimeSampling) = 0;
		virtual std::size_t getNumTimeSamplings() const = 0;
		// Throws for an index past the table.
		virtual TimeSamplingPtr getTimeSampling(std::uint32_t iIndex) const = 0;
	};

	class ALEMBIC_API ObjectWriter
	{
	public:
		virtual ~ObjectWriter();
		virtual const ObjectHeader& getHeader() const = 0;
		virtual ArchiveWriterPtr getArchive() = 0;
		// Null for the top object.
		virtual ObjectWriterPtr getParent() = 0;
		virtual CompoundPropertyWriterPtr getProperties() = 0;
		virtual std::size_t getNumChildren() const = 0;
		virtual const ObjectHeader& getChildHeader(std::size_t i) const = 0;
		// Throws when the name is empty, holds '/', or is taken by a sibling.
		virtual ObjectWriterPtr createChild(const ObjectHeader& iHeader) = 0;
		// Null when there is no such child or it is no longer held by anyone.
		virtual ObjectWriterPtr getChild(const std::string& iName) = 0;
	};

	class ALEMBIC_API BasePropertyWriter
	{
	public:
		virtual ~BasePropertyWriter();
		virtual const PropertyHeader& getHeader() const = 0;
		virtual ObjectWriterPtr getObject() = 0;
	};

	class ALEMBIC_API CompoundPropertyWriter : public BasePropertyWriter
	{
	public:
		virtual std::size_t getNumProperties() const = 0;
		virtual const PropertyHeader& getPropertyHeader(std::size_t i) const = 0;
		// Null when absent.
		virtual const PropertyHeader* getPropertyHeader(const std::string& iName) const = 0;
		// Each throws when the name is empty, holds '/', or is taken in this compound.
		virtual ScalarPropertyWriterPtr createScalarProperty(const std::string& iName, const MetaData& iMetaData,
			const DataType& iDataType, std::uint32_t iTimeSamplingIndex) = 0;
		virtual ArrayPropertyWriterPtr createArrayProperty(const std::string& iName, const MetaData& iMetaData,
			const DataType& iDataType, std::uint32_t iTimeSamplingIndex) = 0;
		virtual CompoundPropertyWriterPtr createCompoundProperty(const std::string& iName, const MetaData& iMetaData) = 0;
		// Null when absent or no longer held by anyone.
		virtual std::shared_ptr<BasePropertyWriter> getProperty(const std::string& iName) = 0;
	};

	class ALEMBIC_API ScalarPropertyWriter : public BasePropertyWriter
	{
	public:
		// iSample: extent PODs of the header's type (strings: std::string objects, wstring: std::wstring).
		virtual void setSample(const void* iSample) = 0;
		// Repeats the previous sample; throws when there is none.
		virtual void setFromPreviousSample() = 0;
		virtual std::size_t getNumSamples() const = 0;
	};

	class ALEMBIC_API ArrayPropertyWriter : public BasePropertyWriter
	{
	public:
		// The sample's data type must be the header's (strings as std::string objects).
		virtual void setSample(const ArraySample& iSample) = 0;
		virtual void setFromPreviousSample() = 0;
		virtual std::size_t getNumSamples() const = 0;
	};
} // namespace Alembic::AbcCoreAbstract
