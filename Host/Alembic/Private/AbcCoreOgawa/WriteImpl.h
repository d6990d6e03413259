#pragma once

#include "AbcCoreOgawa/WriteUtil.h"
#include "Alembic/AbcCoreAbstract/WriteInterfaces.h"
#include "Ogawa/OArchive.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Alembic::AbcCoreOgawa
{
	class OwImpl;
	class CpwImpl;

	// The archive: owns the Ogawa file, the time-sampling and metadata tables and the archive-wide
	// map of written sample blocks. Root and tables are written when the last writer lets go.
	class AwImpl : public AbcA::ArchiveWriter, public std::enable_shared_from_this<AwImpl>
	{
	public:
		AwImpl(const std::string& iFileName, const AbcA::MetaData& iMetaData);
		~AwImpl() override;

		//~ Begin ArchiveWriter Interface
		const std::string& getName() const override { return m_fileName; }
		const AbcA::MetaData& getMetaData() const override { return m_metaData; }
		AbcA::ObjectWriterPtr getTop() override;
		std::uint32_t addTimeSampling(const AbcA::TimeSampling& iTimeSampling) override;
		std::size_t getNumTimeSamplings() const override { return m_timeSamplings.size(); }
		AbcA::TimeSamplingPtr getTimeSampling(std::uint32_t iIndex) const override;
		//~ End ArchiveWriter Interface

		MetaDataTable& getMetaDataTable() { return m_metaDataTable; }
		// Adds a sample block (16-byte key + payload) to iGroup, pointing at an identical block
		// written earlier anywhere in the archive instead of writing it again.
		Ogawa::OGroup::ChildReference addSampleData(Ogawa::OGroup& iGroup, const Util::Digest& iKey,
			const std::vector<std::uint8_t>& iPayload);
		// Raises the sampling's maxSamples to iNumSamples.
		void noteSamples(std::uint32_t iTimeSamplingIndex, std::uint32_t iNumSamples);

	private:
		std::string m_fileName;
		AbcA::MetaData m_metaData;
		std::unique_ptr<Ogawa::OArchive> m_archive;
		Ogawa::OGroupPtr m_topGroup;
		std::shared_ptr<OwImpl> m_top;
		std::vector<AbcA::TimeSamplingPtr> m_timeSamplings;
		std::vector<std::uint32_t> m_maxSamples;
		MetaDataTable m_metaDataTable;
		std::map<std::pair<Util::Digest, std::size_t>, Ogawa::OGroup::ChildReference> m_writtenSamples;
	};

	// An object. It is written when its last holder lets go: its properties, then the child-header
	// block with the properties and children hashes; it then hands its own hash to its parent.
	class OwImpl : public AbcA::ObjectWriter, public std::enable_shared_from_this<OwImpl>
	{
	public:
		// Top object: owned by the archive, which it does not hold.
		OwImpl(AwImpl& iArchive, const Ogawa::OGroupPtr& iGroup, const AbcA::ObjectHeader& iHeader);
		// Child object: holds its parent and the archive.
		OwImpl(const std::shared_ptr<OwImpl>& iParent, std::size_t iIndexInParent, const Ogawa::OGroupPtr& iGroup,
			const AbcA::ObjectHeader& iHeader);
		~OwImpl() override;

		//~ Begin ObjectWriter Interface
		const AbcA::ObjectHeader& getHeader() const override { return m_header; }
		AbcA::ArchiveWriterPtr getArchive() override;
		AbcA::ObjectWriterPtr getParent() override { return m_parent; }
		AbcA::CompoundPropertyWriterPtr getProperties() override;
		std::size_t getNumChildren() const override { return m_children.size(); }
		const AbcA::ObjectHeader& getChildHeader(std::size_t i) const override;
		AbcA::ObjectWriterPtr createChild(const AbcA::ObjectHeader& iHeader) override;
		AbcA::ObjectWriterPtr getChild(const std::string& iName) override;
		//~ End ObjectWriter Interface

		AwImpl& getArchiveImpl() { return *m_archiveImpl; }
		// Writes the object; the archive calls it for the top object, destruction for the others.
		void finish();

	private:
		friend class CpwImpl;
		void childFinished(std::size_t iIndex, const Util::Digest& iHash);
		// The top compound reports its properties' hashes here.
		void propertiesFinished(const std::vector<Util::Digest>& iPropertyHashes);

		struct FChild
		{
			AbcA::ObjectHeader Header;
			std::weak_ptr<OwImpl> Writer;
			Util::Digest Hash;
		};

		AwImpl* m_archiveImpl;
		std::shared_ptr<AwImpl> m_archiveHold;
		std::shared_ptr<OwImpl> m_parent;
		std::size_t m_indexInParent = 0;
		AbcA::ObjectHeader m_header;
		Ogawa::OGroupPtr m_group;
		std::shared_ptr<CpwImpl> m_properties;
		std::vector<FChild> m_children;
		Util::Digest m_propertiesHash;
		bool m_finished = false;
	};

	// A compound property. The object's top compound is owned by its object and has no header of its
	// own; any other compound holds its parent and is written when its last holder lets go.
	class CpwImpl : public AbcA::CompoundPropertyWriter, public std::enable_shared_from_this<CpwImpl>
	{
	public:
		// Top compound of iObject.
		CpwImpl(OwImpl& iObject, const Ogawa::OGroupPtr& iGroup);
		CpwImpl(const std::shared_ptr<CpwImpl>& iParent, std::size_t iIndexInParent, const Ogawa::OGroupPtr& iGroup,
			const AbcA::PropertyHeader& iHeader);
		~CpwImpl() override;

		//~ Begin BasePropertyWriter Interface
		const AbcA::PropertyHeader& getHeader() const override { return m_header; }
		AbcA::ObjectWriterPtr getObject() override { return m_object->shared_from_this(); }
		//~ End BasePropertyWriter Interface

		//~ Begin CompoundPropertyWriter Interface
		std::size_t getNumProperties() const override { return m_properties.size(); }
		const AbcA::PropertyHeader& getPropertyHeader(std::size_t i) const override;
		const AbcA::PropertyHeader* getPropertyHeader(const std::string& iName) const override;
		AbcA::ScalarPropertyWriterPtr createScalarProperty(const std::string& iName, const AbcA::MetaData& iMetaData,
			const AbcA::DataType& iDataType, std::uint32_t iTimeSamplingIndex) override;
		AbcA::ArrayPropertyWriterPtr createArrayProperty(const std::string& iName, const AbcA::MetaData& iMetaData,
			const AbcA::DataType& iDataType, std::uint32_t iTimeSamplingIndex) override;
		AbcA::CompoundPropertyWriterPtr createCompoundProperty(const std::string& iName, const AbcA::MetaData& iMetaData) override;
		std::shared_ptr<AbcA::BasePropertyWriter> getProperty(const std::string& iName) override;
		//~ End CompoundPropertyWriter Interface

		OwImpl& getObjectImpl() { return *m_object; }
		AwImpl& getArchiveImpl() { return m_object->getArchiveImpl(); }
		// Called by sub-properties as they are written.
		void propertyFinished(std::size_t iIndex, const PropertyRecord& iRecord);
		// Writes the header block and the group; the object calls it for its top compound.
		void finish();

	private:
		// Checks the name and reserves the next child slot.
		std::size_t addSlot(const AbcA::PropertyHeader& iHeader, Ogawa::OGroupPtr& oGroup);

		struct FProperty
		{
			PropertyRecord Record;
			std::weak_ptr<AbcA::BasePropertyWriter> Writer;
		};

		OwImpl* m_object;
		// Both unset for a top compound, which its object owns.
		std::shared_ptr<OwImpl> m_objectHold;
		std::shared_ptr<AwImpl> m_archiveHold;
		std::shared_ptr<CpwImpl> m_parent;
		std::size_t m_indexInParent = 0;
		AbcA::PropertyHeader m_header;
		Ogawa::OGroupPtr m_group;
		std::vector<FProperty> m_properties;
		bool m_finished = false;
	};

	// First/last changed indices and stored samples of one scalar or array property, as the library
	// keeps them: runs of repeated samples are not stored, and the logical-to-stored mapping of the
	// reader recovers them.
	class SampleSequence
	{
	public:
		// iStore writes the sample to the property's group; iRepeat re-adds the last stored one.
		// iDigest is what the property hash folds in for this sample (the key, or dimensions and key).
		template <class STORE, class REPEAT>
		void add(const Util::Digest& iKey, std::size_t iPayloadSize, const Util::Digest& iDigest, STORE&& iStore,
			REPEAT&& iRepeat);
		// The previous sample again; throws when there is none.
		template <class REPEAT>
		void addPrevious(REPEAT&& iRepeat);

		std::uint32_t getNumSamples() const { return m_numSamples; }
		std::uint32_t getFirstChangedIndex() const { return m_first; }
		std::uint32_t getLastChangedIndex() const { return m_last; }
		// Running hash of every logical sample's digest.
		const Util::Digest& getSamplesHash() const { return m_samplesHash; }

	private:
		std::uint32_t m_numSamples = 0;
		std::uint32_t m_first = 0;
		std::uint32_t m_last = 0;
		Util::Digest m_previousKey;
		std::size_t m_previousSize = 0;
		Util::Digest m_previousDigest;
		Util::Digest m_samplesHash;
	};

	class SpwImpl : public AbcA::ScalarPropertyWriter
	{
	public:
		SpwImpl(const std::shared_ptr<CpwImpl>& iParent, std::size_t iIndexInParent, const Ogawa::OGroupPtr& iGroup,
			const AbcA::PropertyHeader& iHeader, std::uint32_t iTimeSamplingIndex);
		~SpwImpl() override;

		const AbcA::PropertyHeader& getHeader() const override { return m_header; }
		AbcA::ObjectWriterPtr getObject() override { return m_parent->getObject(); }
		void setSample(const void* iSample) override;
		void setFromPreviousSample() override;
		std::size_t getNumSamples() const override { return m_samples.getNumSamples(); }

	private:
		// A property keeps its object and the archive open until it is written.
		std::shared_ptr<AwImpl> m_archiveHold;
		std::shared_ptr<OwImpl> m_objectHold;
		std::shared_ptr<CpwImpl> m_parent;
		std::size_t m_indexInParent;
		Ogawa::OGroupPtr m_group;
		AbcA::PropertyHeader m_header;
		std::uint32_t m_timeSamplingIndex;
		SampleSequence m_samples;
		Ogawa::OGroup::ChildReference m_lastStored = 0;
	};

	class ApwImpl : public AbcA::ArrayPropertyWriter
	{
	public:
		ApwImpl(const std::shared_ptr<CpwImpl>& iParent, std::size_t iIndexInParent, const Ogawa::OGroupPtr& iGroup,
			const AbcA::PropertyHeader& iHeader, std::uint32_t iTimeSamplingIndex);
		~ApwImpl() override;

		const AbcA::PropertyHeader& getHeader() const override { return m_header; }
		AbcA::ObjectWriterPtr getObject() override { return m_parent->getObject(); }
		void setSample(const AbcA::ArraySample& iSample) override;
		void setFromPreviousSample() override;
		std::size_t getNumSamples() const override { return m_samples.getNumSamples(); }

	private:
		void addSample(const std::vector<std::uint8_t>& iPayload, const Util::Dimensions& iDimensions);

		std::shared_ptr<AwImpl> m_archiveHold;
		std::shared_ptr<OwImpl> m_objectHold;
		std::shared_ptr<CpwImpl> m_parent;
		std::size_t m_indexInParent;
		Ogawa::OGroupPtr m_group;
		AbcA::PropertyHeader m_header;
		std::uint32_t m_timeSamplingIndex;
		SampleSequence m_samples;
		Ogawa::OGroup::ChildReference m_lastStoredData = 0;
		Ogawa::OGroup::ChildReference m_lastStoredDimensions = 0;
		bool m_bScalarLike = true;
		bool m_bHomogeneous = true;
	};
} // namespace Alembic::AbcCoreOgawa
