#pragma once

#include <fbxsdk/core/base/fbxstatus.h>
#include <fbxsdk/core/fbxmanager.h>

#include <string>

namespace fbxsdk
{
	class FbxIOSettings;
	class FbxDocument;

	/** Opens an FBX file (binary 7.1 to 7.7, or ASCII 7.x) and loads it into a scene. */
	class FBXSDK_DLL FbxImporter : public FbxObject
	{
	public:
		static FbxImporter* Create(FbxManager* Manager, const char* Name);

		/** Opens the file and checks its header; false with a status text when it cannot be read. */
		bool Initialize(const char* FileName, int FileFormat = -1, FbxIOSettings* Settings = nullptr);
		/** Parses the opened file into the scene; false with a status text for corrupt or unsupported content. */
		bool Import(FbxDocument* Scene, bool bNonBlocking = false);
		FbxStatus& GetStatus() { return Status; }
		bool IsFBX() const { return bInitialized; }
		/** The file's version as major.minor.revision (7.4.0 for 7400); zeros before Initialize. */
		void GetFileVersion(int& Major, int& Minor, int& Revision) const;

	private:
		friend class FbxManager;
		FbxImporter(FbxManager& InManager, const char* InName)
			: FbxObject(InManager, InName) {}

		FbxStatus Status;
		std::string Contents;
		bool bInitialized = false;
		bool bBinary = false;
		int FileVersion = 0;
	};
}
