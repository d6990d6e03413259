/*
 * Opens every file in the test data's malformed folder and reads everything it can reach. Each
 * file must be refused by an Alembic exception with a clear message, without peak memory passing a
 * bound tied to the file's size. Refusal drives the reading through ReadEverything and
 * ReadProperties and turns the outcome into a message string. ReadBytes, Patched and WriteTemp
 * build a damaged copy of a valid file for the last test.
 */
#include "AlembicTestSupport.h"
#include "AllocationWatch.h"

#include <fstream>
#include <iterator>

using namespace Alembic::AbcGeom;

namespace
{
	void ReadProperties(const ICompoundProperty& iCompound)
	{
		// Recurses into compound properties and reads every sample of every leaf, so a fault
		// anywhere in the tree is reached.
		for (std::size_t i = 0; i < iCompound.getNumProperties(); ++i)
		{
			const PropertyHeader& Header = iCompound.getPropertyHeader(i);
			if (Header.isCompound())
			{
				ReadProperties(ICompoundProperty(iCompound, Header.getName()));
			}
			else if (Header.isArray())
			{
				const IArrayProperty Array(iCompound, Header.getName());
				for (std::size_t s = 0; s < Array.getNumSamples(); ++s)
				{
					Alembic::AbcCoreAbstract::ArraySamplePtr Sample;
					Array.get(Sample, ISampleSelector(index_t(s)));
				}
			}
			else
			{
				const IScalarProperty Scalar(iCompound, Header.getName());
				const std::size_t Bytes = Header.getDataType().getNumBytes();
				for (std::size_t s = 0; s < Scalar.getNumSamples(); ++s)
				{
					std::vector<std::string> Strings(Header.getDataType().getExtent());
					std::vector<std::wstring> Wide(Header.getDataType().getExtent());
					std::vector<std::uint8_t> Plain(Bytes);
					// Each scalar sample is read into a buffer of the matching kind: extent-many
					// strings or wide strings for string types, and otherwise getNumBytes raw
					// bytes.
					void* Into = Header.getDataType().getPod() == kStringPOD ? static_cast<void*>(Strings.data())
						: Header.getDataType().getPod() == kWstringPOD       ? static_cast<void*>(Wide.data())
																			 : static_cast<void*>(Plain.data());
					Scalar.get(Into, ISampleSelector(index_t(s)));
				}
			}
		}
	}

	// Everything a client could touch: objects, properties, every sample, mesh samples.
	void ReadEverything(const IObject& iObject)
	{
		ReadProperties(iObject.getProperties());
		if (IPolyMesh::matches(iObject.getHeader()))
		{
			// Reading through the schema exercises mesh and transform decoding beyond the raw
			// properties.
			IPolyMesh(iObject, kWrapExisting).getSchema().getValue();
		}
		if (IXform::matches(iObject.getHeader()))
		{
			IXform(iObject, kWrapExisting).getSchema().getValue();
		}
		for (std::size_t i = 0; i < iObject.getNumChildren(); ++i)
		{
			ReadEverything(iObject.getChild(i));
		}
	}

	// An empty result means the file was not refused: either the archive opened invalid, or
	// everything was read without an exception. Only Alembic::Util::Exception counts as a refusal.
	std::string Refusal(const std::filesystem::path& iPath)
	{
		try
		{
			const IArchive Archive = AlembicTest::Open(iPath);
			if (!Archive.valid())
			{
				return "";
			}
			ReadEverything(Archive.getTop());
		}
		catch (const Alembic::Util::Exception& Error)
		{
			return Error.what();
		}
		return "";
	}

	std::vector<std::uint8_t> ReadBytes(const std::filesystem::path& iPath)
	{
		std::ifstream In(iPath, std::ios::binary);
		return {std::istreambuf_iterator<char>(In), std::istreambuf_iterator<char>()};
	}

	std::filesystem::path WriteTemp(const std::string& iName, const std::vector<std::uint8_t>& iBytes)
	{
		const std::filesystem::path Path = std::filesystem::temp_directory_path() / iName;
		std::ofstream(Path, std::ios::binary)
			.write(reinterpret_cast<const char*>(iBytes.data()), static_cast<std::streamsize>(iBytes.size()));
		return Path;
	}

	// Replaces the one occurrence of iFind; the test fails when it is not exactly one.
	std::vector<std::uint8_t> Patched(std::vector<std::uint8_t> iBytes, const std::vector<std::uint8_t>& iFind,
		const std::vector<std::uint8_t>& iReplace)
	{
		// Zero matches or several fail the test. The buffer keeps its length, with iReplace copied
		// over the match.
		auto Found = std::search(iBytes.begin(), iBytes.end(), iFind.begin(), iFind.end());
		EXPECT_NE(Found, iBytes.end());
		if (Found != iBytes.end())
		{
			EXPECT_EQ(std::search(Found + 1, iBytes.end(), iFind.begin(), iFind.end()), iBytes.end());
			std::copy(iReplace.begin(), iReplace.end(), Found);
		}
		return iBytes;
	}
} // namespace

TEST(AlembicMalformed, EveryFileIsRefusedWithAClearMessageWithinBoundedMemory)
{
	ALEMBIC_REQUIRE_TESTDATA(Dir);
	std::size_t Files = 0;
	for (const auto& Entry : std::filesystem::directory_iterator(Dir / "malformed"))
	{
		// Constructed before Refusal so its peak covers opening and reading. The bound below
		// allows 64 bytes per file byte plus 1 MiB, so a 1,024-byte file may peak at 65,536 +
		// 1,048,576 bytes.
		const FAllocationWatch Watch;
		const std::string Message = Refusal(Entry.path());
		// More than 10 characters, so an empty or near-empty message counts as not refused.
		EXPECT_GT(Message.size(), 10u) << Entry.path().filename() << " was not refused";
		// Claimed dimensions, counts and offsets never size memory beyond what the file's bytes can hold.
		EXPECT_LE(Watch.GetPeakBytes(), static_cast<int64_t>(64 * Entry.file_size()) + (1 << 20))
			<< Entry.path().filename() << " of " << Entry.file_size() << " bytes";
		++Files;
	}
	// A missing or emptied folder cannot pass without checking anything: at least 45 files must be
	// read.
	EXPECT_GE(Files, 45u);
}

TEST(AlembicMalformed, RefusalsNameTheFault)
{
	ALEMBIC_REQUIRE_TESTDATA(Dir);
	const std::pair<const char*, const char*> Cases[] = {
		{"hdf5_cube.abc", "HDF5 Alembic not supported"},
		{"badver.abc", "version"},
		{"issue283.abc", "claims 0 children"},
	};
	for (const auto& [File, Text] : Cases)
	{
		// The file is refused a second time only to print the message when the check fails.
		EXPECT_NE(Refusal(Dir / "malformed" / File).find(Text), std::string::npos)
			<< File << ": " << Refusal(Dir / "malformed" / File);
	}
}

TEST(AlembicMalformed, MeshWithoutPositionsThrowsOnRead)
{
	ALEMBIC_REQUIRE_TESTDATA(Dir);
	// The "P" header of the mesh (array, f32 x 3, metadata 3, one sample, name length 1) renamed to "Q".
	const std::filesystem::path Path = WriteTemp("AlembicMalformedTest_noP.abc",
		Patched(ReadBytes(Dir / "twoTris_twoFaceSets_1f_24fps.abc"), {0xa2, 0x38, 0x30, 0x00, 0x01, 0x01, 'P'},
			{0xa2, 0x38, 0x30, 0x00, 0x01, 0x01, 'Q'}));
	const std::string Message = Refusal(Path);
	// Removed before the check so that a failure leaves no temporary file behind.
	std::filesystem::remove(Path);
	EXPECT_NE(Message.find("no P property"), std::string::npos) << Message;
}
