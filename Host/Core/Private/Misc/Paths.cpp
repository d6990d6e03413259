/*
 * Builds, splits and compares path strings, accepting '/' and '\' as separators and an optional
 * drive letter. It also resolves project and engine directories and checks the file system through
 * stat. ProjectDir and EngineDir return an override when one is set; overrides live in two
 * function-local strings guarded by DirMutex and are written normalized with a trailing slash. The
 * Project and Engine subdirectory getters append to those results, so they rely on the trailing
 * slash. Most full-path helpers run ConvertRelativePathToFull, which combines, normalizes and
 * collapses "." and "..".
 */
#include "Misc/Paths.h"
#include "Tests/PathsTestControl.h"

#include "HAL/PlatformMisc.h"
#include "HAL/PlatformProcess.h"

#include <atomic>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace
{
	using FText16 = std::u16string;

	bool IsSeparator(TCHAR Char)
	{
		return Char == u'/' || Char == u'\\';
	}

	// True for a letter followed by ':', such as "C:" or "c:foo"; a bare "C" is false.
	bool IsDriveLetterAt(const FText16& Text, size_t Index)
	{
		const TCHAR Letter = Index < Text.size() ? Text[Index] : 0;
		return ((Letter >= u'a' && Letter <= u'z') || (Letter >= u'A' && Letter <= u'Z')) && Index + 1 < Text.size() && Text[Index + 1] == u':';
	}

	/** Index of the last '/' or '\', or npos. */
	size_t LastSeparator(const FText16& Text)
	{
		const size_t Slash = Text.find_last_of(u"/\\");
		return Slash;
	}

	/** Index of the extension's dot in the file name part, or npos. */
	size_t ExtensionDot(const FText16& Text)
	{
		// A dot before the last separator belongs to a directory name, so "a.b/c" has no extension
		// dot.
		const size_t Dot = Text.rfind(u'.');
		const size_t Slash = LastSeparator(Text);
		if (Dot == FText16::npos || (Slash != FText16::npos && Dot < Slash))
		{
			return FText16::npos;
		}
		return Dot;
	}

	FString WithTrailingSlash(const FString& Dir)
	{
		// An empty string stays empty instead of becoming the root "/".
		if (Dir.IsEmpty() || Dir.EndsWith(TEXT("/"), ESearchCase::CaseSensitive))
		{
			return Dir;
		}
		return Dir + TEXT("/");
	}

	// Guards both override strings; an empty override means none is set.
	std::mutex DirMutex;

	FString& ProjectDirOverride()
	{
		static FString Value;
		return Value;
	}

	FString& EngineDirOverride()
	{
		static FString Value;
		return Value;
	}

	// Returns a copy taken under the lock, so callers never read the string while it is being
	// written.
	FString ReadOverride(FString& (*Getter)())
	{
		std::lock_guard<std::mutex> Lock(DirMutex);
		return Getter();
	}

	void WriteOverride(FString& (*Getter)(), const FString& Value)
	{
		// Normalizing happens before the lock is taken. An empty value stays empty, so passing one
		// clears the override.
		FString Dir = Value;
		FPaths::NormalizeFilename(Dir);
		std::lock_guard<std::mutex> Lock(DirMutex);
		Getter() = WithTrailingSlash(Dir);
	}

	bool StatPath(const FString& InPath, struct stat& OutStat)
	{
		// An empty path fails without calling stat.
		return !InPath.IsEmpty() && stat(TCHAR_TO_UTF8(*InPath), &OutStat) == 0;
	}
}

FString FPaths::ProjectDir()
{
	const FString Override = ReadOverride(&ProjectDirOverride);
	if (!Override.IsEmpty())
	{
		return Override;
	}
	// Without a project the working directory stands in, as a program launched without one does.
	char Buffer[4096];
	// A working directory longer than the buffer makes getcwd fail, and the result is then "./".
	if (getcwd(Buffer, sizeof(Buffer)))
	{
		return WithTrailingSlash(FromUTF8(Buffer));
	}
	return FString(TEXT("./"));
}

// These append to ProjectDir, which always ends in '/', so the results end in '/' too.
FString FPaths::ProjectContentDir() { return ProjectDir() + TEXT("Content/"); }
FString FPaths::ProjectSavedDir() { return ProjectDir() + TEXT("Saved/"); }
FString FPaths::ProjectIntermediateDir() { return ProjectDir() + TEXT("Intermediate/"); }
FString FPaths::ProjectConfigDir() { return ProjectDir() + TEXT("Config/"); }
FString FPaths::ProjectPluginsDir() { return ProjectDir() + TEXT("Plugins/"); }
FString FPaths::ProjectLogDir() { return ProjectSavedDir() + TEXT("Logs/"); }
FString FPaths::ProjectUserDir() { return ProjectDir(); }

FString FPaths::EngineDir()
{
	const FString Override = ReadOverride(&EngineDirOverride);
	if (!Override.IsEmpty())
	{
		return Override;
	}
	// The engine's layout: Engine/Binaries/<Platform>/ holds the executable.
	return FString(FPlatformProcess::BaseDir()) + TEXT("../../../Engine/");
}

FString FPaths::EngineContentDir() { return EngineDir() + TEXT("Content/"); }
FString FPaths::EnginePluginsDir() { return EngineDir() + TEXT("Plugins/"); }

// Writes the same storage FPathsTestControl::SetProjectDir uses, so whichever call runs last wins.
void FPlatformMisc::SetOverrideProjectDir(const FString& InOverrideDir)
{
	WriteOverride(&ProjectDirOverride, InOverrideDir);
}

void FPathsTestControl::SetProjectDir(const FString& InProjectDir)
{
	WriteOverride(&ProjectDirOverride, InProjectDir);
}

void FPathsTestControl::SetEngineDir(const FString& InEngineDir)
{
	WriteOverride(&EngineDirOverride, InEngineDir);
}

FString FPaths::ConvertRelativePathToFull(const FString& InPath)
{
	// Relative paths resolve against the executable's directory, not the working directory.
	return ConvertRelativePathToFull(FString(FPlatformProcess::BaseDir()), InPath);
}

FString FPaths::ConvertRelativePathToFull(const FString& BasePath, const FString& InPath)
{
	// An absolute InPath ignores BasePath entirely.
	FString FullyPathed = IsRelative(InPath) ? Combine(BasePath, InPath) : InPath;
	NormalizeFilename(FullyPathed);
	// A path that climbs above its root keeps its ".." segments, as the engine leaves it.
	CollapseRelativeDirectories(FullyPathed);
	return FullyPathed;
}

void FPaths::NormalizeFilename(FString& InPath)
{
	// Only replaces backslashes; doubled slashes and "." or ".." segments are left as they are.
	InPath.ReplaceInline(TEXT("\\"), TEXT("/"), ESearchCase::CaseSensitive);
}

void FPaths::NormalizeDirectoryName(FString& InPath)
{
	NormalizeFilename(InPath);
	// Drops one trailing slash, but keeps the endings of "//" and "C:/" roots; "a/b/" becomes
	// "a/b".
	if (InPath.EndsWith(TEXT("/"), ESearchCase::CaseSensitive) && !InPath.EndsWith(TEXT("//"), ESearchCase::CaseSensitive)
		&& !InPath.EndsWith(TEXT(":/"), ESearchCase::CaseSensitive))
	{
		InPath.LeftChopInline(1);
	}
}

// Keeps each segment's own separator character. Collapsing "a/./b\..\c/" gives "a/c/": "." is
// dropped, ".." removes "b" together with its separator, and the trailing separator survives.
bool FPaths::CollapseRelativeDirectories(FString& InPath)
{
	const FText16& Text = InPath.GetStdString();
	// Split into a root ("/", "//", "C:/", "C:" or nothing) and segments; empty segments keep doubled separators.
	size_t RootLength = 0;
	// "C:/x" has a three-character root and "C:x" a two-character one.
	if (IsDriveLetterAt(Text, 0))
	{
		RootLength = (Text.size() > 2 && IsSeparator(Text[2])) ? 3 : 2;
	}
	else
	{
		// Every leading separator joins the root, so "//server/x" keeps "//".
		while (RootLength < Text.size() && IsSeparator(Text[RootLength]))
		{
			++RootLength;
		}
	}
	const FText16 Root = Text.substr(0, RootLength);

	std::vector<FText16> Segments;
	std::vector<TCHAR> Separators;
	size_t Start = RootLength;
	bool bTrailingSeparator = false;
	// Using <= lets the loop visit the empty piece after a trailing separator, which sets
	// bTrailingSeparator without adding a segment.
	while (Start <= Text.size())
	{
		size_t End = Start;
		while (End < Text.size() && !IsSeparator(Text[End]))
		{
			++End;
		}
		const FText16 Segment = Text.substr(Start, End - Start);
		const bool bLast = End >= Text.size();
		if (Segment == u"..")
		{
			// Drop empty segments (doubled separators) before the named one the ".." removes.
			while (!Segments.empty() && Segments.back().empty())
			{
				Segments.pop_back();
				Separators.pop_back();
			}
			// A ".." with nothing left to remove, as in "../x" or "/..", fails and leaves InPath
			// unchanged.
			if (Segments.empty())
			{
				return false;
			}
			Segments.pop_back();
			Separators.pop_back();
			// "a/b/.." collapses to "a" with no trailing separator; "a/b/../c" goes on to "a/c".
			bTrailingSeparator = !bLast;
		}
		else if (Segment == u".")
		{
			// A "." segment adds nothing, but a separator after it keeps a trailing separator.
			bTrailingSeparator = !bLast || bTrailingSeparator;
		}
		else if (!(bLast && Segment.empty()))
		{
			Segments.push_back(Segment);
			// A final segment ends the text and has no separator, so 0 is stored; when output it
			// is replaced by '/'.
			Separators.push_back(bLast ? 0 : Text[End]);
			bTrailingSeparator = !bLast;
		}
		if (bLast)
		{
			break;
		}
		Start = End + 1;
	}

	FText16 Result = Root;
	for (size_t Index = 0; Index < Segments.size(); ++Index)
	{
		Result += Segments[Index];
		const bool bLastSegment = Index + 1 == Segments.size();
		if (!bLastSegment)
		{
			Result += Separators[Index] ? Separators[Index] : u'/';
		}
		else if (bTrailingSeparator)
		{
			Result += Separators[Index] ? Separators[Index] : u'/';
		}
	}
	InPath = FString(MoveTemp(Result));
	return true;
}

bool FPaths::MakePathRelativeTo(FString& InPath, const TCHAR* InRelativeTo)
{
	const FString Target = ConvertRelativePathToFull(InPath);
	// GetPath drops the last segment, so InRelativeTo names a file or needs a trailing slash:
	// relative to "/x/w/" the source is "/x/w", while "/x/w" alone gives "/x".
	const FString Source = GetPath(ConvertRelativePathToFull(FString(InRelativeTo)));

	TArray<FString> TargetParts;
	TArray<FString> SourceParts;
	Target.ParseIntoArray(TargetParts, TEXT("/"), true);
	Source.ParseIntoArray(SourceParts, TEXT("/"), true);

	// A drive on one side only, or two different drives, leaves no relative path.
	const bool bTargetDrive = IsDriveLetterAt(Target.GetStdString(), 0);
	const bool bSourceDrive = IsDriveLetterAt(Source.GetStdString(), 0);
	// The drive letters are compared ignoring case; when they match, the loop below starts past
	// them.
	if (bTargetDrive != bSourceDrive || (bTargetDrive && FChar::ToUpper(Target[0]) != FChar::ToUpper(Source[0])))
	{
		return false;
	}

	// Drive letters ignore case; every other segment is matched exactly, as the file system does.
	int32 Common = bTargetDrive && TargetParts.Num() > 0 && SourceParts.Num() > 0 ? 1 : 0;
	while (Common < TargetParts.Num() && Common < SourceParts.Num() && TargetParts[Common].Equals(SourceParts[Common], ESearchCase::CaseSensitive))
	{
		++Common;
	}

	FString Result;
	// For example, Target "/x/y/z.txt" against Source "/x/w" shares one part and gives
	// "../y/z.txt".
	for (int32 Index = Common; Index < SourceParts.Num(); ++Index)
	{
		Result += TEXT("../");
	}
	for (int32 Index = Common; Index < TargetParts.Num(); ++Index)
	{
		Result += TargetParts[Index];
		if (Index + 1 < TargetParts.Num())
		{
			Result += TEXT("/");
		}
	}
	InPath = Result;
	return true;
}

bool FPaths::IsRelative(const FString& InPath)
{
	const FText16& Text = InPath.GetStdString();
	// A leading separator or a drive letter counts as rooted, so "C:foo" is not relative.
	const bool bRooted = (!Text.empty() && IsSeparator(Text[0])) || IsDriveLetterAt(Text, 0);
	return !bRooted;
}

// True only for "/", "\", "C:" and "C:/" shapes.
bool FPaths::IsDrive(const FString& InPath)
{
	const FText16& Text = InPath.GetStdString();
	if (Text.size() == 1)
	{
		return IsSeparator(Text[0]);
	}
	return IsDriveLetterAt(Text, 0) && (Text.size() == 2 || (Text.size() == 3 && IsSeparator(Text[2])));
}

// The comparison is case-sensitive, and one trailing slash does not matter.
bool FPaths::IsSamePath(const FString& PathA, const FString& PathB)
{
	FString A = ConvertRelativePathToFull(PathA);
	FString B = ConvertRelativePathToFull(PathB);
	NormalizeDirectoryName(A);
	NormalizeDirectoryName(B);
	return A.Equals(B, ESearchCase::CaseSensitive);
}

bool FPaths::IsUnderDirectory(const FString& InPath, const FString& InDirectory)
{
	FString Path = ConvertRelativePathToFull(InPath);
	FString Directory = ConvertRelativePathToFull(InDirectory);
	NormalizeDirectoryName(Path);
	NormalizeDirectoryName(Directory);
	// Also strips the slash that NormalizeDirectoryName keeps on roots such as "C:/".
	if (Directory.EndsWith(TEXT("/"), ESearchCase::CaseSensitive))
	{
		Directory.LeftChopInline(1);
	}
	if (!Path.StartsWith(Directory, ESearchCase::CaseSensitive))
	{
		return false;
	}
	// Requires a separator right after the directory, so "/a/bc" is not under "/a/b"; a path equal
	// to the directory counts as under it.
	return Path.Len() == Directory.Len() || Path[Directory.Len()] == u'/';
}

// Everything after the last separator; "a/b/" gives an empty name.
FString FPaths::GetCleanFilename(const FString& InPath)
{
	const FText16& Text = InPath.GetStdString();
	const size_t Slash = LastSeparator(Text);
	return Slash == FText16::npos ? InPath : FString(Text.substr(Slash + 1));
}

// Removes only the last extension, so "a.tar.gz" gives "a.tar".
FString FPaths::GetBaseFilename(const FString& InPath, bool bRemovePath)
{
	const FString Name = bRemovePath ? GetCleanFilename(InPath) : InPath;
	const size_t Dot = ExtensionDot(Name.GetStdString());
	return Dot == FText16::npos ? Name : FString(Name.GetStdString().substr(0, Dot));
}

FString FPaths::GetExtension(const FString& InPath, bool bIncludeDot)
{
	const FString Name = GetCleanFilename(InPath);
	// A dot inside a directory name can be picked up here, and ".bashrc" gives "bashrc".
	const size_t Dot = Name.GetStdString().rfind(u'.');
	if (Dot == FText16::npos)
	{
		return FString();
	}
	return FString(Name.GetStdString().substr(bIncludeDot ? Dot : Dot + 1));
}

FString FPaths::GetPath(const FString& InPath)
{
	const FText16& Text = InPath.GetStdString();
	const size_t Slash = LastSeparator(Text);
	// "a/b/c" gives "a/b", and "/x" gives an empty string because its only separator is at index
	// 0.
	return Slash == FText16::npos ? FString() : FString(Text.substr(0, Slash));
}

FString FPaths::GetPathLeaf(const FString& InPath)
{
	FString Path = InPath;
	NormalizeFilename(Path);
	// Trailing slashes are removed first, so "a/b/" gives "b"; a lone "/" is kept and yields an
	// empty leaf.
	while (Path.Len() > 1 && Path.EndsWith(TEXT("/"), ESearchCase::CaseSensitive))
	{
		Path.LeftChopInline(1);
	}
	return GetCleanFilename(Path);
}

// A path without an extension comes back unchanged, while SetExtension appends one; with "txt",
// "a" stays "a" here but becomes "a.txt" there. An empty new extension removes the old one.
FString FPaths::ChangeExtension(const FString& InPath, const FString& InNewExtension)
{
	const size_t Dot = ExtensionDot(InPath.GetStdString());
	if (Dot == FText16::npos)
	{
		return InPath;
	}
	FString Result(InPath.GetStdString().substr(0, Dot));
	if (!InNewExtension.IsEmpty() && InNewExtension[0] != u'.')
	{
		Result.AppendChar(u'.');
	}
	return Result + InNewExtension;
}

FString FPaths::SetExtension(const FString& InPath, const FString& InNewExtension)
{
	const size_t Dot = ExtensionDot(InPath.GetStdString());
	FString Result = Dot == FText16::npos ? InPath : FString(InPath.GetStdString().substr(0, Dot));
	if (!InNewExtension.IsEmpty() && InNewExtension[0] != u'.')
	{
		Result.AppendChar(u'.');
	}
	return Result + InNewExtension;
}

void FPaths::Split(const FString& InPath, FString& PathPart, FString& FilenamePart, FString& ExtensionPart)
{
	PathPart = GetPath(InPath);
	FilenamePart = GetBaseFilename(InPath);
	ExtensionPart = GetExtension(InPath);
}

// Only '/' runs collapse, so "//server" becomes "/server" while "\\" pairs stay.
void FPaths::RemoveDuplicateSlashes(FString& InPath)
{
	FText16 Result;
	for (TCHAR Char : InPath.GetStdString())
	{
		if (Char == u'/' && !Result.empty() && Result.back() == u'/')
		{
			continue;
		}
		Result.push_back(Char);
	}
	InPath = FString(MoveTemp(Result));
}

bool FPaths::FileExists(const FString& InPath)
{
	struct stat Stat;
	// stat follows symbolic links, so a link to a regular file counts as a file.
	return StatPath(InPath, Stat) && S_ISREG(Stat.st_mode);
}

bool FPaths::DirectoryExists(const FString& InPath)
{
	struct stat Stat;
	return StatPath(InPath, Stat) && S_ISDIR(Stat.st_mode);
}

// Returns a name for which neither a file nor a directory exists at the time of the check; nothing
// is created.
FString FPaths::CreateTempFilename(const TCHAR* Path, const TCHAR* Prefix, const TCHAR* Extension)
{
	static std::atomic<uint32> Counter{0};
	for (;;)
	{
		// The counter's low bits vary per call and the process id shifted left by 16 bits varies
		// per process, and %08X prints the whole 32-bit result.
		const uint32 Unique = Counter.fetch_add(1) ^ (static_cast<uint32>(getpid()) << 16);
		const FString Candidate = Combine(FString(Path), FString::Printf(TEXT("%s%08X%s"), Prefix, Unique, Extension));
		if (!FileExists(Candidate) && !DirectoryExists(Candidate))
		{
			return Candidate;
		}
	}
}

// Empty parts are skipped, later parts lose their leading separators, and one '/' is added only
// when the result does not already end in a separator; "a/", "/b", "" and "c" give "a/b/c". The
// first part keeps its leading separator, so an absolute root survives.
FString FPaths::CombineInternal(const FString* Parts, int32 NumParts)
{
	FString Result;
	for (int32 Index = 0; Index < NumParts; ++Index)
	{
		const FString& Part = Parts[Index];
		if (Part.IsEmpty())
		{
			continue;
		}
		if (Result.IsEmpty())
		{
			Result = Part;
			continue;
		}
		int32 Skip = 0;
		while (Skip < Part.Len() && IsSeparator(Part[Skip]))
		{
			++Skip;
		}
		if (!IsSeparator(Result[Result.Len() - 1]))
		{
			Result.AppendChar(u'/');
		}
		Result += Part.RightChop(Skip);
	}
	return Result;
}
