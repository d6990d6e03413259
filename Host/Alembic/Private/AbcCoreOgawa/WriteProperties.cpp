/*
 * Writes property compounds and their scalar and array properties. A compound reserves a header
 * slot and a group for each child property in creation order. Scalar and array writers encode each
 * sample and hash it, then let SampleSequence decide whether the bytes are stored, skipped as an
 * implied repeat, or written as references to the last stored block. When a scalar or array writer
 * is destroyed, it sends its compound a PropertyRecord with sample counts, change range, flags and
 * hash. When a compound finishes, it writes every recorded header into its group and passes a hash
 * up to its parent compound, or, for the root compound, the list of property hashes to its object.
 */
#include "AbcCoreOgawa/WriteImpl.h"

#include "Util/MurmurHash3.h"
#include "Util/SpookyHash.h"

#include <cstring>

namespace Alembic::AbcCoreOgawa
{
	namespace
	{
		// Sample payloads as stored: numeric PODs raw, strings each followed by NUL, wide strings as
		// 32-bit units each followed by a 0 unit.
		std::vector<std::uint8_t> encodePayload(const void* iData, const AbcA::DataType& iDataType, std::size_t iNumPods)
		{
			std::vector<std::uint8_t> Payload;
			switch (iDataType.getPod())
			{
			case Util::kStringPOD:
			{
				const std::string* Strings = static_cast<const std::string*>(iData);
				for (std::size_t i = 0; i < iNumPods; ++i)
				{
					// Embedded NULs are rejected because a NUL marks the end of each string in the
					// payload.
					if (Strings[i].find('\0') != std::string::npos)
					{
						ABC_THROW("String sample holds a NUL character");
					}
					Payload.insert(Payload.end(), Strings[i].begin(), Strings[i].end());
					Payload.push_back(0);
				}
				break;
			}
			case Util::kWstringPOD:
			{
				const std::wstring* Strings = static_cast<const std::wstring*>(iData);
				ByteWriter Units;
				for (std::size_t i = 0; i < iNumPods; ++i)
				{
					for (const wchar_t Unit : Strings[i])
					{
						if (Unit == 0)
						{
							ABC_THROW("Wide string sample holds a NUL character");
						}
						// Each wide unit becomes a little-endian 32-bit value whatever the width
						// of wchar_t, and a 0 unit ends each string.
						Units.putU32(static_cast<std::uint32_t>(Unit));
					}
					Units.putU32(0);
				}
				Payload = std::move(Units.bytes());
				break;
			}
			case Util::kBooleanPOD:
			{
				const bool* Values = static_cast<const bool*>(iData);
				for (std::size_t i = 0; i < iNumPods; ++i)
				{
					// Booleans become one byte each, 0 or 1, independent of sizeof(bool).
					Payload.push_back(Values[i] ? 1 : 0);
				}
				break;
			}
			case Util::kUnknownPOD:
			case Util::kNumPlainOldDataTypes:
				ABC_THROW("Sample of an unknown POD type");
			default:
			{
				// Numeric PODs are copied raw; for example, 3 floats of 4 bytes give a 12-byte
				// payload. The memcpy is skipped when the size is zero, so a null pointer with
				// zero elements is accepted.
				const std::size_t NumBytes = Util::PODNumBytes(iDataType.getPod()) * iNumPods;
				Payload.resize(NumBytes);
				if (NumBytes > 0)
				{
					std::memcpy(Payload.data(), iData, NumBytes);
				}
				break;
			}
			}
			return Payload;
		}

		// Mixes the next sample digest into the running one with SpookyHash's ShortEnd and keeps
		// the first two words, so the result depends on sample order as well as content.
		void foldSampleDigest(Util::Digest& ioRunning, const Util::Digest& iDigest)
		{
			std::uint64_t h0 = ioRunning.words[0];
			std::uint64_t h1 = ioRunning.words[1];
			std::uint64_t h2 = iDigest.words[0];
			std::uint64_t h3 = iDigest.words[1];
			Util::SpookyHash::ShortEnd(h0, h1, h2, h3);
			ioRunning.words[0] = h0;
			ioRunning.words[1] = h1;
		}

		Util::Digest finishPropertyHash(const AbcA::PropertyHeader& iHeader, const SampleSequence& iSamples)
		{
			Util::SpookyHash Hash;
			hashPropertyHeader(iHeader, Hash);
			// A property with no samples hashes only its header.
			if (iSamples.getNumSamples() > 0)
			{
				Hash.update(iSamples.getSamplesHash());
			}
			return Hash.final();
		}

		bool isStringPod(Util::PlainOldDataType iPod)
		{
			return iPod == Util::kStringPOD || iPod == Util::kWstringPOD;
		}
	} // namespace

	// Records one sample. Sample 0 is always stored; a later sample is stored only when its key or
	// payload size differs from the previous sample. m_first and m_last track the first and last
	// changed index. Repeats after a change are written as references when the next change
	// arrives. Example with A A B B C: index 0 stores A, index 1 is skipped, and index 2 stores B
	// (first = last = 2). Index 3 is skipped. Index 4 writes one repeat for index 3, then stores C
	// (last = 4).
	template <class STORE, class REPEAT>
	void SampleSequence::add(const Util::Digest& iKey, std::size_t iPayloadSize, const Util::Digest& iDigest,
		STORE&& iStore, REPEAT&& iRepeat)
	{
		const std::uint32_t Index = m_numSamples;
		if (Index == 0)
		{
			iStore();
			m_samplesHash = iDigest;
		}
		else
		{
			if (iKey != m_previousKey || iPayloadSize != m_previousSize)
			{
				// Once something changed, the samples repeated since then are no longer implied by
				// the mapping and need stored copies.
				if (m_first != 0)
				{
					for (std::uint32_t Repeated = m_last + 1; Repeated < Index; ++Repeated)
					{
						iRepeat();
					}
				}
				iStore();
				if (m_first == 0)
				{
					m_first = Index;
				}
				m_last = Index;
			}
			// Every sample after the first is folded in, repeats included, so the hash also
			// depends on how many samples there are.
			foldSampleDigest(m_samplesHash, iDigest);
		}
		m_previousKey = iKey;
		m_previousSize = iPayloadSize;
		m_previousDigest = iDigest;
		++m_numSamples;
	}

	template <class REPEAT>
	void SampleSequence::addPrevious(REPEAT&& iRepeat)
	{
		if (m_numSamples == 0)
		{
			ABC_THROW("No previous sample to repeat");
		}
		// The previous key and size are passed again, so add never takes its store branch and the
		// empty store callback is never run; the sample counts as an unchanged repeat.
		add(
			m_previousKey, m_previousSize, m_previousDigest, [] {}, iRepeat);
	}

	// Compound --------------------------------------------------------------------------------------

	CpwImpl::CpwImpl(OwImpl& iObject, const Ogawa::OGroupPtr& iGroup)
		: m_object(&iObject), m_header("", iObject.getHeader().getMetaData()), m_group(iGroup)
	{
	}

	// A nested compound keeps the object and the archive alive until it finishes; the root
	// compound, created by its object, holds neither.
	CpwImpl::CpwImpl(const std::shared_ptr<CpwImpl>& iParent, std::size_t iIndexInParent, const Ogawa::OGroupPtr& iGroup,
		const AbcA::PropertyHeader& iHeader)
		: m_object(iParent->m_object)
		, m_objectHold(iParent->m_object->shared_from_this())
		, m_archiveHold(iParent->getArchiveImpl().shared_from_this())
		, m_parent(iParent)
		, m_indexInParent(iIndexInParent)
		, m_header(iHeader)
		, m_group(iGroup)
	{
	}

	CpwImpl::~CpwImpl()
	{
		try
		{
			finish();
		}
		catch (const Util::Exception&)
		{
			// A destructor cannot report; the archive will be left incomplete.
		}
	}

	const AbcA::PropertyHeader& CpwImpl::getPropertyHeader(std::size_t i) const
	{
		if (i >= m_properties.size())
		{
			ABC_THROW("Property index " << i << " past the " << m_properties.size() << " properties of \""
										<< m_header.getName() << "\"");
		}
		return m_properties[i].Record.Header;
	}

	const AbcA::PropertyHeader* CpwImpl::getPropertyHeader(const std::string& iName) const
	{
		for (const FProperty& Property : m_properties)
		{
			if (Property.Record.Header.getName() == iName)
			{
				return &Property.Record.Header;
			}
		}
		return nullptr;
	}

	// Reserves the next property index and group, so groups follow header order. The record holds
	// only the header until the property reports through propertyFinished.
	std::size_t CpwImpl::addSlot(const AbcA::PropertyHeader& iHeader, Ogawa::OGroupPtr& oGroup)
	{
		validateName(iHeader.getName(), "Property");
		if (m_finished)
		{
			ABC_THROW("Compound property \"" << m_header.getName() << "\" is already written");
		}
		if (getPropertyHeader(iHeader.getName()) != nullptr)
		{
			ABC_THROW("Compound property \"" << m_header.getName() << "\" already has a property named "
											 << iHeader.getName());
		}
		FProperty Property;
		Property.Record.Header = iHeader;
		m_properties.push_back(Property);
		oGroup = m_group->addGroup();
		return m_properties.size() - 1;
	}

	AbcA::ScalarPropertyWriterPtr CpwImpl::createScalarProperty(const std::string& iName, const AbcA::MetaData& iMetaData,
		const AbcA::DataType& iDataType, std::uint32_t iTimeSamplingIndex)
	{
		const AbcA::PropertyHeader Header(iName, AbcA::kScalarProperty, iMetaData, iDataType,
			getArchiveImpl().getTimeSampling(iTimeSamplingIndex));
		Ogawa::OGroupPtr Group;
		const std::size_t Index = addSlot(Header, Group);
		auto Writer = std::make_shared<SpwImpl>(shared_from_this(), Index, Group, Header, iTimeSamplingIndex);
		// The writer is recorded after construction because it needs its own index; getProperty
		// can only return it while something else still owns it.
		m_properties[Index].Writer = Writer;
		return Writer;
	}

	AbcA::ArrayPropertyWriterPtr CpwImpl::createArrayProperty(const std::string& iName, const AbcA::MetaData& iMetaData,
		const AbcA::DataType& iDataType, std::uint32_t iTimeSamplingIndex)
	{
		const AbcA::PropertyHeader Header(iName, AbcA::kArrayProperty, iMetaData, iDataType,
			getArchiveImpl().getTimeSampling(iTimeSamplingIndex));
		Ogawa::OGroupPtr Group;
		const std::size_t Index = addSlot(Header, Group);
		auto Writer = std::make_shared<ApwImpl>(shared_from_this(), Index, Group, Header, iTimeSamplingIndex);
		m_properties[Index].Writer = Writer;
		return Writer;
	}

	AbcA::CompoundPropertyWriterPtr CpwImpl::createCompoundProperty(const std::string& iName, const AbcA::MetaData& iMetaData)
	{
		const AbcA::PropertyHeader Header(iName, iMetaData);
		Ogawa::OGroupPtr Group;
		const std::size_t Index = addSlot(Header, Group);
		auto Writer = std::make_shared<CpwImpl>(shared_from_this(), Index, Group, Header);
		m_properties[Index].Writer = Writer;
		return Writer;
	}

	std::shared_ptr<AbcA::BasePropertyWriter> CpwImpl::getProperty(const std::string& iName)
	{
		for (const FProperty& Property : m_properties)
		{
			if (Property.Record.Header.getName() == iName)
			{
				return Property.Writer.lock();
			}
		}
		return nullptr;
	}

	void CpwImpl::propertyFinished(std::size_t iIndex, const PropertyRecord& iRecord)
	{
		// Replaces the whole record, so the counts, flags and hash from the finished child
		// overwrite the header-only record made by addSlot.
		m_properties[iIndex].Record = iRecord;
	}

	void CpwImpl::finish()
	{
		if (m_finished)
		{
			return;
		}
		m_finished = true;

		std::vector<Util::Digest> Hashes;
		// An empty compound writes no data block; it only freezes its group.
		if (!m_properties.empty())
		{
			ByteWriter Headers;
			for (const FProperty& Property : m_properties)
			{
				writePropertyHeader(Property.Record, getArchiveImpl().getMetaDataTable(), Headers);
				Hashes.push_back(Property.Record.Hash);
			}
			m_group->addData(Headers.bytes().data(), Headers.bytes().size());
		}
		m_group->freeze();

		// The root compound hands the raw property hashes to its object, which combines them
		// itself.
		if (!m_parent)
		{
			m_object->propertiesFinished(Hashes);
			return;
		}
		// A nested compound's hash covers its children's hashes in order, then its own header. Its
		// record keeps the default counts, which writePropertyHeader does not write for compounds.
		Util::SpookyHash Hash;
		for (const Util::Digest& Each : Hashes)
		{
			Hash.update(Each);
		}
		hashPropertyHeader(m_header, Hash);
		PropertyRecord Record;
		Record.Header = m_header;
		Record.Hash = Hash.final();
		m_parent->propertyFinished(m_indexInParent, Record);
		m_parent.reset();
		m_objectHold.reset();
		m_archiveHold.reset();
	}

	// Scalar ----------------------------------------------------------------------------------------

	SpwImpl::SpwImpl(const std::shared_ptr<CpwImpl>& iParent, std::size_t iIndexInParent, const Ogawa::OGroupPtr& iGroup,
		const AbcA::PropertyHeader& iHeader, std::uint32_t iTimeSamplingIndex)
		: m_archiveHold(iParent->getArchiveImpl().shared_from_this())
		, m_objectHold(iParent->getObjectImpl().shared_from_this())
		, m_parent(iParent)
		, m_indexInParent(iIndexInParent)
		, m_group(iGroup)
		, m_header(iHeader)
		, m_timeSamplingIndex(iTimeSamplingIndex)
	{
		if (iHeader.getDataType().getExtent() == 0)
		{
			ABC_THROW("Scalar property " << iHeader.getName() << " has extent 0");
		}
	}

	namespace
	{
		/** Freezes a sampled property's group and hands its header record to the parent compound. */
		void finishSampledProperty(const AbcA::PropertyHeader& iHeader, std::uint32_t iTimeSamplingIndex, const SampleSequence& iSamples,
			bool iScalarLike, bool iHomogeneous, Ogawa::OGroup& ioGroup, AwImpl& ioArchive, CpwImpl& ioParent, std::size_t iIndexInParent)
		{
			PropertyRecord Record;
			Record.Header = iHeader;
			Record.TimeSamplingIndex = iTimeSamplingIndex;
			Record.NumSamples = iSamples.getNumSamples();
			Record.FirstChangedIndex = iSamples.getFirstChangedIndex();
			Record.LastChangedIndex = iSamples.getLastChangedIndex();
			Record.bScalarLike = iScalarLike;
			Record.bHomogeneous = iHomogeneous;
			Record.Hash = finishPropertyHash(iHeader, iSamples);
			ioGroup.freeze();
			// A property that never changed counts as constant. For example, 5 identical samples
			// report at most 1 sample for its time sampling; otherwise the full count is reported.
			const bool bConstant = Record.FirstChangedIndex == 0 && Record.LastChangedIndex == 0;
			ioArchive.noteSamples(iTimeSamplingIndex, bConstant ? std::min<std::uint32_t>(Record.NumSamples, 1) : Record.NumSamples);
			ioParent.propertyFinished(iIndexInParent, Record);
		}
	}

	SpwImpl::~SpwImpl()
	{
		// Scalar properties always report scalar-like false and homogeneous true;
		// writePropertyHeader picks the scalar kind from the header instead.
		finishSampledProperty(m_header, m_timeSamplingIndex, m_samples, false, true, *m_group, *m_archiveHold, *m_parent, m_indexInParent);
	}

	void SpwImpl::setSample(const void* iSample)
	{
		// The payload always holds extent PODs; for example, a float of extent 3 gives 12 bytes.
		const std::vector<std::uint8_t> Payload =
			encodePayload(iSample, m_header.getDataType(), m_header.getDataType().getExtent());
		// The 128-bit payload hash serves both as the change key and as the digest folded into the
		// property hash.
		const Util::Digest Key = Util::MurmurHash3_x64_128(Payload.data(), Payload.size());
		// The store callback writes the payload through the archive and remembers the returned
		// block. The repeat callback re-adds that block, so repeats always point at the most
		// recently stored sample.
		m_samples.add(
			Key, Payload.size(), Key,
			[&] { m_lastStored = m_archiveHold->addSampleData(*m_group, Key, Payload); },
			[&] { m_group->addDataReference(m_lastStored); });
	}

	void SpwImpl::setFromPreviousSample()
	{
		m_samples.addPrevious([&] { m_group->addDataReference(m_lastStored); });
	}

	// Array -----------------------------------------------------------------------------------------

	ApwImpl::ApwImpl(const std::shared_ptr<CpwImpl>& iParent, std::size_t iIndexInParent, const Ogawa::OGroupPtr& iGroup,
		const AbcA::PropertyHeader& iHeader, std::uint32_t iTimeSamplingIndex)
		: m_archiveHold(iParent->getArchiveImpl().shared_from_this())
		, m_objectHold(iParent->getObjectImpl().shared_from_this())
		, m_parent(iParent)
		, m_indexInParent(iIndexInParent)
		, m_group(iGroup)
		, m_header(iHeader)
		, m_timeSamplingIndex(iTimeSamplingIndex)
	{
		if (iHeader.getDataType().getExtent() == 0)
		{
			ABC_THROW("Array property " << iHeader.getName() << " has extent 0");
		}
	}

	ApwImpl::~ApwImpl()
	{
		finishSampledProperty(m_header, m_timeSamplingIndex, m_samples, m_bScalarLike, m_bHomogeneous, *m_group, *m_archiveHold, *m_parent,
			m_indexInParent);
	}

	void ApwImpl::setSample(const AbcA::ArraySample& iSample)
	{
		if (iSample.getDataType() != m_header.getDataType())
		{
			ABC_THROW("Array sample type does not match property " << m_header.getName());
		}
		const Util::Dimensions& Dimensions = iSample.getDimensions();
		const std::size_t NumElements = Dimensions.numPoints();
		// Null data is accepted only for a sample with no elements.
		if (NumElements > 0 && iSample.getData() == nullptr)
		{
			ABC_THROW("Array sample for " << m_header.getName() << " has elements but no data");
		}
		const std::vector<std::uint8_t> Payload =
			encodePayload(iSample.getData(), m_header.getDataType(), NumElements * m_header.getDataType().getExtent());
		// Rank-0 dimensions are replaced by Dimensions(0) before they are recorded.
		addSample(Payload, Dimensions.rank() == 0 ? Util::Dimensions(0) : Dimensions);
	}

	void ApwImpl::addSample(const std::vector<std::uint8_t>& iPayload, const Util::Dimensions& iDimensions)
	{
		const std::size_t NumElements = iDimensions.numPoints();
		// The property stays scalar-like only if every sample has exactly one element; one sample
		// of any other count clears it for good.
		if (NumElements != 1)
		{
			m_bScalarLike = false;
		}
		// The library's homogeneous test compares elements with PODs, so any non-empty sample of a
		// multi-POD type clears it; readers treat the bit as a hint only.
		if (NumElements * m_header.getDataType().getExtent() != NumElements)
		{
			m_bHomogeneous = false;
		}

		const Util::Digest Key = Util::MurmurHash3_x64_128(iPayload.data(), iPayload.size());
		ByteWriter DimensionBytes;
		for (std::size_t i = 0; i < iDimensions.rank(); ++i)
		{
			DimensionBytes.putU64(iDimensions[i]);
		}
		// The sample digest covers the dimensions (each as a u64) and then the payload key, so
		// equal bytes under a different shape give a different digest.
		Util::SpookyHash SampleHash;
		SampleHash.update(DimensionBytes.bytes().data(), DimensionBytes.bytes().size());
		SampleHash.update(Key);

		// Ordinary arrays derive their length from the block size; strings cannot, nor can rank > 1.
		const bool bExplicitDimensions = isStringPod(m_header.getDataType().getPod()) || iDimensions.rank() > 1;
		// Each stored sample takes two blocks, data then dimensions. The dimensions block is empty
		// for non-string samples of rank 0 or 1.
		m_samples.add(
			Key, iPayload.size(), SampleHash.final(),
			[&] {
				m_lastStoredData = m_archiveHold->addSampleData(*m_group, Key, iPayload);
				m_lastStoredDimensions = bExplicitDimensions
					? m_group->addData(DimensionBytes.bytes().data(), DimensionBytes.bytes().size())
					: m_group->addData(nullptr, 0);
			},
			[&] {
				// Repeats reference both blocks in the same order, so every sample slot keeps the
				// data/dimensions pairing.
				m_group->addDataReference(m_lastStoredData);
				m_group->addDataReference(m_lastStoredDimensions);
			});
	}

	void ApwImpl::setFromPreviousSample()
	{
		m_samples.addPrevious([&] {
			m_group->addDataReference(m_lastStoredData);
			m_group->addDataReference(m_lastStoredDimensions);
		});
	}
} // namespace Alembic::AbcCoreOgawa
