#pragma once

#include <string>

namespace fbxsdk
{
	class FbxScene;
}

namespace fbxsdk::Private
{
	class FbxFileDocument;

	/**
	 * Makes the scene's SDK objects (nodes, meshes, materials, settings) from the file's objects and
	 * connections. False with OutError for content that cannot form them; the scene may then hold part.
	 */
	bool BuildFbxScene(const FbxFileDocument& Document, FbxScene& Scene, std::string& OutError);
}
