/*
 * Reads an FBX file into a mesh description and an ordered list of material slot names. The file
 * is imported into a scene whose manager is freed on every return, converted to the engine's
 * import axes and to centimetres, then walked depth-first from the root. One shared
 * FNodeMeshReader reads each node that has a mesh: it bakes the node's world transform into
 * positions, adds UVs from the first set, groups polygons by material name and sets smoothed
 * normals. Any failure leaves both outputs empty and sets the error.
 */
#include "FbxMeshImporter.h"

#include "HAL/FileManager.h"
#include "MeshDescription.h"
#include "StaticMeshAttributes.h"

#include <fbxsdk.h>

namespace
{
	/** Two faces meeting at a vertex share its normal when their normals are closer than this (45 degrees). */
	constexpr float SmoothingCosineThreshold = 0.70710678f;

	/** Frees the manager and every FBX object made under it on every way out. */
	struct FFbxManagerOwner
	{
		FbxManager* Manager = FbxManager::Create();
		FFbxManagerOwner() = default;
		FFbxManagerOwner(const FFbxManagerOwner&) = delete;
		FFbxManagerOwner& operator=(const FFbxManagerOwner&) = delete;
		~FFbxManagerOwner() { Manager->Destroy(); }
	};

	/**
	 * The engine's import axes: right-handed, Z up, -Y the front axis (the importer's default,
	 * without "force front X axis"). Points then go to the engine's left-handed space by negating Y.
	 */
	const FbxAxisSystem EngineImportAxes(
		FbxAxisSystem::eZAxis, static_cast<FbxAxisSystem::EFrontVector>(-FbxAxisSystem::eParityOdd), FbxAxisSystem::eRightHanded);

	FVector3f ConvertPos(const FbxVector4& Point)
	{
		return FVector3f(static_cast<float>(Point[0]), -static_cast<float>(Point[1]), static_cast<float>(Point[2]));
	}

	/** The node's default-pose world matrix with its geometric offset. */
	FbxAMatrix GetNodeWorldMatrix(FbxNode* Node)
	{
		// FBX geometric transforms act on this node's geometry only, so they go on the right of
		// the global transform and apply to control points first.
		FbxAMatrix Geometric;
		Geometric.SetIdentity();
		Geometric.SetT(Node->GetGeometricTranslation(FbxNode::eSourcePivot));
		Geometric.SetR(Node->GetGeometricRotation(FbxNode::eSourcePivot));
		Geometric.SetS(Node->GetGeometricScaling(FbxNode::eSourcePivot));
		return Node->EvaluateGlobalTransform(FBXSDK_TIME_INFINITE, FbxNode::eSourcePivot, false, false) * Geometric;
	}

	double Determinant3x3(const FbxAMatrix& M)
	{
		// This is the sign test of the upper 3x3 block: a scale of (-1, 1, 1) gives -1, which
		// marks the node as mirroring.
		return M.Get(0, 0) * (M.Get(1, 1) * M.Get(2, 2) - M.Get(1, 2) * M.Get(2, 1)) - M.Get(0, 1) * (M.Get(1, 0) * M.Get(2, 2) - M.Get(1, 2) * M.Get(2, 0))
			+ M.Get(0, 2) * (M.Get(1, 0) * M.Get(2, 1) - M.Get(1, 1) * M.Get(2, 0));
	}

	/** The first UV set's value of one corner as (u, 1 - v); false for a mapping or index the set cannot answer. */
	bool GetCornerUV(const FbxMesh* Mesh, const FbxGeometryElementUV& Element, int32 Polygon, int32 Corner, FVector2f& OutUV)
	{
		int32 Mapped = 0;
		// A corner maps to a layer entry by its control point, by its running corner index, by its
		// polygon, or to entry 0. For example, corner 2 of a polygon whose corners start at 12
		// maps to 14 by polygon vertex.
		switch (Element.GetMappingMode())
		{
		case FbxLayerElement::eByControlPoint:
			Mapped = Mesh->GetPolygonVertex(Polygon, Corner);
			break;
		case FbxLayerElement::eByPolygonVertex:
			Mapped = Mesh->GetPolygonVertexIndex(Polygon) + Corner;
			break;
		case FbxLayerElement::eByPolygon:
			Mapped = Polygon;
			break;
		case FbxLayerElement::eAllSame:
			Mapped = 0;
			break;
		default:
			return false;
		}
		// Indirect modes go through the index array first, and the entry found there must also lie
		// within the direct array.
		if (Element.GetReferenceMode() != FbxLayerElement::eDirect)
		{
			if (Mapped < 0 || Mapped >= Element.GetIndexArray().GetCount())
			{
				return false;
			}
			Mapped = Element.GetIndexArray().GetAt(Mapped);
		}
		if (Mapped < 0 || Mapped >= Element.GetDirectArray().GetCount())
		{
			return false;
		}
		const FbxVector2 Value = Element.GetDirectArray().GetAt(Mapped);
		// Example: a stored (0.3, 0.25) becomes (0.3, 0.75).
		OutUV = FVector2f(static_cast<float>(Value[0]), 1.0f - static_cast<float>(Value[1]));
		return true;
	}

	/** The node's material slot of a polygon; slot 0 without a material layer. */
	int32 GetPolygonMaterialSlot(const FbxMesh* Mesh, int32 Polygon)
	{
		const FbxGeometryElementMaterial* Element = Mesh->GetElementMaterialCount() > 0 ? Mesh->GetElementMaterial(0) : nullptr;
		// An empty index array also means slot 0. Only the first material layer is ever read.
		if (Element == nullptr || Element->GetIndexArray().GetCount() == 0)
		{
			return 0;
		}
		// Any mapping other than by-polygon uses entry 0 for every polygon.
		const int32 Entry = Element->GetMappingMode() == FbxLayerElement::eByPolygon ? Polygon : 0;
		return Element->GetIndexArray().GetAt(Entry);
	}

	/** Reads one node's mesh into the description; corners are kept in engine order (reversed under a mirroring node). */
	class FNodeMeshReader
	{
	public:
		// Slot names live outside the reader so that they build up across every node read into the
		// same description.
		FNodeMeshReader(FMeshDescription& InDescription, TArray<FName>& InSlotNames)
			: Description(InDescription)
			, Attributes(InDescription)
			, SlotNames(InSlotNames)
		{
		}

		bool Read(FbxNode* Node, FbxMesh* Mesh, FString& OutError)
		{
			const FbxAMatrix World = GetNodeWorldMatrix(Node);
			// A negative determinant means the transform flips winding, so corners are read in
			// reverse to undo that flip.
			const bool bMirrored = Determinant3x3(World) < 0.0;
			const int32 NumControlPoints = Mesh->GetControlPointsCount();
			const FbxGeometryElementUV* FirstUVSet = Mesh->GetElementUVCount() > 0 ? Mesh->GetElementUV(0) : nullptr;
			// A set without values gives no corner a UV, as if the mesh had none.
			const FbxGeometryElementUV* UVElement = FirstUVSet && FirstUVSet->GetDirectArray().GetCount() > 0 ? FirstUVSet : nullptr;
			// Each control point gets one vertex, made on first use. Unused control points make no
			// vertex, and shared ones are welded.
			TArray<FVertexID> VertexOfControlPoint;
			VertexOfControlPoint.Init(FVertexID::Invalid, NumControlPoints);

			// Polygons are gathered first and created only after normals are set, because each
			// normal needs every face around its vertex.
			TArray<TArray<FVertexInstanceID>> NewPolygons;
			TArray<FPolygonGroupID> NewPolygonGroups;
			for (int32 Polygon = 0; Polygon < Mesh->GetPolygonCount(); ++Polygon)
			{
				const int32 NumCorners = Mesh->GetPolygonSize(Polygon);
				// Points and lines are skipped before any of their vertices are made.
				if (NumCorners < 3)
				{
					continue;
				}
				TArray<FVertexInstanceID>& Corners = NewPolygons.AddDefaulted_GetRef();
				for (int32 Corner = 0; Corner < NumCorners; ++Corner)
				{
					// Under a mirror, corner k reads source corner n-1-k, so a quad reads 3, 2, 1,
					// 0. UVs are fetched by source corner so that they stay with their point.
					const int32 SourceCorner = bMirrored ? NumCorners - 1 - Corner : Corner;
					const int32 ControlPoint = Mesh->GetPolygonVertex(Polygon, SourceCorner);
					// A bad index fails the whole read, and the caller then empties what earlier
					// nodes added.
					if (ControlPoint < 0 || ControlPoint >= NumControlPoints)
					{
						OutError = FString::Printf(TEXT("mesh %hs polygon %d uses control point %d of %d"), Node->GetName(), Polygon, ControlPoint,
							NumControlPoints);
						return false;
					}
					if (VertexOfControlPoint[ControlPoint] == FVertexID::Invalid)
					{
						VertexOfControlPoint[ControlPoint] = Description.CreateVertex();
						Attributes.GetVertexPositions().Set(
							VertexOfControlPoint[ControlPoint], ConvertPos(World.MultT(Mesh->GetControlPointAt(ControlPoint))));
					}
					const FVertexInstanceID Instance = Description.CreateVertexInstance(VertexOfControlPoint[ControlPoint]);
					FVector2f UV(0.0f, 0.0f);
					// Without a usable first UV set every corner gets (0, 0). With one, any corner
					// the set cannot map fails the read.
					if (UVElement && !GetCornerUV(Mesh, *UVElement, Polygon, SourceCorner, UV))
					{
						OutError = FString::Printf(TEXT("mesh %hs polygon %d corner %d has no UV in its first UV set"), Node->GetName(), Polygon,
							SourceCorner);
						return false;
					}
					Attributes.GetVertexInstanceUVs().Set(Instance, 0, UV);
					Corners.Add(Instance);
				}
				// Each group is found as soon as its polygon is read, which keeps NewPolygonGroups
				// parallel to NewPolygons.
				NewPolygonGroups.Add(FindOrAddGroup(Node, GetPolygonMaterialSlot(Mesh, Polygon)));
			}
			SetSmoothNormals(NewPolygons);
			for (int32 Polygon = 0; Polygon < NewPolygons.Num(); ++Polygon)
			{
				Description.CreatePolygon(NewPolygonGroups[Polygon], NewPolygons[Polygon]);
			}
			return true;
		}

	private:
		// Groups are keyed by material name, so nodes with the same material name share a group. A
		// slot with no material is named Material_<slot>, for example Material_2.
		FPolygonGroupID FindOrAddGroup(const FbxNode* Node, int32 NodeSlot)
		{
			const FbxSurfaceMaterial* Material = Node->GetMaterial(NodeSlot);
			const FName SlotName(Material ? FString(UTF8_TO_TCHAR(Material->GetName())) : FString::Printf(TEXT("Material_%d"), NodeSlot));
			const int32 Existing = SlotNames.IndexOfByKey(SlotName);
			if (Existing != INDEX_NONE)
			{
				// An existing name's index serves as its group ID, so this relies on groups being
				// created in the same order that SlotNames grows, starting from an empty
				// description.
				return FPolygonGroupID(Existing);
			}
			const FPolygonGroupID Group = Description.CreatePolygonGroup();
			Attributes.GetPolygonGroupMaterialSlotNames().Set(Group, SlotName);
			SlotNames.Add(SlotName);
			return Group;
		}

		/**
		 * Each corner's normal is the area-weighted sum of the normals of the faces around its vertex
		 * that lie within the smoothing angle of its own face, so hard edges split render vertices.
		 * Normals point against the corner order's cross product, the engine's front-face convention.
		 */
		void SetSmoothNormals(const TArray<TArray<FVertexInstanceID>>& Polygons)
		{
			const TVertexAttributesRef<FVector3f> Positions = Attributes.GetVertexPositions();
			TArray<FVector3f> FaceNormals;
			TMap<int32, TArray<int32>> FacesOfVertex;
			for (int32 Polygon = 0; Polygon < Polygons.Num(); ++Polygon)
			{
				FVector3f Sum(0.0f, 0.0f, 0.0f);
				const TArray<FVertexInstanceID>& Corners = Polygons[Polygon];
				const FVector3f Origin = Positions.Get(Description.GetVertexInstanceVertex(Corners[0]));
				// A fan from corner 0 sums each triangle's cross product, giving twice the
				// area-weighted normal. For a unit square the result has length 2.
				for (int32 Corner = 1; Corner + 1 < Corners.Num(); ++Corner)
				{
					const FVector3f B = Positions.Get(Description.GetVertexInstanceVertex(Corners[Corner]));
					const FVector3f C = Positions.Get(Description.GetVertexInstanceVertex(Corners[Corner + 1]));
					Sum += (B - Origin) ^ (C - Origin);
				}
				// The normal is stored unnormalised, so each face weighs in the sums below by its
				// length.
				FaceNormals.Add(-Sum);
				for (const FVertexInstanceID Corner : Corners)
				{
					// AddUnique lists a face once even when it uses the same vertex at two
					// corners.
					FacesOfVertex.FindOrAdd(Description.GetVertexInstanceVertex(Corner).GetValue()).AddUnique(Polygon);
				}
			}
			for (int32 Polygon = 0; Polygon < Polygons.Num(); ++Polygon)
			{
				const FVector3f Own = FaceNormals[Polygon].GetSafeNormal();
				for (const FVertexInstanceID Corner : Polygons[Polygon])
				{
					FVector3f Sum(0.0f, 0.0f, 0.0f);
					for (const int32 Neighbour : FacesOfVertex.FindChecked(Description.GetVertexInstanceVertex(Corner).GetValue()))
					{
						// Faces meeting at 90 degrees have a dot product of 0, below the
						// threshold, so each side keeps only its own normal and the edge stays
						// hard. A zero-area face has a zero safe normal, so it joins no
						// neighbour's sum and its own corners get a zero normal.
						if (Neighbour == Polygon || (FaceNormals[Neighbour].GetSafeNormal() | Own) >= SmoothingCosineThreshold)
						{
							Sum += FaceNormals[Neighbour];
						}
					}
					Attributes.GetVertexInstanceNormals().Set(Corner, Sum.GetSafeNormal());
				}
			}
		}

		FMeshDescription& Description;
		FStaticMeshAttributes Attributes;
		TArray<FName>& SlotNames;
	};
}

bool UnFbx::FFbxMeshImporter::ReadMeshDescription(const FString& Filename, FMeshDescription& OutDescription, TArray<FName>& OutSlotNames,
	FString& OutError)
{
	// The outputs are cleared first so that failures before any node is read also leave them
	// empty.
	OutDescription.Empty();
	OutSlotNames.Reset();
	if (!IFileManager::Get().FileExists(*Filename))
	{
		OutError = FString::Printf(TEXT("no file at %s"), *Filename);
		return false;
	}
	FFbxManagerOwner Owner;
	FbxImporter* Importer = FbxImporter::Create(Owner.Manager, "");
	// A format of -1 lets the importer detect the file's format itself.
	if (!Importer->Initialize(TCHAR_TO_UTF8(*Filename), -1, nullptr))
	{
		OutError = FString::Printf(TEXT("%s is not an FBX file this importer reads: %hs"), *Filename, Importer->GetStatus().GetErrorString());
		return false;
	}
	FbxScene* Scene = FbxScene::Create(Owner.Manager, "ImportScene");
	if (!Importer->Import(Scene, false))
	{
		OutError = FString::Printf(TEXT("%s could not be imported: %hs"), *Filename, Importer->GetStatus().GetErrorString());
		return false;
	}
	// ConvertScene works through node transforms, which GetNodeWorldMatrix later bakes into
	// positions.
	if (Scene->GetGlobalSettings().GetAxisSystem() != EngineImportAxes)
	{
		EngineImportAxes.ConvertScene(Scene);
	}
	// The unit conversion runs unconditionally. For example, a file in metres has its transforms
	// scaled by 100.
	FbxSystemUnit::cm.ConvertScene(Scene, FbxSystemUnit::DefaultConversionOptions);

	FStaticMeshAttributes(OutDescription).Register();
	FNodeMeshReader Reader(OutDescription, OutSlotNames);
	// Children are pushed last to first so that Pop visits them first to last, which gives a
	// depth-first pre-order walk.
	TArray<FbxNode*> Pending = {Scene->GetRootNode()};
	while (!Pending.IsEmpty())
	{
		FbxNode* Node = Pending.Pop();
		if (FbxMesh* Mesh = Node->GetMesh())
		{
			if (!Reader.Read(Node, Mesh, OutError))
			{
				OutDescription.Empty();
				OutSlotNames.Reset();
				return false;
			}
		}
		for (int32 Child = Node->GetChildCount() - 1; Child >= 0; --Child)
		{
			Pending.Add(Node->GetChild(Child));
		}
	}
	if (OutDescription.Polygons().Num() == 0)
	{
		OutError = FString::Printf(TEXT("%s holds no polygon mesh"), *Filename);
		OutDescription.Empty();
		OutSlotNames.Reset();
		return false;
	}
	return true;
}
