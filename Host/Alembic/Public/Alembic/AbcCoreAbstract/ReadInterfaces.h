#pragma once

#include "Alembic/AbcCoreAbstract/ArraySample.h"
#include "Alembic/AbcCoreAbstract/ObjectHeader.h"
#include "Alembic/AbcCoreAbstract/PropertyHeader.h"

#include <memory>
#include <string>

// The back end's reading side, as the Abc layer sees it; AbcCoreOgawa implements it.
namespace Alembic::AbcCoreAbstract
{
	class ArchiveReader;
	class ObjectReader;
	class CompoundPropertyReader;
	class ScalarPropertyReader;
	class ArrayPropertyReader;

	using ArchiveReaderPtr = std::shared_ptr<ArchiveReader>;
	using ObjectReaderPtr = std::shared_ptr<ObjectReader>;
	using CompoundPropertyReaderPtr = std::shared_ptr<CompoundPropertyReader>;
	using ScalarPropertyReaderPtr = std::shared_ptr<ScalarPropertyReader>;
	using ArrayPropertyReaderPtr = std::shared_ptr<ArrayPropertyReader>;

	class ALEMBIC_API ArchiveReader
	{
	public:
		virtual ~ArchiveReader();
		virtual const std::string& getName() const = 0;
		virtual const MetaData& getMetaData() const = 0;
		virtual ObjectReaderPtr getTop() = 0;
		virtual std::size_t getNumTimeSamplings() const = 0;
		// Throws for an index past the table.
		virtual TimeSamplingPtr getTimeSampling(std::size_t iIndex) const = 0;
		// maxSamples stored with the sampling; -1 for an index past the table.
		virtual index_t getMaxNumSamplesForTimeSamplingIndex(std::size_t iIndex) const = 0;
		virtual std::int32_t getArchiveVersion() const = 0;
	};

	class ALEMBIC_API ObjectReader
	{
	public:
		virtual ~ObjectReader();
		virtual const ObjectHeader& getHeader() const = 0;
		virtual ArchiveReaderPtr getArchive() = 0;
		// Null for the top object.
		virtual ObjectReaderPtr getParent() = 0;
		virtual CompoundPropertyReaderPtr getProperties() = 0;
		virtual std::size_t getNumChildren() const = 0;
		virtual const ObjectHeader& getChildHeader(std::size_t i) const = 0;
		// Null when absent; throws when the stored child is damaged.
		virtual ObjectReaderPtr getChild(std::size_t i) = 0;
		virtual ObjectReaderPtr getChild(const std::string& iName) = 0;
		// Hashes stored after the child headers.
		virtual Util::Digest getPropertiesHash() const = 0;
		virtual Util::Digest getChildrenHash() const = 0;
	};

	class ALEMBIC_API BasePropertyReader
	{
	public:
		virtual ~BasePropertyReader();
		virtual const PropertyHeader& getHeader() const = 0;
		virtual ObjectReaderPtr getObject() = 0;
	};

	class ALEMBIC_API CompoundPropertyReader : public BasePropertyReader
	{
	public:
		virtual std::size_t getNumProperties() const = 0;
		virtual const PropertyHeader& getPropertyHeader(std::size_t i) const = 0;
		// Null when absent.
		virtual const PropertyHeader* getPropertyHeader(const std::string& iName) const = 0;
		// Null when absent or of another kind.
		virtual ScalarPropertyReaderPtr getScalarProperty(const std::string& iName) = 0;
		virtual ArrayPropertyReaderPtr getArrayProperty(const std::string& iName) = 0;
		virtual CompoundPropertyReaderPtr getCompoundProperty(const std::string& iName) = 0;
	};

	class ALEMBIC_API ScalarPropertyReader : public BasePropertyReader
	{
	public:
		virtual std::size_t getNumSamples() const = 0;
		// True when every sample equals the first (first and last changed index are 0).
		virtual bool isConstant() const = 0;
		// Writes extent PODs; for strings, std::string objects (wstring: std::wstring).
		virtual void getSample(index_t iIndex, void* oIntoLocation) = 0;
	};

	class ALEMBIC_API ArrayPropertyReader : public BasePropertyReader
	{
	public:
		virtual std::size_t getNumSamples() const = 0;
		virtual bool isConstant() const = 0;
		// Kind 3 on disk: every written sample had one element.
		virtual bool isScalarLike() const = 0;
		// Strings come back as std::string objects (wstring: std::wstring).
		virtual void getSample(index_t iIndex, ArraySamplePtr& oSample) = 0;
		virtual bool getKey(index_t iIndex, ArraySample::Key& oKey) = 0;
		virtual void getDimensions(index_t iIndex, Util::Dimensions& oDim) = 0;
	};
} // namespace Alembic::AbcCoreAbstract
