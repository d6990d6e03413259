#pragma once

#include <fbxsdk/core/fbxobject.h>

#include <memory>
#include <utility>
#include <vector>

namespace fbxsdk
{
	class FbxIOSettings;

	/** Owns every object made through it; Destroy releases them all. */
	class FBXSDK_DLL FbxManager
	{
	public:
		static FbxManager* Create();
		void Destroy();

		void SetIOSettings(FbxIOSettings* Settings) { IOSettings = Settings; }
		FbxIOSettings* GetIOSettings() const { return IOSettings; }

		/** Makes an object of type T owned by this manager; what the SDK's T::Create does. */
		template <typename T, typename... ArgTypes>
		T* MakeObject(const char* Name, ArgTypes&&... Args)
		{
			T* Object = new T(*this, Name, std::forward<ArgTypes>(Args)...);
			Objects.emplace_back(Object);
			return Object;
		}
		/** Deletes one owned object; unknown pointers are ignored. */
		void ReleaseObject(FbxObject* Object);

	private:
		FbxManager() = default;
		~FbxManager();

		std::vector<std::unique_ptr<FbxObject>> Objects;
		FbxIOSettings* IOSettings = nullptr;
	};
}
