/*
 * Converts one cooked subdivision level into a static mesh description. ComputeLevelPointNormals
 * adds each unwelded triangle's cross product onto the level points its render vertices map to
 * through RenderVertToPoint. It then normalises each sum. BuildMeshDescriptionFromLevel first
 * checks the level and slot names. It then creates a vertex per render vertex and a polygon group
 * per slot name. Last it adds one triangle per index triple, in the group AssignTriangleGroups
 * picks from the sections and in the corner order GetPolygonCorners gives. Both paths read the
 * same bFlipNormals, so the normals' direction stays tied to the polygons' corner order.
 */
#include "Cook/SubdivMeshBuilder.h"

#include "MeshDescription.h"
#include "StaticMeshAttributes.h"

namespace
{
	/** Render vertices of triangle Triangle in the corner order the description's polygon gets. */
	void GetPolygonCorners(const SubdivCookedLevel& Level, int32 Triangle, bool bFlipNormals, int32 OutCorners[3])
	{
		// With bFlipNormals true the cooked order (i0, i1, i2) is kept; with false the last two
		// are swapped to (i0, i2, i1), which reverses the triangle's facing.
		const TArray<int32>& Indices = Level.RenderIndicesUnwelded;
		OutCorners[0] = Indices[3 * Triangle];
		OutCorners[1] = Indices[3 * Triangle + (bFlipNormals ? 1 : 2)];
		OutCorners[2] = Indices[3 * Triangle + (bFlipNormals ? 2 : 1)];
	}

	/** The polygon group of every triangle: its section's material when that names a group, else group 0. */
	TArray<int32> AssignTriangleGroups(const SubdivCookedLevel& Level, int32 NumTriangles, int32 NumGroups)
	{
		// Triangles no section covers stay in group 0, and where sections overlap the later one
		// wins. A section with FirstIndex 12 and NumTriangles 3 covers triangles 4 to 6; ranges
		// are clamped to [0, NumTriangles) in int64, so a bad section neither indexes out of
		// bounds nor overflows.
		TArray<int32> Groups;
		Groups.Init(0, NumTriangles);
		for (const FSubdivSection& Section : Level.Sections)
		{
			const int32 Group = Section.MaterialIndex >= 0 && Section.MaterialIndex < NumGroups ? Section.MaterialIndex : 0;
			const int64 First = FMath::Max<int64>(Section.FirstIndex / 3, 0);
			const int64 End = FMath::Min<int64>(First + FMath::Max(Section.NumTriangles, 0), NumTriangles);
			for (int64 Triangle = First; Triangle < End; ++Triangle)
			{
				Groups[static_cast<int32>(Triangle)] = Group;
			}
		}
		return Groups;
	}
}

TArray<FVector3f> ComputeLevelPointNormals(const SubdivCookedLevel& Level, bool bFlipNormals)
{
	const TArray<FVector3f>& Points = Level.RefLimitPositions;
	TArray<FVector3f> Normals;
	Normals.Init(FVector3f(0.0f, 0.0f, 0.0f), Points.Num());
	const TArray<int32>& Indices = Level.RenderIndicesUnwelded;
	// Indices past the last full triple are ignored. A triangle with any render vertex or point
	// out of range is skipped rather than failing the whole call.
	for (int32 First = 0; First + 2 < Indices.Num(); First += 3)
	{
		// The reverse of the polygon's corner order, so that the normals face away from its corner-order cross product.
		const int32 Corners[3] = {Indices[First], Indices[First + (bFlipNormals ? 2 : 1)], Indices[First + (bFlipNormals ? 1 : 2)]};
		int32 TrianglePoints[3] = {0, 0, 0};
		bool bInRange = true;
		for (int32 Corner = 0; Corner < 3; ++Corner)
		{
			bInRange = bInRange && Level.RenderVertToPoint.IsValidIndex(Corners[Corner]);
			TrianglePoints[Corner] = bInRange ? Level.RenderVertToPoint[Corners[Corner]] : 0;
			bInRange = bInRange && Normals.IsValidIndex(TrianglePoints[Corner]);
		}
		if (!bInRange)
		{
			continue;
		}
		const FVector3f& P0 = Points[TrianglePoints[0]];
		// The cross product's length is twice the triangle's area, so larger triangles weigh more
		// in each point's sum.
		const FVector3f FaceNormal = (Points[TrianglePoints[1]] - P0) ^ (Points[TrianglePoints[2]] - P0);
		for (const int32 Point : TrianglePoints)
		{
			Normals[Point] += FaceNormal;
		}
	}
	for (FVector3f& Normal : Normals)
	{
		const float SizeSquared = Normal.SizeSquared();
		if (SizeSquared == 1.0f)
		{
			// Already unit length.
		}
		else if (SizeSquared < 1e-8f)
		{
			Normal = FVector3f(0.0f, 0.0f, 0.0f);
		}
		else
		{
			Normal /= FMath::Sqrt(SizeSquared);
		}
		// After normalisation only a zeroed sum can have every component this small, so vanished
		// or degenerate sums get the fallback (0, 0, 1).
		if (FMath::Abs(Normal.X) <= 1e-4f && FMath::Abs(Normal.Y) <= 1e-4f && FMath::Abs(Normal.Z) <= 1e-4f)
		{
			Normal = FVector3f(0.0f, 0.0f, 1.0f);
		}
	}
	return Normals;
}

bool BuildMeshDescriptionFromLevel(const SubdivCookedLevel& Level, const TArray<FName>& SlotNames, bool bFlipNormals,
	FMeshDescription& OutDescription, FString& OutError)
{
	// Fewer than three indices means there is not one whole triangle.
	if (Level.RenderIndicesUnwelded.Num() <= 2)
	{
		OutError = TEXT("level has no triangles");
		return false;
	}
	if (Level.RenderVertToPoint.IsEmpty() || Level.RefLimitPositions.IsEmpty())
	{
		OutError = TEXT("level has no vertices");
		return false;
	}
	if (SlotNames.IsEmpty())
	{
		OutError = TEXT("no material slots supplied");
		return false;
	}
	if (Level.RenderUVs.IsEmpty())
	{
		UE_LOG(LogTemp, Warning, TEXT("Corvane: cooked level has no UVs — the generated mesh gets a zeroed UV0."));
	}
	const TArray<FVector3f> PointNormals = ComputeLevelPointNormals(Level, bFlipNormals);

	FStaticMeshAttributes Attributes(OutDescription);
	Attributes.Register();
	Attributes.GetVertexInstanceUVs().SetNumChannels(1);
	const TVertexAttributesRef<FVector3f> Positions = Attributes.GetVertexPositions();
	const TVertexInstanceAttributesRef<FVector3f> Normals = Attributes.GetVertexInstanceNormals();
	const TVertexInstanceAttributesRef<FVector2f> UVs = Attributes.GetVertexInstanceUVs();
	const TPolygonGroupAttributesRef<FName> GroupSlotNames = Attributes.GetPolygonGroupMaterialSlotNames();

	const int32 NumRenderVertices = Level.RenderVertToPoint.Num();
	OutDescription.ReserveNewVertices(NumRenderVertices);
	TArray<FVertexID> VertexOfRenderVertex;
	VertexOfRenderVertex.Reserve(NumRenderVertices);
	for (int32 RenderVertex = 0; RenderVertex < NumRenderVertices; ++RenderVertex)
	{
		const FVertexID Vertex = OutDescription.CreateVertex();
		const int32 Point = Level.RenderVertToPoint[RenderVertex];
		// A render vertex whose point is out of range is placed at the origin instead of failing
		// the build.
		Positions.Set(Vertex, Level.RefLimitPositions.IsValidIndex(Point) ? Level.RefLimitPositions[Point] : FVector3f(0.0f, 0.0f, 0.0f));
		VertexOfRenderVertex.Add(Vertex);
	}

	TArray<FPolygonGroupID> Groups;
	OutDescription.ReserveNewPolygonGroups(SlotNames.Num());
	for (const FName SlotName : SlotNames)
	{
		const FPolygonGroupID Group = OutDescription.CreatePolygonGroup();
		GroupSlotNames.Set(Group, SlotName);
		Groups.Add(Group);
	}

	// Indices past the last full triple are dropped, as in the normals.
	const int32 NumTriangles = Level.RenderIndicesUnwelded.Num() / 3;
	const TArray<int32> TriangleGroups = AssignTriangleGroups(Level, NumTriangles, Groups.Num());
	OutDescription.ReserveNewVertexInstances(3 * NumTriangles);
	OutDescription.ReserveNewPolygons(NumTriangles);
	TArray<FVertexInstanceID> Instances;
	for (int32 Triangle = 0; Triangle < NumTriangles; ++Triangle)
	{
		int32 Corners[3];
		GetPolygonCorners(Level, Triangle, bFlipNormals, Corners);
		for (const int32 Corner : Corners)
		{
			// Every corner is checked before any instance is created, so a bad triangle leaves no
			// half-built polygon. The vertices, groups and earlier polygons already created stay
			// in OutDescription.
			if (Corner < 0 || Corner >= NumRenderVertices)
			{
				OutError = FString::Printf(TEXT("triangle %d references a vertex out of range"), Triangle);
				return false;
			}
		}
		Instances.Reset();
		for (const int32 Corner : Corners)
		{
			const FVertexInstanceID Instance = OutDescription.CreateVertexInstance(VertexOfRenderVertex[Corner]);
			const int32 Point = Level.RenderVertToPoint[Corner];
			// Normals are looked up per point, so render vertices split only by UV share one
			// smooth normal. UVs are looked up per render vertex and default to (0, 0), which also
			// covers a level with no UVs.
			Normals.Set(Instance, PointNormals.IsValidIndex(Point) ? PointNormals[Point] : FVector3f(0.0f, 0.0f, 1.0f));
			UVs.Set(Instance, 0, Level.RenderUVs.IsValidIndex(Corner) ? Level.RenderUVs[Corner] : FVector2f(0.0f, 0.0f));
			Instances.Add(Instance);
		}
		// TriangleGroups only holds indices below Groups.Num(). That count is at least one because
		// SlotNames was checked non-empty, so this lookup stays in range.
		OutDescription.CreatePolygon(Groups[TriangleGroups[Triangle]], Instances);
	}
	return true;
}
