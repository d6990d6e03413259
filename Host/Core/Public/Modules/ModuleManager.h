#pragma once

#include "CoreTypes.h"
#include "Containers/Array.h"
#include "Containers/UnrealString.h"
#include "Delegates/Delegate.h"
#include "HAL/CriticalSection.h"
#include "Logging/LogMacros.h"
#include "Misc/AssertionMacros.h"
#include "Modules/ModuleInterface.h"
#include "UObject/NameTypes.h"

#include <atomic>
#include <memory>
#include <vector>

CORE_API DECLARE_LOG_CATEGORY_EXTERN(LogModuleManager, Log, All)

enum class EModuleLoadResult
{
	Success,
	FileNotFound,
	FileIncompatible,
	CouldNotBeLoadedByOS,
	FailedToInitialize,
};

enum class EModuleChangeReason
{
	ModuleLoaded,
	ModuleUnloaded,
	PluginDirectoryChanged,
};

/** Makes a module's object. */
using FInitializeModuleFunctionPtr = IModuleInterface* (*)();

DECLARE_MULTICAST_DELEGATE_TwoParams(FModulesChangedEvent, FName, EModuleChangeReason);

/**
 * Loads modules by name. A module's factory is registered by IMPLEMENT_MODULE when its library is
 * loaded; a module without one is looked for as "UnrealEditor-<Name>.so" in the binaries directories.
 * Queries are safe from any thread; load and unload from the game thread.
 */
class CORE_API FModuleManager
{
public:
	static FModuleManager& Get();

	/** Loads and starts the module if needed; null (with the reason logged) when it cannot be loaded. */
	IModuleInterface* LoadModule(const FName InModuleName);
	IModuleInterface* LoadModuleWithFailureReason(const FName InModuleName, EModuleLoadResult& OutFailureReason);

	/** Shuts the module down and deletes it; its library is closed unless bIsShutdown. Returns whether it was loaded. */
	bool UnloadModule(const FName InModuleName, bool bIsShutdown = false);

	/** Unloads every module that supports automatic shutdown, the most recently loaded first. */
	void UnloadModulesAtShutdown();

	/** Loaded and started. */
	bool IsModuleLoaded(const FName InModuleName) const;

	/** A factory is registered or a library file for it exists. */
	bool ModuleExists(const TCHAR* ModuleName) const;

	/** The started module, or null. */
	IModuleInterface* GetModule(const FName InModuleName) const;

	/** Directory searched for module libraries, in the order added. */
	void AddBinariesDirectory(const TCHAR* InDirectory, bool bIsGameDirectory = false);

	/** Names of the loaded modules in load order. */
	TArray<FName> GetLoadedModuleNames() const;

	FModulesChangedEvent& OnModulesChanged() { return ModulesChangedEvent; }

	/** Called by IMPLEMENT_MODULE's registrant as its library loads, and with null as it unloads. */
	void RegisterStaticallyLinkedModule(const FName InModuleName, FInitializeModuleFunctionPtr InInitializer);
	void UnregisterStaticallyLinkedModule(const FName InModuleName, FInitializeModuleFunctionPtr InInitializer);

	template <typename TModuleInterface>
	static TModuleInterface& LoadModuleChecked(const FName InModuleName)
	{
		IModuleInterface* Module = Get().LoadModule(InModuleName);
		checkf(Module, TEXT("Failed to load module '%s'"), *InModuleName.ToString());
		return static_cast<TModuleInterface&>(*Module);
	}

	template <typename TModuleInterface>
	static TModuleInterface* LoadModulePtr(const FName InModuleName)
	{
		return static_cast<TModuleInterface*>(Get().LoadModule(InModuleName));
	}

	template <typename TModuleInterface>
	static TModuleInterface& GetModuleChecked(const FName InModuleName)
	{
		IModuleInterface* Module = Get().GetModule(InModuleName);
		checkf(Module, TEXT("Module '%s' is not loaded"), *InModuleName.ToString());
		return static_cast<TModuleInterface&>(*Module);
	}

	template <typename TModuleInterface>
	static TModuleInterface* GetModulePtr(const FName InModuleName)
	{
		return static_cast<TModuleInterface*>(Get().GetModule(InModuleName));
	}

private:
	struct FModuleInfo
	{
		FName Name;
		FString Filename;
		IModuleInterface* Module = nullptr;
		void* Handle = nullptr;
		int32 LoadOrder = 0;
		std::atomic<bool> bIsReady{false};
	};

	FModuleManager() = default;

	std::shared_ptr<FModuleInfo> FindInfo(const FName InModuleName) const;
	FString FindModuleFile(const FName InModuleName) const;
	FInitializeModuleFunctionPtr FindInitializer(const FName InModuleName) const;

	/** Guards the tables below; never held while module code runs. */
	mutable FCriticalSection TableLock;
	/** Serialises loads and unloads; held while module code runs, so a module may load others. */
	FCriticalSection LoadLock;
	std::vector<std::shared_ptr<FModuleInfo>> Modules;
	std::vector<std::pair<FName, FInitializeModuleFunctionPtr>> Initializers;
	TArray<FString> BinariesDirectories;
	int32 NextLoadOrder = 1;
	FModulesChangedEvent ModulesChangedEvent;
};

/** Registers ModuleClass under InModuleName while its library is loaded. */
template <typename ModuleClass>
class FStaticallyLinkedModuleRegistrant
{
public:
	explicit FStaticallyLinkedModuleRegistrant(const TCHAR* InModuleName)
		: ModuleName(InModuleName)
	{
		FModuleManager::Get().RegisterStaticallyLinkedModule(ModuleName, &InitializeModule);
	}

	~FStaticallyLinkedModuleRegistrant()
	{
		FModuleManager::Get().UnregisterStaticallyLinkedModule(ModuleName, &InitializeModule);
	}

	FStaticallyLinkedModuleRegistrant(const FStaticallyLinkedModuleRegistrant&) = delete;
	FStaticallyLinkedModuleRegistrant& operator=(const FStaticallyLinkedModuleRegistrant&) = delete;

private:
	static IModuleInterface* InitializeModule()
	{
		return new ModuleClass();
	}

	FName ModuleName;
};

/** A module with nothing to start or stop. */
class FDefaultModuleImpl : public IModuleInterface
{
};

class FDefaultGameModuleImpl : public FDefaultModuleImpl
{
public:
	virtual bool IsGameModule() const override { return true; }
};

#define IMPLEMENT_MODULE(ModuleImplClass, ModuleName) \
	static FStaticallyLinkedModuleRegistrant<ModuleImplClass> ModuleRegistrant##ModuleName(TEXT(#ModuleName));

#define IMPLEMENT_GAME_MODULE(ModuleImplClass, ModuleName) IMPLEMENT_MODULE(ModuleImplClass, ModuleName)
#define IMPLEMENT_PRIMARY_GAME_MODULE(ModuleImplClass, ModuleName, GameName) IMPLEMENT_MODULE(ModuleImplClass, ModuleName)
