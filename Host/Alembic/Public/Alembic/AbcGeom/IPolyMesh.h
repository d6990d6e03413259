/*
 * Reads polygon meshes and subdivision surfaces through one shared base. IMeshSchemaBase opens
 * positions, face indices, face counts, velocities, self bounds and uvs from the schema compound.
 * Its get fills a Sample with shared pointers to one frame's arrays. Poly meshes add normals on
 * top of this. Face sets are looked up by name and returned as IFaceSet objects.
 */
#pragma once

#include "Alembic/AbcGeom/IFaceSet.h"
#include "Alembic/AbcGeom/IGeomParam.h"

#include <vector>

namespace Alembic::AbcGeom
{
	// Ordered from least to most change: fixed topology, points moving over a fixed topology, and
	// topology itself changing.
	enum MeshTopologyVariance
	{
		kConstantTopology,
		kHomogenousTopology,
		kHeterogenousTopology
	};

	// What poly meshes and subdivision surfaces share: points, faces, uvs, face sets.
	class ALEMBIC_API IMeshSchemaBase : public ISchemaBase
	{
	public:
		class Sample
		{
		public:
			const P3fArraySamplePtr& getPositions() const { return m_positions; }
			const Int32ArraySamplePtr& getFaceIndices() const { return m_faceIndices; }
			const Int32ArraySamplePtr& getFaceCounts() const { return m_faceCounts; }
			const V3fArraySamplePtr& getVelocities() const { return m_velocities; }
			Box3d getSelfBounds() const { return m_selfBounds; }
			// A sample is valid only when all three required arrays were read; velocities can stay
			// null.
			bool valid() const { return m_positions && m_faceIndices && m_faceCounts; }
			void reset() { *this = Sample(); }

		private:
			friend class IMeshSchemaBase;
			P3fArraySamplePtr m_positions;
			Int32ArraySamplePtr m_faceIndices;
			Int32ArraySamplePtr m_faceCounts;
			V3fArraySamplePtr m_velocities;
			Box3d m_selfBounds;
		};

		IMeshSchemaBase() = default;
		IMeshSchemaBase(const ICompoundProperty& iParent, const std::string& iName, const char* iSchemaTitle);

		// Sample count and time sampling of "P" (0 and null without it).
		std::size_t getNumSamples() const { return m_positions.getNumSamples(); }
		TimeSamplingPtr getTimeSampling() const { return m_positions.valid() ? m_positions.getTimeSampling() : nullptr; }
		// Constant means constant topology, so a mesh whose points move while its faces stay fixed
		// is not constant.
		bool isConstant() const { return getTopologyVariance() == kConstantTopology; }
		MeshTopologyVariance getTopologyVariance() const;

		// Throws when "P", ".faceIndices" or ".faceCounts" is missing.
		void get(Sample& oSample, const ISampleSelector& iSS = ISampleSelector()) const;
		Sample getValue(const ISampleSelector& iSS = ISampleSelector()) const
		{
			Sample Result;
			get(Result, iSS);
			return Result;
		}

		const IP3fArrayProperty& getPositionsProperty() const { return m_positions; }
		const IInt32ArrayProperty& getFaceIndicesProperty() const { return m_faceIndices; }
		const IInt32ArrayProperty& getFaceCountsProperty() const { return m_faceCounts; }
		const IV3fArrayProperty& getVelocitiesProperty() const { return m_velocities; }
		const IBox3dProperty& getSelfBoundsProperty() const { return m_selfBounds; }
		// Invalid when absent.
		const IV2fGeomParam& getUVsParam() const { return m_uvs; }

		// Names of the child face sets, sorted by byte value.
		void getFaceSetNames(std::vector<std::string>& oNames) const;
		bool hasFaceSet(const std::string& iName) const;
		// Throws when there is no face set of that name.
		IFaceSet getFaceSet(const std::string& iName) const;

	protected:
		IP3fArrayProperty m_positions;
		IInt32ArrayProperty m_faceIndices;
		IInt32ArrayProperty m_faceCounts;
		IV3fArrayProperty m_velocities;
		IBox3dProperty m_selfBounds;
		IV2fGeomParam m_uvs;
	};

	class ALEMBIC_API IPolyMeshSchema : public IMeshSchemaBase
	{
	public:
		IPolyMeshSchema() = default;
		IPolyMeshSchema(const ICompoundProperty& iParent, const std::string& iName);

		static const char* getSchemaTitle() { return "AbcGeom_PolyMesh_v1"; }
		static const char* getDefaultSchemaName() { return ".geom"; }

		// Invalid when absent.
		const IN3fGeomParam& getNormalsParam() const { return m_normals; }

	private:
		IN3fGeomParam m_normals;
	};

	// Adds no members: the shared base reads the mesh arrays. Both schemas use ".geom", so only
	// ISchemaObject's title check keeps a poly mesh from opening as a subdivision surface.
	class ALEMBIC_API ISubDSchema : public IMeshSchemaBase
	{
	public:
		ISubDSchema() = default;
		ISubDSchema(const ICompoundProperty& iParent, const std::string& iName);

		static const char* getSchemaTitle() { return "AbcGeom_SubD_v1"; }
		static const char* getDefaultSchemaName() { return ".geom"; }
	};

	using IPolyMesh = ISchemaObject<IPolyMeshSchema>;
	using ISubD = ISchemaObject<ISubDSchema>;
} // namespace Alembic::AbcGeom
