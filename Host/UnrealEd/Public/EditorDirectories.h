#pragma once

#include "CoreMinimal.h"

/** The kinds of folder the editor remembers, each the last one a person used for that purpose. */
namespace ELastDirectory
{
	enum Type
	{
		UNR,
		BRUSH,
		FBX,
		FBX_ANIM,
		GENERIC_IMPORT,
		GENERIC_EXPORT,
		GENERIC_OPEN,
		GENERIC_SAVE,
		MESH_IMPORT_EXPORT,
		WORLD_ROOT,
		LEVEL,
		PROJECT,
		NEW_ASSET,
		MAX
	};
} // namespace ELastDirectory

/** The folders file and asset dialogs open in: the last one used for each kind. Game thread. */
class UNREALED_API FEditorDirectories
{
public:
	static FEditorDirectories& Get();

	/** The folder last used for InLastDir; the project's folder when none was set. */
	FString GetLastDirectory(const ELastDirectory::Type InLastDir) const;
	void SetLastDirectory(const ELastDirectory::Type InLastDir, const FString& InLastStr);
	/** Forgets every folder set. */
	void ResetLastDirectories();

private:
	FString LastDir[ELastDirectory::MAX];
};
