#include "Fbx/SubdivFbxMeshReader.h"

#include "SubdivCage.h"

#include <fbxsdk.h>

namespace
{
	/** Everything one mesh instance needs while its faces are appended. */
	struct FFbxMeshPlacement
	{
		FbxNode* Node = nullptr;
		FbxMesh* Mesh = nullptr;
		/** Per control point: its cage vertex, or -1 when no polygon uses it. */
		TArray<int32> ControlPointToCageVertex;
		/** The mesh's first UV set; null when it has none. */
		const FbxGeometryElementUV* UVElement = nullptr;
		/** Entries in UVValues before this mesh's own values. */
		int32 UVBase = 0;
		bool bMirrored = false;
	};

	FString NameOf(const FbxNode* Node)
	{
		return UTF8_TO_TCHAR(Node->GetName());
	}

	/** The node's global transform in the default pose times its geometric (object-offset) transform. */
	FbxAMatrix ComputeWorldMatrix(FbxNode* Node)
	{
		FbxAMatrix Geometric;
		Geometric.SetIdentity();
		Geometric.SetT(Node->GetGeometricTranslation(FbxNode::eSourcePivot));
		Geometric.SetR(Node->GetGeometricRotation(FbxNode::eSourcePivot));
		Geometric.SetS(Node->GetGeometricScaling(FbxNode::eSourcePivot));
		return Node->EvaluateGlobalTransform(FBXSDK_TIME_INFINITE, FbxNode::eSourcePivot, false, false) * Geometric;
	}

	/** A mirroring transform turns faces inside out; a singular one (determinant exactly 0) is not mirrored. */
	bool IsMirrored(const FbxAMatrix& World)
	{
		const double Determinant = World.Get(0, 0) * (World.Get(1, 1) * World.Get(2, 2) - World.Get(1, 2) * World.Get(2, 1))
			- World.Get(0, 1) * (World.Get(1, 0) * World.Get(2, 2) - World.Get(1, 2) * World.Get(2, 0))
			+ World.Get(0, 2) * (World.Get(1, 0) * World.Get(2, 1) - World.Get(1, 1) * World.Get(2, 0));
		return Determinant < 0.0;
	}

	/**
	 * Marks the control points some corner uses (0) and leaves the rest at -1. A corner outside the
	 * control points is refused: no cage vertex stands for it.
	 */
	bool MarkUsedControlPoints(FFbxMeshPlacement& Placement, FString& OutError)
	{
		const FbxMesh* Mesh = Placement.Mesh;
		const int32 NumControlPoints = Mesh->GetControlPointsCount();
		Placement.ControlPointToCageVertex.Init(-1, NumControlPoints);
		for (int32 Polygon = 0; Polygon < Mesh->GetPolygonCount(); ++Polygon)
		{
			const int32 NumCorners = Mesh->GetPolygonSize(Polygon);
			for (int32 Corner = 0; Corner < NumCorners; ++Corner)
			{
				const int32 ControlPoint = Mesh->GetPolygonVertex(Polygon, Corner);
				if (ControlPoint < 0 || ControlPoint >= NumControlPoints)
				{
					OutError = FString::Printf(TEXT("FBX control point out of range: mesh %s polygon %d corner %d uses %d of %d points"),
						*NameOf(Placement.Node), Polygon, Corner, ControlPoint, NumControlPoints);
					return false;
				}
				Placement.ControlPointToCageVertex[ControlPoint] = 0;
			}
		}
		return true;
	}

	/** Appends the used control points in control-point order, placed by World, X negated. */
	void AppendUsedPoints(const FbxAMatrix& World, FFbxMeshPlacement& Placement, FSubdivCage& Cage)
	{
		const FbxVector4* ControlPoints = Placement.Mesh->GetControlPoints();
		for (int32 ControlPoint = 0; ControlPoint < Placement.ControlPointToCageVertex.Num(); ++ControlPoint)
		{
			if (Placement.ControlPointToCageVertex[ControlPoint] == -1)
			{
				continue;
			}
			const FbxVector4 Placed = World.MultT(ControlPoints[ControlPoint]);
			const FVector3f Point(static_cast<float>(Placed[0]), static_cast<float>(Placed[1]), static_cast<float>(Placed[2]));
			Placement.ControlPointToCageVertex[ControlPoint] = Cage.Positions.Add(FVector3f(-Point.X, Point.Y, Point.Z));
		}
	}

	/**
	 * Takes the mesh's first UV set and appends its values as (u, 1 - v). A set mapped by edge or
	 * without mapping gives no value per corner that the cage could keep, so it is refused.
	 */
	bool AppendUVValues(FFbxMeshPlacement& Placement, FSubdivCage& Cage, FString& OutError)
	{
		Placement.UVBase = Cage.UVValues.Num();
		Placement.UVElement = FindFbxCageUVSet(Placement.Mesh);
		if (!Placement.UVElement)
		{
			return true;
		}
		const FbxLayerElement::EMappingMode Mapping = Placement.UVElement->GetMappingMode();
		if (Mapping == FbxLayerElement::eByEdge || Mapping == FbxLayerElement::eNone)
		{
			OutError = FString::Printf(TEXT("FBX UV mapping not supported: mesh %s maps its UVs %s"), *NameOf(Placement.Node),
				Mapping == FbxLayerElement::eByEdge ? TEXT("by edge") : TEXT("by nothing"));
			return false;
		}
		const FbxLayerElementArrayTemplate<FbxVector2>& Values = Placement.UVElement->GetDirectArray();
		for (int32 Value = 0; Value < Values.GetCount(); ++Value)
		{
			const FbxVector2 UV = Values.GetAt(Value);
			const float U = static_cast<float>(UV[0]);
			const float V = static_cast<float>(UV[1]);
			Cage.UVValues.Add(FVector2f(U, 1.0f - V));
		}
		return true;
	}

	/**
	 * The mesh-local UV value of one source corner, by the set's own mapping (per control point, per
	 * polygon vertex, per polygon, one for all), then through the index array unless the set is direct.
	 * An index outside the index array or the values is refused rather than read.
	 */
	bool FindCornerUV(const FFbxMeshPlacement& Placement, int32 Polygon, int32 SourceCorner, int32& OutUV, FString& OutError)
	{
		const FbxGeometryElementUV& Element = *Placement.UVElement;
		int32 Mapped = 0;
		switch (Element.GetMappingMode())
		{
		case FbxLayerElement::eByControlPoint:
			Mapped = Placement.Mesh->GetPolygonVertex(Polygon, SourceCorner);
			break;
		case FbxLayerElement::eByPolygonVertex:
			Mapped = Placement.Mesh->GetPolygonVertexIndex(Polygon) + SourceCorner;
			break;
		case FbxLayerElement::eByPolygon:
			Mapped = Polygon;
			break;
		default:
			// One value for the whole mesh; edge and unmapped sets were refused with the values.
			Mapped = 0;
			break;
		}
		if (Element.GetReferenceMode() != FbxLayerElement::eDirect)
		{
			const int32 NumIndices = Element.GetIndexArray().GetCount();
			if (Mapped < 0 || Mapped >= NumIndices)
			{
				OutError = FString::Printf(TEXT("FBX UV index out of range: mesh %s polygon %d corner %d needs UV index entry %d of %d"),
					*NameOf(Placement.Node), Polygon, SourceCorner, Mapped, NumIndices);
				return false;
			}
			Mapped = Element.GetIndexArray().GetAt(Mapped);
		}
		const int32 NumValues = Element.GetDirectArray().GetCount();
		if (Mapped < 0 || Mapped >= NumValues)
		{
			OutError = FString::Printf(TEXT("FBX UV index out of range: mesh %s polygon %d corner %d uses UV %d of %d"),
				*NameOf(Placement.Node), Polygon, SourceCorner, Mapped, NumValues);
			return false;
		}
		OutUV = Mapped;
		return true;
	}

	/** The node's material slot of a polygon; 0 when the mesh says nothing usable about it. */
	int32 FindPolygonMaterial(const FbxMesh* Mesh, int32 Polygon)
	{
		const FbxGeometryElementMaterial* Element = Mesh->GetElementMaterial(0);
		if (!Element)
		{
			return 0;
		}
		// The index array names the node's slots whatever the reference mode says.
		const FbxLayerElementArrayTemplate<int>& Slots = Element->GetIndexArray();
		switch (Element->GetMappingMode())
		{
		case FbxLayerElement::eByPolygon:
			return Polygon < Slots.GetCount() ? Slots.GetAt(Polygon) : 0;
		case FbxLayerElement::eAllSame:
			return Slots.GetCount() > 0 ? Slots.GetAt(0) : 0;
		default:
			return 0;
		}
	}

	/** The cage slot of the node's material at NodeSlot, made on first use of its name. */
	int32 FindOrAddMaterialSlot(const FbxNode* Node, int32 NodeSlot, FSubdivCage& Cage, FSubdivFbxMaterialSlots& MaterialSlots)
	{
		const FbxSurfaceMaterial* Material = Node->GetMaterial(NodeSlot);
		const FString Name = Material ? FString(UTF8_TO_TCHAR(Material->GetName())) : FString::Printf(TEXT("Material_%d"), NodeSlot);
		if (const int32* Slot = MaterialSlots.Find(Name))
		{
			return *Slot;
		}
		const int32 Slot = Cage.MaterialNames.Add(Name);
		MaterialSlots.Add(Name, Slot);
		return Slot;
	}

	bool AppendFaces(const FFbxMeshPlacement& Placement, bool bAnyMeshHasUVs, FSubdivCage& Cage, FSubdivFbxMaterialSlots& MaterialSlots,
		FString& OutError)
	{
		const FbxMesh* Mesh = Placement.Mesh;
		for (int32 Polygon = 0; Polygon < Mesh->GetPolygonCount(); ++Polygon)
		{
			const int32 NumCorners = Mesh->GetPolygonSize(Polygon);
			Cage.VertsPerFace.Add(NumCorners);
			for (int32 Corner = 0; Corner < NumCorners; ++Corner)
			{
				// Negating X only carries the right-handed scene into the engine's left-handed axes, which keeps
				// each face's facing; a mirroring node is what turns a face inside out.
				const int32 SourceCorner = Placement.bMirrored ? NumCorners - 1 - Corner : Corner;
				Cage.FaceVertexIndices.Add(Placement.ControlPointToCageVertex[Mesh->GetPolygonVertex(Polygon, SourceCorner)]);
				if (!bAnyMeshHasUVs)
				{
					continue;
				}
				if (!Placement.UVElement)
				{
					Cage.FaceVertexUVIndices.Add(Cage.UVValues.Add(FVector2f(0.0f, 0.0f)));
					continue;
				}
				int32 UV = 0;
				if (!FindCornerUV(Placement, Polygon, SourceCorner, UV, OutError))
				{
					return false;
				}
				Cage.FaceVertexUVIndices.Add(Placement.UVBase + UV);
			}
			Cage.FaceMaterialIndices.Add(FindOrAddMaterialSlot(Placement.Node, FindPolygonMaterial(Mesh, Polygon), Cage, MaterialSlots));
		}
		return true;
	}
}

const FbxGeometryElementUV* FindFbxCageUVSet(const FbxMesh* Mesh)
{
	const FbxGeometryElementUV* Element = Mesh->GetElementUVCount() >= 1 ? Mesh->GetElementUV(0) : nullptr;
	return Element && Element->GetDirectArray().GetCount() > 0 ? Element : nullptr;
}

void CollectFbxMeshes(FbxNode* Node, TArray<FSubdivFbxMeshInstance>& OutInstances)
{
	// An explicit stack: a file may nest nodes deeper than the call stack would allow.
	TArray<FbxNode*> Pending;
	Pending.Add(Node);
	while (!Pending.IsEmpty())
	{
		FbxNode* Current = Pending.Pop();
		if (FbxMesh* Mesh = Current->GetMesh())
		{
			OutInstances.Add(FSubdivFbxMeshInstance{Current, Mesh});
		}
		for (int32 Child = Current->GetChildCount() - 1; Child >= 0; --Child)
		{
			Pending.Add(Current->GetChild(Child));
		}
	}
}

bool ReadFbxMeshIntoCage(const FSubdivFbxMeshInstance& Instance, bool bAnyMeshHasUVs, FSubdivCage& Cage,
	FSubdivFbxMaterialSlots& MaterialSlots, FString& OutError)
{
	check(Instance.Node && Instance.Mesh);
	// Each node that shares a mesh places it by its own transform and names its faces by its own materials.
	FFbxMeshPlacement Placement;
	Placement.Node = Instance.Node;
	Placement.Mesh = Instance.Mesh;
	const FbxAMatrix World = ComputeWorldMatrix(Instance.Node);
	Placement.bMirrored = IsMirrored(World);
	if (!MarkUsedControlPoints(Placement, OutError))
	{
		return false;
	}
	AppendUsedPoints(World, Placement, Cage);
	return AppendUVValues(Placement, Cage, OutError) && AppendFaces(Placement, bAnyMeshHasUVs, Cage, MaterialSlots, OutError);
}
