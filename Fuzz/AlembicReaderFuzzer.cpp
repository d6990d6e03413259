// An Alembic cache as a hostile user hands it to the cook: first everything the library can be asked
// for (every object, property and sample, the mesh and transform schemas), then the plug-in's cage
// reader. A refusal is an exception of the library's own type or the reader's error text; anything
// else (another exception, a sanitizer report, a hang, memory out of bounds) is a finding.
#include "FuzzInputFile.h"
#include "SubdivAlembicReader.h"

#include "Alembic/AbcCoreFactory/All.h"
#include "Alembic/AbcGeom/All.h"

#include <string>
#include <vector>

namespace
{
	using namespace Alembic::AbcGeom;

	/**
	 * Samples read per property: enough to reach every way a sample is stored, few enough that a count
	 * the file claims in the millions does not stall the run on reads that each succeed.
	 */
	constexpr std::size_t MaxSamplesRead = 16;

	std::size_t SamplesToRead(std::size_t NumSamples)
	{
		return NumSamples < MaxSamplesRead ? NumSamples : MaxSamplesRead;
	}

	void ReadProperties(const ICompoundProperty& iCompound)
	{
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
				for (std::size_t s = 0; s < SamplesToRead(Array.getNumSamples()); ++s)
				{
					Alembic::AbcCoreAbstract::ArraySamplePtr Sample;
					Array.get(Sample, ISampleSelector(index_t(s)));
				}
			}
			else
			{
				const IScalarProperty Scalar(iCompound, Header.getName());
				const Alembic::AbcCoreAbstract::DataType Type = Header.getDataType();
				for (std::size_t s = 0; s < SamplesToRead(Scalar.getNumSamples()); ++s)
				{
					std::vector<std::string> Strings(Type.getExtent());
					std::vector<std::wstring> Wide(Type.getExtent());
					std::vector<std::uint8_t> Plain(Type.getNumBytes());
					void* Into = Type.getPod() == kStringPOD ? static_cast<void*>(Strings.data())
						: Type.getPod() == kWstringPOD       ? static_cast<void*>(Wide.data())
															 : static_cast<void*>(Plain.data());
					Scalar.get(Into, ISampleSelector(index_t(s)));
				}
			}
		}
	}

	void ReadObject(const IObject& iObject)
	{
		ReadProperties(iObject.getProperties());
		if (IPolyMesh::matches(iObject.getHeader()))
		{
			const IPolyMesh Mesh(iObject, kWrapExisting);
			const IPolyMeshSchema& Schema = Mesh.getSchema();
			for (std::size_t s = 0; s < SamplesToRead(Schema.getNumSamples()); ++s)
			{
				Schema.getValue(ISampleSelector(index_t(s)));
			}
		}
		if (IXform::matches(iObject.getHeader()))
		{
			const IXform Xform(iObject, kWrapExisting);
			const IXformSchema& Schema = Xform.getSchema();
			for (std::size_t s = 0; s < SamplesToRead(Schema.getNumSamples()); ++s)
			{
				Schema.getValue(ISampleSelector(index_t(s)));
			}
		}
		for (std::size_t i = 0; i < iObject.getNumChildren(); ++i)
		{
			ReadObject(iObject.getChild(i));
		}
	}

	void ReadThroughTheLibrary(const std::string& Path)
	{
		try
		{
			const IArchive Archive = Alembic::AbcCoreFactory::IFactory().getArchive(Path);
			if (Archive.valid())
			{
				ReadObject(Archive.getTop());
			}
		}
		catch (const Alembic::Util::Exception&)
		{
			// The library's refusal of a malformed archive.
		}
	}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
	const std::string Path = FuzzInputFile::Write("input.abc", Data, Size);
	ReadThroughTheLibrary(Path);
	FSubdivCage Cage;
	FSubdivAlembicMeta Meta;
	FString Error;
	FSubdivAlembicReader::ReadCage(FString(UTF8_TO_TCHAR(Path.c_str())), Cage, Meta, Error);
	return 0;
}
