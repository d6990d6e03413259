#include "SubdivAlembicPath.h"

#include "Misc/Paths.h"

namespace
{
	/** The engine reports the project directory relative to its base directory on some launches; callers need it full. */
	FString GetProjectRootFull()
	{
		return FPaths::ConvertRelativePathToFull(FPaths::ProjectDir());
	}

	/** True when a path relative to the project root climbs out of it through its first segment. */
	bool LeavesProject(const FString& RelativePath)
	{
		// Only a whole ".." segment leaves: a file named "..cache.abc" in the project root is still inside.
		return RelativePath.Equals(TEXT("..")) || RelativePath.StartsWith(TEXT("../"), ESearchCase::CaseSensitive);
	}

	/** "." and ".." name no folder or file of their own; a copy target built from them would land outside the cache folder. */
	bool IsNamedSegment(const FString& Segment)
	{
		return !Segment.IsEmpty() && !Segment.Equals(TEXT(".")) && !Segment.Equals(TEXT(".."));
	}
}

FString SubdivAlembicPath::GetDefaultSourceDir()
{
	return FPaths::Combine(GetProjectRootFull(), TEXT("AlembicSource/"));
}

FString SubdivAlembicPath::MakeStorablePath(const FString Path)
{
	if (Path.IsEmpty())
	{
		return FString();
	}

	FString Full = FPaths::ConvertRelativePathToFull(Path);
	FPaths::NormalizeFilename(Full);

	FString Root = GetProjectRootFull();
	FPaths::NormalizeDirectoryName(Root);
	// The relative-path function treats what follows the last '/' as a file name, so the root must end with one.
	Root += TEXT("/");

	FString Relative = Full;
	// The project root itself relativises to nothing; an empty stored path would mark the asset as not Alembic-sourced.
	if (FPaths::MakePathRelativeTo(Relative, *Root) && !Relative.IsEmpty() && !LeavesProject(Relative))
	{
		return Relative;
	}
	return Full;
}

FString SubdivAlembicPath::Resolve(const FString Stored)
{
	if (Stored.IsEmpty())
	{
		return FString();
	}
	if (FPaths::IsRelative(Stored))
	{
		return FPaths::ConvertRelativePathToFull(FPaths::Combine(GetProjectRootFull(), Stored));
	}
	return Stored;
}

FString SubdivAlembicPath::MakeProjectLocalCopyTarget(const FString Source)
{
	if (Source.IsEmpty())
	{
		return FString();
	}
	if (FPaths::IsRelative(MakeStorablePath(Source)))
	{
		return FString();
	}

	FString Full = FPaths::ConvertRelativePathToFull(Source);
	FPaths::NormalizeFilename(Full);

	const FString File = FPaths::GetCleanFilename(Full);
	if (!IsNamedSegment(File))
	{
		return FString();
	}

	FString Parent = FPaths::GetPathLeaf(FPaths::GetPath(Full));
	// A drive ("D:") is not a folder name worth keeping, and a ':' is not allowed in a folder name on Windows.
	if (Parent.Contains(TEXT(":")) || !IsNamedSegment(Parent))
	{
		Parent.Empty();
	}
	return FPaths::Combine(GetDefaultSourceDir(), Parent, File);
}
