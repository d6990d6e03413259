/*
 * Maps long package names such as /Game/Maps/A to files on disk and back, checks package and
 * object paths, and keeps the table of mounted roots. A process-wide registry stores root and
 * content-directory pairs behind a lock. Each query works on a copy resolved by Resolve, so the
 * /Engine/ and /Game/ defaults follow FPaths every time they are read. Package-to-file conversion
 * picks the longest matching root, and file-to-package conversion picks the longest matching
 * content directory. Checks test the text rules first and then the roots, and report a localized
 * reason through an optional out parameter.
 */
#include "Misc/PackageName.h"

#include "HAL/CriticalSection.h"
#include "Misc/Paths.h"
#include "Misc/ScopeLock.h"
#include "UObject/Package.h"

#define LOCTEXT_NAMESPACE "PackageName"

DEFINE_LOG_CATEGORY_STATIC(LogPackageName, Log, All)

namespace
{
	/** Characters a long package name may not hold, besides control characters. */
	constexpr const TCHAR* InvalidLongPackageCharacters = TEXT("\\:*?\"<>|' ,.&!~@#");

	/** Roots that name packages but have no content directory here: valid names, never files. */
	constexpr const TCHAR* ReadOnlyRoots[] = {TEXT("/Script/"), TEXT("/Memory/"), TEXT("/Temp/"), TEXT("/Config/")};

	FString WithTrailingSlash(const FString& Path)
	{
		return Path.EndsWith(TEXT("/"), ESearchCase::CaseSensitive) ? Path : Path + TEXT("/");
	}

	// Making the path absolute and ending it with '/' makes prefix tests stop at directory
	// boundaries. "/P/Content/" does not prefix "/P/ContentX/A".
	FString FullDirectory(const FString& Directory)
	{
		return WithTrailingSlash(FPaths::ConvertRelativePathToFull(Directory));
	}

	struct FResolvedMount
	{
		FString RootPath;
		/** Full, ending with '/'. */
		FString ContentPath;
	};

	/** The mount table. Default roots keep no directory of their own: they follow FPaths, which tests and programs move. */
	class FMountPointRegistry
	{
	public:
		// A function-local static, built on first use; C++ makes that first construction
		// thread-safe.
		static FMountPointRegistry& Get()
		{
			static FMountPointRegistry Registry;
			return Registry;
		}

		// The lock is held only while MountPoints is copied. The FPaths functions run after it is
		// released, and the result is a snapshot that later registrations do not change.
		TArray<FResolvedMount> Resolve() const
		{
			TArray<FMountPoint> Copy;
			{
				FScopeLock Lock(&MountPointsLock);
				Copy = MountPoints;
			}
			TArray<FResolvedMount> Result;
			for (const FMountPoint& Mount : Copy)
			{
				// Default roots are made full each time here. Registered ones were already stored
				// full by RegisterMountPoint.
				Result.Add({Mount.RootPath, Mount.FollowPaths ? FullDirectory(Mount.FollowPaths()) : Mount.ContentPath});
			}
			return Result;
		}

		// Re-registering a root that already exists, compared case-insensitively, replaces its
		// directory and stops it following FPaths. Mounting /Game/ therefore pins it, and the
		// table never holds a root twice.
		void Register(const FString& RootPath, const FString& ContentPath)
		{
			FScopeLock Lock(&MountPointsLock);
			if (FMountPoint* Existing = FindMount(RootPath))
			{
				Existing->ContentPath = ContentPath;
				Existing->FollowPaths = nullptr;
				return;
			}
			MountPoints.Add({RootPath, ContentPath, nullptr});
		}

		// The entry is removed only when its current directory equals ContentPath exactly, so an
		// unmount naming another directory does nothing. A default root can be removed by naming
		// the directory FPaths now gives.
		void UnRegister(const FString& RootPath, const FString& ContentPath)
		{
			FScopeLock Lock(&MountPointsLock);
			const int32 Index = MountPoints.IndexOfByPredicate([&RootPath](const FMountPoint& Mount) { return Mount.RootPath.Equals(RootPath, ESearchCase::IgnoreCase); });
			if (Index == INDEX_NONE)
			{
				return;
			}
			const FMountPoint& Mount = MountPoints[Index];
			const FString Current = Mount.FollowPaths ? FullDirectory(Mount.FollowPaths()) : Mount.ContentPath;
			if (Current.Equals(ContentPath, ESearchCase::CaseSensitive))
			{
				MountPoints.RemoveAt(Index);
			}
		}

	private:
		struct FMountPoint
		{
			FString RootPath;
			FString ContentPath;
			/** Set for the default roots, whose directory is read at every use. */
			FString (*FollowPaths)() = nullptr;
		};

		// The two defaults keep an empty ContentPath. Their directory comes from FollowPaths at
		// every Resolve.
		FMountPointRegistry()
		{
			MountPoints.Add({FString(TEXT("/Engine/")), FString(), &FPaths::EngineContentDir});
			MountPoints.Add({FString(TEXT("/Game/")), FString(), &FPaths::ProjectContentDir});
		}

		// The caller must hold MountPointsLock.
		FMountPoint* FindMount(const FString& RootPath)
		{
			return MountPoints.FindByPredicate([&RootPath](const FMountPoint& Mount) { return Mount.RootPath.Equals(RootPath, ESearchCase::IgnoreCase); });
		}

		/** Guards MountPoints. */
		mutable FCriticalSection MountPointsLock;
		TArray<FMountPoint> MountPoints;
	};

	/** The mount whose root starts InName (or is InName plus '/'), the longest if several do; null for none. */
	const FResolvedMount* FindMountForPackage(const TArray<FResolvedMount>& Mounts, const FString& InName)
	{
		const FResolvedMount* Best = nullptr;
		for (const FResolvedMount& Mount : Mounts)
		{
			// The second test lets the bare root match: "/Game" equals "/Game/" minus its slash.
			// "/GameX/A" matches neither test, because roots end with '/'.
			const bool bMatches = InName.StartsWith(Mount.RootPath, ESearchCase::IgnoreCase)
				|| InName.Equals(Mount.RootPath.LeftChop(1), ESearchCase::IgnoreCase);
			// The longest root wins, so a mount at "/Game/Sub/" beats "/Game/" for "/Game/Sub/A".
			// On equal lengths the first one found stays.
			if (bMatches && (!Best || Mount.RootPath.Len() > Best->RootPath.Len()))
			{
				Best = &Mount;
			}
		}
		return Best;
	}

	/** The mount whose content directory holds InFullPath (or is InFullPath plus '/'), the longest if several do. */
	const FResolvedMount* FindMountForFile(const TArray<FResolvedMount>& Mounts, const FString& InFullPath)
	{
		const FResolvedMount* Best = nullptr;
		for (const FResolvedMount& Mount : Mounts)
		{
			// Compared case-sensitively, as file paths are. With a content path of "/P/Content/",
			// both "/P/Content" and "/P/Content/Maps/A" match.
			const bool bMatches = InFullPath.StartsWith(Mount.ContentPath, ESearchCase::CaseSensitive)
				|| InFullPath.Equals(Mount.ContentPath.LeftChop(1), ESearchCase::CaseSensitive);
			if (bMatches && (!Best || Mount.ContentPath.Len() > Best->ContentPath.Len()))
			{
				Best = &Mount;
			}
		}
		return Best;
	}

	bool IsInvalidLongPackageCharacter(TCHAR Char)
	{
		// Rejects every code below 0x20 and also 0x7f, whichever the list holds.
		if (Char < 0x20 || Char == 0x7f)
		{
			return true;
		}
		for (const TCHAR* Invalid = InvalidLongPackageCharacters; *Invalid; ++Invalid)
		{
			if (*Invalid == Char)
			{
				return true;
			}
		}
		return false;
	}

	/** A character as a reason shows it: control characters escaped so the text stays on one line. */
	FString DescribeCharacter(TCHAR Char)
	{
		switch (Char)
		{
		case u'\n':
			return FString(TEXT("\\n"));
		case u'\r':
			return FString(TEXT("\\r"));
		case u'\t':
			return FString(TEXT("\\t"));
		default:
			break;
		}
		// Other control characters become two hex digits: 0x1B gives (0x1B >> 4) & 0xf = 1 and
		// 0x1B & 0xf = 11, so "\x1B".
		if (Char < 0x20 || Char == 0x7f)
		{
			const TCHAR* Digits = TEXT("0123456789ABCDEF");
			FString Escaped(TEXT("\\x"));
			Escaped.AppendChar(Digits[(Char >> 4) & 0xf]);
			Escaped.AppendChar(Digits[Char & 0xf]);
			return Escaped;
		}
		return FString::Chr(Char);
	}

	/** Stores Reason when the caller asked for one; always false, so a check can return it. */
	bool FailWith(FText* OutReason, FText Reason)
	{
		if (OutReason)
		{
			*OutReason = MoveTemp(Reason);
		}
		return false;
	}

	/** The checks of a long package name that do not depend on mounts. */
	bool IsValidLongPackageText(const FString& InName, FText* OutReason)
	{
		// Built once so each failure message below can quote the input.
		const FText Name = FText::FromString(InName);
		// The checks run in order and the first failure is the one reported. "/Game/My Map" passes
		// the slash checks and then fails on the space.
		if (InName.IsEmpty())
		{
			return FailWith(OutReason, LOCTEXT("LongPackageNames_PathIsEmpty", "Input is empty"));
		}
		// Indexing is safe only because the empty case returned above.
		if (InName[0] != u'/')
		{
			return FailWith(OutReason, FText::Format(LOCTEXT("LongPackageNames_PathWithNoStartingSlash", "Input '{0}' does not start with a '/'"), Name));
		}
		if (InName.EndsWith(TEXT("/"), ESearchCase::CaseSensitive))
		{
			return FailWith(OutReason, FText::Format(LOCTEXT("LongPackageNames_PathWithTrailingSlash", "Input '{0}' ends with a '/'"), Name));
		}
		if (InName.Contains(TEXT("//"), ESearchCase::CaseSensitive))
		{
			return FailWith(OutReason, FText::Format(LOCTEXT("LongPackageNames_PathWithDoubleSlash", "Input '{0}' contains '//'"), Name));
		}
		for (int32 Index = 0; Index < InName.Len(); ++Index)
		{
			if (IsInvalidLongPackageCharacter(InName[Index]))
			{
				return FailWith(OutReason,
					FText::Format(LOCTEXT("LongPackageNames_InvalidCharacter", "Input '{0}' contains the invalid character '{1}'"),
						Name, FText::FromString(DescribeCharacter(InName[Index]))));
			}
		}
		return true;
	}

	// Every listed root ends with '/', so "/Script" alone does not match.
	bool StartsWithReadOnlyRoot(const FString& InName)
	{
		for (const TCHAR* Root : ReadOnlyRoots)
		{
			if (InName.StartsWith(Root, ESearchCase::IgnoreCase))
			{
				return true;
			}
		}
		return false;
	}

	/** RootPath as the table keeps it: '/' first and last, something between; empty when it cannot be. */
	FString NormalizeRootPath(const FString& RootPath)
	{
		// NormalizeFilename turns backslashes into '/'. "Plugin" and "/" both give empty (no
		// leading slash, and nothing but slashes), while "\Plugin" gives "/Plugin/".
		FString Root = RootPath;
		FPaths::NormalizeFilename(Root);
		if (!Root.StartsWith(TEXT("/"), ESearchCase::CaseSensitive) || Root.Replace(TEXT("/"), TEXT(""), ESearchCase::CaseSensitive).IsEmpty())
		{
			return FString();
		}
		return WithTrailingSlash(Root);
	}
}

const FString& FPackageName::GetAssetPackageExtension()
{
	static const FString Extension(TEXT(".uasset"));
	return Extension;
}

const FString& FPackageName::GetMapPackageExtension()
{
	static const FString Extension(TEXT(".umap"));
	return Extension;
}

// The extension must include its dot and is compared case-insensitively, so ".UASSET" matches and
// "uasset" does not.
bool FPackageName::IsPackageExtension(const TCHAR* Extension)
{
	const FString Text(Extension);
	return Text.Equals(GetAssetPackageExtension(), ESearchCase::IgnoreCase) || Text.Equals(GetMapPackageExtension(), ESearchCase::IgnoreCase);
}

bool FPackageName::IsValidLongPackageName(const FString& InLongPackageName, bool bIncludeReadOnlyRoots, FText* OutReason)
{
	if (!IsValidLongPackageText(InLongPackageName, OutReason))
	{
		return false;
	}
	// "/Game" alone names the root, not a package in it, so the root's trailing '/' must match too.
	for (const FResolvedMount& Mount : FMountPointRegistry::Get().Resolve())
	{
		// The text check has already rejected a trailing '/', so neither "/Game" nor "/Game/"
		// passes here; only names below a root do.
		if (InLongPackageName.StartsWith(Mount.RootPath, ESearchCase::IgnoreCase))
		{
			return true;
		}
	}
	if (bIncludeReadOnlyRoots && StartsWithReadOnlyRoot(InLongPackageName))
	{
		return true;
	}
	// The list of roots is built only when a reason was asked for.
	if (OutReason)
	{
		TArray<FString> Roots;
		QueryRootContentPaths(Roots, bIncludeReadOnlyRoots);
		*OutReason = FText::Format(LOCTEXT("LongPackageNames_InvalidRoot", "Input '{0}' does not start with a valid root. Valid roots are: {1}"),
			FText::FromString(InLongPackageName), FText::FromString(FString::Join(Roots, TEXT(", "))));
	}
	return false;
}

// Only the text rules apply; the name need not start with any root.
bool FPackageName::IsValidTextForLongPackageName(const FString& InLongPackageName, FText* OutReason)
{
	return IsValidLongPackageText(InLongPackageName, OutReason);
}

// Splits at the first '.': "/Game/A.B:C" gives package "/Game/A" and object part "B:C".
bool FPackageName::IsValidObjectPath(const FString& InObjectPath, FText* OutReason)
{
	FString PackageName = InObjectPath;
	FString ObjectPart;
	int32 ObjectDelimiter = INDEX_NONE;
	if (InObjectPath.FindChar(u'.', ObjectDelimiter))
	{
		PackageName = InObjectPath.Left(ObjectDelimiter);
		ObjectPart = InObjectPath.Mid(ObjectDelimiter + 1);
		if (ObjectPart.IsEmpty())
		{
			return FailWith(OutReason, FText::Format(LOCTEXT("ObjectPath_EndWithPeriod", "Object path '{0}' may not end with '.'"), FText::FromString(InObjectPath)));
		}
	}
	else if (!InObjectPath.StartsWith(TEXT("/Script/"), ESearchCase::IgnoreCase))
	{
		// Only a script package may stand for its own objects.
		return FailWith(OutReason, FText::Format(LOCTEXT("ObjectPath_NoObjectName", "Object path '{0}' has no object name after the package name"), FText::FromString(InObjectPath)));
	}
	// true here lets "/Script/Engine.Actor" and the other read-only roots pass.
	if (!IsValidLongPackageName(PackageName, true, OutReason))
	{
		return false;
	}
	// With no '.', ObjectPart is empty and both colon tests pass.
	if (ObjectPart.EndsWith(TEXT(":"), ESearchCase::CaseSensitive))
	{
		return FailWith(OutReason, FText::Format(LOCTEXT("ObjectPath_EndWithColon", "Object path '{0}' may not end with ':'"), FText::FromString(InObjectPath)));
	}
	if (ObjectPart.StartsWith(TEXT(":"), ESearchCase::CaseSensitive))
	{
		return FailWith(OutReason, FText::Format(LOCTEXT("ObjectPath_EmptyObjectName", "Object path '{0}' has an empty object name"), FText::FromString(InObjectPath)));
	}
	return true;
}

// Any '/' makes the name long; an empty string counts as short.
bool FPackageName::IsShortPackageName(const FString& PossiblyLongName)
{
	return !PossiblyLongName.Contains(TEXT("/"), ESearchCase::CaseSensitive);
}

// No text check is made here. For "/Game/Maps/A" with ".umap", the result is the /Game/ content
// directory, then "Maps/A", then ".umap".
bool FPackageName::TryConvertLongPackageNameToFilename(const FString& InLongPackageName, FString& OutFilename, const FString& InExtension)
{
	const TArray<FResolvedMount> Mounts = FMountPointRegistry::Get().Resolve();
	const FResolvedMount* Mount = FindMountForPackage(Mounts, InLongPackageName);
	if (!Mount)
	{
		return false;
	}
	OutFilename = Mount->ContentPath + InLongPackageName.Mid(Mount->RootPath.Len()) + InExtension;
	return true;
}

FString FPackageName::LongPackageNameToFilename(const FString& InLongPackageName, const FString& InExtension)
{
	FString Result;
	if (!TryConvertLongPackageNameToFilename(InLongPackageName, Result, InExtension))
	{
		// A Fatal log ends the process, so callers that can handle a miss should use the Try form.
		UE_LOG(LogPackageName, Fatal, TEXT("LongPackageNameToFilename failed to convert '%s'. Path does not map to any roots."), *InLongPackageName);
	}
	return Result;
}

bool FPackageName::TryConvertFilenameToLongPackageName(const FString& InFilename, FString& OutPackageName, FString* OutFailureReason)
{
	FString Filename = InFilename;
	FPaths::NormalizeFilename(Filename);
	// Input that is already a valid long package name is returned with its slashes normalized and
	// is never looked up as a file.
	if (IsValidLongPackageName(Filename))
	{
		OutPackageName = Filename;
		return true;
	}

	const bool bIsDirectory = Filename.EndsWith(TEXT("/"), ESearchCase::CaseSensitive);
	FString FullPath = FPaths::ConvertRelativePathToFull(Filename);
	// Trailing slashes are stripped so the path can also equal a content directory minus its
	// slash; the Len() > 1 test keeps a lone "/".
	while (FullPath.Len() > 1 && FullPath.EndsWith(TEXT("/"), ESearchCase::CaseSensitive))
	{
		FullPath.LeftChopInline(1);
	}
	if (!bIsDirectory)
	{
		// GetExtension with true includes the dot: "/P/Content/Maps/A.umap" becomes
		// "/P/Content/Maps/A", which maps to "/Game/Maps/A".
		const FString Extension = FPaths::GetExtension(FullPath, true);
		FullPath.LeftChopInline(Extension.Len());
	}

	const TArray<FResolvedMount> Mounts = FMountPointRegistry::Get().Resolve();
	const FResolvedMount* Mount = FindMountForFile(Mounts, FullPath);
	if (!Mount)
	{
		if (OutFailureReason)
		{
			*OutFailureReason = FString::Printf(TEXT("FilenameToLongPackageName failed to convert '%s'. Path does not map to any roots."), *InFilename);
		}
		return false;
	}

	// The content directory itself is the root; anything below it keeps its relative path.
	const FString Relative = FullPath.Len() >= Mount->ContentPath.Len() ? FullPath.Mid(Mount->ContentPath.Len()) : FString();
	const FString PackageName = Mount->RootPath + Relative;
	// For the root itself Relative is empty, and "/Game/" would fail the trailing-slash rule, so
	// the text check is skipped.
	if (!Relative.IsEmpty())
	{
		FText Reason;
		if (!IsValidLongPackageText(PackageName, &Reason))
		{
			if (OutFailureReason)
			{
				*OutFailureReason = FString::Printf(TEXT("FilenameToLongPackageName failed to convert '%s'. Attempt result was '%s', but %s."),
					*InFilename, *PackageName, *Reason.ToString());
			}
			return false;
		}
	}
	// A directory such as "/P/Content/Maps/" maps to "/Game/Maps/"; the content directory itself
	// maps to "/Game/" with no extra slash.
	OutPackageName = bIsDirectory && !Relative.IsEmpty() ? PackageName + TEXT("/") : PackageName;
	return true;
}

FString FPackageName::FilenameToLongPackageName(const FString& InFilename)
{
	FString Result;
	FString FailureReason;
	if (!TryConvertFilenameToLongPackageName(InFilename, Result, &FailureReason))
	{
		UE_LOG(LogPackageName, Fatal, TEXT("%s"), *FailureReason);
	}
	return Result;
}

FString FPackageName::GetLongPackagePath(const FString& InLongPackageName)
{
	int32 LastSlash = INDEX_NONE;
	// "/Game/Maps/A" gives "/Game/Maps"; a name with no '/' comes back unchanged.
	return InLongPackageName.FindLastChar(u'/', LastSlash) ? InLongPackageName.Left(LastSlash) : InLongPackageName;
}

bool FPackageName::SplitLongPackageName(
	const FString& InLongPackageName, FString& OutPackageRoot, FString& OutPackagePath, FString& OutPackageName, const bool bStripRootLeadingSlash)
{
	const TArray<FResolvedMount> Mounts = FMountPointRegistry::Get().Resolve();
	const FResolvedMount* Mount = FindMountForPackage(Mounts, InLongPackageName);
	// The second test rejects the bare-root match, where the name is the root without its trailing
	// '/'.
	if (!Mount || !InLongPackageName.StartsWith(Mount->RootPath, ESearchCase::IgnoreCase))
	{
		return false;
	}
	const FString Rest = InLongPackageName.Mid(Mount->RootPath.Len());
	int32 LastSlash = INDEX_NONE;
	// "/Game/Maps/A" leaves Rest "Maps/A", so the path is "Maps/" and the name is "A". A Rest of
	// "A" gives an empty path.
	const int32 NameStart = Rest.FindLastChar(u'/', LastSlash) ? LastSlash + 1 : 0;
	// An empty Rest or one ending in '/' has no package name.
	if (NameStart >= Rest.Len())
	{
		return false;
	}
	OutPackageRoot = bStripRootLeadingSlash ? Mount->RootPath.Mid(1) : Mount->RootPath;
	OutPackagePath = Rest.Left(NameStart);
	OutPackageName = Rest.Mid(NameStart);
	return true;
}

FString FPackageName::GetShortName(const FString& LongName)
{
	int32 LastSlash = INDEX_NONE;
	// Dots are kept, so "/Game/A.B" gives "A.B".
	return LongName.FindLastChar(u'/', LastSlash) ? LongName.Mid(LastSlash + 1) : LongName;
}

FString FPackageName::GetShortName(const TCHAR* LongName)
{
	return GetShortName(FString(LongName));
}

FString FPackageName::GetShortName(const FName& LongName)
{
	return GetShortName(LongName.ToString());
}

FString FPackageName::GetShortName(const UPackage* Package)
{
	check(Package);
	return GetShortName(Package->GetName());
}

FString FPackageName::GetLongPackageAssetName(const FString& InLongPackageName)
{
	return GetShortName(InLongPackageName);
}

FString FPackageName::ObjectPathToPackageName(const FString& InObjectPath)
{
	int32 ObjectDelimiter = INDEX_NONE;
	if (InObjectPath.FindChar(u'.', ObjectDelimiter))
	{
		return InObjectPath.Left(ObjectDelimiter);
	}
	return InObjectPath;
}

FString FPackageName::ObjectPathToObjectName(const FString& InObjectPath)
{
	int32 Delimiter = INDEX_NONE;
	// ':' is searched first, so "/Game/A.B:C" gives "C" and "/Game/A.B" gives "B".
	if (InObjectPath.FindChar(u':', Delimiter) || InObjectPath.FindChar(u'.', Delimiter))
	{
		return InObjectPath.Mid(Delimiter + 1);
	}
	// A path without delimiters is the object's name itself.
	return InObjectPath;
}

bool FPackageName::DoesPackageExist(const FString& LongPackageName, FString* OutFilename)
{
	FString BaseFilename;
	if (!IsValidLongPackageName(LongPackageName) || !TryConvertLongPackageNameToFilename(LongPackageName, BaseFilename))
	{
		return false;
	}
	// .uasset is tried before .umap, and only the first file found is reported.
	for (const FString* Extension : {&GetAssetPackageExtension(), &GetMapPackageExtension()})
	{
		const FString Filename = BaseFilename + *Extension;
		if (FPaths::FileExists(Filename))
		{
			if (OutFilename)
			{
				*OutFilename = Filename;
			}
			return true;
		}
	}
	return false;
}

// An invalid root is logged and nothing is registered. ContentPath is stored full and ends with
// '/'.
void FPackageName::RegisterMountPoint(const FString& RootPath, const FString& ContentPath)
{
	const FString Root = NormalizeRootPath(RootPath);
	if (Root.IsEmpty())
	{
		UE_LOG(LogPackageName, Error, TEXT("Cannot mount '%s' on '%s': a package root must start with '/' and name something."), *RootPath, *ContentPath);
		return;
	}
	FMountPointRegistry::Get().Register(Root, FullDirectory(ContentPath));
}

void FPackageName::UnRegisterMountPoint(const FString& RootPath, const FString& ContentPath)
{
	// An invalid root is ignored without a log.
	const FString Root = NormalizeRootPath(RootPath);
	if (!Root.IsEmpty())
	{
		FMountPointRegistry::Get().UnRegister(Root, FullDirectory(ContentPath));
	}
}

bool FPackageName::MountPointExists(const FString& RootPath)
{
	FString Unused;
	return TryGetContentPathForPackageRoot(RootPath, Unused);
}

bool FPackageName::TryGetContentPathForPackageRoot(const FString& RootPath, FString& OutContentPath)
{
	const FString Root = NormalizeRootPath(RootPath);
	for (const FResolvedMount& Mount : FMountPointRegistry::Get().Resolve())
	{
		// An invalid root never matches, so the result is false. OutContentPath is full and ends
		// with '/'.
		if (!Root.IsEmpty() && Mount.RootPath.Equals(Root, ESearchCase::IgnoreCase))
		{
			OutContentPath = Mount.ContentPath;
			return true;
		}
	}
	return false;
}

void FPackageName::QueryRootContentPaths(TArray<FString>& OutRootContentPaths, bool bIncludeReadOnlyRoots, bool bWithoutLeadingSlashes, bool bWithoutTrailingSlashes)
{
	// Mounted roots come first, in table order, and the read-only roots follow.
	OutRootContentPaths.Reset();
	for (const FResolvedMount& Mount : FMountPointRegistry::Get().Resolve())
	{
		OutRootContentPaths.Add(Mount.RootPath);
	}
	if (bIncludeReadOnlyRoots)
	{
		for (const TCHAR* Root : ReadOnlyRoots)
		{
			OutRootContentPaths.Add(FString(Root));
		}
	}
	// Each root from either source starts and ends with '/', so chopping one character from either
	// end gives "/Game/" as "Game/" or "/Game".
	for (FString& Root : OutRootContentPaths)
	{
		if (bWithoutLeadingSlashes)
		{
			Root.RightChopInline(1);
		}
		if (bWithoutTrailingSlashes)
		{
			Root.LeftChopInline(1);
		}
	}
}

#undef LOCTEXT_NAMESPACE
