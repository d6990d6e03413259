/*
 * Reads a face set. The schema wraps one int32 array property of face numbers, and get fills a
 * Sample with a shared pointer to that frame's array. IFaceSet pairs the schema with its object
 * through ISchemaObject, which checks the object's metadata before building the schema from
 * ".faceset".
 */
#pragma once

#include "Alembic/AbcGeom/Foundation.h"

namespace Alembic::AbcGeom
{
	class ALEMBIC_API IFaceSetSchema : public ISchemaBase
	{
	public:
		class Sample
		{
		public:
			const Int32ArraySamplePtr& getFaces() const { return m_faces; }
			// A sample is valid only once get has stored a faces array; reset makes it invalid
			// again.
			bool valid() const { return m_faces != nullptr; }
			void reset() { m_faces.reset(); }

		private:
			friend class IFaceSetSchema;
			Int32ArraySamplePtr m_faces;
		};

		IFaceSetSchema() = default;
		IFaceSetSchema(const ICompoundProperty& iParent, const std::string& iName);

		static const char* getSchemaTitle() { return "AbcGeom_FaceSet_v1"; }
		static const char* getDefaultSchemaName() { return ".faceset"; }

		std::size_t getNumSamples() const { return m_faces.getNumSamples(); }
		TimeSamplingPtr getTimeSampling() const { return m_faces.valid() ? m_faces.getTimeSampling() : nullptr; }
		// A schema without a faces property counts as constant, so it is never treated as
		// animated.
		bool isConstant() const { return !m_faces.valid() || m_faces.isConstant(); }
		// Throws when ".faces" is missing.
		void get(Sample& oSample, const ISampleSelector& iSS = ISampleSelector()) const;
		Sample getValue(const ISampleSelector& iSS = ISampleSelector()) const
		{
			Sample Result;
			get(Result, iSS);
			return Result;
		}
		const IInt32ArrayProperty& getFacesProperty() const { return m_faces; }

	private:
		IInt32ArrayProperty m_faces;
	};

	using IFaceSet = ISchemaObject<IFaceSetSchema>;
} // namespace Alembic::AbcGeom
