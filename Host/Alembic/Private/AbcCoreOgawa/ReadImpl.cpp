/*
 * Reads archives in the Ogawa container layout into the abstract reader interfaces. openArchive
 * checks the container, and ArImpl validates the root's version blocks and loads its metadata,
 * time sampling and indexed metadata tables. getTop then builds the top OrImpl over root group 2.
 * Each OrImpl decodes its child headers from its last data block and builds child objects and its
 * CprImpl on request. A CprImpl decodes property headers from its own last block and hands out
 * SprImpl and AprImpl readers. Sample blocks start with a 16-byte key that the readers skip, and
 * block sizes are checked against the headers before bytes are copied.
 */
#include "AbcCoreOgawa/ReadImpl.h"

#include <cstring>
#include <limits>

namespace Alembic::AbcCoreOgawa
{
	namespace
	{
		// Length of the key at the front of each sample data block; getKey returns these bytes and
		// readPayload skips them.
		constexpr std::size_t KeyBytes = 16;
		// Arrays of higher rank than this do not occur; the cap keeps hostile dimension blocks small.
		constexpr std::uint64_t MaxRank = 32;

		// The child must be a data block of exactly 4 bytes; otherwise the call throws with iWhat
		// in the message.
		std::int32_t readI32Block(const Ogawa::IGroup& iRoot, std::size_t iChild, const char* iWhat)
		{
			if (!iRoot.isChildData(iChild))
			{
				ABC_THROW("Archive root child " << iChild << " (" << iWhat << ") is not data");
			}
			const Ogawa::IDataPtr Data = iRoot.getData(iChild);
			if (Data->getSize() != 4)
			{
				ABC_THROW("Archive " << iWhat << " is " << Data->getSize() << " bytes instead of 4");
			}
			std::int32_t Value = 0;
			Data->read(4, &Value, 0);
			return Value;
		}

		// Strings are NUL-terminated units (1 byte, or 4 for wstrings); exactly iCount of them, no trailing bytes.
		template <class STRING>
		void splitStrings(const std::vector<std::uint8_t>& iPayload, std::size_t iCount, STRING* oStrings,
			const std::string& iProperty)
		{
			using Unit = typename STRING::value_type;
			// A wstring unit takes 4 bytes in the payload whatever the platform's character size
			// is. Each unit is copied into a zeroed 32-bit value and then cast to the string's
			// character type.
			constexpr std::size_t UnitBytes = sizeof(Unit) == 1 ? 1 : 4;
			if (iPayload.size() % UnitBytes != 0)
			{
				ABC_THROW("String data of \"" << iProperty << "\" is not a whole number of characters");
			}
			const std::size_t Units = iPayload.size() / UnitBytes;
			std::size_t Start = 0;
			std::size_t Found = 0;
			for (std::size_t i = 0; i < Units; ++i)
			{
				std::uint32_t Value = 0;
				std::memcpy(&Value, iPayload.data() + i * UnitBytes, UnitBytes);
				if (Value != 0)
				{
					continue;
				}
				// Each terminator closes one string. Example: a payload "ab\0\0" with iCount 2
				// yields "ab" and "". With iCount 1 the second terminator throws here, and "ab\0c"
				// throws below because the trailing "c" has no terminator.
				if (Found == iCount)
				{
					ABC_THROW("String data of \"" << iProperty << "\" holds more than the " << iCount << " strings it declares");
				}
				STRING& Out = oStrings[Found++];
				Out.resize(i - Start);
				for (std::size_t j = Start; j < i; ++j)
				{
					std::uint32_t Char = 0;
					std::memcpy(&Char, iPayload.data() + j * UnitBytes, UnitBytes);
					Out[j - Start] = static_cast<Unit>(Char);
				}
				Start = i + 1;
			}
			if (Found != iCount || Start != Units)
			{
				ABC_THROW("String data of \"" << iProperty << "\" holds " << Found << " terminated strings, declared "
											  << iCount << (Start != Units ? ", and ends without a terminator" : ""));
			}
		}

		// An empty block stands for an empty payload with no key. Blocks of 1 to 15 bytes throw.
		// Any other block returns the bytes after the key.
		std::vector<std::uint8_t> readPayload(const Ogawa::IData& iData, const std::string& iProperty)
		{
			if (iData.getSize() == 0)
			{
				return {};
			}
			if (iData.getSize() < KeyBytes)
			{
				ABC_THROW("Sample of \"" << iProperty << "\" is " << iData.getSize() << " bytes, shorter than its key");
			}
			std::vector<std::uint8_t> Payload(static_cast<std::size_t>(iData.getSize() - KeyBytes));
			iData.read(Payload.size(), Payload.data(), KeyBytes);
			return Payload;
		}
	} // namespace

	AbcA::ArchiveReaderPtr openArchive(const std::string& iFileName)
	{
		Ogawa::IArchive Container(iFileName);
		if (!Container.isOgawa())
		{
			// Null is returned instead of throwing when the file is not an Ogawa container.
			return nullptr;
		}
		return std::make_shared<ArImpl>(iFileName, Container.getGroup());
	}

	ArImpl::ArImpl(const std::string& iFileName, const Ogawa::IGroupPtr& iRoot)
		: m_fileName(iFileName), m_root(iRoot)
	{
		const Ogawa::IGroup& Root = *iRoot;
		// Root layout read here: 0 version, 1 library version, 2 top object group, 3 archive
		// metadata, 4 time samplings, 5 indexed metadata. Children past index 5 are not read.
		if (Root.getNumChildren() < 6)
		{
			ABC_THROW("Archive root has " << Root.getNumChildren() << " children instead of at least 6");
		}
		m_archiveVersion = readI32Block(Root, 0, "version");
		if (m_archiveVersion != 0)
		{
			ABC_THROW("Unsupported Alembic archive version " << m_archiveVersion);
		}
		const std::int32_t LibraryVersion = readI32Block(Root, 1, "library version");
		if (LibraryVersion < 9999)
		{
			ABC_THROW("Archive written by library version " << LibraryVersion << ", older than supported");
		}
		if (!Root.isChildGroup(2) || !Root.isChildData(3) || !Root.isChildData(4) || !Root.isChildData(5))
		{
			ABC_THROW("Archive root children have the wrong kinds (need data, data, group, data, data, data)");
		}
		const std::vector<std::uint8_t> MetaDataBytes = Root.getData(3)->readAll();
		// The metadata is parsed as text; deserialize stops at a malformed pair without throwing.
		m_metaData.deserialize(std::string(MetaDataBytes.begin(), MetaDataBytes.end()));
		// Both tables are kept on the archive for later header decoding in OrImpl and CprImpl.
		m_timeSamplings = readTimeSamplings(*Root.getData(4));
		m_metaDataTable = readIndexedMetaData(*Root.getData(5));
	}

	AbcA::ObjectReaderPtr ArImpl::getTop()
	{
		// m_top is a weak reference, so the top object is shared while any caller holds it and
		// rebuilt once all callers release it. The mutex stops two callers from building two top
		// objects.
		std::lock_guard<std::mutex> Lock(m_topMutex);
		AbcA::ObjectReaderPtr Top = m_top.lock();
		if (!Top)
		{
			// The top object has no parent, is named "/" and carries the archive metadata.
			Top = std::make_shared<OrImpl>(shared_from_this(), nullptr, m_root->getGroup(2),
				AbcA::ObjectHeader("ABC", "/", m_metaData));
			m_top = Top;
		}
		return Top;
	}

	AbcA::TimeSamplingPtr ArImpl::getTimeSampling(std::size_t iIndex) const
	{
		if (iIndex >= m_timeSamplings.size())
		{
			ABC_THROW("Time sampling " << iIndex << " requested of " << m_timeSamplings.size());
		}
		return m_timeSamplings[iIndex].timeSampling;
	}

	AbcA::index_t ArImpl::getMaxNumSamplesForTimeSamplingIndex(std::size_t iIndex) const
	{
		// An unknown index returns -1 here, whereas getTimeSampling throws for one.
		return iIndex < m_timeSamplings.size() ? static_cast<AbcA::index_t>(m_timeSamplings[iIndex].maxSamples) : -1;
	}

	OrImpl::OrImpl(const ArImplPtr& iArchive, const std::shared_ptr<OrImpl>& iParent, const Ogawa::IGroupPtr& iGroup,
		const AbcA::ObjectHeader& iHeader)
		: m_archive(iArchive), m_parent(iParent), m_group(iGroup), m_header(iHeader)
	{
		// Object group layout: child 0 is the property group, children 1 to N are child objects,
		// and the last child is the header block. readObjectHeaders also fills m_hashes, which the
		// two hash getters read.
		const std::size_t Count = m_group->getNumChildren();
		if (Count > 0 && m_group->isChildData(Count - 1))
		{
			m_childHeaders = readObjectHeaders(*m_group->getData(Count - 1), m_header.getFullName(),
				m_archive->getMetaDataTable(), m_hashes);
		}
		// Example: three listed children need at least five group entries (properties, three
		// objects, headers); the message reports Count minus 2 as the number held.
		if (!m_childHeaders.empty() && Count < m_childHeaders.size() + 2)
		{
			ABC_THROW("Object " << m_header.getFullName() << " lists " << m_childHeaders.size() << " children but holds "
								<< (Count < 2 ? 0 : Count - 2));
		}
	}

	AbcA::CompoundPropertyReaderPtr OrImpl::getProperties()
	{
		std::lock_guard<std::mutex> Lock(m_mutex);
		// This uses the same weak cache as getTop, per object, under m_mutex.
		AbcA::CompoundPropertyReaderPtr Properties = m_properties.lock();
		if (!Properties)
		{
			// An object without a group at index 0 gets an empty group, which CprImpl reads as a
			// compound with no properties.
			Ogawa::IGroupPtr Group = m_group->isChildGroup(0)
				? m_group->getGroup(0)
				: std::make_shared<Ogawa::IGroup>(nullptr, 0, std::vector<std::uint64_t>());
			Properties = std::make_shared<CprImpl>(m_archive, shared_from_this(), Group,
				AbcA::PropertyHeader("", m_header.getMetaData()));
			m_properties = Properties;
		}
		return Properties;
	}

	const AbcA::ObjectHeader& OrImpl::getChildHeader(std::size_t i) const
	{
		if (i >= m_childHeaders.size())
		{
			ABC_THROW("Child " << i << " requested of object " << m_header.getFullName() << " with "
							   << m_childHeaders.size() << " children");
		}
		return m_childHeaders[i];
	}

	AbcA::ObjectReaderPtr OrImpl::getChild(std::size_t i)
	{
		const AbcA::ObjectHeader& Header = getChildHeader(i);
		if (!m_group->isChildGroup(i + 1))
		{
			ABC_THROW("Child object " << Header.getFullName() << " is not stored as a group");
		}
		// Child i sits at group index i+1, past the property group. Children are not cached, so
		// each call builds a new OrImpl and decodes its headers again.
		return std::make_shared<OrImpl>(m_archive, shared_from_this(), m_group->getGroup(i + 1), Header);
	}

	AbcA::ObjectReaderPtr OrImpl::getChild(const std::string& iName)
	{
		// This is a linear scan: the first header with a matching name wins, and an unknown name
		// returns null.
		for (std::size_t i = 0; i < m_childHeaders.size(); ++i)
		{
			if (m_childHeaders[i].getName() == iName)
			{
				return getChild(i);
			}
		}
		return nullptr;
	}

	Util::Digest OrImpl::getPropertiesHash() const
	{
		Util::Digest Hash;
		// The first 16 bytes of m_hashes hold the properties hash and the next 16 the children
		// hash.
		std::memcpy(Hash.d, m_hashes, 16);
		return Hash;
	}

	Util::Digest OrImpl::getChildrenHash() const
	{
		Util::Digest Hash;
		std::memcpy(Hash.d, m_hashes + 16, 16);
		return Hash;
	}

	CprImpl::CprImpl(const ArImplPtr& iArchive, const AbcA::ObjectReaderPtr& iObject, const Ogawa::IGroupPtr& iGroup,
		const AbcA::PropertyHeader& iHeader)
		: m_archive(iArchive), m_object(iObject), m_group(iGroup), m_header(iHeader)
	{
		// Compound group layout: one child per property, in header order, then the header block.
		// An empty group means there are no properties.
		const std::size_t Count = m_group->getNumChildren();
		if (Count == 0)
		{
			return;
		}
		if (!m_group->isChildData(Count - 1))
		{
			ABC_THROW("Compound property \"" << m_header.getName() << "\" of " << m_object->getHeader().getFullName()
											 << " has no header block");
		}
		m_headers = readPropertyHeaders(*m_group->getData(Count - 1), m_archive->getMetaDataTable(),
			m_archive->getTimeSamplingEntries());
		// The header count must equal the number of property children, so index i in m_headers and
		// child i of the group refer to the same property.
		if (m_headers.size() != Count - 1)
		{
			ABC_THROW("Compound property \"" << m_header.getName() << "\" of " << m_object->getHeader().getFullName()
											 << " lists " << m_headers.size() << " properties but holds " << Count - 1);
		}
	}

	const AbcA::PropertyHeader& CprImpl::getPropertyHeader(std::size_t i) const
	{
		if (i >= m_headers.size())
		{
			ABC_THROW("Property " << i << " requested of a compound with " << m_headers.size());
		}
		return m_headers[i].header;
	}

	std::size_t CprImpl::find(const std::string& iName) const
	{
		for (std::size_t i = 0; i < m_headers.size(); ++i)
		{
			if (m_headers[i].header.getName() == iName)
			{
				return i;
			}
		}
		// Absence is signalled by returning the header count, which the getters compare against.
		return m_headers.size();
	}

	const AbcA::PropertyHeader* CprImpl::getPropertyHeader(const std::string& iName) const
	{
		const std::size_t i = find(iName);
		return i < m_headers.size() ? &m_headers[i].header : nullptr;
	}

	AbcA::ScalarPropertyReaderPtr CprImpl::getScalarProperty(const std::string& iName)
	{
		const std::size_t i = find(iName);
		// A name of the wrong property kind returns null, just as a missing name does.
		if (i == m_headers.size() || !m_headers[i].header.isScalar())
		{
			return nullptr;
		}
		return std::make_shared<SprImpl>(m_object, m_group->getGroup(i), m_headers[i]);
	}

	AbcA::ArrayPropertyReaderPtr CprImpl::getArrayProperty(const std::string& iName)
	{
		const std::size_t i = find(iName);
		if (i == m_headers.size() || !m_headers[i].header.isArray())
		{
			return nullptr;
		}
		return std::make_shared<AprImpl>(m_object, m_group->getGroup(i), m_headers[i]);
	}

	AbcA::CompoundPropertyReaderPtr CprImpl::getCompoundProperty(const std::string& iName)
	{
		const std::size_t i = find(iName);
		if (i == m_headers.size() || !m_headers[i].header.isCompound())
		{
			return nullptr;
		}
		return std::make_shared<CprImpl>(m_archive, m_object, m_group->getGroup(i), m_headers[i].header);
	}

	SprImpl::SprImpl(const AbcA::ObjectReaderPtr& iObject, const Ogawa::IGroupPtr& iGroup, const PropertyHeaderInfo& iInfo)
		: m_object(iObject), m_group(iGroup), m_info(iInfo)
	{
		// The stored block of the last sample, plus one, is the number of data children the group
		// must hold; a property with no samples needs none.
		const std::size_t Stored = m_info.numSamples == 0 ? 0 : storedSampleIndex(m_info, m_info.numSamples - 1) + 1;
		if (m_group->getNumChildren() < Stored)
		{
			ABC_THROW("Scalar property \"" << m_info.header.getName() << "\" stores " << m_group->getNumChildren()
										   << " samples but needs " << Stored);
		}
	}

	void SprImpl::getSample(AbcA::index_t iIndex, void* oIntoLocation)
	{
		const std::string& Name = m_info.header.getName();
		const std::size_t Stored = storedSampleIndex(m_info, iIndex);
		if (!m_group->isChildData(Stored))
		{
			ABC_THROW("Sample " << iIndex << " of scalar property \"" << Name << "\" is not stored as data");
		}
		const Ogawa::IDataPtr Data = m_group->getData(Stored);
		const AbcA::DataType& Type = m_info.header.getDataType();
		const Util::PlainOldDataType Pod = Type.getPod();
		// String scalars expand to extent strings written into oIntoLocation, which must point at
		// that many strings of the matching type.
		if (Pod == Util::kStringPOD || Pod == Util::kWstringPOD)
		{
			const std::vector<std::uint8_t> Payload = readPayload(*Data, Name);
			if (Pod == Util::kStringPOD)
			{
				splitStrings(Payload, Type.getExtent(), static_cast<std::string*>(oIntoLocation), Name);
			}
			else
			{
				splitStrings(Payload, Type.getExtent(), static_cast<std::wstring*>(oIntoLocation), Name);
			}
			return;
		}
		const std::size_t Bytes = Type.getNumBytes();
		// A fixed-size sample must be exactly key plus value bytes. Example: three 4-byte floats
		// need 16 + 12 = 28 bytes.
		if (Data->getSize() != KeyBytes + Bytes)
		{
			ABC_THROW("Sample " << iIndex << " of scalar property \"" << Name << "\" is " << Data->getSize()
								<< " bytes instead of " << KeyBytes + Bytes);
		}
		Data->read(Bytes, oIntoLocation, KeyBytes);
		// Any nonzero stored byte becomes 1, so callers only ever see 0 or 1.
		if (Pod == Util::kBooleanPOD)
		{
			auto* Out = static_cast<std::uint8_t*>(oIntoLocation);
			for (std::size_t i = 0; i < Bytes; ++i)
			{
				Out[i] = Out[i] != 0 ? 1 : 0;
			}
		}
	}

	AprImpl::AprImpl(const AbcA::ObjectReaderPtr& iObject, const Ogawa::IGroupPtr& iGroup, const PropertyHeaderInfo& iInfo)
		: m_object(iObject), m_group(iGroup), m_info(iInfo)
	{
		const std::size_t Stored = m_info.numSamples == 0 ? 0 : storedSampleIndex(m_info, m_info.numSamples - 1) + 1;
		// Each stored array sample takes two children: data at 2k and dimensions at 2k+1.
		if (m_group->getNumChildren() < 2 * Stored)
		{
			ABC_THROW("Array property \"" << m_info.header.getName() << "\" stores " << m_group->getNumChildren() / 2
										  << " samples but needs " << Stored);
		}
	}

	void AprImpl::locate(AbcA::index_t iIndex, Ogawa::IDataPtr& oData, Ogawa::IDataPtr& oDims) const
	{
		const std::size_t Stored = storedSampleIndex(m_info, iIndex);
		if (!m_group->isChildData(2 * Stored) || !m_group->isChildData(2 * Stored + 1))
		{
			ABC_THROW("Sample " << iIndex << " of array property \"" << m_info.header.getName()
								<< "\" is not stored as data and dimensions");
		}
		oData = m_group->getData(2 * Stored);
		oDims = m_group->getData(2 * Stored + 1);
	}

	Util::Dimensions AprImpl::readDimensions(const Ogawa::IData& iData, const Ogawa::IData& iDims) const
	{
		const std::string& Name = m_info.header.getName();
		const AbcA::DataType& Type = m_info.header.getDataType();
		const Util::PlainOldDataType Pod = Type.getPod();
		const bool IsString = Pod == Util::kStringPOD || Pod == Util::kWstringPOD;
		// An empty data block gives an empty payload; a block of 1 to 15 bytes throws on the next
		// line.
		const std::uint64_t PayloadBytes = iData.getSize() < KeyBytes ? 0 : iData.getSize() - KeyBytes;
		if (iData.getSize() != 0 && iData.getSize() < KeyBytes)
		{
			ABC_THROW("Sample of array property \"" << Name << "\" is " << iData.getSize() << " bytes, shorter than its key");
		}
		// Smallest stored size of one element: a terminator per string, else the POD bytes.
		const std::uint64_t MinElementBytes =
			IsString ? (Pod == Util::kStringPOD ? 1u : 4u) * Type.getExtent() : Type.getNumBytes();

		Util::Dimensions Dims;
		// Without a dimensions block, a non-string sample is rank 1 with its length taken from the
		// payload size; 36 bytes of three 4-byte floats give 3 elements. Strings without
		// dimensions must have no data.
		if (iDims.getSize() == 0)
		{
			if (IsString)
			{
				if (PayloadBytes != 0)
				{
					ABC_THROW("String array property \"" << Name << "\" has data but no dimensions");
				}
				return Util::Dimensions(0);
			}
			if (PayloadBytes % MinElementBytes != 0)
			{
				ABC_THROW("Array property \"" << Name << "\" has " << PayloadBytes << " bytes, not a whole number of "
											  << MinElementBytes << "-byte elements");
			}
			return Util::Dimensions(static_cast<std::size_t>(PayloadBytes / MinElementBytes));
		}
		// A dimensions block is a list of 8-byte counts, one per rank, with at most MaxRank of
		// them.
		if (iDims.getSize() % 8 != 0 || iDims.getSize() / 8 > MaxRank)
		{
			ABC_THROW("Array property \"" << Name << "\" has a " << iDims.getSize() << "-byte dimensions block");
		}
		const std::size_t Rank = static_cast<std::size_t>(iDims.getSize() / 8);
		Dims.setRank(Rank);
		std::uint64_t Product = 1;
		for (std::size_t i = 0; i < Rank; ++i)
		{
			std::uint64_t Value = 0;
			iDims.read(8, &Value, i * 8);
			// Overflow is tested before multiplying, and a zero dimension skips the division.
			if (Value != 0 && Product > std::numeric_limits<std::uint64_t>::max() / Value)
			{
				ABC_THROW("Dimensions of array property \"" << Name << "\" overflow");
			}
			Product *= Value;
			Dims[i] = static_cast<std::size_t>(Value);
		}
		// Zero elements: non-strings need an empty payload, and strings throw on the next line if
		// any data is present. Strings only need room for a terminator per element, because
		// splitStrings later checks the exact split. Non-strings must fill the payload exactly:
		// dimensions {2, 3} of 4-byte floats need 24 bytes.
		const bool Fits = Product == 0 ? PayloadBytes == 0 || IsString
			: IsString                 ? Product <= PayloadBytes / MinElementBytes
									   : Product == PayloadBytes / MinElementBytes && PayloadBytes % MinElementBytes == 0;
		if (!Fits || (IsString && Product == 0 && PayloadBytes != 0))
		{
			ABC_THROW("Dimensions of array property \"" << Name << "\" (" << Product << " elements) disagree with its "
														<< PayloadBytes << " bytes of data");
		}
		return Dims;
	}

	void AprImpl::getSample(AbcA::index_t iIndex, AbcA::ArraySamplePtr& oSample)
	{
		Ogawa::IDataPtr Data;
		Ogawa::IDataPtr DimsData;
		locate(iIndex, Data, DimsData);
		const Util::Dimensions Dims = readDimensions(*Data, *DimsData);
		const AbcA::DataType& Type = m_info.header.getDataType();
		const Util::PlainOldDataType Pod = Type.getPod();
		// For strings this is the number of strings to split; for PODs it is the number of POD
		// values.
		const std::size_t Count = Dims.numPoints() * Type.getExtent();
		const std::string& Name = m_info.header.getName();

		if (Pod == Util::kStringPOD)
		{
			auto Strings = std::make_shared<std::vector<std::string>>(Count);
			splitStrings(readPayload(*Data, Name), Count, Strings->data(), Name);
			// The deleter captures Strings, keeping the vector alive for as long as the sample,
			// which holds only a raw pointer into it.
			oSample = AbcA::ArraySamplePtr(new AbcA::ArraySample(Strings->data(), Type, Dims),
				[Strings](AbcA::ArraySample* iSample) { delete iSample; });
			return;
		}
		if (Pod == Util::kWstringPOD)
		{
			auto Strings = std::make_shared<std::vector<std::wstring>>(Count);
			splitStrings(readPayload(*Data, Name), Count, Strings->data(), Name);
			oSample = AbcA::ArraySamplePtr(new AbcA::ArraySample(Strings->data(), Type, Dims),
				[Strings](AbcA::ArraySample* iSample) { delete iSample; });
			return;
		}
		// readDimensions has already matched the payload to these dimensions, so the read stays
		// within the block.
		const std::size_t Bytes = Count * Util::PODNumBytes(Pod);
		// 8-byte words keep every POD type aligned.
		auto Storage = std::make_shared<std::vector<std::uint64_t>>((Bytes + 7) / 8);
		if (Bytes > 0)
		{
			Data->read(Bytes, Storage->data(), KeyBytes);
		}
		if (Pod == Util::kBooleanPOD)
		{
			auto* Values = reinterpret_cast<std::uint8_t*>(Storage->data());
			for (std::size_t i = 0; i < Bytes; ++i)
			{
				Values[i] = Values[i] != 0 ? 1 : 0;
			}
		}
		oSample = AbcA::ArraySamplePtr(new AbcA::ArraySample(Storage->data(), Type, Dims),
			[Storage](AbcA::ArraySample* iSample) { delete iSample; });
	}

	bool AprImpl::getKey(AbcA::index_t iIndex, AbcA::ArraySample::Key& oKey)
	{
		Ogawa::IDataPtr Data;
		Ogawa::IDataPtr DimsData;
		locate(iIndex, Data, DimsData);
		oKey = AbcA::ArraySample::Key();
		// A block too short for a key leaves a default-constructed key; the call returns true in
		// every case that does not throw.
		if (Data->getSize() >= KeyBytes)
		{
			Data->read(KeyBytes, oKey.d, 0);
		}
		return true;
	}

	void AprImpl::getDimensions(AbcA::index_t iIndex, Util::Dimensions& oDim)
	{
		Ogawa::IDataPtr Data;
		Ogawa::IDataPtr DimsData;
		locate(iIndex, Data, DimsData);
		// This runs the full size checks, so it throws on the same malformed samples as getSample.
		oDim = readDimensions(*Data, *DimsData);
	}
} // namespace Alembic::AbcCoreOgawa
