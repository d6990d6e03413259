#pragma once

#include <fbxsdk/core/fbxmanager.h>

#define IOSROOT "IOSRoot"

namespace fbxsdk
{
	/** Import options. Every option keeps the SDK's default, which is all the reader needs. */
	class FBXSDK_DLL FbxIOSettings : public FbxObject
	{
	public:
		static FbxIOSettings* Create(FbxManager* Manager, const char* Name);

	private:
		friend class FbxManager;
		FbxIOSettings(FbxManager& InManager, const char* InName)
			: FbxObject(InManager, InName) {}
	};
}
