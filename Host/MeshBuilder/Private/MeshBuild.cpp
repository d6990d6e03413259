/*
 * Turns a mesh description into indexed render triangles. Polygons are fanned into triangles and
 * collected per polygon group. Each non-empty group then becomes one section, its corners mapped
 * to render vertices through a hash map keyed on vertex, normal and UV. The map spans all groups,
 * so a corner matching one in an earlier section reuses that render vertex.
 */
#include "MeshBuild.h"

#include "StaticMeshAttributes.h"

#include <limits>

namespace
{
	/** What makes two corners one render vertex: the same vertex with the same normal and UV, bit for bit. */
	struct FRenderVertexKey
	{
		int32 Vertex = 0;
		FVector3f Normal;
		FVector2f UV;

		bool operator==(const FRenderVertexKey& Other) const
		{
			return Vertex == Other.Vertex && Normal.X == Other.Normal.X && Normal.Y == Other.Normal.Y && Normal.Z == Other.Normal.Z
				&& UV.X == Other.UV.X && UV.Y == Other.UV.Y;
		}

		// Mixes the vertex index with the raw bit pattern of each normal and UV component, so keys
		// that differ in a component usually land in different buckets.
		friend uint32 GetTypeHash(const FRenderVertexKey& Key)
		{
			uint32 Hash = static_cast<uint32>(Key.Vertex) * 2654435761u;
			for (const float Value : {Key.Normal.X, Key.Normal.Y, Key.Normal.Z, Key.UV.X, Key.UV.Y})
			{
				uint32 Bits = 0;
				FMemory::Memcpy(&Bits, &Value, sizeof(Bits));
				Hash = (Hash ^ Bits) * 16777619u;
			}
			return Hash;
		}
	};

	// Exact tests only: equal corners, or a cross product of the two edges from A with zero
	// squared length, which also catches collinear corners.
	bool IsDegenerate(const FVector3f& A, const FVector3f& B, const FVector3f& C)
	{
		return A == B || B == C || A == C || ((B - A) ^ (C - A)).SizeSquared() == 0.0f;
	}
}

bool BuildMeshRenderGeometry(const FMeshDescription& Description, bool bRemoveDegenerates, FMeshBuildGeometry& OutGeometry, FString& OutError)
{
	OutGeometry = FMeshBuildGeometry();
	// FStaticMeshAttributes takes a mutable description, but this function only reads from it.
	FMeshDescription& Mutable = const_cast<FMeshDescription&>(Description);
	const FStaticMeshAttributes Attributes(Mutable);
	const TVertexAttributesRef<FVector3f> Positions = Attributes.GetVertexPositions();
	const TVertexInstanceAttributesRef<FVector3f> Normals = Attributes.GetVertexInstanceNormals();
	const TVertexInstanceAttributesRef<FVector2f> UVs = Attributes.GetVertexInstanceUVs();
	if (!Positions.IsValid())
	{
		OutError = TEXT("the mesh description has no vertex positions");
		return false;
	}
	if (Description.Polygons().Num() == 0)
	{
		OutError = TEXT("the mesh description has no polygons");
		return false;
	}
	const bool bHasUVs = UVs.IsValid() && UVs.GetNumChannels() > 0;

	// Triangles by group, so that each group's triangles form one run of the index buffer.
	TArray<TArray<FVertexInstanceID>> CornersByGroup;
	CornersByGroup.SetNum(Description.PolygonGroups().Num());
	for (int32 Polygon = 0; Polygon < Description.Polygons().Num(); ++Polygon)
	{
		const FPolygonID PolygonID(Polygon);
		const TArray<FVertexInstanceID>& Corners = Description.GetPolygonVertexInstances(PolygonID);
		TArray<FVertexInstanceID>& GroupCorners = CornersByGroup[Description.GetPolygonPolygonGroup(PolygonID).GetValue()];
		// Fans from corner 0, so a pentagon gives (0,1,2), (0,2,3) and (0,3,4); a polygon with
		// fewer than three corners gives none.
		for (int32 Corner = 1; Corner + 1 < Corners.Num(); ++Corner)
		{
			const FVertexInstanceID Triangle[3] = {Corners[0], Corners[Corner], Corners[Corner + 1]};
			const FVector3f A = Positions.Get(Description.GetVertexInstanceVertex(Triangle[0]));
			const FVector3f B = Positions.Get(Description.GetVertexInstanceVertex(Triangle[1]));
			const FVector3f C = Positions.Get(Description.GetVertexInstanceVertex(Triangle[2]));
			if (bRemoveDegenerates && IsDegenerate(A, B, C))
			{
				continue;
			}
			GroupCorners.Append(Triangle, 3);
		}
	}

	TMap<FRenderVertexKey, uint32> RenderVertexOfKey;
	for (int32 Group = 0; Group < CornersByGroup.Num(); ++Group)
	{
		const TArray<FVertexInstanceID>& GroupCorners = CornersByGroup[Group];
		if (GroupCorners.IsEmpty())
		{
			continue;
		}
		FMeshBuildSection Section;
		Section.PolygonGroupIndex = Group;
		Section.FirstIndex = static_cast<uint32>(OutGeometry.Indices.Num());
		Section.NumTriangles = static_cast<uint32>(GroupCorners.Num() / 3);
		// Starts at the maximum so the first corner's render vertex replaces it; MaxVertexIndex
		// starts at zero.
		Section.MinVertexIndex = std::numeric_limits<uint32>::max();
		for (const FVertexInstanceID Instance : GroupCorners)
		{
			FRenderVertexKey Key;
			Key.Vertex = Description.GetVertexInstanceVertex(Instance).GetValue();
			// Without a normal or UV attribute every corner takes zeros, so render vertices then
			// split only on what remains.
			Key.Normal = Normals.IsValid() ? Normals.Get(Instance) : FVector3f(0.0f, 0.0f, 0.0f);
			Key.UV = bHasUVs ? UVs.Get(Instance, 0) : FVector2f(0.0f, 0.0f);
			uint32 RenderVertex = 0;
			if (const uint32* Existing = RenderVertexOfKey.Find(Key))
			{
				RenderVertex = *Existing;
			}
			else
			{
				// A new render vertex appends position, normal and UV together, keeping the three
				// arrays the same length and indexed alike.
				RenderVertex = static_cast<uint32>(OutGeometry.Positions.Add(Positions.Get(FVertexID(Key.Vertex))));
				OutGeometry.Normals.Add(Key.Normal);
				OutGeometry.UVs.Add(Key.UV);
				RenderVertexOfKey.Add(Key, RenderVertex);
			}
			OutGeometry.Indices.Add(RenderVertex);
			Section.MinVertexIndex = FMath::Min(Section.MinVertexIndex, RenderVertex);
			Section.MaxVertexIndex = FMath::Max(Section.MaxVertexIndex, RenderVertex);
		}
		OutGeometry.Sections.Add(Section);
	}
	// Still true when no triangle survived, for example when all were degenerate; Sections and
	// Indices are then empty.
	return true;
}
