/*
 * Writes archives with the Ogawa writer, reads them back and compares values, sample counts, file
 * bytes and stored hashes. auditHashes walks a reader from the top object. FAuditor recomputes
 * each array-sample key as MurmurHash3 of the payload rebuilt by storedPayload, and builds
 * property digests from headerBytes and chained sample digests. It also builds each object's
 * properties and children hashes with SpookyHash, and logs each disagreement with a stored value
 * as one line. Round-trip tests close the writer by leaving a block before reopening the file, and
 * end with expectOwnHashesHold. The parameterized tests audit the shared caches and rewrite them
 * through FArchiveCopier, comparing both files object by object.
 */
#include "Alembic/AbcCoreAbstract/ReadInterfaces.h"
#include "Alembic/AbcCoreAbstract/WriteInterfaces.h"
#include "Alembic/AbcCoreFactory/All.h"
#include "Alembic/AbcCoreOgawa/All.h"
#include "Alembic/AbcGeom/All.h"
#include "Util/MurmurHash3.h"
#include "Util/SpookyHash.h"
#include "TestResources.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace
{
	namespace AbcA = Alembic::AbcCoreAbstract;
	using Alembic::Util::Digest;
	using Alembic::Util::SpookyHash;

	// Result of recomputing every stored array key and object hash of an archive from the data the
	// reader hands back.
	struct FHashAudit
	{
		// Objects visited, the top included, and array samples whose key was compared.
		int NumObjects = 0;
		int NumArrayKeys = 0;
		// One line per disagreement: the object or property path and both values.
		std::vector<std::string> Mismatches;
	};

	// Little-endian and independent of host byte order: 0x0102 becomes 02 01 followed by six zero
	// bytes.
	void appendU64(std::vector<std::uint8_t>& ioBytes, std::uint64_t iValue)
	{
		for (int i = 0; i < 8; ++i)
		{
			ioBytes.push_back(static_cast<std::uint8_t>(iValue >> (8 * i)));
		}
	}

	void appendU32(std::vector<std::uint8_t>& ioBytes, std::uint32_t iValue)
	{
		for (int i = 0; i < 4; ++i)
		{
			ioBytes.push_back(static_cast<std::uint8_t>(iValue >> (8 * i)));
		}
	}

	// Appends the double's IEEE bit pattern, copied with memcpy rather than through a pointer
	// cast.
	void appendF64(std::vector<std::uint8_t>& ioBytes, double iValue)
	{
		std::uint64_t Bits = 0;
		std::memcpy(&Bits, &iValue, 8);
		appendU64(ioBytes, Bits);
	}

	// The stored form of iNumPods values as the reader returns them.
	std::vector<std::uint8_t> storedPayload(const void* iData, const AbcA::DataType& iType, std::size_t iNumPods)
	{
		// Strings become their bytes plus one zero each, so {"red", ""} gives the five bytes r e d
		// 0 0. Wide strings become 32-bit little-endian units plus a 32-bit zero. Every other POD
		// is copied raw as bytes per POD times iNumPods, and zero values give an empty payload.
		std::vector<std::uint8_t> Payload;
		if (iType.getPod() == Alembic::Util::kStringPOD)
		{
			for (std::size_t i = 0; i < iNumPods; ++i)
			{
				const std::string& Text = static_cast<const std::string*>(iData)[i];
				Payload.insert(Payload.end(), Text.begin(), Text.end());
				Payload.push_back(0);
			}
		}
		else if (iType.getPod() == Alembic::Util::kWstringPOD)
		{
			for (std::size_t i = 0; i < iNumPods; ++i)
			{
				for (const wchar_t Unit : static_cast<const std::wstring*>(iData)[i])
				{
					appendU32(Payload, static_cast<std::uint32_t>(Unit));
				}
				appendU32(Payload, 0);
			}
		}
		else
		{
			const std::size_t Size = Alembic::Util::PODNumBytes(iType.getPod()) * iNumPods;
			Payload.resize(Size);
			// memcpy is skipped for zero size, where iData need not point at any value.
			if (Size > 0)
			{
				std::memcpy(Payload.data(), iData, Size);
			}
		}
		return Payload;
	}

	// Bytes hashed for a property header: name and serialized metadata, then, for simple
	// properties, the POD code, the extent, one zero byte for scalars only, the time per cycle,
	// the stored-time count and each stored time. Compound headers stop after the metadata. Any
	// change here alters every recomputed hash.
	std::vector<std::uint8_t> headerBytes(const AbcA::PropertyHeader& iHeader)
	{
		std::vector<std::uint8_t> Bytes(iHeader.getName().begin(), iHeader.getName().end());
		const std::string MetaData = iHeader.getMetaData().serialize();
		Bytes.insert(Bytes.end(), MetaData.begin(), MetaData.end());
		if (iHeader.isSimple())
		{
			Bytes.push_back(static_cast<std::uint8_t>(iHeader.getDataType().getPod()));
			Bytes.push_back(iHeader.getDataType().getExtent());
			if (iHeader.isScalar())
			{
				Bytes.push_back(0);
			}
			const AbcA::TimeSampling& Sampling = *iHeader.getTimeSampling();
			appendF64(Bytes, Sampling.getTimeSamplingType().getTimePerCycle());
			appendU32(Bytes, static_cast<std::uint32_t>(Sampling.getNumStoredTimes()));
			for (const double Time : Sampling.getStoredTimes())
			{
				appendF64(Bytes, Time);
			}
		}
		return Bytes;
	}

	// Mixes the next sample digest into the running one with SpookyHash::ShortEnd over four 64-bit
	// words; only the first two, the running digest, are kept.
	void fold(Digest& ioRunning, const Digest& iSample)
	{
		std::uint64_t h2 = iSample.words[0];
		std::uint64_t h3 = iSample.words[1];
		SpookyHash::ShortEnd(ioRunning.words[0], ioRunning.words[1], h2, h3);
	}

	// Reads one scalar sample of Extent values and hashes its stored form, e.g. 12 bytes for a
	// float with extent 3. The result is not compared with anything stored; it only feeds the
	// property hash.
	Digest scalarSampleDigest(AbcA::ScalarPropertyReader& iProperty, AbcA::index_t iIndex)
	{
		const AbcA::DataType& Type = iProperty.getHeader().getDataType();
		const std::size_t Extent = Type.getExtent();
		if (Type.getPod() == Alembic::Util::kStringPOD)
		{
			std::vector<std::string> Values(Extent);
			iProperty.getSample(iIndex, Values.data());
			const std::vector<std::uint8_t> Payload = storedPayload(Values.data(), Type, Extent);
			return Alembic::Util::MurmurHash3_x64_128(Payload.data(), Payload.size());
		}
		if (Type.getPod() == Alembic::Util::kWstringPOD)
		{
			std::vector<std::wstring> Values(Extent);
			iProperty.getSample(iIndex, Values.data());
			const std::vector<std::uint8_t> Payload = storedPayload(Values.data(), Type, Extent);
			return Alembic::Util::MurmurHash3_x64_128(Payload.data(), Payload.size());
		}
		std::vector<std::uint8_t> Values(Alembic::Util::PODNumBytes(Type.getPod()) * Extent);
		iProperty.getSample(iIndex, Values.data());
		return Alembic::Util::MurmurHash3_x64_128(Values.data(), Values.size());
	}

	// Fills the referenced audit while recursing, so it must not outlive that audit.
	struct FAuditor
	{
		FHashAudit& Audit;

		// Rebuilds the sample payload of numPoints times extent values, hashes it and compares the
		// result with the stored key, logging a mismatch under the property path and sample index.
		// The digest returned for the property chain is SpookyHash128 over each dimension as 8
		// little-endian bytes followed by the 16 key bytes, e.g. 24 bytes for a rank-1 sample.
		Digest arraySampleDigest(AbcA::ArrayPropertyReader& iProperty, AbcA::index_t iIndex, const std::string& iPath)
		{
			AbcA::ArraySamplePtr Sample;
			iProperty.getSample(iIndex, Sample);
			const AbcA::DataType& Type = iProperty.getHeader().getDataType();
			const Alembic::Util::Dimensions& Dimensions = Sample->getDimensions();
			const std::vector<std::uint8_t> Payload =
				storedPayload(Sample->getData(), Type, Dimensions.numPoints() * Type.getExtent());
			const Digest Key = Alembic::Util::MurmurHash3_x64_128(Payload.data(), Payload.size());
			Digest StoredKey;
			iProperty.getKey(iIndex, StoredKey);
			++Audit.NumArrayKeys;
			if (StoredKey != Key)
			{
				Audit.Mismatches.push_back(iPath + " sample " + std::to_string(iIndex) + " key: stored "
					+ StoredKey.str() + ", computed " + Key.str());
			}
			std::vector<std::uint8_t> Bytes;
			for (std::size_t i = 0; i < Dimensions.rank(); ++i)
			{
				appendU64(Bytes, Dimensions[i]);
			}
			Bytes.insert(Bytes.end(), Key.d, Key.d + 16);
			return Alembic::Util::SpookyHash128(Bytes.data(), Bytes.size());
		}

		// Compound properties hash their children's hashes in stored order and append their own
		// header bytes last. Simple properties hash their header bytes first. Then, if they have
		// samples, they add one digest chaining every sample: the first sample's digest is the
		// seed and each later one is folded in. A property without samples contributes only its
		// header.
		Digest propertyHash(AbcA::CompoundPropertyReader& iParent, const AbcA::PropertyHeader& iHeader,
			const std::string& iPath)
		{
			const std::string Path = iPath + "/" + iHeader.getName();
			SpookyHash Hash;
			if (iHeader.isCompound())
			{
				const AbcA::CompoundPropertyReaderPtr Compound = iParent.getCompoundProperty(iHeader.getName());
				for (std::size_t i = 0; i < Compound->getNumProperties(); ++i)
				{
					Hash.update(propertyHash(*Compound, Compound->getPropertyHeader(i), Path));
				}
				const std::vector<std::uint8_t> Header = headerBytes(iHeader);
				Hash.update(Header.data(), Header.size());
				return Hash.final();
			}

			const std::vector<std::uint8_t> Header = headerBytes(iHeader);
			Hash.update(Header.data(), Header.size());
			std::size_t NumSamples = 0;
			Digest Running;
			if (iHeader.isScalar())
			{
				const AbcA::ScalarPropertyReaderPtr Scalar = iParent.getScalarProperty(iHeader.getName());
				NumSamples = Scalar->getNumSamples();
				for (std::size_t i = 0; i < NumSamples; ++i)
				{
					const Digest Sample = scalarSampleDigest(*Scalar, static_cast<AbcA::index_t>(i));
					// Seeding rather than folding into an empty digest makes a one-sample chain
					// equal to that sample's digest.
					i == 0 ? void(Running = Sample) : fold(Running, Sample);
				}
			}
			else
			{
				const AbcA::ArrayPropertyReaderPtr Array = iParent.getArrayProperty(iHeader.getName());
				NumSamples = Array->getNumSamples();
				for (std::size_t i = 0; i < NumSamples; ++i)
				{
					const Digest Sample = arraySampleDigest(*Array, static_cast<AbcA::index_t>(i), Path);
					i == 0 ? void(Running = Sample) : fold(Running, Sample);
				}
			}
			if (NumSamples > 0)
			{
				Hash.update(Running);
			}
			return Hash.final();
		}

		// Visits children first, so mismatches below an object are logged before its own. The
		// properties hash covers the top-level property hashes in order. The children hash covers
		// the child digests, or is a default Digest when there are no children. The digest
		// returned to the parent hashes the child digests, then the properties hash, the
		// serialized metadata and the name.
		Digest objectHash(const AbcA::ObjectReaderPtr& iObject)
		{
			++Audit.NumObjects;
			const std::string& Path = iObject->getHeader().getFullName();
			SpookyHash Properties;
			const AbcA::CompoundPropertyReaderPtr Top = iObject->getProperties();
			// Top may be null, which the loop condition checks before asking it for a count.
			for (std::size_t i = 0; Top && i < Top->getNumProperties(); ++i)
			{
				Properties.update(propertyHash(*Top, Top->getPropertyHeader(i), Path));
			}
			const Digest PropertiesHash = Properties.final();

			SpookyHash Children;
			SpookyHash Object;
			for (std::size_t i = 0; i < iObject->getNumChildren(); ++i)
			{
				const Digest Child = objectHash(iObject->getChild(i));
				Children.update(Child);
				Object.update(Child);
			}
			const Digest ChildrenHash = iObject->getNumChildren() == 0 ? Digest() : Children.final();

			if (iObject->getPropertiesHash() != PropertiesHash)
			{
				Audit.Mismatches.push_back(Path + " properties hash: stored " + iObject->getPropertiesHash().str()
					+ ", computed " + PropertiesHash.str());
			}
			if (iObject->getChildrenHash() != ChildrenHash)
			{
				Audit.Mismatches.push_back(Path + " children hash: stored " + iObject->getChildrenHash().str()
					+ ", computed " + ChildrenHash.str());
			}
			Object.update(PropertiesHash);
			const std::string MetaData = iObject->getHeader().getMetaData().serialize();
			Object.update(MetaData.data(), MetaData.size());
			Object.update(iObject->getHeader().getName().data(), iObject->getHeader().getName().size());
			return Object.final();
		}
	};

	// The top object's own digest is not compared with anything; only the hashes stored on each
	// object are.
	FHashAudit auditHashes(const AbcA::ArchiveReaderPtr& iArchive)
	{
		FHashAudit Audit;
		FAuditor{Audit}.objectHash(iArchive->getTop());
		return Audit;
	}

	std::string joinLines(const std::vector<std::string>& iLines)
	{
		std::string Text;
		for (const std::string& Line : iLines)
		{
			Text += Line + "\n";
		}
		return Text;
	}

	// Opens through the factory, as the reader tests do, and hands back the core-abstract reader
	// that the audit and the round-trip checks walk.
	AbcA::ArchiveReaderPtr openForReading(const std::string& iFileName)
	{
		return Alembic::AbcCoreFactory::IFactory().getArchive(iFileName).getPtr();
	}

	std::filesystem::path realCacheFolder()
	{
		return GetSharedTestDataPath("alembic");
	}

	// Round trips: our writer, read back by our reader -------------------------------------------------

	using namespace Alembic::AbcGeom;

	// Cases in a loop reuse one name and overwrite the previous file; the files are left in the
	// temporary folder.
	std::string scratchFile(const std::string& iName)
	{
		const std::filesystem::path Folder = std::filesystem::temp_directory_path() / "CorvaneAlembicWriterTest";
		std::filesystem::create_directories(Folder);
		return (Folder / (iName + ".abc")).string();
	}

	// A file that cannot be opened gives an empty vector.
	std::vector<std::uint8_t> fileBytes(const std::string& iFileName)
	{
		std::ifstream Stream(iFileName, std::ios::binary);
		return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(Stream), std::istreambuf_iterator<char>());
	}

	// Little-endian; at() throws std::out_of_range when fewer than 8 bytes remain at iOffset.
	std::uint64_t readU64(const std::vector<std::uint8_t>& iBytes, std::size_t iOffset)
	{
		std::uint64_t Value = 0;
		for (int i = 0; i < 8; ++i)
		{
			Value |= static_cast<std::uint64_t>(iBytes.at(iOffset + i)) << (8 * i);
		}
		return Value;
	}

	// On failure, prints one line per mismatch.
	void expectOwnHashesHold(const std::string& iFileName)
	{
		const FHashAudit Audit = auditHashes(openForReading(iFileName));
		EXPECT_TRUE(Audit.Mismatches.empty()) << joinLines(Audit.Mismatches);
	}

	struct FScalarSequenceCase
	{
		const char* Name;
		std::vector<std::int32_t> Values;
		// Whether the reader should call the property constant, true only when every value is
		// equal.
		bool bConstant;
	};

	// Each case writes one int32 per frame at 24 frames per second and must read every logical
	// index back as written. For example, {0, 0, 0, 1, 2, 3, 3, 3} must read back as eight samples
	// even when runs of equal values are stored once.
	TEST(AlembicWriter, ScalarSequencesReadBackAtEveryLogicalIndex)
	{
		const FScalarSequenceCase Cases[] = {
			{"single sample", {7}, true},
			{"all equal", {4, 4, 4, 4, 4}, true},
			{"changes every sample", {1, 2, 3, 4, 5}, false},
			{"static, moving, static again", {0, 0, 0, 1, 2, 3, 3, 3}, false},
			{"changes only at the end", {5, 5, 5, 5, 9}, false},
			{"returns to an earlier value", {1, 2, 1, 1, 2}, false},
			{"moves once then holds", {3, 8, 8, 8, 8}, false},
		};
		for (const FScalarSequenceCase& Case : Cases)
		{
			SCOPED_TRACE(Case.Name);
			const std::string FileName = scratchFile("ScalarSequence");
			{
				OArchive Archive(Alembic::AbcCoreOgawa::WriteArchive(), FileName);
				const std::uint32_t Sampling = Archive.addTimeSampling(TimeSampling(1.0 / 24.0, 1.0 / 24.0));
				OObject Object(Archive.getTop(), "holder");
				OInt32Property Property(Object.getProperties(), "value", Sampling);
				for (const std::int32_t Value : Case.Values)
				{
					Property.set(Value);
				}
			}
			const AbcA::ArchiveReaderPtr Archive = openForReading(FileName);
			ASSERT_TRUE(Archive);
			const AbcA::ScalarPropertyReaderPtr Property =
				Archive->getTop()->getChild("holder")->getProperties()->getScalarProperty("value");
			ASSERT_TRUE(Property);
			ASSERT_EQ(Property->getNumSamples(), Case.Values.size());
			EXPECT_EQ(Property->isConstant(), Case.bConstant);
			for (std::size_t i = 0; i < Case.Values.size(); ++i)
			{
				std::int32_t Read = -1;
				Property->getSample(static_cast<AbcA::index_t>(i), &Read);
				EXPECT_EQ(Read, Case.Values[i]) << "sample " << i;
			}
			// Index 1 is the sampling added above, index 0 being the archive's default. Its
			// maximum count is 1 when every value is equal and the full count otherwise, e.g. 5
			// for the case that changes every sample.
			EXPECT_EQ(Archive->getMaxNumSamplesForTimeSamplingIndex(1), Case.bConstant ? 1 : AbcA::index_t(Case.Values.size()));
			expectOwnHashesHold(FileName);
		}
	}

	TEST(AlembicWriter, RepeatedSamplesAreStoredOnce)
	{
		// Forty frames of one 3000-point array: storing each would take 40 times the payload.
		const std::vector<V3f> Points(3000, V3f(1.0f, 2.0f, 3.0f));
		// 3000 points of 12 bytes give 36000 bytes. The two properties hold 80 equal samples in
		// all, so staying under 36000 + 4096 bytes needs one stored copy shared by both.
		const std::size_t PayloadBytes = Points.size() * sizeof(V3f);
		const std::string FileName = scratchFile("RepeatedSamples");
		{
			OArchive Archive(Alembic::AbcCoreOgawa::WriteArchive(), FileName);
			OObject Object(Archive.getTop(), "holder");
			OP3fArrayProperty First(Object.getProperties(), "first");
			OP3fArrayProperty Second(Object.getProperties(), "second");
			for (int Frame = 0; Frame < 40; ++Frame)
			{
				First.set(Points);
				// Odd frames repeat through setFromPrevious instead of a fresh set; either way the
				// property must read as 40 samples and as constant.
				Frame % 2 == 0 ? Second.set(Points) : Second.setFromPrevious();
			}
		}
		EXPECT_LT(std::filesystem::file_size(FileName), PayloadBytes + 4096);
		const AbcA::ArrayPropertyReaderPtr Second =
			openForReading(FileName)->getTop()->getChild("holder")->getProperties()->getArrayProperty("second");
		ASSERT_TRUE(Second);
		EXPECT_EQ(Second->getNumSamples(), 40u);
		EXPECT_TRUE(Second->isConstant());
		expectOwnHashesHold(FileName);
	}

	struct FArrayCase
	{
		const char* Name;
		std::vector<std::vector<std::int32_t>> Samples;
		// Whether the reader reports exactly one element in every sample; the only-empty case
		// shows that zero elements do not count.
		bool bScalarLike;
	};

	// Empty samples keep their place and zero length, e.g. {{1, 2}, {}, {3}} reads back with
	// lengths 2, 0 and 1.
	TEST(AlembicWriter, ArraySamplesKeepTheirLengthsIncludingEmpty)
	{
		const FArrayCase Cases[] = {
			{"one element each", {{4}, {5}, {5}}, true},
			{"growing", {{1}, {1, 2}, {1, 2, 3}}, false},
			{"empty between", {{1, 2}, {}, {3}}, false},
			{"only empty", {{}, {}}, false},
		};
		for (const FArrayCase& Case : Cases)
		{
			SCOPED_TRACE(Case.Name);
			const std::string FileName = scratchFile("ArrayLengths");
			{
				OArchive Archive(Alembic::AbcCoreOgawa::WriteArchive(), FileName);
				OObject Object(Archive.getTop(), "holder");
				OInt32ArrayProperty Property(Object.getProperties(), "values");
				for (const std::vector<std::int32_t>& Sample : Case.Samples)
				{
					Property.set(Sample);
				}
			}
			const AbcA::ArrayPropertyReaderPtr Property =
				openForReading(FileName)->getTop()->getChild("holder")->getProperties()->getArrayProperty("values");
			ASSERT_TRUE(Property);
			ASSERT_EQ(Property->getNumSamples(), Case.Samples.size());
			EXPECT_EQ(Property->isScalarLike(), Case.bScalarLike);
			for (std::size_t i = 0; i < Case.Samples.size(); ++i)
			{
				AbcA::ArraySamplePtr Sample;
				Property->getSample(static_cast<AbcA::index_t>(i), Sample);
				const std::int32_t* Values = static_cast<const std::int32_t*>(Sample->getData());
				// For an empty sample the range is empty, so Values is never dereferenced.
				const std::vector<std::int32_t> Read(Values, Values + Sample->getDimensions().numPoints());
				EXPECT_EQ(Read, Case.Samples[i]) << "sample " << i;
			}
			expectOwnHashesHold(FileName);
		}
	}

	// The stored form ends each string with a zero byte, as storedPayload mirrors. An empty string
	// is therefore a lone zero, and a string holding a zero byte cannot be stored, so setting one
	// must throw.
	TEST(AlembicWriter, StringArraysKeepEmptyStringsAndCounts)
	{
		const std::vector<std::vector<std::string>> Samples = {{"red", "", "blue"}, {}, {"single"}};
		const std::string FileName = scratchFile("StringArrays");
		{
			OArchive Archive(Alembic::AbcCoreOgawa::WriteArchive(), FileName);
			OObject Object(Archive.getTop(), "holder");
			OStringArrayProperty Property(Object.getProperties(), "tags");
			for (const std::vector<std::string>& Sample : Samples)
			{
				Property.set(Sample);
			}
			OStringArrayProperty Refused(Object.getProperties(), "refused");
			const std::vector<std::string> WithNul = {std::string("a\0b", 3)};
			EXPECT_THROW(Refused.set(WithNul), Alembic::Util::Exception);
		}
		const AbcA::ArrayPropertyReaderPtr Property =
			openForReading(FileName)->getTop()->getChild("holder")->getProperties()->getArrayProperty("tags");
		ASSERT_TRUE(Property);
		for (std::size_t i = 0; i < Samples.size(); ++i)
		{
			AbcA::ArraySamplePtr Sample;
			Property->getSample(static_cast<AbcA::index_t>(i), Sample);
			const std::string* Values = static_cast<const std::string*>(Sample->getData());
			const std::vector<std::string> Read(Values, Values + Sample->getDimensions().numPoints());
			EXPECT_EQ(Read, Samples[i]) << "sample " << i;
		}
		expectOwnHashesHold(FileName);
	}

	// The first 8 bytes must be the container magic and the next 8 the offset of the root group.
	// That group starts with a child count of 6, followed by six 8-byte entries whose top bit must
	// match ExpectData. Entry 1, with that bit masked, is an offset to a block whose first 8 bytes
	// must read 4 and whose next two bytes, little-endian, must read 10812.
	TEST(AlembicWriter, ClosedFileHasTheContainerHeaderAndSixRootChildren)
	{
		const std::string FileName = scratchFile("Header");
		{
			OArchive Archive(Alembic::AbcCoreOgawa::WriteArchive(), FileName);
			OObject Object(Archive.getTop(), "holder");
		}
		const std::vector<std::uint8_t> Bytes = fileBytes(FileName);
		ASSERT_GE(Bytes.size(), 16u);
		const std::vector<std::uint8_t> Magic(Bytes.begin(), Bytes.begin() + 8);
		EXPECT_EQ(Magic, (std::vector<std::uint8_t>{'O', 'g', 'a', 'w', 'a', 0xFF, 0x00, 0x01}));
		const std::uint64_t Root = readU64(Bytes, 8);
		ASSERT_LT(Root + 8, Bytes.size());
		ASSERT_EQ(readU64(Bytes, Root), 6u);
		const std::uint64_t DataBit = 0x8000000000000000ULL;
		const bool ExpectData[6] = {true, true, false, true, true, true};
		for (std::size_t i = 0; i < 6; ++i)
		{
			EXPECT_EQ((readU64(Bytes, Root + 8 + 8 * i) & DataBit) != 0, ExpectData[i]) << "root child " << i;
		}
		const std::uint64_t LibraryVersion = readU64(Bytes, Root + 16) & ~DataBit;
		EXPECT_EQ(readU64(Bytes, LibraryVersion), 4u);
		EXPECT_EQ(Bytes.at(LibraryVersion + 8) | (Bytes.at(LibraryVersion + 9) << 8), 10812);
		const AbcA::ArchiveReaderPtr Archive = openForReading(FileName);
		ASSERT_TRUE(Archive);
		EXPECT_EQ(Archive->getArchiveVersion(), 0);
		// rfind at position 0 checks that the version string starts with the prefix.
		EXPECT_EQ(Archive->getMetaData().get("_ai_AlembicVersion").rfind("Alembic 1.8", 0), 0u);
	}

	// Taken and its value property exist first so the duplicate-name cases have something to
	// collide with. No sampling is added, so index 5 lies past the table. The archive stays open
	// until the test ends.
	TEST(AlembicWriter, RefusesNamesTheFormatCannotHold)
	{
		const std::string FileName = scratchFile("BadNames");
		OArchive Archive(Alembic::AbcCoreOgawa::WriteArchive(), FileName);
		OObject Taken(Archive.getTop(), "taken");
		OInt32Property TakenProperty(Taken.getProperties(), "value");
		struct FCase
		{
			const char* Name;
			std::function<void()> Create;
		};
		const FCase Cases[] = {
			{"empty object name", [&] { OObject(Archive.getTop(), ""); }},
			{"object name with slash", [&] { OObject(Archive.getTop(), "a/b"); }},
			{"sibling object with the same name", [&] { OObject(Archive.getTop(), "taken"); }},
			{"empty property name", [&] { OInt32Property(Taken.getProperties(), ""); }},
			{"property name with slash", [&] { OInt32Property(Taken.getProperties(), "x/y"); }},
			{"property name taken", [&] { OInt32Property(Taken.getProperties(), "value"); }},
			{"time sampling index past the table", [&] { OInt32Property(Taken.getProperties(), "late", 5); }},
		};
		for (const FCase& Case : Cases)
		{
			SCOPED_TRACE(Case.Name);
			EXPECT_THROW(Case.Create(), Alembic::Util::Exception);
		}
	}

	// Each frame writes one translate op with y set to the lift. A held identity writes neither
	// marker, and a constant offset writes only isNotConstantIdentity. A lift that changes lists
	// channel 1, translate y, in .animChans. A later sample whose op list differs from the earlier
	// ones must throw.
	TEST(AlembicWriter, TransformRecordsAnimatedChannelsAndNonIdentity)
	{
		struct FCase
		{
			const char* Name;
			std::vector<double> Lifts;
			bool bNotIdentity;
			std::vector<std::uint32_t> AnimatedChannels;
		};
		const FCase Cases[] = {
			{"identity, held", {0.0, 0.0}, false, {}},
			{"static offset", {2.0, 2.0, 2.0}, true, {}},
			{"lifted from rest", {0.0, 1.0}, true, {1}},
		};
		for (const FCase& Case : Cases)
		{
			SCOPED_TRACE(Case.Name);
			const std::string FileName = scratchFile("Transform");
			{
				OArchive Archive(Alembic::AbcCoreOgawa::WriteArchive(), FileName);
				OXform Xform(Archive.getTop(), "rig");
				for (const double Lift : Case.Lifts)
				{
					XformSample Sample;
					XformOp Translate(kTranslateOperation, 0);
					Translate.setChannelValue(1, Lift);
					Sample.addOp(Translate);
					Xform.getSchema().set(Sample);
				}
				XformSample OtherOps;
				OtherOps.addOp(XformOp(kScaleOperation, 0));
				EXPECT_THROW(Xform.getSchema().set(OtherOps), Alembic::Util::Exception);
			}
			const AbcA::CompoundPropertyReaderPtr Schema =
				openForReading(FileName)->getTop()->getChild("rig")->getProperties()->getCompoundProperty(".xform");
			ASSERT_TRUE(Schema);
			EXPECT_EQ(Schema->getPropertyHeader("isNotConstantIdentity") != nullptr, Case.bNotIdentity);
			const AbcA::ArrayPropertyReaderPtr AnimChans = Schema->getArrayProperty(".animChans");
			// .animChans exists only when some channel changes; its first sample lists the indices
			// of the changed channels.
			ASSERT_EQ(AnimChans != nullptr, !Case.AnimatedChannels.empty());
			if (AnimChans)
			{
				AbcA::ArraySamplePtr Sample;
				AnimChans->getSample(0, Sample);
				const std::uint32_t* Values = static_cast<const std::uint32_t*>(Sample->getData());
				EXPECT_EQ(std::vector<std::uint32_t>(Values, Values + Sample->getDimensions().numPoints()), Case.AnimatedChannels);
			}
			const AbcA::ScalarPropertyReaderPtr Ops = Schema->getScalarProperty(".ops");
			ASSERT_TRUE(Ops);
			EXPECT_EQ(Ops->getHeader().getDataType(), AbcA::DataType(Alembic::Util::kUint8POD, 1));
			expectOwnHashesHold(FileName);
		}
	}

	TEST(AlembicWriter, WideHeaderFieldsAndOverflowingMetadataTableReadBack)
	{
		// 300 samples and 300-byte names need two-byte header fields; 300 distinct metadata strings
		// overflow the 254-entry table, and 300-byte metadata is stored inline.
		const std::string LongName(300, 'n');
		const std::string LongValue(300, 'v');
		const std::string FileName = scratchFile("WideHeaders");
		{
			OArchive Archive(Alembic::AbcCoreOgawa::WriteArchive(), FileName);
			OObject Holder(Archive.getTop(), "holder");
			MetaData LongMetaData;
			LongMetaData.set("note", LongValue);
			OInt32Property Long(Holder.getProperties(), LongName, LongMetaData);
			for (std::int32_t i = 0; i < 300; ++i)
			{
				Long.set(i);
				MetaData Distinct;
				Distinct.set("id", std::to_string(i));
				// The temporary OObject is destroyed on each pass, yet each of the 300 children
				// must still read back with its own id.
				OObject(Holder, "child" + std::to_string(i), Distinct);
			}
		}
		const AbcA::ArchiveReaderPtr Archive = openForReading(FileName);
		ASSERT_TRUE(Archive);
		const AbcA::ObjectReaderPtr Holder = Archive->getTop()->getChild("holder");
		ASSERT_EQ(Holder->getNumChildren(), 300u);
		for (std::size_t i = 0; i < 300; ++i)
		{
			EXPECT_EQ(Holder->getChildHeader(i).getMetaData().get("id"), std::to_string(i));
		}
		const AbcA::ScalarPropertyReaderPtr Long = Holder->getProperties()->getScalarProperty(LongName);
		ASSERT_TRUE(Long);
		EXPECT_EQ(Long->getHeader().getMetaData().get("note"), LongValue);
		ASSERT_EQ(Long->getNumSamples(), 300u);
		std::int32_t Last = -1;
		Long->getSample(299, &Last);
		EXPECT_EQ(Last, 299);
		expectOwnHashesHold(FileName);
	}

	// A quad and a triangle sharing the edge 1-2:
	//   3---2
	//   |   | .
	//   0---1---4
	const std::vector<std::int32_t> QuadAndTriangleIndices = {0, 1, 2, 3, 1, 4, 2};
	const std::vector<std::int32_t> QuadAndTriangleCounts = {4, 3};

	// Point 4 at x = 2 and points 2 and 3 at y = 1 + iLift set the bounds maximum (2, 1 + iLift,
	// 0) that is checked on read.
	std::vector<V3f> quadAndTrianglePoints(float iLift)
	{
		return {V3f(0, iLift, 0), V3f(1, iLift, 0), V3f(1, 1 + iLift, 0), V3f(0, 1 + iLift, 0), V3f(2, iLift, 0)};
	}

	struct FMeshCase
	{
		const char* Name;
		// bIndexedUVs only takes effect together with bUVs; bAcyclic picks an explicit time table
		// over uniform 24 fps.
		bool bUVs;
		bool bIndexedUVs;
		bool bAcyclic;
		// Lifts per frame; equal lifts repeat a frame.
		std::vector<float> Lifts;
	};

	TEST(AlembicWriter, MeshesWithUVsFaceSetsTagsAndTransformsReadBack)
	{
		const FMeshCase Cases[] = {
			{"plain uvs, uniform, animated", true, false, false, {0.0f, 0.5f, 1.0f}},
			{"indexed uvs, acyclic, held frames", true, true, true, {0.0f, 0.0f, 0.25f, 0.25f}},
			{"no uvs, one frame", false, false, false, {0.0f}},
		};
		// Seven corners; the indexed form shares value 1 between corners 1 and 4.
		const std::vector<V2f> CornerUVs = {V2f(0, 0), V2f(1, 0), V2f(1, 1), V2f(0, 1), V2f(1, 0), V2f(2, 0), V2f(1, 1)};
		const std::vector<V2f> UVValues = {V2f(0, 0), V2f(1, 0), V2f(1, 1), V2f(0, 1), V2f(2, 0)};
		const std::vector<std::uint32_t> UVIndices = {0, 1, 2, 3, 1, 4, 2};
		for (const FMeshCase& Case : Cases)
		{
			SCOPED_TRACE(Case.Name);
			const std::string FileName = scratchFile("Mesh");
			std::vector<double> Times;
			// Acyclic times are 0.1 times i squared plus 1, e.g. 1.0, 1.1, 1.4, 1.9 for four
			// frames; uniform times are 1 + i/24.
			for (std::size_t i = 0; i < Case.Lifts.size(); ++i)
			{
				Times.push_back(Case.bAcyclic ? 0.1 * double(i * i) + 1.0 : 1.0 + double(i) / 24.0);
			}
			{
				OArchive Archive(Alembic::AbcCoreOgawa::WriteArchive(), FileName);
				const TimeSampling Sampling = Case.bAcyclic
					? TimeSampling(TimeSamplingType(TimeSamplingType::kAcyclic), Times)
					: TimeSampling(1.0 / 24.0, Times.front());
				const std::uint32_t SamplingIndex = Archive.addTimeSampling(Sampling);

				// Transform, mesh and tag share one sampling, so their sample counts and times
				// line up with Times.
				OXform Xform(Archive.getTop(), "rig", SamplingIndex);
				OPolyMesh Mesh(Xform, "shape", SamplingIndex);
				OStringArrayProperty Tag(Mesh.getSchema().getArbGeomParams(), "material", SamplingIndex);
				for (std::size_t Frame = 0; Frame < Case.Lifts.size(); ++Frame)
				{
					XformSample Transform;
					XformOp Translate(kTranslateOperation, 0);
					Translate.setChannelValue(1, Case.Lifts[Frame]);
					Transform.addOp(Translate);
					Transform.addOp(XformOp(kRotateYOperation, 0));
					// Inherits alternates, true on even frames, and is checked frame by frame on
					// read.
					Transform.setInheritsXforms(Frame % 2 == 0);
					Xform.getSchema().set(Transform);

					const std::vector<V3f> Points = quadAndTrianglePoints(Case.Lifts[Frame]);
					OPolyMeshSchema::Sample Sample(P3fArraySample(Points.data(), Points.size()),
						Int32ArraySample(QuadAndTriangleIndices.data(), QuadAndTriangleIndices.size()),
						Int32ArraySample(QuadAndTriangleCounts.data(), QuadAndTriangleCounts.size()));
					// Value 2 is shared too, by corners 2 and 6, so the five values and seven
					// indices expand to CornerUVs.
					if (Case.bUVs && Case.bIndexedUVs)
					{
						Sample.setUVs(OV2fGeomParam::Sample(V2fArraySample(UVValues.data(), UVValues.size()),
							UInt32ArraySample(UVIndices.data(), UVIndices.size()), kFacevaryingScope));
					}
					else if (Case.bUVs)
					{
						Sample.setUVs(OV2fGeomParam::Sample(V2fArraySample(CornerUVs.data(), CornerUVs.size()), kFacevaryingScope));
					}
					Mesh.getSchema().set(Sample);
					Tag.set(std::vector<std::string>{"steel"});
				}
				// Created in reverse byte order: readers hand names back sorted.
				for (const char* Name : {"top", "bottom"})
				{
					OFaceSet FaceSet = Mesh.getSchema().createFaceSet(Name);
					// "top" takes face 0, the quad, and "bottom" takes face 1, the triangle.
					const std::vector<std::int32_t> Faces = {Name[0] == 't' ? 0 : 1};
					FaceSet.getSchema().set(OFaceSetSchema::Sample(Int32ArraySample(Faces.data(), Faces.size())));
				}
			}

			// Read back through the typed Abc layer rather than the core-abstract one the audit
			// uses.
			Alembic::Abc::IArchive Archive = Alembic::AbcCoreFactory::IFactory().getArchive(FileName);
			ASSERT_TRUE(Archive.valid());
			Alembic::Abc::IObject Rig = Archive.getTop().getChild("rig");
			ASSERT_TRUE(IXform::matches(Rig.getHeader()));
			IXform Xform(Rig, kWrapExisting);
			IPolyMesh Mesh(Rig.getChild("shape"), kWrapExisting);
			// Both counts must equal the frames written, held frames included.
			ASSERT_EQ(Mesh.getSchema().getNumSamples(), Case.Lifts.size());
			ASSERT_EQ(Xform.getSchema().getNumSamples(), Case.Lifts.size());
			const TimeSamplingPtr ReadSampling = Mesh.getSchema().getTimeSampling();
			ASSERT_TRUE(ReadSampling);
			EXPECT_EQ(ReadSampling->getTimeSamplingType().isAcyclic(), Case.bAcyclic);
			for (std::size_t Frame = 0; Frame < Case.Lifts.size(); ++Frame)
			{
				SCOPED_TRACE(testing::Message() << "frame " << Frame);
				EXPECT_DOUBLE_EQ(ReadSampling->getSampleTime(static_cast<index_t>(Frame)), Times[Frame]);
				const IPolyMeshSchema::Sample Read = Mesh.getSchema().getValue(Alembic::Abc::ISampleSelector(index_t(Frame)));
				const std::vector<V3f> Points = quadAndTrianglePoints(Case.Lifts[Frame]);
				EXPECT_EQ(std::vector<V3f>(Read.getPositions()->begin(), Read.getPositions()->end()), Points);
				EXPECT_EQ(std::vector<std::int32_t>(Read.getFaceIndices()->begin(), Read.getFaceIndices()->end()),
					QuadAndTriangleIndices);
				EXPECT_EQ(std::vector<std::int32_t>(Read.getFaceCounts()->begin(), Read.getFaceCounts()->end()),
					QuadAndTriangleCounts);
				EXPECT_EQ(Read.getSelfBounds().max, V3d(2, 1 + Case.Lifts[Frame], 0));

				const XformSample Transform = Xform.getSchema().getValue(Alembic::Abc::ISampleSelector(index_t(Frame)));
				EXPECT_EQ(Transform.getMatrix().translation(), V3d(0, Case.Lifts[Frame], 0));
				EXPECT_EQ(Xform.getSchema().getInheritsXforms(Alembic::Abc::ISampleSelector(index_t(Frame))), Frame % 2 == 0);
			}

			const IV2fGeomParam& UVs = Mesh.getSchema().getUVsParam();
			EXPECT_EQ(UVs.valid(), Case.bUVs);
			if (Case.bUVs)
			{
				EXPECT_EQ(UVs.isIndexed(), Case.bIndexedUVs);
				EXPECT_EQ(UVs.getScope(), kFacevaryingScope);
				IV2fGeomParam::Sample UVSample;
				// getIndexed yields indices for both UV forms, so expanding the values through
				// them must reproduce CornerUVs either way.
				UVs.getIndexed(UVSample);
				std::vector<V2f> Expanded;
				for (const std::uint32_t Index : *UVSample.getIndices())
				{
					Expanded.push_back((*UVSample.getVals())[Index]);
				}
				EXPECT_EQ(Expanded, CornerUVs);
			}

			std::vector<std::string> FaceSetNames;
			Mesh.getSchema().getFaceSetNames(FaceSetNames);
			EXPECT_EQ(FaceSetNames, (std::vector<std::string>{"bottom", "top"}));
			const IFaceSetSchema::Sample Top = Mesh.getSchema().getFaceSet("top").getSchema().getValue();
			EXPECT_EQ(std::vector<std::int32_t>(Top.getFaces()->begin(), Top.getFaces()->end()), std::vector<std::int32_t>{0});

			const Alembic::Abc::ICompoundProperty Arb = Mesh.getSchema().getArbGeomParams();
			ASSERT_TRUE(Arb.valid());
			ASSERT_TRUE(Alembic::Abc::IStringArrayProperty::matches(*Arb.getPropertyHeader("material")));
			const StringArraySamplePtr Tag = Alembic::Abc::IStringArrayProperty(Arb, "material").getValue();
			EXPECT_EQ(std::vector<std::string>(Tag->begin(), Tag->end()), std::vector<std::string>{"steel"});

			expectOwnHashesHold(FileName);
		}
	}

	// Rewrites a whole archive through the writer, sample by sample, as a tool converting caches would.
	struct FArchiveCopier
	{
		// Source is read and Target written. The copy keeps property order and child order, which
		// the later hash comparison depends on.
		AbcA::ArchiveReaderPtr Source;
		AbcA::ArchiveWriterPtr Target;

		// A null sampling maps to index 0. The rewrite test expects the table size to stay the
		// same, so adding a sampling equal to one already present must give back that entry's
		// index.
		std::uint32_t samplingIndex(const AbcA::TimeSamplingPtr& iSampling)
		{
			return iSampling ? Target->addTimeSampling(*iSampling) : 0;
		}

		// String types go through std::string or std::wstring buffers, since those values are
		// objects rather than raw bytes. Other types use a byte buffer of getNumBytes, which is
		// bytes per POD times extent.
		void copyScalar(AbcA::ScalarPropertyReader& iFrom, AbcA::ScalarPropertyWriter& iTo)
		{
			const AbcA::DataType& Type = iFrom.getHeader().getDataType();
			for (std::size_t i = 0; i < iFrom.getNumSamples(); ++i)
			{
				if (Type.getPod() == Alembic::Util::kStringPOD)
				{
					std::vector<std::string> Values(Type.getExtent());
					iFrom.getSample(static_cast<AbcA::index_t>(i), Values.data());
					iTo.setSample(Values.data());
				}
				else if (Type.getPod() == Alembic::Util::kWstringPOD)
				{
					std::vector<std::wstring> Values(Type.getExtent());
					iFrom.getSample(static_cast<AbcA::index_t>(i), Values.data());
					iTo.setSample(Values.data());
				}
				else
				{
					std::vector<std::uint8_t> Values(Type.getNumBytes());
					iFrom.getSample(static_cast<AbcA::index_t>(i), Values.data());
					iTo.setSample(Values.data());
				}
			}
		}

		// Recurses into compounds before moving on. Each target property is created with the
		// source's name, metadata, data type and sampling.
		void copyCompound(AbcA::CompoundPropertyReader& iFrom, AbcA::CompoundPropertyWriter& iTo)
		{
			for (std::size_t p = 0; p < iFrom.getNumProperties(); ++p)
			{
				const AbcA::PropertyHeader& Header = iFrom.getPropertyHeader(p);
				if (Header.isCompound())
				{
					copyCompound(*iFrom.getCompoundProperty(Header.getName()),
						*iTo.createCompoundProperty(Header.getName(), Header.getMetaData()));
				}
				else if (Header.isScalar())
				{
					copyScalar(*iFrom.getScalarProperty(Header.getName()),
						*iTo.createScalarProperty(Header.getName(), Header.getMetaData(), Header.getDataType(),
							samplingIndex(Header.getTimeSampling())));
				}
				else
				{
					const AbcA::ArrayPropertyReaderPtr From = iFrom.getArrayProperty(Header.getName());
					const AbcA::ArrayPropertyWriterPtr To = iTo.createArrayProperty(Header.getName(), Header.getMetaData(),
						Header.getDataType(), samplingIndex(Header.getTimeSampling()));
					for (std::size_t i = 0; i < From->getNumSamples(); ++i)
					{
						AbcA::ArraySamplePtr Sample;
						From->getSample(static_cast<AbcA::index_t>(i), Sample);
						// Each array sample is written as read, one target sample per source
						// sample.
						To->setSample(*Sample);
					}
				}
			}
		}

		// Properties are copied before children; each child is created from its name and metadata
		// alone.
		void copyObject(AbcA::ObjectReader& iFrom, AbcA::ObjectWriter& iTo)
		{
			copyCompound(*iFrom.getProperties(), *iTo.getProperties());
			for (std::size_t c = 0; c < iFrom.getNumChildren(); ++c)
			{
				const AbcA::ObjectReaderPtr Child = iFrom.getChild(c);
				copyObject(*Child, *iTo.createChild(AbcA::ObjectHeader(Child->getHeader().getName(), Child->getHeader().getMetaData())));
			}
		}
	};

	// Stored object hashes of two archives with the same objects, compared object by object.
	void compareStoredHashes(AbcA::ObjectReader& iExpected, AbcA::ObjectReader& iActual, std::vector<std::string>& oMismatches)
	{
		// Logs one line per object whose properties or children hash differ, then recurses by
		// child index. A differing child count stops the descent there, since the children can no
		// longer be paired.
		const std::string& Path = iExpected.getHeader().getFullName();
		if (iExpected.getPropertiesHash() != iActual.getPropertiesHash()
			|| iExpected.getChildrenHash() != iActual.getChildrenHash())
		{
			oMismatches.push_back(Path + ": stored " + iExpected.getPropertiesHash().str() + " "
				+ iExpected.getChildrenHash().str() + ", rewritten " + iActual.getPropertiesHash().str() + " "
				+ iActual.getChildrenHash().str());
		}
		if (iExpected.getNumChildren() != iActual.getNumChildren())
		{
			oMismatches.push_back(Path + ": child count differs");
			return;
		}
		for (std::size_t c = 0; c < iExpected.getNumChildren(); ++c)
		{
			compareStoredHashes(*iExpected.getChild(c), *iActual.getChild(c), oMismatches);
		}
	}

	// The real caches: their keys and hashes were written by the Alembic library itself.
	class AlembicWriterRealCacheHashes : public testing::TestWithParam<const char*>
	{
	};

	// Skips when the file is missing. Requiring more than one object shows the walk went below the
	// top.
	TEST_P(AlembicWriterRealCacheHashes, RecomputedKeysAndObjectHashesEqualStoredOnes)
	{
		const std::filesystem::path Folder = realCacheFolder();
		if (!std::filesystem::exists(Folder / GetParam()))
		{
			CORVANE_SKIP_WITHOUT(ETestResource::SharedTestData, Folder / GetParam() << " is absent");
		}
		const AbcA::ArchiveReaderPtr Archive = openForReading((Folder / GetParam()).string());
		ASSERT_TRUE(Archive);
		const FHashAudit Audit = auditHashes(Archive);
		EXPECT_GT(Audit.NumObjects, 1);
		EXPECT_TRUE(Audit.Mismatches.empty()) << joinLines(Audit.Mismatches);
	}

	// Copies the sampling table from index 1 in order, so every index matches the source's, index
	// 0 being the archive's default. It then copies the object tree. The closed copy must store
	// the same hashes and the same maximum sample count per sampling.
	TEST_P(AlembicWriterRealCacheHashes, RewrittenCacheStoresTheSameHashesAndSamplingTable)
	{
		const std::filesystem::path Folder = realCacheFolder();
		if (!std::filesystem::exists(Folder / GetParam()))
		{
			CORVANE_SKIP_WITHOUT(ETestResource::SharedTestData, Folder / GetParam() << " is absent");
		}
		const AbcA::ArchiveReaderPtr Source = openForReading((Folder / GetParam()).string());
		ASSERT_TRUE(Source);
		const std::string FileName = scratchFile("Rewritten_" + std::filesystem::path(GetParam()).stem().string());
		{
			// The call form of WriteArchive carries the source's archive metadata into the target.
			FArchiveCopier Copier{Source, Alembic::AbcCoreOgawa::WriteArchive()(FileName, Source->getMetaData())};
			for (std::size_t i = 1; i < Source->getNumTimeSamplings(); ++i)
			{
				Copier.Target->addTimeSampling(*Source->getTimeSampling(i));
			}
			Copier.copyObject(*Source->getTop(), *Copier.Target->getTop());
		}
		const AbcA::ArchiveReaderPtr Rewritten = openForReading(FileName);
		ASSERT_TRUE(Rewritten);
		std::vector<std::string> Mismatches;
		compareStoredHashes(*Source->getTop(), *Rewritten->getTop(), Mismatches);
		EXPECT_TRUE(Mismatches.empty()) << joinLines(Mismatches);
		// ASSERT before the loop so both tables can be indexed up to the source's count.
		ASSERT_EQ(Rewritten->getNumTimeSamplings(), Source->getNumTimeSamplings());
		for (std::size_t i = 0; i < Source->getNumTimeSamplings(); ++i)
		{
			EXPECT_EQ(Rewritten->getMaxNumSamplesForTimeSamplingIndex(i), Source->getMaxNumSamplesForTimeSamplingIndex(i))
				<< "time sampling " << i;
		}
	}

	INSTANTIATE_TEST_SUITE_P(RealCaches, AlembicWriterRealCacheHashes,
		testing::Values("DummyAlembic.abc", "camera_static_visibilityAnim_15_24fps.abc",
			"camera_xTranslate_visibilityAnim_15_24fps.abc", "camera_ztranslate_300f_24fps.abc",
			"cube_visibility_enabled.abc", "cubes_coloured.abc", "cubes_normals.abc", "deformingSubdTest.abc",
			"head_blender.abc", "mesh_static_visibilityAnim_15_24fps.abc", "mesh_xTranslate_visibilityAnim_15_24fps.abc",
			"pointcloudEmission_static_visibilityAnim_15_24fps.abc",
			"pointcloudEmission_xTranslate_visibilityAnim_15_24fps.abc", "rgba_grid.abc", "singleCurve.abc",
			"staticMeshTest.abc", "staticSubdTest.abc", "tri_weirdnormals_1f.abc",
			"triangleRigged_asymetricalVertexTransform_24fps_2f.abc", "trianglesNoWidth_noNormals_1f_24fps.abc",
			"twoTriangles_facesetOrder_1f_24fps.abc", "twoTris_twoFaceSets_1f_24fps.abc",
			"varTopo_bakedVelocity_0-1_30fps.abc", "variableTopoSubd.abc", "xform_static_visibilityAnim_15_24fps.abc",
			"xform_xTranslate_visibilityAnim_15_24fps.abc"),
		[](const testing::TestParamInfo<const char*>& Info) {
			// Test names allow only letters, digits and underscores. The last four characters,
			// .abc, are dropped and every other character becomes '_', e.g.
			// varTopo_bakedVelocity_0-1_30fps.abc gives varTopo_bakedVelocity_0_1_30fps.
			std::string Name = Info.param;
			Name = Name.substr(0, Name.size() - 4);
			for (char& Each : Name)
			{
				// The unsigned char cast keeps std::isalnum defined for bytes above 127.
				if (!std::isalnum(static_cast<unsigned char>(Each)))
				{
					Each = '_';
				}
			}
			return Name;
		});
} // namespace
