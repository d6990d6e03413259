/*
 * Writes polygon meshes one frame at a time. The schema keeps its writer state behind a shared
 * pointer, so copies feed the same properties. Each set appends a Sample of positions, face
 * indices and face counts, plus optional uvs and normals given as geometry parameter samples. Face
 * sets, arbitrary geometry parameters and user properties are reached through the schema.
 * OPolyMesh ties the schema to its object through OSchemaObject.
 */
#pragma once

#include "Alembic/AbcGeom/OFaceSet.h"
#include "Alembic/AbcGeom/OGeomParam.h"
#include "Alembic/AbcGeom/OSchemaObject.h"

#include <memory>
#include <string>

namespace Alembic::AbcGeom
{
	class ALEMBIC_API OPolyMeshSchema
	{
	public:
		// A frame of the mesh. An array left empty in a later sample repeats the previous one; the
		// first sample needs positions, face indices and face counts.
		class Sample
		{
		public:
			Sample() = default;
			// The uv and normal samples default to default-constructed, invalid samples.
			Sample(const P3fArraySample& iPositions, const Int32ArraySample& iFaceIndices,
				const Int32ArraySample& iFaceCounts, const OV2fGeomParam::Sample& iUVs = OV2fGeomParam::Sample(),
				const ON3fGeomParam::Sample& iNormals = ON3fGeomParam::Sample())
				: m_positions(iPositions)
				, m_faceIndices(iFaceIndices)
				, m_faceCounts(iFaceCounts)
				, m_uvs(iUVs)
				, m_normals(iNormals)
			{
			}

			const P3fArraySample& getPositions() const { return m_positions; }
			void setPositions(const P3fArraySample& iPositions) { m_positions = iPositions; }
			const Int32ArraySample& getFaceIndices() const { return m_faceIndices; }
			void setFaceIndices(const Int32ArraySample& iIndices) { m_faceIndices = iIndices; }
			const Int32ArraySample& getFaceCounts() const { return m_faceCounts; }
			void setFaceCounts(const Int32ArraySample& iCounts) { m_faceCounts = iCounts; }
			const OV2fGeomParam::Sample& getUVs() const { return m_uvs; }
			void setUVs(const OV2fGeomParam::Sample& iUVs) { m_uvs = iUVs; }
			const ON3fGeomParam::Sample& getNormals() const { return m_normals; }
			void setNormals(const ON3fGeomParam::Sample& iNormals) { m_normals = iNormals; }
			// Unset: computed from the positions.
			const Box3d& getSelfBounds() const { return m_selfBounds; }
			void setSelfBounds(const Box3d& iBounds) { m_selfBounds = iBounds; }

		private:
			P3fArraySample m_positions;
			Int32ArraySample m_faceIndices;
			Int32ArraySample m_faceCounts;
			OV2fGeomParam::Sample m_uvs;
			ON3fGeomParam::Sample m_normals;
			Box3d m_selfBounds;
		};

		static const char* getSchemaTitle() { return "AbcGeom_PolyMesh_v1"; }
		static const char* getSchemaBaseType() { return "AbcGeom_GeomBase_v1"; }
		static const char* getDefaultSchemaName() { return ".geom"; }

		OPolyMeshSchema() = default;
		OPolyMeshSchema(const OCompoundProperty& iParent, const std::string& iName, std::uint32_t iTimeSamplingIndex);

		// A default-constructed or reset schema holds no state and is invalid.
		bool valid() const { return m_state != nullptr; }
		void reset() { m_state.reset(); }
		std::size_t getNumSamples() const;
		void set(const Sample& iSample);

		// A face set: a child object of the mesh, on the mesh's time sampling.
		OFaceSet createFaceSet(const std::string& iName);
		// Created on first use.
		OCompoundProperty getArbGeomParams();
		OCompoundProperty getUserProperties();
		std::uint32_t getTimeSamplingIndex() const;

	private:
		struct FState;
		std::shared_ptr<FState> m_state;
	};

	using OPolyMesh = OSchemaObject<OPolyMeshSchema>;
} // namespace Alembic::AbcGeom
