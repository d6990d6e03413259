/*
 * Reads transforms as an ordered list of ops. IXformSchema keeps the op codes and channel count,
 * reads the inherit flag from ".inherits", and reads channel values from m_scalarVals or
 * m_arrayVals. Its get rebuilds an XformSample made of XformOps whose channels are filled from
 * those values. XformSample::getMatrix then composes them.
 */
#pragma once

#include "Alembic/AbcGeom/Foundation.h"

#include <vector>

namespace Alembic::AbcGeom
{
	enum XformOperationType
	{
		kScaleOperation = 0,
		kTranslateOperation = 1,
		kRotateOperation = 2,
		kMatrixOperation = 3,
		kRotateXOperation = 4,
		kRotateYOperation = 5,
		kRotateZOperation = 6
	};

	class ALEMBIC_API XformOp
	{
	public:
		XformOp() = default;
		XformOp(XformOperationType iType, std::uint8_t iHint);
		// Throws for an unknown op type.
		explicit XformOp(std::uint8_t iEncodedOp);

		XformOperationType getType() const { return m_type; }
		std::uint8_t getHint() const { return m_hint; }
		// The type goes in the high four bits and the hint in the low four; rotate (2) with hint 1
		// encodes as 0x21, which is 33.
		std::uint8_t getOpEncoding() const { return static_cast<std::uint8_t>((m_type << 4) | (m_hint & 0xF)); }
		std::size_t getNumChannels() const { return m_channels.size(); }
		double getChannelValue(std::size_t i) const { return m_channels.at(i); }
		// Channel access goes through at(), so an index past the op's channels throws
		// std::out_of_range.
		void setChannelValue(std::size_t i, double iValue) { m_channels.at(i) = iValue; }
		// This op alone, in Imath's row-vector layout.
		M44d getMatrix() const;

	private:
		// A default op is a translate with no channels.
		XformOperationType m_type = kTranslateOperation;
		std::uint8_t m_hint = 0;
		std::vector<double> m_channels;
	};

	class ALEMBIC_API XformSample
	{
	public:
		std::size_t getNumOps() const { return m_ops.size(); }
		const XformOp& getOp(std::size_t i) const { return m_ops.at(i); }
		void addOp(const XformOp& iOp) { m_ops.push_back(iOp); }
		bool getInheritsXforms() const { return m_inherits; }
		void setInheritsXforms(bool iInherits) { m_inherits = iInherits; }
		// The local matrix: ops composed in order, the last op applied to a point first.
		M44d getMatrix() const;

	private:
		std::vector<XformOp> m_ops;
		// Inheriting the parent's transform is the default.
		bool m_inherits = true;
	};

	class ALEMBIC_API IXformSchema : public ISchemaBase
	{
	public:
		IXformSchema() = default;
		IXformSchema(const ICompoundProperty& iParent, const std::string& iName);

		static const char* getSchemaTitle() { return "AbcGeom_Xform_v3"; }
		static const char* getDefaultSchemaName() { return ".xform"; }

		// Those of ".inherits": 0 samples without it.
		std::size_t getNumSamples() const { return m_inherits.getNumSamples(); }
		TimeSamplingPtr getTimeSampling() const;
		bool isConstant() const;
		std::size_t getNumOps() const { return m_opCodes.size(); }
		bool getInheritsXforms(const ISampleSelector& iSS = ISampleSelector()) const;

		void get(XformSample& oSample, const ISampleSelector& iSS = ISampleSelector()) const;
		XformSample getValue(const ISampleSelector& iSS = ISampleSelector()) const
		{
			XformSample Result;
			get(Result, iSS);
			return Result;
		}

	private:
		IBoolProperty m_inherits;
		IScalarProperty m_scalarVals;
		IDoubleArrayProperty m_arrayVals;
		std::vector<std::uint8_t> m_opCodes;
		std::size_t m_numChannels = 0;
	};

	using IXform = ISchemaObject<IXformSchema>;
} // namespace Alembic::AbcGeom
