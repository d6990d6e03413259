/*
 * Declares the read side of the Ogawa core layer: an archive reader, an object reader, a compound
 * property reader, and scalar and array property readers, each wrapping an Ogawa group. Each
 * reader holds what sits above it strongly. Objects hold the archive and their parent, compounds
 * hold the archive and their object, and scalar and array readers hold their object. So any live
 * reader keeps the chain up to the archive open. The two links that point back down, the archive's
 * top object and an object's compound, are weak to avoid cycles. Parsed tables and headers from
 * ReadUtil are kept by value.
 */
#pragma once

#include "AbcCoreOgawa/ReadUtil.h"

#include <mutex>

namespace Alembic::AbcCoreOgawa
{
	// Null for a file that is not Ogawa; throws Util::Exception for a damaged one.
	AbcA::ArchiveReaderPtr openArchive(const std::string& iFileName);

	// The archive keeps the root group, the parsed time-sampling and indexed-metadata tables, and
	// a weak link to its top object.
	class ArImpl : public AbcA::ArchiveReader, public std::enable_shared_from_this<ArImpl>
	{
	public:
		ArImpl(const std::string& iFileName, const Ogawa::IGroupPtr& iRoot);

		const std::string& getName() const override { return m_fileName; }
		const AbcA::MetaData& getMetaData() const override { return m_metaData; }
		AbcA::ObjectReaderPtr getTop() override;
		std::size_t getNumTimeSamplings() const override { return m_timeSamplings.size(); }
		AbcA::TimeSamplingPtr getTimeSampling(std::size_t iIndex) const override;
		AbcA::index_t getMaxNumSamplesForTimeSamplingIndex(std::size_t iIndex) const override;
		std::int32_t getArchiveVersion() const override { return m_archiveVersion; }

		// Entry 0 is the empty MetaData that readIndexedMetaData puts first, so a header metadata
		// index of 0 means no metadata.
		const std::vector<AbcA::MetaData>& getMetaDataTable() const { return m_metaDataTable; }
		// Each entry pairs a TimeSampling with its stored maximum sample count;
		// getNumTimeSamplings reports this vector's size.
		const std::vector<TimeSamplingEntry>& getTimeSamplingEntries() const { return m_timeSamplings; }

	private:
		std::string m_fileName;
		Ogawa::IGroupPtr m_root;
		std::int32_t m_archiveVersion = 0;
		AbcA::MetaData m_metaData;
		std::vector<TimeSamplingEntry> m_timeSamplings;
		std::vector<AbcA::MetaData> m_metaDataTable;
		// The top pointer below is weak because the top OrImpl holds this archive strongly through
		// m_archive, and a strong pointer back would form a cycle that is never freed.
		std::mutex m_topMutex;
		std::weak_ptr<AbcA::ObjectReader> m_top;
	};
	using ArImplPtr = std::shared_ptr<ArImpl>;

	// Holds its archive and parent strongly, so a child reader alone keeps every ancestor object
	// and the archive alive.
	class OrImpl : public AbcA::ObjectReader, public std::enable_shared_from_this<OrImpl>
	{
	public:
		// Depth counts objects above; it bounds hostile nesting.
		OrImpl(const ArImplPtr& iArchive, const std::shared_ptr<OrImpl>& iParent, const Ogawa::IGroupPtr& iGroup,
			const AbcA::ObjectHeader& iHeader);

		const AbcA::ObjectHeader& getHeader() const override { return m_header; }
		AbcA::ArchiveReaderPtr getArchive() override { return m_archive; }
		AbcA::ObjectReaderPtr getParent() override { return m_parent; }
		AbcA::CompoundPropertyReaderPtr getProperties() override;
		std::size_t getNumChildren() const override { return m_childHeaders.size(); }
		const AbcA::ObjectHeader& getChildHeader(std::size_t i) const override;
		AbcA::ObjectReaderPtr getChild(std::size_t i) override;
		AbcA::ObjectReaderPtr getChild(const std::string& iName) override;
		Util::Digest getPropertiesHash() const override;
		Util::Digest getChildrenHash() const override;

	private:
		ArImplPtr m_archive;
		std::shared_ptr<OrImpl> m_parent;
		Ogawa::IGroupPtr m_group;
		AbcA::ObjectHeader m_header;
		std::vector<AbcA::ObjectHeader> m_childHeaders;
		// Sized to match the 32-byte oHashes that readObjectHeaders fills from the end of the
		// child-header block; all zero when the block carries no hashes.
		std::uint8_t m_hashes[32] = {};
		std::mutex m_mutex;
		// Weak: the compound holds its object, so a strong link back would never be freed.
		std::weak_ptr<AbcA::CompoundPropertyReader> m_properties;
	};

	// m_headers come from readPropertyHeaders, which keeps sample counts, changed indices and the
	// time sampling index beside each PropertyHeader.
	class CprImpl : public AbcA::CompoundPropertyReader, public std::enable_shared_from_this<CprImpl>
	{
	public:
		CprImpl(const ArImplPtr& iArchive, const AbcA::ObjectReaderPtr& iObject, const Ogawa::IGroupPtr& iGroup,
			const AbcA::PropertyHeader& iHeader);

		const AbcA::PropertyHeader& getHeader() const override { return m_header; }
		AbcA::ObjectReaderPtr getObject() override { return m_object; }
		std::size_t getNumProperties() const override { return m_headers.size(); }
		const AbcA::PropertyHeader& getPropertyHeader(std::size_t i) const override;
		const AbcA::PropertyHeader* getPropertyHeader(const std::string& iName) const override;
		AbcA::ScalarPropertyReaderPtr getScalarProperty(const std::string& iName) override;
		AbcA::ArrayPropertyReaderPtr getArrayProperty(const std::string& iName) override;
		AbcA::CompoundPropertyReaderPtr getCompoundProperty(const std::string& iName) override;

	private:
		std::size_t find(const std::string& iName) const;

		ArImplPtr m_archive;
		AbcA::ObjectReaderPtr m_object;
		Ogawa::IGroupPtr m_group;
		AbcA::PropertyHeader m_header;
		std::vector<PropertyHeaderInfo> m_headers;
	};

	class SprImpl : public AbcA::ScalarPropertyReader
	{
	public:
		SprImpl(const AbcA::ObjectReaderPtr& iObject, const Ogawa::IGroupPtr& iGroup, const PropertyHeaderInfo& iInfo);

		const AbcA::PropertyHeader& getHeader() const override { return m_info.header; }
		AbcA::ObjectReaderPtr getObject() override { return m_object; }
		std::size_t getNumSamples() const override { return m_info.numSamples; }
		// Both changed indices at 0 is the constant case, where storedSampleIndex maps every
		// logical index to stored sample 0; for example, all five samples of a 5-sample property
		// read block 0.
		bool isConstant() const override { return m_info.firstChangedIndex == 0 && m_info.lastChangedIndex == 0; }
		void getSample(AbcA::index_t iIndex, void* oIntoLocation) override;

	private:
		AbcA::ObjectReaderPtr m_object;
		Ogawa::IGroupPtr m_group;
		PropertyHeaderInfo m_info;
	};

	class AprImpl : public AbcA::ArrayPropertyReader
	{
	public:
		AprImpl(const AbcA::ObjectReaderPtr& iObject, const Ogawa::IGroupPtr& iGroup, const PropertyHeaderInfo& iInfo);

		const AbcA::PropertyHeader& getHeader() const override { return m_info.header; }
		AbcA::ObjectReaderPtr getObject() override { return m_object; }
		std::size_t getNumSamples() const override { return m_info.numSamples; }
		// Same rule as the scalar reader; a property with numSamples 0 also reports constant,
		// since both indices stay 0.
		bool isConstant() const override { return m_info.firstChangedIndex == 0 && m_info.lastChangedIndex == 0; }
		// True only for kind code 3 in the header info word, an array property marked scalar-like.
		bool isScalarLike() const override { return m_info.isScalarLike; }
		void getSample(AbcA::index_t iIndex, AbcA::ArraySamplePtr& oSample) override;
		bool getKey(AbcA::index_t iIndex, AbcA::ArraySample::Key& oKey) override;
		void getDimensions(AbcA::index_t iIndex, Util::Dimensions& oDim) override;

	private:
		// The stored sample's data and dimensions blocks.
		void locate(AbcA::index_t iIndex, Ogawa::IDataPtr& oData, Ogawa::IDataPtr& oDims) const;
		// Element count from the dimensions block, checked against the payload.
		Util::Dimensions readDimensions(const Ogawa::IData& iData, const Ogawa::IData& iDims) const;

		AbcA::ObjectReaderPtr m_object;
		Ogawa::IGroupPtr m_group;
		PropertyHeaderInfo m_info;
	};
} // namespace Alembic::AbcCoreOgawa
