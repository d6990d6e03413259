/*
 * Helpers for tests that read FBX files back through the FBX SDK. TempPath gives each test a file
 * path under the test framework's temporary directory. FLoadedScene owns an FbxManager and imports
 * one file into a scene when it is constructed. WorldOf and WorldPoints turn a mesh node's control
 * points into world positions, and ExpectPoint compares them one component at a time. A test
 * checks bInitialized and bImported before calling Nodes or FindNode, because both of those
 * dereference Scene.
 */
#pragma once

#include "FbxTestWriter.h"

#include <fbxsdk.h>

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <string>
#include <vector>

namespace FbxTest
{
	inline std::string TempPath(const std::string& Name)
	{
		/* Each call creates the directory if it is missing; an existing directory is not an error. */
		const std::filesystem::path Dir = std::filesystem::path(testing::TempDir()) / "corvane-fbx";
		std::filesystem::create_directories(Dir);
		return (Dir / Name).string();
	}

	/** A manager with one imported scene; releases everything on destruction. */
	struct FLoadedScene
	{
		/* The manager is created in the member initializer, before the constructor body runs, so
		   the constructor can attach settings and create the importer against it. */
		FbxManager* Manager = FbxManager::Create();
		FbxScene* Scene = nullptr;
		bool bInitialized = false;
		bool bImported = false;
		std::string Error;

		explicit FLoadedScene(const std::string& Path)
		{
			Manager->SetIOSettings(FbxIOSettings::Create(Manager, IOSROOT));
			FbxImporter* Importer = FbxImporter::Create(Manager, "");
			/* A format of -1 lets the SDK detect the file format itself. On failure Scene stays
			   null. */
			bInitialized = Importer->Initialize(Path.c_str(), -1, Manager->GetIOSettings());
			if (!bInitialized)
			{
				Error = Importer->GetStatus().GetErrorString();
				return;
			}
			Scene = FbxScene::Create(Manager, "scene");
			bImported = Importer->Import(Scene, false);
			/* Error is read even on success, so it can hold status text while bImported is true. */
			Error = Importer->GetStatus().GetErrorString();
			Importer->Destroy();
		}
		~FLoadedScene() { Manager->Destroy(); }
		/* Copying is deleted because two copies would both destroy the same manager. */
		FLoadedScene(const FLoadedScene&) = delete;
		FLoadedScene& operator=(const FLoadedScene&) = delete;

		/** Nodes in depth-first pre-order, root first. */
		std::vector<FbxNode*> Nodes() const
		{
			std::vector<FbxNode*> Out;
			std::vector<FbxNode*> Stack{Scene->GetRootNode()};
			while (!Stack.empty())
			{
				FbxNode* Node = Stack.back();
				Stack.pop_back();
				Out.push_back(Node);
				/* Children are pushed in reverse order so the first child is popped first. For a
				   root with children A and B, the stack becomes [B, A], and A's whole subtree is
				   visited before B. */
				for (int Child = Node->GetChildCount() - 1; Child >= 0; --Child)
				{
					Stack.push_back(Node->GetChild(Child));
				}
			}
			return Out;
		}

		FbxNode* FindNode(const std::string& Name) const
		{
			for (FbxNode* Node : Nodes())
			{
				/* When names repeat, the first node in pre-order wins. */
				if (Name == Node->GetName())
				{
					return Node;
				}
			}
			return nullptr;
		}
	};

	/** The node's global transform times its geometric transform, as mesh points are placed. */
	inline FbxAMatrix WorldOf(FbxNode* Node)
	{
		FbxAMatrix Geometric;
		Geometric.SetT(Node->GetGeometricTranslation(FbxNode::eSourcePivot));
		Geometric.SetR(Node->GetGeometricRotation(FbxNode::eSourcePivot));
		Geometric.SetS(Node->GetGeometricScaling(FbxNode::eSourcePivot));
		/* The geometric transform multiplies on the right, so it applies to the points before the
		   global transform does. */
		return Node->EvaluateGlobalTransform(FBXSDK_TIME_INFINITE, FbxNode::eSourcePivot) * Geometric;
	}

	/** The world positions of the control points of a node's mesh. */
	inline std::vector<std::array<double, 3>> WorldPoints(FbxNode* Node)
	{
		std::vector<std::array<double, 3>> Out;
		/* Mesh is used without a check, so Node must carry a mesh. */
		FbxMesh* Mesh = Node->GetMesh();
		const FbxAMatrix World = WorldOf(Node);
		for (int Point = 0; Point < Mesh->GetControlPointsCount(); ++Point)
		{
			/* MultT applies rotation, scale and translation to each point; only x, y and z are
			   kept. */
			const FbxVector4 P = World.MultT(Mesh->GetControlPointAt(Point));
			Out.push_back({P[0], P[1], P[2]});
		}
		return Out;
	}

	/* Each axis is checked separately against the same absolute tolerance; w is ignored. */
	inline void ExpectPoint(const FbxVector4& Actual, double X, double Y, double Z, double Tolerance = 1e-9)
	{
		EXPECT_NEAR(Actual[0], X, Tolerance);
		EXPECT_NEAR(Actual[1], Y, Tolerance);
		EXPECT_NEAR(Actual[2], Z, Tolerance);
	}
}
