/*
 * Turns a parsed FBX document into SDK scene objects in two passes. It first writes the file's
 * axis system and unit into the scene's global settings. It then makes a node for each Model, a
 * mesh for each Geometry of subclass Mesh and a material for each Material, adopts each into the
 * scene and indexes it by its file Id. The second pass walks the connections and uses those Id
 * maps to parent nodes, attach meshes and add materials. A mesh is read as vertices, then
 * polygons, edges and layer elements, and any failure stops the build with OutError set.
 */
#include "FbxSceneBuilder.h"

#include "FbxFileDocument.h"

#include <fbxsdk/scene/fbxscene.h>
#include <fbxsdk/scene/geometry/fbxmesh.h>
#include <fbxsdk/scene/geometry/fbxnode.h>
#include <fbxsdk/scene/shading/fbxsurfacematerial.h>

#include <cmath>
#include <limits>
#include <unordered_map>

namespace fbxsdk::Private
{
	namespace
	{
		// Defaults for absent vector properties: offsets, rotations and pivots fall back to zero,
		// scalings to one.
		constexpr double Zero3[3] = {0.0, 0.0, 0.0};
		constexpr double One3[3] = {1.0, 1.0, 1.0};

		// Default is handed to GetReal3 for a property the table does not hold; the three results
		// are copied into an FbxDouble3.
		FbxDouble3 Read3(const FbxPropertyTable& Properties, const char* Name, const double Default[3])
		{
			double Values[3];
			Properties.GetReal3(Name, Default, Values);
			return FbxDouble3(Values[0], Values[1], Values[2]);
		}

		// Gathers every transform property of a Model from its property table, with neutral
		// defaults for any that are missing.
		FbxNodeTransform ReadTransform(const FbxPropertyTable& Properties)
		{
			FbxNodeTransform Transform;
			Transform.LclTranslation = Read3(Properties, "Lcl Translation", Zero3);
			Transform.LclRotation = Read3(Properties, "Lcl Rotation", Zero3);
			Transform.LclScaling = Read3(Properties, "Lcl Scaling", One3);
			const int64_t Order = Properties.GetInt("RotationOrder", 0);
			// A rotation order outside the enum's range, for example 99, is replaced by XYZ rather
			// than cast to an invalid enumerator.
			Transform.RotationOrder = Order >= eEulerXYZ && Order <= eSphericXYZ ? static_cast<EFbxRotationOrder>(Order) : eEulerXYZ;
			// Any nonzero value counts as active.
			Transform.bRotationActive = Properties.GetInt("RotationActive", 0) != 0;
			Transform.PreRotation = Read3(Properties, "PreRotation", Zero3);
			Transform.PostRotation = Read3(Properties, "PostRotation", Zero3);
			Transform.RotationOffset = Read3(Properties, "RotationOffset", Zero3);
			Transform.RotationPivot = Read3(Properties, "RotationPivot", Zero3);
			Transform.ScalingOffset = Read3(Properties, "ScalingOffset", Zero3);
			Transform.ScalingPivot = Read3(Properties, "ScalingPivot", Zero3);
			const int64_t Inherit = Properties.GetInt("InheritType", eInheritRrSs);
			// As with rotation order, an inherit type outside the enum's range falls back to
			// eInheritRrSs.
			Transform.InheritType = Inherit >= eInheritRrSs && Inherit <= eInheritRrs ? static_cast<EFbxInheritType>(Inherit) : eInheritRrSs;
			Transform.GeometricTranslation = Read3(Properties, "GeometricTranslation", Zero3);
			Transform.GeometricRotation = Read3(Properties, "GeometricRotation", Zero3);
			Transform.GeometricScaling = Read3(Properties, "GeometricScaling", One3);
			return Transform;
		}

		/** The file's axis triple, or the default (Y up, right-handed) when it names no valid triple. */
		FbxAxisSystem ReadAxisSystem(const FbxPropertyTable& Settings)
		{
			const int64_t UpAxis = Settings.GetInt("UpAxis", 1);
			const int64_t FrontAxis = Settings.GetInt("FrontAxis", 2);
			const int64_t CoordAxis = Settings.GetInt("CoordAxis", 0);
			// Only a negative sign flips an axis; zero or a missing sign reads as +1.
			const int UpSign = Settings.GetInt("UpAxisSign", 1) < 0 ? -1 : 1;
			const int FrontSign = Settings.GetInt("FrontAxisSign", 1) < 0 ? -1 : 1;
			const int CoordSign = Settings.GetInt("CoordAxisSign", 1) < 0 ? -1 : 1;
			// The three axis indices must each be 0, 1 or 2 and all differ; this also makes the
			// array indexing below stay in bounds.
			const bool bDistinct = UpAxis >= 0 && UpAxis <= 2 && FrontAxis >= 0 && FrontAxis <= 2 && CoordAxis >= 0
				&& CoordAxis <= 2 && UpAxis != FrontAxis && UpAxis != CoordAxis && FrontAxis != CoordAxis;
			if (!bDistinct)
			{
				return FbxAxisSystem();
			}
			// Lower is the smaller of the two axes other than up. Example: up Y (1), front Z (2),
			// coord X (0) gives Lower 0, so front is odd parity; the up enum is (1+1)*1 = eYAxis;
			// Y cross Z is (1,0,0), which matches Coord[0] = 1, so the system is right-handed.
			const int64_t Lower = UpAxis == 0 ? 1 : 0;
			const FbxAxisSystem::EFrontVector Parity = FrontAxis == Lower ? FbxAxisSystem::eParityEven : FbxAxisSystem::eParityOdd;
			double Up[3] = {}, Front[3] = {}, Coord[3] = {};
			Up[UpAxis] = UpSign;
			Front[FrontAxis] = FrontSign;
			Coord[CoordAxis] = CoordSign;
			// Right-handed when up x front is the third axis.
			const double UpCrossFront[3] = {Up[1] * Front[2] - Up[2] * Front[1], Up[2] * Front[0] - Up[0] * Front[2],
				Up[0] * Front[1] - Up[1] * Front[0]};
			// Up and front are distinct unit axes, so their cross product is ±1 on the third axis
			// and 0 elsewhere, and only that component needs comparing with the coord sign.
			const bool bRightHanded = UpCrossFront[CoordAxis] == Coord[CoordAxis];
			return FbxAxisSystem(static_cast<FbxAxisSystem::EUpVector>((UpAxis + 1) * UpSign),
				static_cast<FbxAxisSystem::EFrontVector>(static_cast<int>(Parity) * FrontSign),
				bRightHanded ? FbxAxisSystem::eRightHanded : FbxAxisSystem::eLeftHanded);
		}

		// The first property of the named child, but only when it is an array; a missing child, an
		// empty child or a scalar first property all give null.
		const FbxRecordProperty* ArrayOf(const FbxRecord& Record, const char* Name)
		{
			const FbxRecord* Child = Record.Find(Name);
			if (!Child || Child->Properties.empty() || !Child->Properties[0].IsArray())
			{
				return nullptr;
			}
			return &Child->Properties[0];
		}

		// The named child's first property as text, or an empty string when the child or its
		// properties are absent.
		std::string StringOf(const FbxRecord& Record, const char* Name)
		{
			const FbxRecord* Child = Record.Find(Name);
			return Child && !Child->Properties.empty() ? Child->Properties[0].String : std::string();
		}

		// Range-checks before narrowing, so an out-of-range value leaves Out untouched instead of
		// wrapping.
		bool ToInt32(int64_t Value, int& Out)
		{
			if (Value < std::numeric_limits<int>::min() || Value > std::numeric_limits<int>::max())
			{
				return false;
			}
			Out = static_cast<int>(Value);
			return true;
		}

		// Appends to Out without clearing it. A null array is no data and succeeds with nothing
		// added.
		bool ReadIndexArray(const FbxRecordProperty* Array, FbxLayerElementArrayTemplate<int>& Out, std::string& OutError)
		{
			if (!Array)
			{
				return true;
			}
			// The length must fit in int because Out counts its elements in int.
			if (Array->ArraySize() > static_cast<size_t>(std::numeric_limits<int>::max()))
			{
				OutError = "index array is too long";
				return false;
			}
			for (size_t Index = 0; Index < Array->ArraySize(); ++Index)
			{
				int Value = 0;
				// IntAt truncates real-valued arrays through RealToInt, so 2.9 becomes 2; the
				// result must still fit 32 bits.
				if (!ToInt32(Array->IntAt(Index), Value))
				{
					OutError = "index does not fit 32 bits";
					return false;
				}
				Out.Add(Value);
			}
			return true;
		}

		bool ReadMappingMode(const std::string& Text, FbxLayerElement::EMappingMode& Out)
		{
			// Several names map to one mode: ByVertice, ByVertex and ByControlPoint all mean per
			// control point. Matching is exact and case-sensitive.
			static const std::unordered_map<std::string, FbxLayerElement::EMappingMode> Modes = {
				{"ByPolygonVertex", FbxLayerElement::eByPolygonVertex}, {"ByVertice", FbxLayerElement::eByControlPoint},
				{"ByVertex", FbxLayerElement::eByControlPoint}, {"ByControlPoint", FbxLayerElement::eByControlPoint},
				{"ByPolygon", FbxLayerElement::eByPolygon}, {"ByEdge", FbxLayerElement::eByEdge},
				{"AllSame", FbxLayerElement::eAllSame}, {"NoMappingInformation", FbxLayerElement::eNone}};
			const auto Found = Modes.find(Text);
			if (Found == Modes.end())
			{
				return false;
			}
			Out = Found->second;
			return true;
		}

		bool ReadReferenceMode(const std::string& Text, FbxLayerElement::EReferenceMode& Out)
		{
			static const std::unordered_map<std::string, FbxLayerElement::EReferenceMode> Modes = {
				{"Direct", FbxLayerElement::eDirect}, {"Index", FbxLayerElement::eIndex},
				{"IndexToDirect", FbxLayerElement::eIndexToDirect}};
			const auto Found = Modes.find(Text);
			if (Found == Modes.end())
			{
				return false;
			}
			Out = Found->second;
			return true;
		}

		// A missing MappingInformationType or ReferenceInformationType child yields an empty
		// string, which neither table holds, so the element is rejected. A missing Name child
		// leaves the element's name empty.
		bool ReadLayerModes(const FbxRecord& Record, FbxLayerElement& Element, std::string& OutError)
		{
			FbxLayerElement::EMappingMode Mapping = FbxLayerElement::eNone;
			FbxLayerElement::EReferenceMode Reference = FbxLayerElement::eDirect;
			if (!ReadMappingMode(StringOf(Record, "MappingInformationType"), Mapping)
				|| !ReadReferenceMode(StringOf(Record, "ReferenceInformationType"), Reference))
			{
				OutError = Record.Name + " has an unknown mapping or reference type";
				return false;
			}
			Element.SetMappingMode(Mapping);
			Element.SetReferenceMode(Reference);
			Element.SetName(StringOf(Record, "Name").c_str());
			return true;
		}

		// A mesh without PolygonVertexIndex succeeds with no polygons.
		bool ReadPolygons(const FbxRecord& Record, FbxMesh& Mesh, std::string& OutError)
		{
			const FbxRecordProperty* Indices = ArrayOf(Record, "PolygonVertexIndex");
			if (!Indices)
			{
				return true;
			}
			if (Indices->ArraySize() > static_cast<size_t>(std::numeric_limits<int>::max()))
			{
				OutError = "polygon vertex list is too long";
				return false;
			}
			for (size_t Index = 0; Index < Indices->ArraySize(); ++Index)
			{
				int Value = 0;
				if (!ToInt32(Indices->IntAt(Index), Value))
				{
					OutError = "polygon vertex index does not fit 32 bits";
					return false;
				}
				// The last corner of each polygon is stored as the bitwise complement of its index.
				Mesh.AddPolygon(Value < 0 ? ~Value : Value);
				// Example: [0, 1, -3] adds corners 0 and 1, then ~(-3) = 2, and closes the
				// triangle 0, 1, 2.
				if (Value < 0)
				{
					Mesh.EndPolygon();
				}
			}
			// A last value that is not negative means the final polygon was never closed. Its
			// corners have already been added when this error is returned. An empty list passes.
			if (Indices->ArraySize() > 0 && Indices->IntAt(Indices->ArraySize() - 1) >= 0)
			{
				OutError = "polygon vertex list ends inside a polygon";
				return false;
			}
			return true;
		}

		bool ReadMesh(const FbxRecord& Record, FbxMesh& Mesh, std::string& OutError)
		{
			if (const FbxRecordProperty* Vertices = ArrayOf(Record, "Vertices"))
			{
				// The flat vertex array must split into x, y, z triples, and the point count must
				// fit in int for InitControlPoints.
				if (Vertices->ArraySize() % 3 != 0 || Vertices->ArraySize() / 3 > static_cast<size_t>(std::numeric_limits<int>::max()))
				{
					OutError = "vertex array does not hold whole points";
					return false;
				}
				const int Count = static_cast<int>(Vertices->ArraySize() / 3);
				Mesh.InitControlPoints(Count);
				for (int Point = 0; Point < Count; ++Point)
				{
					const size_t Base = static_cast<size_t>(Point) * 3;
					// Each control point gets W 0.0 rather than the three-argument constructor's
					// default of 1.
					Mesh.SetControlPointAt(FbxVector4(Vertices->RealAt(Base), Vertices->RealAt(Base + 1), Vertices->RealAt(Base + 2), 0.0), Point);
				}
			}
			if (!ReadPolygons(Record, Mesh, OutError))
			{
				return false;
			}
			// Edges are checked against the polygon vertex count, so they must be read after
			// ReadPolygons. Each entry must be a polygon-vertex position from 0 up to, but not
			// including, that count.
			if (const FbxRecordProperty* Edges = ArrayOf(Record, "Edges"))
			{
				FbxLayerElementArrayTemplate<int> Starts;
				if (!ReadIndexArray(Edges, Starts, OutError))
				{
					return false;
				}
				std::vector<int> EdgeStarts;
				for (int Edge = 0; Edge < Starts.GetCount(); ++Edge)
				{
					if (Starts.GetAt(Edge) < 0 || Starts.GetAt(Edge) >= Mesh.GetPolygonVertexCount())
					{
						OutError = "edge starts outside the polygon vertices";
						return false;
					}
					EdgeStarts.push_back(Starts.GetAt(Edge));
				}
				Mesh.SetEdgeStarts(std::move(EdgeStarts));
			}
			else
			{
				// Without an Edges record the mesh derives its edges from the polygons just read.
				Mesh.BuildMeshEdgeArray();
			}
			// Layer elements are created in the order their records appear; children with other
			// names are ignored.
			for (const FbxRecord& Child : Record.Children)
			{
				if (Child.Name == "LayerElementUV")
				{
					// The element is made unnamed; ReadLayerModes then sets its name from the
					// record's Name child.
					FbxGeometryElementUV* Element = Mesh.CreateElementUV("");
					if (!ReadLayerModes(Child, *Element, OutError) || !ReadIndexArray(ArrayOf(Child, "UVIndex"), Element->GetIndexArray(), OutError))
					{
						return false;
					}
					if (const FbxRecordProperty* Values = ArrayOf(Child, "UV"))
					{
						if (Values->ArraySize() % 2 != 0)
						{
							OutError = "UV array does not hold whole pairs";
							return false;
						}
						// The odd-length check above guarantees whole pairs, so Index + 1 is
						// always in range here.
						for (size_t Index = 0; Index + 1 < Values->ArraySize(); Index += 2)
						{
							Element->GetDirectArray().Add(FbxVector2(Values->RealAt(Index), Values->RealAt(Index + 1)));
						}
					}
				}
				else if (Child.Name == "LayerElementMaterial")
				{
					FbxGeometryElementMaterial* Element = Mesh.CreateElementMaterial();
					// Only the mode settings and the material index array are read; a layer with
					// no Materials child keeps an empty index array.
					if (!ReadLayerModes(Child, *Element, OutError) || !ReadIndexArray(ArrayOf(Child, "Materials"), Element->GetIndexArray(), OutError))
					{
						return false;
					}
				}
			}
			return true;
		}
	}

	bool BuildFbxScene(const FbxFileDocument& Document, FbxScene& Scene, std::string& OutError)
	{
		FbxManager* Manager = Scene.GetFbxManager();
		// The settings table is copied, and the axis system and unit are applied before any object
		// is built.
		const FbxPropertyTable Settings = Document.GetGlobalSettings();
		Scene.GetGlobalSettings().SetAxisSystem(ReadAxisSystem(Settings));
		const double UnitScale = Settings.GetReal("UnitScaleFactor", 1.0);
		// A unit must be a positive, finite length; anything else falls back to the centimetre default.
		Scene.GetGlobalSettings().SetSystemUnit(FbxSystemUnit(std::isfinite(UnitScale) && UnitScale > 0.0 ? UnitScale : 1.0));

		// These maps resolve connection Ids to created objects. A repeated Id overwrites its map
		// entry, but the earlier object stays adopted by the scene.
		std::unordered_map<int64_t, FbxNode*> Nodes;
		std::unordered_map<int64_t, FbxMesh*> Meshes;
		std::unordered_map<int64_t, FbxSurfaceMaterial*> Materials;
		// All objects are created before any connection is processed, so a connection may name an
		// object that appears later in the file.
		for (const FbxFileObject& Object : Document.GetObjects())
		{
			if (Object.Class == "Model")
			{
				FbxNode* Node = FbxNode::Create(Manager, Object.Name.c_str());
				Scene.AddObject(Node);
				Node->SetTransformProperties(ReadTransform(Document.GetProperties(Object)));
				Nodes[Object.Id] = Node;
			}
			else if (Object.Class == "Geometry" && Object.SubClass == "Mesh")
			{
				FbxMesh* Mesh = FbxMesh::Create(Manager, Object.Name.c_str());
				Scene.AddObject(Mesh);
				// The mesh is already adopted when reading fails, so the scene keeps the partial
				// mesh. The error is prefixed with the mesh's name.
				if (!ReadMesh(*Object.Record, *Mesh, OutError))
				{
					OutError = "mesh '" + Object.Name + "': " + OutError;
					return false;
				}
				Meshes[Object.Id] = Mesh;
			}
			else if (Object.Class == "Material")
			{
				FbxSurfaceMaterial* Material = FbxSurfaceMaterial::Create(Manager, Object.Name.c_str());
				Scene.AddObject(Material);
				Materials[Object.Id] = Material;
			}
		}

		for (const FbxFileConnection& Connection : Document.GetConnections())
		{
			// Parent Id 0 stands for the scene root. A parent that is not a Model, such as a mesh,
			// a material or an unknown Id, gives no node, and the connection is skipped.
			const auto Parent = Connection.Parent == 0 ? Nodes.end() : Nodes.find(Connection.Parent);
			FbxNode* ParentNode = Connection.Parent == 0 ? Scene.GetRootNode() : (Parent == Nodes.end() ? nullptr : Parent->second);
			if (!ParentNode)
			{
				continue;
			}
			// Each child Id is looked up among nodes first, then meshes, then materials, so only
			// the first map that holds it is used.
			if (const auto Child = Nodes.find(Connection.Child); Child != Nodes.end())
			{
				// A second parent or a loop is ignored: the first connection places the node.
				ParentNode->AddChild(Child->second);
			}
			else if (const auto Mesh = Meshes.find(Connection.Child); Mesh != Meshes.end())
			{
				// A mesh attaches only to a non-root node that has no attribute yet, so the first
				// mesh connected to a node wins.
				if (ParentNode != Scene.GetRootNode() && !ParentNode->GetNodeAttribute())
				{
					ParentNode->SetNodeAttribute(Mesh->second);
				}
			}
			else if (const auto Material = Materials.find(Connection.Child); Material != Materials.end())
			{
				// Each connection appends its material, so a material connected twice to one node
				// is added twice.
				if (ParentNode != Scene.GetRootNode())
				{
					ParentNode->AddMaterial(Material->second);
				}
			}
		}
		return true;
	}
}
