/*
 * Stores geometry as flat arrays: control points, UV and material elements the geometry owns, and
 * polygons. Polygons are kept as one control-point index per corner plus the corner at which each
 * polygon starts. A polygon ends where the next one starts, or at the end of the corner list for
 * the last one. Edges are derived from the polygons present when BuildMeshEdgeArray or
 * SetEdgeStarts runs. Out-of-range indices give -1, null or a default vector.
 */
#include <fbxsdk/scene/geometry/fbxgeometrybase.h>
#include <fbxsdk/scene/geometry/fbxmesh.h>

#include <algorithm>
#include <map>
#include <utility>

namespace fbxsdk
{
	FbxVector4* FbxGeometryBase::GetControlPoints(FbxStatus* OutStatus) const
	{
		if (OutStatus)
		{
			OutStatus->Clear();
		}
		// Returns null when there are no control points; any status passed in is cleared.
		return ControlPoints.empty() ? nullptr : ControlPoints.data();
	}

	FbxVector4 FbxGeometryBase::GetControlPointAt(int Index) const
	{
		return Index >= 0 && Index < GetControlPointsCount() ? ControlPoints[static_cast<size_t>(Index)] : FbxVector4();
	}

	void FbxGeometryBase::InitControlPoints(int Count)
	{
		// A zero or negative count empties the array; otherwise every point is reset to a default
		// vector, discarding earlier values.
		ControlPoints.assign(Count > 0 ? static_cast<size_t>(Count) : 0, FbxVector4());
	}

	void FbxGeometryBase::SetControlPointAt(const FbxVector4& Point, int Index)
	{
		if (Index >= 0 && Index < GetControlPointsCount())
		{
			ControlPoints[static_cast<size_t>(Index)] = Point;
		}
	}

	int FbxGeometryBase::GetElementUVCount(FbxLayerElement::EType) const
	{
		// The layer type argument is ignored, since all UV sets live in one list.
		return static_cast<int>(UVElements.size());
	}

	FbxGeometryElementUV* FbxGeometryBase::GetElementUV(int Index, FbxLayerElement::EType)
	{
		return Index >= 0 && Index < GetElementUVCount() ? UVElements[static_cast<size_t>(Index)].get() : nullptr;
	}

	const FbxGeometryElementUV* FbxGeometryBase::GetElementUV(int Index, FbxLayerElement::EType) const
	{
		return Index >= 0 && Index < GetElementUVCount() ? UVElements[static_cast<size_t>(Index)].get() : nullptr;
	}

	FbxGeometryElementUV* FbxGeometryBase::CreateElementUV(const char* UVSetName)
	{
		// The geometry owns the element through its unique_ptr, and the returned pointer stays
		// valid while the geometry holds it.
		UVElements.push_back(std::make_unique<FbxGeometryElementUV>());
		UVElements.back()->SetName(UVSetName);
		return UVElements.back().get();
	}

	FbxGeometryElementMaterial* FbxGeometryBase::GetElementMaterial(int Index)
	{
		return Index >= 0 && Index < GetElementMaterialCount() ? MaterialElements[static_cast<size_t>(Index)].get() : nullptr;
	}

	const FbxGeometryElementMaterial* FbxGeometryBase::GetElementMaterial(int Index) const
	{
		return Index >= 0 && Index < GetElementMaterialCount() ? MaterialElements[static_cast<size_t>(Index)].get() : nullptr;
	}

	FbxGeometryElementMaterial* FbxGeometryBase::CreateElementMaterial()
	{
		MaterialElements.push_back(std::make_unique<FbxGeometryElementMaterial>());
		return MaterialElements.back().get();
	}

	int FbxMesh::GetPolygonSize(int Polygon) const
	{
		if (Polygon < 0 || Polygon >= GetPolygonCount())
		{
			return -1;
		}
		const size_t Index = static_cast<size_t>(Polygon);
		// Example: starts {0, 3} with 7 corners give polygon 0 a size of 3 and the last polygon 7
		// - 3 = 4.
		const int End = Index + 1 < PolygonStarts.size() ? PolygonStarts[Index + 1] : GetPolygonVertexCount();
		return End - PolygonStarts[Index];
	}

	int FbxMesh::GetPolygonVertex(int Polygon, int Position) const
	{
		const int Size = GetPolygonSize(Polygon);
		if (Size < 0 || Position < 0 || Position >= Size)
		{
			return -1;
		}
		return PolygonVertices[static_cast<size_t>(PolygonStarts[static_cast<size_t>(Polygon)] + Position)];
	}

	int FbxMesh::GetPolygonVertexIndex(int Polygon) const
	{
		return Polygon >= 0 && Polygon < GetPolygonCount() ? PolygonStarts[static_cast<size_t>(Polygon)] : -1;
	}

	int* FbxMesh::GetPolygonVertices() const
	{
		return PolygonVertices.empty() ? nullptr : PolygonVertices.data();
	}

	void FbxMesh::BeginPolygon()
	{
		if (!bPolygonOpen)
		{
			// The new polygon starts at the current corner count. Calling BeginPolygon while a
			// polygon is open adds nothing, so AddPolygon can call it on every corner.
			PolygonStarts.push_back(GetPolygonVertexCount());
			bPolygonOpen = true;
		}
	}

	void FbxMesh::AddPolygon(int ControlPoint)
	{
		BeginPolygon();
		PolygonVertices.push_back(ControlPoint);
		// Recording the owning polygon of each corner lets CornerAfter find a corner's polygon
		// without searching.
		PolygonOfVertex.push_back(GetPolygonCount() - 1);
	}

	void FbxMesh::EndPolygon()
	{
		// Only the flag is cleared, since the polygon's end is implied by the next start.
		bPolygonOpen = false;
	}

	int FbxMesh::CornerAfter(int PolygonVertex) const
	{
		const int Polygon = PolygonOfVertex[static_cast<size_t>(PolygonVertex)];
		const int Start = PolygonStarts[static_cast<size_t>(Polygon)];
		const int Size = GetPolygonSize(Polygon);
		// Wraps within the polygon: for a polygon starting at 3 with size 4, corner 6 is followed
		// by 3 + (6 - 3 + 1) % 4 = 3.
		return Start + (PolygonVertex - Start + 1) % Size;
	}

	void FbxMesh::SetEdgeStarts(std::vector<int> InEdgeStarts)
	{
		EdgeStarts = std::move(InEdgeStarts);
		EdgeOfVertex.assign(PolygonVertices.size(), -1);
		// The stored start is one side of the edge; every corner running along the same pair maps to it.
		std::map<std::pair<int, int>, int> EdgeOfPair;
		for (size_t Edge = 0; Edge < EdgeStarts.size(); ++Edge)
		{
			const int Start = EdgeStarts[Edge];
			if (Start < 0 || Start >= GetPolygonVertexCount())
			{
				continue;
			}
			const int A = PolygonVertices[static_cast<size_t>(Start)];
			const int B = PolygonVertices[static_cast<size_t>(CornerAfter(Start))];
			// minmax makes the pair undirected, so corners running 2→5 and 5→2 in neighbouring
			// polygons find the same edge. emplace keeps the first edge listed for a pair.
			EdgeOfPair.emplace(std::minmax(A, B), static_cast<int>(Edge));
		}
		for (int Corner = 0; Corner < GetPolygonVertexCount(); ++Corner)
		{
			const int A = PolygonVertices[static_cast<size_t>(Corner)];
			const int B = PolygonVertices[static_cast<size_t>(CornerAfter(Corner))];
			const auto Found = EdgeOfPair.find(std::minmax(A, B));
			// Corners whose pair matches no listed edge get -1, including pairs whose only listed
			// start was out of range.
			EdgeOfVertex[static_cast<size_t>(Corner)] = Found == EdgeOfPair.end() ? -1 : Found->second;
		}
	}

	void FbxMesh::BuildMeshEdgeArray()
	{
		std::vector<int> Starts;
		std::map<std::pair<int, int>, int> Seen;
		for (int Corner = 0; Corner < GetPolygonVertexCount(); ++Corner)
		{
			const int A = PolygonVertices[static_cast<size_t>(Corner)];
			const int B = PolygonVertices[static_cast<size_t>(CornerAfter(Corner))];
			// The first corner that meets a pair becomes that edge's start, so edges are numbered
			// in corner order.
			if (Seen.emplace(std::minmax(A, B), static_cast<int>(Starts.size())).second)
			{
				Starts.push_back(Corner);
			}
		}
		SetEdgeStarts(std::move(Starts));
	}

	void FbxMesh::GetMeshEdgeVertices(int Edge, int& OutStart, int& OutEnd) const
	{
		OutStart = OutEnd = -1;
		if (Edge < 0 || Edge >= GetMeshEdgeCount())
		{
			return;
		}
		const int Start = EdgeStarts[static_cast<size_t>(Edge)];
		if (Start < 0 || Start >= GetPolygonVertexCount())
		{
			return;
		}
		OutStart = PolygonVertices[static_cast<size_t>(Start)];
		OutEnd = PolygonVertices[static_cast<size_t>(CornerAfter(Start))];
	}

	int FbxMesh::GetMeshEdgeIndexForPolygon(int Polygon, int Position) const
	{
		const int Size = GetPolygonSize(Polygon);
		// Returns -1 until edges have been built, since EdgeOfVertex is empty before then.
		if (Size < 0 || Position < 0 || Position >= Size || EdgeOfVertex.empty())
		{
			return -1;
		}
		return EdgeOfVertex[static_cast<size_t>(PolygonStarts[static_cast<size_t>(Polygon)] + Position)];
	}
}
