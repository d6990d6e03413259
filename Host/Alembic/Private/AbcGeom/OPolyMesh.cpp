/*
 * Writes a poly mesh schema sample by sample. The first set() must carry positions, face indices
 * and face counts, and it creates P, .faceIndices, .faceCounts and .selfBnds. Later samples may
 * leave any of these arrays empty to repeat the previous value. UV and normal params are made when
 * first supplied and padded with empty samples so their sample indices match NumSamples, which
 * counts set() calls. Face sets created from the mesh reuse its time sampling index.
 */
#include "Alembic/AbcGeom/OPolyMesh.h"

namespace Alembic::AbcGeom
{
	struct OPolyMeshSchema::FState
	{
		OCompoundProperty Compound;
		std::uint32_t TimeSamplingIndex = 0;
		OBox3dProperty SelfBounds;
		OP3fArrayProperty Positions;
		OInt32ArrayProperty FaceIndices;
		OInt32ArrayProperty FaceCounts;
		OV2fGeomParam UVs;
		ON3fGeomParam Normals;
		OCompoundProperty ArbGeomParams;
		OCompoundProperty UserProperties;
		std::size_t NumSamples = 0;
	};

	namespace
	{
		MetaData positionsMetaData()
		{
			MetaData Result;
			// P is tagged "vtx", which GetGeometryScope reads as vertex scope.
			Result.set("geoScope", "vtx");
			return Result;
		}

		// A parameter first seen after some samples gets empty samples for the frames it missed, so
		// its indices line up with the mesh's.
		template <class PARAM>
		void setGeomParam(PARAM& ioParam, const typename PARAM::Sample& iSample, const OCompoundProperty& iCompound,
			const char* iName, std::uint32_t iTimeSamplingIndex, std::size_t iSampleIndex)
		{
			// An invalid sample before the param exists writes nothing. UVs first given on the
			// fourth set() (iSampleIndex 3) get three empty samples and then the real one.
			if (!ioParam.valid())
			{
				if (!iSample.valid())
				{
					return;
				}
				ioParam = PARAM(iCompound, iName, iSample.isIndexed(), iSample.getScope(), 1, iTimeSamplingIndex);
				for (std::size_t i = 0; i < iSampleIndex; ++i)
				{
					ioParam.setEmpty();
				}
			}
			if (iSample.valid())
			{
				ioParam.set(iSample);
			}
			else
			{
				// Once the param exists, a sample without data repeats the previous value.
				ioParam.setFromPrevious();
			}
		}

		template <class PROPERTY, class SAMPLE>
		void setOrRepeat(PROPERTY& ioProperty, const SAMPLE& iSample)
		{
			// Only null data with size zero means repeat; any other sample, including an empty
			// array with non-null data, is written as given.
			if (iSample.getData() == nullptr && iSample.size() == 0)
			{
				ioProperty.setFromPrevious();
			}
			else
			{
				ioProperty.set(iSample);
			}
		}
	} // namespace

	OPolyMeshSchema::OPolyMeshSchema(const OCompoundProperty& iParent, const std::string& iName, std::uint32_t iTimeSamplingIndex)
		: m_state(std::make_shared<FState>())
	{
		m_state->Compound = OCompoundProperty(iParent, iName, SchemaCompoundMetaData(getSchemaTitle(), getSchemaBaseType()));
		m_state->TimeSamplingIndex = iTimeSamplingIndex;
		// Validates the index now rather than at the first sample.
		m_state->Compound.getTimeSampling(iTimeSamplingIndex);
	}

	std::size_t OPolyMeshSchema::getNumSamples() const
	{
		return m_state ? m_state->NumSamples : 0;
	}

	std::uint32_t OPolyMeshSchema::getTimeSamplingIndex() const
	{
		return m_state ? m_state->TimeSamplingIndex : 0;
	}

	void OPolyMeshSchema::set(const Sample& iSample)
	{
		if (!m_state)
		{
			ABC_THROW("Invalid OPolyMeshSchema");
		}
		FState& State = *m_state;
		// The first sample creates the four required properties; later samples only write to them.
		if (State.NumSamples == 0)
		{
			if (iSample.getPositions().getData() == nullptr || iSample.getFaceIndices().getData() == nullptr
				|| iSample.getFaceCounts().getData() == nullptr)
			{
				ABC_THROW("The first poly mesh sample needs positions, face indices and face counts");
			}
			State.SelfBounds = OBox3dProperty(State.Compound, ".selfBnds", State.TimeSamplingIndex);
			State.Positions = OP3fArrayProperty(State.Compound, "P", positionsMetaData(), State.TimeSamplingIndex);
			State.FaceIndices = OInt32ArrayProperty(State.Compound, ".faceIndices", State.TimeSamplingIndex);
			State.FaceCounts = OInt32ArrayProperty(State.Compound, ".faceCounts", State.TimeSamplingIndex);
		}

		// Bounds are chosen in three ways: empty bounds with positions are computed from the
		// points; non-empty bounds are used as given; and with neither, the previous bounds
		// repeat.
		if (iSample.getSelfBounds().isEmpty() && iSample.getPositions().getData() != nullptr)
		{
			State.SelfBounds.set(ComputeBounds(iSample.getPositions().get(), iSample.getPositions().size()));
		}
		else if (!iSample.getSelfBounds().isEmpty())
		{
			State.SelfBounds.set(iSample.getSelfBounds());
		}
		else
		{
			State.SelfBounds.setFromPrevious();
		}
		setOrRepeat(State.Positions, iSample.getPositions());
		setOrRepeat(State.FaceIndices, iSample.getFaceIndices());
		setOrRepeat(State.FaceCounts, iSample.getFaceCounts());
		setGeomParam(State.UVs, iSample.getUVs(), State.Compound, "uv", State.TimeSamplingIndex, State.NumSamples);
		setGeomParam(State.Normals, iSample.getNormals(), State.Compound, "N", State.TimeSamplingIndex, State.NumSamples);
		// The count is incremented after the writes, so setGeomParam received this sample's index
		// for its padding.
		++State.NumSamples;
	}

	OFaceSet OPolyMeshSchema::createFaceSet(const std::string& iName)
	{
		if (!m_state)
		{
			ABC_THROW("Invalid OPolyMeshSchema");
		}
		// The face set is made as a child object of the mesh's object and uses the mesh's time
		// sampling index.
		const OObject Mesh(m_state->Compound.getPtr()->getObject());
		return OFaceSet(Mesh, iName, m_state->TimeSamplingIndex);
	}

	OCompoundProperty OPolyMeshSchema::getArbGeomParams()
	{
		if (!m_state)
		{
			ABC_THROW("Invalid OPolyMeshSchema");
		}
		// Created once on first request; later calls return the same compound.
		if (!m_state->ArbGeomParams.valid())
		{
			m_state->ArbGeomParams = OCompoundProperty(m_state->Compound, ".arbGeomParams");
		}
		return m_state->ArbGeomParams;
	}

	OCompoundProperty OPolyMeshSchema::getUserProperties()
	{
		if (!m_state)
		{
			ABC_THROW("Invalid OPolyMeshSchema");
		}
		// Created once on first request; later calls return the same compound.
		if (!m_state->UserProperties.valid())
		{
			m_state->UserProperties = OCompoundProperty(m_state->Compound, ".userProperties");
		}
		return m_state->UserProperties;
	}
} // namespace Alembic::AbcGeom
