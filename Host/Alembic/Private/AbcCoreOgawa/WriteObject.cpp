/*
 * Writes one object of the archive tree into its own Ogawa group. Group child 0 holds the object's
 * properties, and each later child group holds one child object in creation order. A final data
 * block lists the child headers, followed by two 16-byte hashes. Children report their hash to the
 * parent through childFinished, and the root property compound reports through propertiesFinished.
 * Non-root objects keep their parent and the archive alive until they finish, then release both.
 */
#include "AbcCoreOgawa/WriteImpl.h"

#include "Util/SpookyHash.h"

namespace Alembic::AbcCoreOgawa
{
	OwImpl::OwImpl(AwImpl& iArchive, const Ogawa::OGroupPtr& iGroup, const AbcA::ObjectHeader& iHeader)
		: m_archiveImpl(&iArchive), m_header(iHeader), m_group(iGroup)
	{
		// Child 0 of every object group is its properties, whenever they are created.
		m_properties = std::make_shared<CpwImpl>(*this, m_group->addGroup());
	}

	// A child keeps strong references to the archive and to its parent, so neither can be
	// destroyed while the child is open; both are dropped at the end of finish.
	OwImpl::OwImpl(const std::shared_ptr<OwImpl>& iParent, std::size_t iIndexInParent, const Ogawa::OGroupPtr& iGroup,
		const AbcA::ObjectHeader& iHeader)
		: m_archiveImpl(iParent->m_archiveImpl)
		, m_archiveHold(iParent->m_archiveImpl->shared_from_this())
		, m_parent(iParent)
		, m_indexInParent(iIndexInParent)
		, m_header(iHeader)
		, m_group(iGroup)
	{
		m_properties = std::make_shared<CpwImpl>(*this, m_group->addGroup());
	}

	OwImpl::~OwImpl()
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

	AbcA::ArchiveWriterPtr OwImpl::getArchive()
	{
		return m_archiveImpl->shared_from_this();
	}

	AbcA::CompoundPropertyWriterPtr OwImpl::getProperties()
	{
		return m_properties;
	}

	const AbcA::ObjectHeader& OwImpl::getChildHeader(std::size_t i) const
	{
		if (i >= m_children.size())
		{
			ABC_THROW("Child index " << i << " past the " << m_children.size() << " children of " << m_header.getFullName());
		}
		return m_children[i].Header;
	}

	AbcA::ObjectWriterPtr OwImpl::createChild(const AbcA::ObjectHeader& iHeader)
	{
		validateName(iHeader.getName(), "Object");
		if (m_finished)
		{
			ABC_THROW("Object " << m_header.getFullName() << " is already written");
		}
		for (const FChild& Child : m_children)
		{
			if (Child.Header.getName() == iHeader.getName())
			{
				ABC_THROW("Object " << m_header.getFullName() << " already has a child named " << iHeader.getName());
			}
		}
		// Full names are joined with '/'. A child of the root gets "/name" because the root
		// contributes an empty prefix, and a grandchild gets "/parent/name".
		AbcA::ObjectHeader Header(iHeader.getName(),
			(m_parent ? m_header.getFullName() : std::string()) + "/" + iHeader.getName(), iHeader.getMetaData());
		const std::size_t Index = m_children.size();
		// The child's group is added after the properties group, so child i sits at group slot i +
		// 1. Its hash stays a default Digest until it reports through childFinished.
		auto Child = std::make_shared<OwImpl>(shared_from_this(), Index, m_group->addGroup(), Header);
		m_children.push_back({Header, Child, Util::Digest()});
		return Child;
	}

	AbcA::ObjectWriterPtr OwImpl::getChild(const std::string& iName)
	{
		for (const FChild& Child : m_children)
		{
			if (Child.Header.getName() == iName)
			{
				return Child.Writer.lock();
			}
		}
		return nullptr;
	}

	void OwImpl::childFinished(std::size_t iIndex, const Util::Digest& iHash)
	{
		m_children[iIndex].Hash = iHash;
	}

	void OwImpl::propertiesFinished(const std::vector<Util::Digest>& iPropertyHashes)
	{
		Util::SpookyHash Hash;
		for (const Util::Digest& Each : iPropertyHashes)
		{
			Hash.update(Each);
		}
		m_propertiesHash = Hash.final();
	}

	void OwImpl::finish()
	{
		if (m_finished)
		{
			return;
		}
		m_finished = true;
		// Properties must finish first, because that call ends in propertiesFinished, which sets
		// the hash written below.
		m_properties->finish();

		ByteWriter Headers;
		Util::SpookyHash ChildrenHash;
		Util::SpookyHash ObjectHash;
		// Child hashes are read here, so a child that has not finished by now contributes its
		// default Digest to both the block and the object hash.
		for (const FChild& Child : m_children)
		{
			writeObjectHeader(Child.Header, m_archiveImpl->getMetaDataTable(), Headers);
			ChildrenHash.update(Child.Hash);
			ObjectHash.update(Child.Hash);
		}
		Headers.putBytes(m_propertiesHash.d, 16);
		// With no children, a default Digest is stored rather than the final value of an empty
		// hash.
		const Util::Digest Children = m_children.empty() ? Util::Digest() : ChildrenHash.final();
		Headers.putBytes(Children.d, 16);
		m_group->addData(Headers.bytes().data(), Headers.bytes().size());
		m_group->freeze();

		if (m_parent)
		{
			// The object hash chains, in order: its children's hashes (already fed in the loop),
			// its properties hash, its serialized metadata and its name.
			ObjectHash.update(m_propertiesHash);
			ObjectHash.update(m_header.getMetaData().serialize().data(), m_header.getMetaData().serialize().size());
			ObjectHash.update(m_header.getName().data(), m_header.getName().size());
			m_parent->childFinished(m_indexInParent, ObjectHash.final());
			m_parent.reset();
		}
		m_properties.reset();
		m_archiveHold.reset();
	}
} // namespace Alembic::AbcCoreOgawa
