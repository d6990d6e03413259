/*
 * Remembers one directory per ELastDirectory kind in a single process-wide instance. Kinds never
 * set, or set empty, read as the project directory.
 */
#include "EditorDirectories.h"

#include "Misc/Paths.h"

FEditorDirectories& FEditorDirectories::Get()
{
	static FEditorDirectories Directories;
	return Directories;
}

FString FEditorDirectories::GetLastDirectory(const ELastDirectory::Type InLastDir) const
{
	// A kind out of range is ignored when set and reads as the project directory.
	if (InLastDir >= 0 && InLastDir < ELastDirectory::MAX && !LastDir[InLastDir].IsEmpty())
	{
		return LastDir[InLastDir];
	}
	return FPaths::ProjectDir();
}

void FEditorDirectories::SetLastDirectory(const ELastDirectory::Type InLastDir, const FString& InLastStr)
{
	if (InLastDir >= 0 && InLastDir < ELastDirectory::MAX)
	{
		LastDir[InLastDir] = InLastStr;
	}
}

void FEditorDirectories::ResetLastDirectories()
{
	for (FString& Dir : LastDir)
	{
		Dir.Empty();
	}
}
