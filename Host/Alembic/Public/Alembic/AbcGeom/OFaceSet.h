/*
 * Writes a face set. The schema keeps its writer state behind a shared pointer, so copies write to
 * the same properties. Each call to set appends one Sample of face numbers with optional self
 * bounds. OFaceSet ties the schema to its object through OSchemaObject.
 */
#pragma once

#include "Alembic/Abc/OArrayProperty.h"
#include "Alembic/AbcGeom/OSchemaObject.h"

#include <memory>

namespace Alembic::AbcGeom
{
	enum FaceSetExclusivity
	{
		kFaceSetNonExclusive = 0,
		kFaceSetExclusive = 1
	};

	class ALEMBIC_API OFaceSetSchema
	{
	public:
		class Sample
		{
		public:
			Sample() = default;
			explicit Sample(const Int32ArraySample& iFaces)
				: m_faces(iFaces) {}
			const Int32ArraySample& getFaces() const { return m_faces; }
			void setFaces(const Int32ArraySample& iFaces) { m_faces = iFaces; }
			// Unset: the empty box.
			const Box3d& getSelfBounds() const { return m_selfBounds; }
			void setSelfBounds(const Box3d& iBounds) { m_selfBounds = iBounds; }

		private:
			Int32ArraySample m_faces;
			Box3d m_selfBounds;
		};

		static const char* getSchemaTitle() { return "AbcGeom_FaceSet_v1"; }
		static const char* getSchemaBaseType() { return "AbcGeom_GeomBase_v1"; }
		static const char* getDefaultSchemaName() { return ".faceset"; }

		OFaceSetSchema() = default;
		OFaceSetSchema(const OCompoundProperty& iParent, const std::string& iName, std::uint32_t iTimeSamplingIndex);

		// A default-constructed or reset schema has no state and counts as invalid.
		bool valid() const { return m_state != nullptr; }
		void reset() { m_state.reset(); }
		std::size_t getNumSamples() const;
		void set(const Sample& iSample);
		void setFaceExclusivity(FaceSetExclusivity iExclusivity);

	private:
		struct FState;
		std::shared_ptr<FState> m_state;
	};

	using OFaceSet = OSchemaObject<OFaceSetSchema>;
} // namespace Alembic::AbcGeom
