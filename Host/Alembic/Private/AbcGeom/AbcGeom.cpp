/*
 * Reads geometry schemas from compound properties: geometry scope and schema matching from
 * metadata, face sets, poly and subdivision meshes, and transforms. The schema constructors look
 * up property headers and bind only the properties that are present, leaving the rest invalid. The
 * get methods then throw for required properties that are missing and fill optional ones with null
 * or default values. Transforms are decoded from a .ops list of one-byte codes whose channel
 * counts add up to the length of each .vals sample. IXformSchema::get() splits that sample back
 * into XformOps in op order, and XformSample::getMatrix composes their matrices.
 */
#include "Alembic/AbcGeom/All.h"

#include <algorithm>
#include <cmath>

namespace Alembic::AbcGeom
{
	// A missing key reads as an empty string and counts as constant scope; any code other than the
	// five listed gives kUnknownScope.
	GeometryScope GetGeometryScope(const MetaData& iMetaData)
	{
		const std::string Scope = iMetaData.get("geoScope");
		if (Scope.empty() || Scope == "con")
		{
			return kConstantScope;
		}
		if (Scope == "uni")
		{
			return kUniformScope;
		}
		if (Scope == "var")
		{
			return kVaryingScope;
		}
		if (Scope == "vtx")
		{
			return kVertexScope;
		}
		if (Scope == "fvr")
		{
			return kFacevaryingScope;
		}
		return kUnknownScope;
	}

	// With kNoMatching anything matches. Any other mode compares "schemaObjTitle" when present,
	// which must equal "<title>:<default name>" (title "T" and name "d" need "T:d"). Otherwise the
	// "schema" key must equal the title exactly.
	bool MatchesSchema(const MetaData& iMetaData, const char* iSchemaTitle, const char* iDefaultName,
		SchemaInterpMatching iMatching)
	{
		if (iMatching == kNoMatching)
		{
			return true;
		}
		const std::string ObjTitle = iMetaData.get("schemaObjTitle");
		if (!ObjTitle.empty())
		{
			return ObjTitle == std::string(iSchemaTitle) + ":" + iDefaultName;
		}
		return iMetaData.get("schema") == iSchemaTitle;
	}

	ISchemaBase::ISchemaBase(const ICompoundProperty& iParent, const std::string& iName, const char* iSchemaTitle)
		: ICompoundProperty(iParent, iName)
	{
		// A compound with no schema key is accepted; only a different, non-empty schema throws.
		const std::string Schema = getMetaData().get("schema");
		if (!Schema.empty() && Schema != iSchemaTitle)
		{
			ABC_THROW("Compound \"" << iName << "\" holds schema " << Schema << ", not " << iSchemaTitle);
		}
	}

	ICompoundProperty ISchemaBase::optionalCompound(const std::string& iName) const
	{
		const PropertyHeader* Header = getPropertyHeader(iName);
		// Returns an invalid compound rather than throwing when the name is absent or names a
		// property that is not a compound.
		return Header && Header->isCompound() ? ICompoundProperty(*this, iName) : ICompoundProperty();
	}

	IFaceSetSchema::IFaceSetSchema(const ICompoundProperty& iParent, const std::string& iName)
		: ISchemaBase(iParent, iName, getSchemaTitle())
	{
		if (getPropertyHeader(".faces"))
		{
			m_faces = IInt32ArrayProperty(*this, ".faces");
		}
	}

	void IFaceSetSchema::get(Sample& oSample, const ISampleSelector& iSS) const
	{
		// The check is made here rather than in the constructor, so a face set without .faces can
		// still be opened.
		if (!m_faces.valid())
		{
			ABC_THROW("Face set " << getObject().getFullName() << " has no .faces property");
		}
		oSample.m_faces = m_faces.getValue(iSS);
	}

	IMeshSchemaBase::IMeshSchemaBase(const ICompoundProperty& iParent, const std::string& iName, const char* iSchemaTitle)
		: ISchemaBase(iParent, iName, iSchemaTitle)
	{
		// Missing arrays are reported when a sample is read, as the library does.
		if (getPropertyHeader("P"))
		{
			m_positions = IP3fArrayProperty(*this, "P");
		}
		if (getPropertyHeader(".faceIndices"))
		{
			m_faceIndices = IInt32ArrayProperty(*this, ".faceIndices");
		}
		if (getPropertyHeader(".faceCounts"))
		{
			m_faceCounts = IInt32ArrayProperty(*this, ".faceCounts");
		}
		if (getPropertyHeader(".velocities"))
		{
			m_velocities = IV3fArrayProperty(*this, ".velocities");
		}
		const PropertyHeader* Bounds = getPropertyHeader(".selfBnds");
		// .selfBnds is bound only when its header has the box type; otherwise m_selfBounds stays
		// invalid and get() returns a default Box3d.
		if (Bounds && IBox3dProperty::matches(*Bounds, kNoMatching))
		{
			m_selfBounds = IBox3dProperty(*this, ".selfBnds");
		}
		if (getPropertyHeader("uv"))
		{
			m_uvs = IV2fGeomParam(*this, "uv");
		}
	}

	MeshTopologyVariance IMeshSchemaBase::getTopologyVariance() const
	{
		// Missing face arrays count as constant. Varying faces give heterogeneous topology. With
		// fixed faces the result is constant only if P is missing or constant; otherwise it is
		// homogeneous, where points move and connectivity stays fixed.
		const bool FacesConstant = (!m_faceIndices.valid() || m_faceIndices.isConstant())
			&& (!m_faceCounts.valid() || m_faceCounts.isConstant());
		if (!FacesConstant)
		{
			return kHeterogenousTopology;
		}
		return !m_positions.valid() || m_positions.isConstant() ? kConstantTopology : kHomogenousTopology;
	}

	void IMeshSchemaBase::get(Sample& oSample, const ISampleSelector& iSS) const
	{
		const std::string Where = getObject().getFullName();
		// The three required arrays are checked in this order, so the message names the first one
		// missing.
		if (!m_positions.valid())
		{
			ABC_THROW("Mesh " << Where << " has no P property");
		}
		if (!m_faceIndices.valid())
		{
			ABC_THROW("Mesh " << Where << " has no .faceIndices property");
		}
		if (!m_faceCounts.valid())
		{
			ABC_THROW("Mesh " << Where << " has no .faceCounts property");
		}
		oSample.m_positions = m_positions.getValue(iSS);
		oSample.m_faceIndices = m_faceIndices.getValue(iSS);
		oSample.m_faceCounts = m_faceCounts.getValue(iSS);
		// The optional arrays come back as null velocities or a default Box3d when the property is
		// absent or has no samples.
		oSample.m_velocities = m_velocities.valid() && m_velocities.getNumSamples() > 0 ? m_velocities.getValue(iSS)
																						: nullptr;
		oSample.m_selfBounds = m_selfBounds.valid() && m_selfBounds.getNumSamples() > 0 ? m_selfBounds.getValue(iSS)
																						: Box3d();
	}

	void IMeshSchemaBase::getFaceSetNames(std::vector<std::string>& oNames) const
	{
		// The vector is cleared first so names from an earlier call never remain. Only children
		// whose header matches IFaceSet are listed, and they are sorted by name.
		oNames.clear();
		const IObject Object = getObject();
		for (std::size_t i = 0; i < Object.getNumChildren(); ++i)
		{
			const ObjectHeader& Header = Object.getChildHeader(i);
			if (IFaceSet::matches(Header))
			{
				oNames.push_back(Header.getName());
			}
		}
		std::sort(oNames.begin(), oNames.end());
	}

	bool IMeshSchemaBase::hasFaceSet(const std::string& iName) const
	{
		const ObjectHeader* Header = getObject().getChildHeader(iName);
		return Header && IFaceSet::matches(*Header);
	}

	IFaceSet IMeshSchemaBase::getFaceSet(const std::string& iName) const
	{
		// An unknown name throws instead of returning an invalid face set.
		if (!hasFaceSet(iName))
		{
			ABC_THROW("Mesh " << getObject().getFullName() << " has no face set \"" << iName << "\"");
		}
		return IFaceSet(getObject(), iName);
	}

	IPolyMeshSchema::IPolyMeshSchema(const ICompoundProperty& iParent, const std::string& iName)
		: IMeshSchemaBase(iParent, iName, getSchemaTitle())
	{
		// N is optional and left invalid when absent.
		if (getPropertyHeader("N"))
		{
			m_normals = IN3fGeomParam(*this, "N");
		}
	}

	// Binds nothing beyond the mesh arrays that IMeshSchemaBase already looks up.
	ISubDSchema::ISubDSchema(const ICompoundProperty& iParent, const std::string& iName)
		: IMeshSchemaBase(iParent, iName, getSchemaTitle())
	{
	}

	namespace
	{
		// Number of doubles an op carries: 3 for scale or translate, 4 for axis-angle rotate
		// (axis, then angle), 16 for a matrix, and 1 for every other type, such as the single-axis
		// rotations.
		std::size_t channelCount(XformOperationType iType)
		{
			switch (iType)
			{
			case kScaleOperation:
			case kTranslateOperation:
				return 3;
			case kRotateOperation:
				return 4;
			case kMatrixOperation:
				return 16;
			default:
				return 1;
			}
		}

		double defaultChannel(XformOperationType iType, std::size_t i)
		{
			if (iType == kScaleOperation)
			{
				return 1.0;
			}
			if (iType == kMatrixOperation)
			{
				// i % 5 == 0 picks indices 0, 5, 10 and 15, the diagonal of a row-major 4x4, so
				// the default matrix is the identity.
				return i % 5 == 0 ? 1.0 : 0.0;
			}
			return 0.0;
		}
	} // namespace

	XformOp::XformOp(XformOperationType iType, std::uint8_t iHint)
		: m_type(iType), m_hint(iHint)
	{
		// Each channel starts at its default, so a fresh op of any type leaves points unchanged;
		// for rotate, the zero axis is treated as no rotation in getMatrix.
		m_channels.resize(channelCount(iType));
		for (std::size_t i = 0; i < m_channels.size(); ++i)
		{
			m_channels[i] = defaultChannel(iType, i);
		}
	}

	XformOp::XformOp(std::uint8_t iEncodedOp)
	{
		// The high four bits hold the type and the low four the hint, so 0x21 decodes to type 2
		// with hint 1. Codes whose type is above kRotateZOperation throw.
		const unsigned Type = iEncodedOp >> 4;
		if (Type > kRotateZOperation)
		{
			ABC_THROW("Unknown transform operation code " << unsigned(iEncodedOp));
		}
		*this = XformOp(static_cast<XformOperationType>(Type), static_cast<std::uint8_t>(iEncodedOp & 0xF));
	}

	M44d XformOp::getMatrix() const
	{
		M44d Result;
		switch (m_type)
		{
		case kScaleOperation:
			Result.setScale(V3d(m_channels[0], m_channels[1], m_channels[2]));
			break;
		case kTranslateOperation:
			Result.setTranslation(V3d(m_channels[0], m_channels[1], m_channels[2]));
			break;
		case kMatrixOperation:
			for (int r = 0; r < 4; ++r)
			{
				for (int c = 0; c < 4; ++c)
				{
					// Channel 4*r + c goes to row r, column c, so channels 0 to 3 fill the first
					// row.
					Result[r][c] = m_channels[static_cast<std::size_t>(4 * r + c)];
				}
			}
			break;
		default:
		{
			// This branch handles all rotations. The X axis is the fallback for the single-axis X
			// case. Axis-angle rotate reads its axis from channels 0 to 2 and its angle from
			// channel 3; single-axis rotations use channel 0.
			V3d Axis(1, 0, 0);
			double Angle = m_channels[0];
			if (m_type == kRotateOperation)
			{
				Axis = V3d(m_channels[0], m_channels[1], m_channels[2]);
				Angle = m_channels[3];
			}
			else if (m_type == kRotateYOperation)
			{
				Axis = V3d(0, 1, 0);
			}
			else if (m_type == kRotateZOperation)
			{
				Axis = V3d(0, 0, 1);
			}
			// A zero axis would degenerate the matrix; it means no rotation.
			if (Axis.length() > 0.0)
			{
				// Angles are stored in degrees: 90 becomes pi/2.
				Result.setAxisAngle(Axis.normalized(), Angle * M_PI / 180.0);
			}
			break;
		}
		}
		return Result;
	}

	M44d XformSample::getMatrix() const
	{
		// Starts from the identity, and each op's matrix multiplies on the left of the product so
		// far: ops [A, B, C] give C*B*A. An empty op list yields the identity.
		M44d Result;
		for (const XformOp& Op : m_ops)
		{
			Result = Op.getMatrix() * Result;
		}
		return Result;
	}

	IXformSchema::IXformSchema(const ICompoundProperty& iParent, const std::string& iName)
		: ISchemaBase(iParent, iName, getSchemaTitle())
	{
		// .inherits is used only when it is a scalar property; otherwise inherits defaults to true
		// on read.
		if (const PropertyHeader* Header = getPropertyHeader(".inherits"); Header && Header->isScalar())
		{
			m_inherits = IBoolProperty(*this, ".inherits");
		}
		if (const PropertyHeader* Header = getPropertyHeader(".ops"))
		{
			// One uint8 per op: the extent is the number of ops, not 1.
			if (!Header->isScalar() || Header->getDataType().getPod() != kUint8POD)
			{
				ABC_THROW("Transform " << getObject().getFullName() << " stores .ops with the wrong type");
			}
			const IScalarProperty Ops(*this, ".ops");
			if (Ops.getNumSamples() > 0)
			{
				// The scalar's extent is the op count, and only sample 0 is read because one op
				// list serves every sample. With no samples, m_opCodes stays empty.
				m_opCodes.resize(Ops.getDataType().getExtent());
				Ops.get(m_opCodes.data(), ISampleSelector(index_t(0)));
			}
		}
		for (std::uint8_t Code : m_opCodes)
		{
			// Channel counts are summed, so translate then rotate gives 3 + 4 = 7. Decoding each
			// code here also makes unknown codes throw at open time.
			m_numChannels += XformOp(Code).getNumChannels();
		}
		if (const PropertyHeader* Header = getPropertyHeader(".vals"))
		{
			// Both the scalar and the array form of .vals must hold float64 values.
			if (Header->getDataType().getPod() != kFloat64POD)
			{
				ABC_THROW("Transform " << getObject().getFullName() << " stores .vals as "
									   << PODName(Header->getDataType().getPod()));
			}
			if (Header->isScalar())
			{
				m_scalarVals = IScalarProperty(*this, ".vals");
				// The extent of a scalar .vals is checked against the channel sum now; an array's
				// length is checked per sample in get().
				if (Header->getDataType().getExtent() != m_numChannels)
				{
					ABC_THROW("Transform " << getObject().getFullName() << " has " << int(Header->getDataType().getExtent())
										   << " values for " << m_numChannels << " channels");
				}
			}
			else if (Header->isArray())
			{
				m_arrayVals = IDoubleArrayProperty(*this, ".vals");
			}
		}
		else if (m_numChannels > 0)
		{
			// Ops without .vals throw, but a transform with neither ops nor values opens as an
			// empty transform.
			ABC_THROW("Transform " << getObject().getFullName() << " has operations but no .vals");
		}
	}

	TimeSamplingPtr IXformSchema::getTimeSampling() const
	{
		// The time sampling comes from .inherits; without it, the archive's sampling 0 is used.
		if (m_inherits.valid())
		{
			return m_inherits.getTimeSampling();
		}
		return getObject().getArchive().getTimeSampling(0);
	}

	bool IXformSchema::isConstant() const
	{
		// Constant only when every bound property is either missing or constant.
		return (!m_inherits.valid() || m_inherits.isConstant()) && (!m_scalarVals.valid() || m_scalarVals.isConstant())
			&& (!m_arrayVals.valid() || m_arrayVals.isConstant());
	}

	bool IXformSchema::getInheritsXforms(const ISampleSelector& iSS) const
	{
		// Inherits defaults to true when .inherits is absent or has no samples.
		return !m_inherits.valid() || m_inherits.getNumSamples() == 0 || m_inherits.getValue(iSS);
	}

	void IXformSchema::get(XformSample& oSample, const ISampleSelector& iSS) const
	{
		// The sample is reset first so ops from an earlier read do not accumulate.
		oSample = XformSample();
		oSample.setInheritsXforms(getInheritsXforms(iSS));
		std::vector<double> Channels(m_numChannels);
		// The scalar form is preferred. When neither form has samples, Channels stays all zero and
		// every op gets 0.0 in each channel.
		if (m_scalarVals.valid() && m_scalarVals.getNumSamples() > 0 && m_numChannels > 0)
		{
			m_scalarVals.get(Channels.data(), iSS);
		}
		else if (m_arrayVals.valid() && m_arrayVals.getNumSamples() > 0)
		{
			const DoubleArraySamplePtr Values = m_arrayVals.getValue(iSS);
			// The array length must equal the channel sum, for example 7 for translate plus
			// rotate.
			if (Values->size() != m_numChannels)
			{
				ABC_THROW("Transform " << getObject().getFullName() << " has " << Values->size() << " values for "
									   << m_numChannels << " channels");
			}
			std::copy(Values->begin(), Values->end(), Channels.begin());
		}
		// Next walks Channels in op order; it ends at m_numChannels because each code decodes to
		// the same channel count as in the constructor.
		std::size_t Next = 0;
		for (std::uint8_t Code : m_opCodes)
		{
			XformOp Op(Code);
			for (std::size_t i = 0; i < Op.getNumChannels(); ++i)
			{
				Op.setChannelValue(i, Channels[Next++]);
			}
			oSample.addOp(Op);
		}
	}
} // namespace Alembic::AbcGeom
