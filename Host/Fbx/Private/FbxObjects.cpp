/*
 * Implements object ownership. The manager holds each object it makes through a unique_ptr and
 * frees it on ReleaseObject, while a scene only lists raw pointers to the objects added to it.
 * Each Create returns null for a null manager. A scene's Clear and Destroy release each listed
 * object through the manager, and Clear then makes a fresh root node.
 */
#include <fbxsdk/core/fbxmanager.h>
#include <fbxsdk/fileio/fbximporter.h>
#include <fbxsdk/fileio/fbxiosettings.h>
#include <fbxsdk/scene/fbxscene.h>
#include <fbxsdk/scene/geometry/fbxmesh.h>
#include <fbxsdk/scene/geometry/fbxnode.h>
#include <fbxsdk/scene/shading/fbxsurfacematerial.h>

#include <algorithm>

namespace fbxsdk
{
	FbxObject::FbxObject(FbxManager& InManager, const char* InName)
		: Manager(&InManager), Name(InName)
	{
	}

	FbxObject::~FbxObject() = default;

	void FbxObject::Destroy(bool)
	{
		// The manager deletes this object, so it must not be used after the call.
		Manager->ReleaseObject(this);
	}

	FbxManager* FbxManager::Create()
	{
		return new FbxManager();
	}

	void FbxManager::Destroy()
	{
		delete this;
	}

	FbxManager::~FbxManager()
	{
		// Objects refer to each other only by raw pointers, so the order of release does not matter.
		Objects.clear();
	}

	void FbxManager::ReleaseObject(FbxObject* Object)
	{
		const auto Found = std::find_if(Objects.begin(), Objects.end(),
			[Object](const std::unique_ptr<FbxObject>& Owned) { return Owned.get() == Object; });
		// A pointer the manager does not own, including one already released, is ignored.
		if (Found == Objects.end())
		{
			return;
		}
		if (IOSettings == Object)
		{
			// Dropping the stored IOSettings pointer keeps the manager from pointing at a deleted
			// object.
			IOSettings = nullptr;
		}
		// Unlink first: the object's destructor may release further objects through this manager.
		std::unique_ptr<FbxObject> Released = std::move(*Found);
		Objects.erase(Found);
	}

	FbxIOSettings* FbxIOSettings::Create(FbxManager* Manager, const char* Name)
	{
		return Manager ? Manager->MakeObject<FbxIOSettings>(Name) : nullptr;
	}

	FbxImporter* FbxImporter::Create(FbxManager* Manager, const char* Name)
	{
		return Manager ? Manager->MakeObject<FbxImporter>(Name) : nullptr;
	}

	FbxSurfaceMaterial* FbxSurfaceMaterial::Create(FbxManager* Manager, const char* Name)
	{
		return Manager ? Manager->MakeObject<FbxSurfaceMaterial>(Name) : nullptr;
	}

	FbxMesh* FbxMesh::Create(FbxManager* Manager, const char* Name)
	{
		return Manager ? Manager->MakeObject<FbxMesh>(Name) : nullptr;
	}

	FbxNode* FbxNode::Create(FbxManager* Manager, const char* Name)
	{
		return Manager ? Manager->MakeObject<FbxNode>(Name) : nullptr;
	}

	FbxScene* FbxScene::Create(FbxManager* Manager, const char* Name)
	{
		return Manager ? Manager->MakeObject<FbxScene>(Name) : nullptr;
	}

	FbxScene::FbxScene(FbxManager& InManager, const char* InName)
		: FbxDocument(InManager, InName)
	{
		// Every scene starts with a root node that it lists like any other object, so Clear and
		// Destroy release it too.
		RootNode = FbxNode::Create(&InManager, "RootNode");
		AddObject(RootNode);
	}

	void FbxScene::AddObject(FbxObject* Object)
	{
		// An object already tied to this scene is not listed twice.
		if (Object && Object->Scene != this)
		{
			Object->Scene = this;
			Owned.push_back(Object);
		}
	}

	void FbxScene::Clear()
	{
		FbxManager* Owner = GetFbxManager();
		std::vector<FbxObject*> Objects = std::move(Owned);
		// A moved-from vector is only guaranteed to be valid, so it is emptied explicitly before
		// the objects are released and the new root is added.
		Owned.clear();
		for (FbxObject* Object : Objects)
		{
			Owner->ReleaseObject(Object);
		}
		RootNode = FbxNode::Create(Owner, "RootNode");
		AddObject(RootNode);
		GlobalSettings = FbxGlobalSettings();
		ConversionTransform.SetIdentity();
	}

	void FbxScene::Destroy(bool)
	{
		FbxManager* Owner = GetFbxManager();
		std::vector<FbxObject*> Objects = std::move(Owned);
		for (FbxObject* Object : Objects)
		{
			Owner->ReleaseObject(Object);
		}
		// The scene releases itself last, after each object it listed.
		Owner->ReleaseObject(this);
	}

	FbxNode* FbxNodeAttribute::GetNode(int Index) const
	{
		return Index >= 0 && Index < GetNodeCount() ? Nodes[static_cast<size_t>(Index)] : nullptr;
	}
}
