#pragma once

#include <fbxsdk/core/fbxobject.h>

#include <vector>

namespace fbxsdk
{
	class FbxNode;

	/** What a node is (here: a mesh); shared by every node connected to it. */
	class FBXSDK_DLL FbxNodeAttribute : public FbxObject
	{
	public:
		enum EType
		{
			eUnknown,
			eNull,
			eMarker,
			eSkeleton,
			eMesh,
			eNurbs,
			ePatch,
			eCamera,
			eCameraStereo,
			eCameraSwitcher,
			eLight
		};

		virtual EType GetAttributeType() const { return eUnknown; }
		/** How many nodes use this attribute. */
		int GetNodeCount() const { return static_cast<int>(Nodes.size()); }
		/** The nodes in the file's connection order; null when out of range. */
		FbxNode* GetNode(int Index = 0) const;

	protected:
		FbxNodeAttribute(FbxManager& InManager, const char* InName)
			: FbxObject(InManager, InName) {}

	private:
		friend class FbxNode;
		std::vector<FbxNode*> Nodes;
	};
}
