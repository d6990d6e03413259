// An FBX file as a hostile user hands it to the cook: initialised and imported through the SDK's
// importer (which tells binary from ASCII itself), converted to the cook's axes and units, and
// every mesh read as the plug-in's reader reads it. A refusal is a false return with a status text;
// anything else (an exception, a sanitizer report, a hang, memory out of bounds) is a finding.
#include "FuzzInputFile.h"

#include <fbxsdk.h>

namespace
{
	/** Reads what the cook reads of one mesh, through the SDK's accessors only. */
	void ReadMesh(FbxNode* Node, FbxMesh* Mesh)
	{
		double Sum = 0.0;
		const FbxVector4* Points = Mesh->GetControlPoints();
		for (int Point = 0; Points && Point < Mesh->GetControlPointsCount(); ++Point)
		{
			Sum += Points[Point][0];
		}
		for (int Polygon = 0; Polygon < Mesh->GetPolygonCount(); ++Polygon)
		{
			for (int Corner = 0; Corner < Mesh->GetPolygonSize(Polygon); ++Corner)
			{
				Sum += Mesh->GetPolygonVertex(Polygon, Corner);
			}
			Sum += Mesh->GetPolygonVertexIndex(Polygon);
		}
		for (int Layer = 0; Layer < Mesh->GetElementUVCount(); ++Layer)
		{
			const FbxGeometryElementUV* UV = Mesh->GetElementUV(Layer);
			Sum += static_cast<int>(UV->GetMappingMode()) + static_cast<int>(UV->GetReferenceMode());
			for (int Index = 0; Index < UV->GetIndexArray().GetCount(); ++Index)
			{
				Sum += UV->GetIndexArray().GetAt(Index);
			}
			for (int Index = 0; Index < UV->GetDirectArray().GetCount(); ++Index)
			{
				Sum += UV->GetDirectArray().GetAt(Index)[0];
			}
		}
		if (const FbxGeometryElementMaterial* Material = Mesh->GetElementMaterial(0))
		{
			for (int Index = 0; Index < Material->GetIndexArray().GetCount(); ++Index)
			{
				Sum += Material->GetIndexArray().GetAt(Index);
				Sum += Node->GetMaterial(Material->GetIndexArray().GetAt(Index)) != nullptr;
			}
		}
		Sum += Node->EvaluateGlobalTransform().GetT()[0];
		Sum += Node->GetGeometricTranslation(FbxNode::eSourcePivot)[0] + Node->GetGeometricRotation(FbxNode::eSourcePivot)[0]
			+ Node->GetGeometricScaling(FbxNode::eSourcePivot)[0];
		// Kept alive so that the reads above are not optimised away.
		volatile double Sink = Sum;
		(void)Sink;
	}

	void ReadNode(FbxNode* Node)
	{
		if (FbxMesh* Mesh = Node->GetMesh())
		{
			ReadMesh(Node, Mesh);
		}
		for (int Child = 0; Child < Node->GetChildCount(); ++Child)
		{
			ReadNode(Node->GetChild(Child));
		}
	}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
	const std::string Path = FuzzInputFile::Write("input.fbx", Data, Size);
	FbxManager* Manager = FbxManager::Create();
	Manager->SetIOSettings(FbxIOSettings::Create(Manager, IOSROOT));
	FbxImporter* Importer = FbxImporter::Create(Manager, "");
	if (Importer->Initialize(Path.c_str(), -1, Manager->GetIOSettings()))
	{
		FbxScene* Scene = FbxScene::Create(Manager, "scene");
		if (Importer->Import(Scene, false))
		{
			FbxAxisSystem(FbxAxisSystem::eZAxis, FbxAxisSystem::eParityOdd, FbxAxisSystem::eRightHanded).ConvertScene(Scene);
			FbxSystemUnit::cm.ConvertScene(Scene, FbxSystemUnit::DefaultConversionOptions);
			ReadNode(Scene->GetRootNode());
		}
	}
	Importer->Destroy();
	Manager->Destroy();
	return 0;
}
