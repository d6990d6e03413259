/*
 * Converts content browser virtual paths to package paths and owns the subsystem object. A virtual
 * path converts when it starts with "/All/" and the first folder after that is a mounted content
 * root. The batch form keeps the converted paths in order and reports whether every one converted.
 * The module creates the subsystem on first request, roots it, and unroots it at shutdown. A test
 * switch makes GetSubsystem return null.
 */
#include "ContentBrowserDataSubsystem.h"

#include "ContentBrowserDataModule.h"
#include "Misc/PackageName.h"
#include "Modules/ModuleManager.h"
#include "Tests/ContentBrowserDataTestControl.h"
#include "UObject/Package.h"
#include "UObject/UObjectGlobals.h"

namespace
{
	const TCHAR* const VirtualRoot = TEXT("/All");

	bool& IsSubsystemAvailable()
	{
		static bool bAvailable = true;
		return bAvailable;
	}
} // namespace

bool UContentBrowserDataSubsystem::TryConvertVirtualPathsToInternal(const TArray<FString>& InVirtualPaths, TArray<FString>& OutInternalPaths) const
{
	// Emptied first, so entries from an earlier call never mix into this result.
	OutInternalPaths.Empty();
	bool bAllConverted = true;
	for (const FString& VirtualPath : InVirtualPaths)
	{
		FString InternalPath;
		if (TryConvertVirtualPathToInternal(VirtualPath, InternalPath))
		{
			OutInternalPaths.Add(InternalPath);
		}
		else
		{
			// A failed path is skipped, not stopped on, so later paths still convert.
			bAllConverted = false;
		}
	}
	return bAllConverted;
}

bool UContentBrowserDataSubsystem::TryConvertVirtualPathToInternal(const FString& InVirtualPath, FString& OutInternalPath) const
{
	check(IsInGameThread());
	const FString Prefix = FString(VirtualRoot) + TEXT("/");
	if (!InVirtualPath.StartsWith(Prefix, ESearchCase::CaseSensitive))
	{
		return false;
	}
	// Chopping the four characters of "/All" keeps the leading slash: "/All/Game/Meshes/" becomes
	// "/Game/Meshes/", and the loop trims that to "/Game/Meshes". A lone "/" is never trimmed.
	FString Internal = InVirtualPath.RightChop(FCString::Strlen(VirtualRoot));
	while (Internal.Len() > 1 && Internal.EndsWith(TEXT("/")))
	{
		Internal.LeftChopInline(1);
	}
	// Only the mounted content roots are package folders; the tree's other branches (classes, collections) are not.
	const int32 RootEnd = Internal.Find(TEXT("/"), ESearchCase::CaseSensitive, ESearchDir::FromStart, 1);
	// The root runs through the slash after the first folder, searched from index 1 to pass the
	// leading one. "/Game/Meshes" gives "/Game/", and a bare "/Game" gets its slash appended.
	const FString Root = RootEnd == INDEX_NONE ? Internal + TEXT("/") : Internal.Left(RootEnd + 1);
	// A length of two or less means no folder name followed "/All/" (the root came out as "//"),
	// so the mount table is not asked.
	if (Root.Len() <= 2 || !FPackageName::MountPointExists(Root))
	{
		return false;
	}
	OutInternalPath = Internal;
	return true;
}

IContentBrowserDataModule& IContentBrowserDataModule::Get()
{
	return FModuleManager::LoadModuleChecked<IContentBrowserDataModule>(TEXT("ContentBrowserData"));
}

void IContentBrowserDataModule::StartupModule()
{
}

void IContentBrowserDataModule::ShutdownModule()
{
	if (Subsystem)
	{
		// Unrooted so the collector may free it. The pointer is cleared, so a later GetSubsystem
		// would create a fresh object.
		Subsystem->RemoveFromRoot();
		Subsystem = nullptr;
	}
}

UContentBrowserDataSubsystem* IContentBrowserDataModule::GetSubsystem() const
{
	if (!IsSubsystemAvailable())
	{
		return nullptr;
	}
	// Made on first use, once the object system is up, and kept for the module's life.
	if (!Subsystem)
	{
		// Created in the transient package and rooted, because only this raw pointer refers to it
		// and the collector would otherwise free it.
		Subsystem = NewObject<UContentBrowserDataSubsystem>(GetTransientPackage());
		Subsystem->AddToRoot();
	}
	return Subsystem;
}

void FContentBrowserDataTestControl::SetAvailable(bool bAvailable)
{
	IsSubsystemAvailable() = bAvailable;
}

IMPLEMENT_MODULE(IContentBrowserDataModule, ContentBrowserData)
