#pragma once

#include <fbxsdk/core/fbxmanager.h>
#include <fbxsdk/core/math/fbxaffinematrix.h>
#include <fbxsdk/scene/fbxglobalsettings.h>

#include <vector>

namespace fbxsdk
{
	class FbxNode;

	/** What an importer loads into; the scene is its only kind here. */
	class FBXSDK_DLL FbxDocument : public FbxObject
	{
	protected:
		FbxDocument(FbxManager& InManager, const char* InName)
			: FbxObject(InManager, InName) {}
	};

	/** A node hierarchy under a root node, with the objects it uses. Destroying it releases them. */
	class FBXSDK_DLL FbxScene : public FbxDocument
	{
	public:
		static FbxScene* Create(FbxManager* Manager, const char* Name);

		FbxNode* GetRootNode() const { return RootNode; }
		FbxGlobalSettings& GetGlobalSettings() { return GlobalSettings; }
		const FbxGlobalSettings& GetGlobalSettings() const { return GlobalSettings; }
		/** Releases every object of the scene except the root node, and resets the settings. */
		void Clear();

		void Destroy(bool bRecursive = false) override;

		/** Adopts an object made by the manager: it is released with the scene. */
		void AddObject(FbxObject* Object);
		/** The transform applied above every child of the root node by the axis and unit conversions. */
		const FbxAMatrix& GetConversionTransform() const { return ConversionTransform; }
		void PremultiplyConversionTransform(const FbxAMatrix& Transform) { ConversionTransform = Transform * ConversionTransform; }

	private:
		friend class FbxManager;
		FbxScene(FbxManager& InManager, const char* InName);

		FbxNode* RootNode = nullptr;
		FbxGlobalSettings GlobalSettings;
		FbxAMatrix ConversionTransform;
		std::vector<FbxObject*> Owned;
	};
}
