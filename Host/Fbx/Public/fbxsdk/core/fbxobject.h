#pragma once

#include <fbxsdk/core/base/fbxstring.h>

namespace fbxsdk
{
	class FbxManager;
	class FbxScene;

	/** Base of every object a manager owns. Objects are made with T::Create and released with Destroy. */
	class FBXSDK_DLL FbxObject
	{
	public:
		virtual ~FbxObject();

		const char* GetName() const { return Name.Buffer(); }
		const char* GetInitialName() const { return Name.Buffer(); }
		void SetName(const char* InName) { Name = FbxString(InName); }
		FbxManager* GetFbxManager() const { return Manager; }
		/** The scene the object belongs to, or null. */
		FbxScene* GetScene() const { return Scene; }
		/** Releases the object (and what it owns); the pointer is invalid afterwards. */
		virtual void Destroy(bool bRecursive = false);

	protected:
		FbxObject(FbxManager& InManager, const char* InName);

	private:
		friend class FbxManager;
		friend class FbxScene;
		FbxManager* Manager;
		FbxScene* Scene = nullptr;
		FbxString Name;
	};
}
