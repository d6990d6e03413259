/*
 * Loads modules by name, either from an initializer that statically linked code registered or by
 * opening a shared library from a binaries directory, whose registrants then add its initializer.
 * LoadLock serializes every load and unload. TableLock guards the initializer list, the module
 * list, the directories and the load counter, and is held only briefly. Each loaded module gets a
 * shared info record whose bIsReady flag makes queries see the module only after StartupModule has
 * run and hides it again once shutdown starts. Shutdown unloads modules in reverse load order, and
 * each load and unload broadcasts a change event.
 */
#include "Modules/ModuleManager.h"

#include "HAL/PlatformProcess.h"
#include "Misc/Paths.h"

#include <algorithm>

DEFINE_LOG_CATEGORY(LogModuleManager)

FModuleManager& FModuleManager::Get()
{
	// Never destroyed: registrants in libraries unloaded at exit still reach it.
	static FModuleManager* Singleton = new FModuleManager();
	return *Singleton;
}

void FModuleManager::RegisterStaticallyLinkedModule(const FName InModuleName, FInitializeModuleFunctionPtr InInitializer)
{
	FScopeLock Lock(&TableLock);
	// A second registration under the same name replaces the earlier initializer, so there is at
	// most one entry per name.
	for (auto& Entry : Initializers)
	{
		if (Entry.first == InModuleName)
		{
			Entry.second = InInitializer;
			return;
		}
	}
	Initializers.emplace_back(InModuleName, InInitializer);
}

void FModuleManager::UnregisterStaticallyLinkedModule(const FName InModuleName, FInitializeModuleFunctionPtr InInitializer)
{
	FScopeLock Lock(&TableLock);
	// Only the registrant that is current may remove itself; a newer library may have replaced it.
	std::erase_if(Initializers, [&](const auto& Entry) { return Entry.first == InModuleName && Entry.second == InInitializer; });
}

FInitializeModuleFunctionPtr FModuleManager::FindInitializer(const FName InModuleName) const
{
	FScopeLock Lock(&TableLock);
	for (const auto& Entry : Initializers)
	{
		if (Entry.first == InModuleName)
		{
			return Entry.second;
		}
	}
	return nullptr;
}

std::shared_ptr<FModuleManager::FModuleInfo> FModuleManager::FindInfo(const FName InModuleName) const
{
	FScopeLock Lock(&TableLock);
	for (const std::shared_ptr<FModuleInfo>& Info : Modules)
	{
		if (Info->Name == InModuleName)
		{
			return Info;
		}
	}
	return nullptr;
}

FString FModuleManager::FindModuleFile(const FName InModuleName) const
{
	TArray<FString> Directories;
	{
		FScopeLock Lock(&TableLock);
		// The directories are copied so that the file-system checks below run without TableLock
		// held.
		Directories = BinariesDirectories;
	}
	// One prefixed .so name is tried in each directory, in the order the directories were added,
	// and the first file found wins.
	const FString FileName = FString(TEXT("UnrealEditor-")) + InModuleName.ToString() + TEXT(".so");
	for (const FString& Directory : Directories)
	{
		const FString Candidate = FPaths::Combine(Directory, FileName);
		if (FPaths::FileExists(Candidate))
		{
			return Candidate;
		}
	}
	return FString();
}

void FModuleManager::AddBinariesDirectory(const TCHAR* InDirectory, bool bIsGameDirectory)
{
	(void)bIsGameDirectory;
	// The path is made absolute and normalized before the duplicate check, so relative and
	// absolute spellings of one directory count once; the comparison is case-sensitive.
	FString Directory = FPaths::ConvertRelativePathToFull(FString(InDirectory));
	FPaths::NormalizeDirectoryName(Directory);
	FScopeLock Lock(&TableLock);
	for (const FString& Existing : BinariesDirectories)
	{
		if (Existing.Equals(Directory, ESearchCase::CaseSensitive))
		{
			return;
		}
	}
	BinariesDirectories.Add(Directory);
}

IModuleInterface* FModuleManager::LoadModule(const FName InModuleName)
{
	EModuleLoadResult Ignored = EModuleLoadResult::Success;
	return LoadModuleWithFailureReason(InModuleName, Ignored);
}

IModuleInterface* FModuleManager::LoadModuleWithFailureReason(const FName InModuleName, EModuleLoadResult& OutFailureReason)
{
	FScopeLock Load(&LoadLock);
	OutFailureReason = EModuleLoadResult::Success;

	// Also answers a module that loads itself again from its own StartupModule.
	if (std::shared_ptr<FModuleInfo> Existing = FindInfo(InModuleName))
	{
		return Existing->Module;
	}

	void* Handle = nullptr;
	FString Filename;
	// A statically registered initializer wins, and the file system is searched only when none is
	// registered.
	FInitializeModuleFunctionPtr Initializer = FindInitializer(InModuleName);
	if (!Initializer)
	{
		Filename = FindModuleFile(InModuleName);
		if (Filename.IsEmpty())
		{
			UE_LOG(LogModuleManager, Warning, TEXT("ModuleManager: Unable to load module '%s' because the file 'UnrealEditor-%s.so' was not found in any binaries directory."),
				*InModuleName.ToString(), *InModuleName.ToString());
			OutFailureReason = EModuleLoadResult::FileNotFound;
			return nullptr;
		}
		Handle = FPlatformProcess::GetDllHandle(*Filename);
		if (!Handle)
		{
			UE_LOG(LogModuleManager, Warning, TEXT("ModuleManager: Unable to load module '%s' - %s"), *Filename, *FPlatformProcess::GetLastDllError());
			OutFailureReason = EModuleLoadResult::CouldNotBeLoadedByOS;
			return nullptr;
		}
		// Looked up again because opening the library runs its registrants, which are expected to
		// add its initializer.
		Initializer = FindInitializer(InModuleName);
		if (!Initializer)
		{
			UE_LOG(LogModuleManager, Warning, TEXT("ModuleManager: Unable to load module '%s' because it does not implement the module '%s'."),
				*Filename, *InModuleName.ToString());
			FPlatformProcess::FreeDllHandle(Handle);
			OutFailureReason = EModuleLoadResult::FailedToInitialize;
			return nullptr;
		}
	}

	IModuleInterface* Module = Initializer();
	if (!Module)
	{
		UE_LOG(LogModuleManager, Warning, TEXT("ModuleManager: Unable to load module '%s' because its factory returned no module."), *InModuleName.ToString());
		if (Handle)
		{
			FPlatformProcess::FreeDllHandle(Handle);
		}
		OutFailureReason = EModuleLoadResult::FailedToInitialize;
		return nullptr;
	}

	// The record is published with bIsReady false before StartupModule runs, so a reentrant
	// LoadModule finds it while IsModuleLoaded and GetModule still report the module as absent.
	auto Info = std::make_shared<FModuleInfo>();
	Info->Name = InModuleName;
	Info->Filename = Filename;
	Info->Module = Module;
	Info->Handle = Handle;
	{
		FScopeLock Lock(&TableLock);
		// LoadOrder grows by one per load, which gives both shutdown and GetLoadedModuleNames
		// their ordering.
		Info->LoadOrder = NextLoadOrder++;
		Modules.push_back(Info);
	}

	Module->StartupModule();
	Info->bIsReady.store(true);
	ModulesChangedEvent.Broadcast(InModuleName, EModuleChangeReason::ModuleLoaded);
	return Module;
}

bool FModuleManager::UnloadModule(const FName InModuleName, bool bIsShutdown)
{
	FScopeLock Load(&LoadLock);
	std::shared_ptr<FModuleInfo> Info = FindInfo(InModuleName);
	if (!Info)
	{
		return false;
	}
	// Other threads stop seeing it before it starts shutting down.
	Info->bIsReady.store(false);
	Info->Module->ShutdownModule();
	{
		FScopeLock Lock(&TableLock);
		std::erase(Modules, Info);
	}
	// The module is deleted only after ShutdownModule has run and after it has left the list, so
	// FindInfo can no longer hand it out.
	delete Info->Module;
	Info->Module = nullptr;
	// During shutdown the library is left mapped and only the handle is dropped.
	if (Info->Handle && !bIsShutdown)
	{
		FPlatformProcess::FreeDllHandle(Info->Handle);
	}
	Info->Handle = nullptr;
	ModulesChangedEvent.Broadcast(InModuleName, EModuleChangeReason::ModuleUnloaded);
	return true;
}

void FModuleManager::UnloadModulesAtShutdown()
{
	FScopeLock Load(&LoadLock);
	std::vector<std::shared_ptr<FModuleInfo>> Ordered;
	{
		FScopeLock Lock(&TableLock);
		Ordered = Modules;
	}
	// Newest first: load orders 0, 1 and 2 unload as 2, 1 and 0, and a module is unloaded before
	// any module that was loaded earlier.
	std::sort(Ordered.begin(), Ordered.end(), [](const auto& A, const auto& B) { return A->LoadOrder > B->LoadOrder; });
	// Modules that decline automatic shutdown are taken out of the list and stay loaded.
	std::erase_if(Ordered, [](const auto& Info) { return !Info->Module->SupportsAutomaticShutdown(); });
	for (const auto& Info : Ordered)
	{
		// Every PreUnloadCallback runs before any module is unloaded.
		Info->Module->PreUnloadCallback();
	}
	for (const auto& Info : Ordered)
	{
		// UnloadModule takes LoadLock again while this function already holds it.
		UnloadModule(Info->Name, true);
	}
}

bool FModuleManager::IsModuleLoaded(const FName InModuleName) const
{
	std::shared_ptr<FModuleInfo> Info = FindInfo(InModuleName);
	return Info && Info->bIsReady.load();
}

IModuleInterface* FModuleManager::GetModule(const FName InModuleName) const
{
	std::shared_ptr<FModuleInfo> Info = FindInfo(InModuleName);
	return (Info && Info->bIsReady.load()) ? Info->Module : nullptr;
}

bool FModuleManager::ModuleExists(const TCHAR* ModuleName) const
{
	const FName Name(ModuleName);
	// Only checks for an initializer or a file; nothing is loaded.
	return FindInitializer(Name) != nullptr || !FindModuleFile(Name).IsEmpty();
}

TArray<FName> FModuleManager::GetLoadedModuleNames() const
{
	FScopeLock Lock(&TableLock);
	std::vector<std::shared_ptr<FModuleInfo>> Ordered = Modules;
	// Names come out oldest first, skipping modules that are still starting up or are already
	// shutting down.
	std::sort(Ordered.begin(), Ordered.end(), [](const auto& A, const auto& B) { return A->LoadOrder < B->LoadOrder; });
	TArray<FName> Names;
	for (const auto& Info : Ordered)
	{
		if (Info->bIsReady.load())
		{
			Names.Add(Info->Name);
		}
	}
	return Names;
}
