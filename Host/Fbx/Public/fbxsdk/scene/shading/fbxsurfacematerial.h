/*
 * Declares a material that carries only a name; its constructor is private, reachable through
 * Create and the befriended FbxManager.
 */
#pragma once

#include <fbxsdk/core/fbxmanager.h>

namespace fbxsdk
{
	/** A material; only its name is read. */
	class FBXSDK_DLL FbxSurfaceMaterial : public FbxObject
	{
	public:
		static FbxSurfaceMaterial* Create(FbxManager* Manager, const char* Name);

	private:
		friend class FbxManager;
		FbxSurfaceMaterial(FbxManager& InManager, const char* InName)
			: FbxObject(InManager, InName) {}
	};
}
