#pragma once

#include <fbxsdk/scene/geometry/fbxgeometrybase.h>

#include <vector>

namespace fbxsdk
{
	/**
	 * A polygon mesh: polygons as runs of control-point indices, kept as the file has them (an index
	 * outside the control points is not repaired), plus the edge list.
	 */
	class FBXSDK_DLL FbxMesh : public FbxGeometry
	{
	public:
		static FbxMesh* Create(FbxManager* Manager, const char* Name);

		EType GetAttributeType() const override { return eMesh; }

		int GetPolygonCount() const { return static_cast<int>(PolygonStarts.size()); }
		/** -1 when the polygon is out of range. */
		int GetPolygonSize(int Polygon) const;
		/** The control point at a corner; -1 when the polygon or corner is out of range. */
		int GetPolygonVertex(int Polygon, int Position) const;
		/** The polygon's first polygon-vertex index; -1 when out of range. */
		int GetPolygonVertexIndex(int Polygon) const;
		int GetPolygonVertexCount() const { return static_cast<int>(PolygonVertices.size()); }
		/** Every polygon's corners, concatenated; null when there are none. */
		int* GetPolygonVertices() const;

		/** Edges: each is a polygon vertex that starts it, ending at the next corner of its polygon. */
		int GetMeshEdgeCount() const { return static_cast<int>(EdgeStarts.size()); }
		/** The edge's two control points; both -1 when the edge is out of range. */
		void GetMeshEdgeVertices(int Edge, int& OutStart, int& OutEnd) const;
		/** The edge running from a polygon's corner to its next corner; -1 when there is none. */
		int GetMeshEdgeIndexForPolygon(int Polygon, int Position) const;
		/** Makes one edge per distinct unordered pair of consecutive corners, in polygon-vertex order. */
		void BuildMeshEdgeArray();

		/** Appends a polygon; corners are added with AddPolygon and it closes with EndPolygon. */
		void BeginPolygon();
		void AddPolygon(int ControlPoint);
		void EndPolygon();
		/** Sets edges as polygon-vertex indices that start them (the file's Edges array). */
		void SetEdgeStarts(std::vector<int> InEdgeStarts);

	private:
		friend class FbxManager;
		FbxMesh(FbxManager& InManager, const char* InName)
			: FbxGeometry(InManager, InName) {}

		int CornerAfter(int PolygonVertex) const;

		mutable std::vector<int> PolygonVertices;
		std::vector<int> PolygonStarts;
		std::vector<int> PolygonOfVertex;
		std::vector<int> EdgeStarts;
		std::vector<int> EdgeOfVertex;
		bool bPolygonOpen = false;
	};
}
