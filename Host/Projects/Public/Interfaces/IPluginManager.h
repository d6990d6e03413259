#pragma once

#include "CoreMinimal.h"
#include "ModuleDescriptor.h"
#include "PluginDescriptor.h"

PROJECTS_API DECLARE_LOG_CATEGORY_EXTERN(LogPluginManager, Log, All)

/** Where a plug-in was found. */
enum class EPluginType : uint8
{
	Engine,
	Enterprise,
	Project,
	/** Added by path from outside the engine and project folders. */
	External,
	Mod,
};

/** A plug-in known to the plug-in manager. */
class IPlugin : public TSharedFromThis<IPlugin>
{
public:
	virtual ~IPlugin() = default;

	/** The descriptor's file name without extension. */
	virtual const FString& GetName() const = 0;
	/** The descriptor's FriendlyName, or the name when it has none. */
	virtual const FString& GetFriendlyName() const = 0;
	/** Full path of the .uplugin file. */
	virtual const FString& GetDescriptorFileName() const = 0;
	/** The directory holding the descriptor, without a trailing '/'. */
	virtual FString GetBaseDir() const = 0;
	/** <BaseDir>/Content. */
	virtual FString GetContentDir() const = 0;
	/** The package root its content mounts under: "/<Name>/". */
	virtual FString GetMountedAssetPath() const = 0;
	virtual EPluginType GetType() const = 0;
	virtual bool IsEnabled() const = 0;
	virtual bool CanContainContent() const = 0;
	virtual const FPluginDescriptor& GetDescriptor() const = 0;
};

/** Finds plug-ins, keeps their descriptors and loads their modules phase by phase. Game thread only. */
class IPluginManager
{
public:
	virtual ~IPluginManager() = default;

	static PROJECTS_API IPluginManager& Get();

	/**
	 * Reads the descriptor and lists the plug-in, enabled. True when it is listed afterwards (adding
	 * the same file again does nothing); false with the reason, logged, for a malformed descriptor or
	 * a second plug-in of the same name.
	 */
	virtual bool AddToPluginsList(const FString& PluginFilename, FText* OutFailReason = nullptr) = 0;

	/**
	 * Loads, through the module manager, every module of every enabled plug-in in LoadingPhase that
	 * this process loads (editor modules only with GIsEditor), in descriptor order. Returns false,
	 * with each failure logged, when any of them could not be loaded; the others still load.
	 */
	virtual bool LoadModulesForEnabledPlugins(const ELoadingPhase::Type LoadingPhase) = 0;

	/** The latest phase loaded so far, or Max before the first. */
	virtual ELoadingPhase::Type GetLastCompletedLoadingPhase() const = 0;

	/** The plug-in of that name (ignoring case), or null. */
	virtual TSharedPtr<IPlugin> FindPlugin(const FString& Name) = 0;
	virtual TArray<TSharedRef<IPlugin>> GetEnabledPlugins() = 0;
	virtual TArray<TSharedRef<IPlugin>> GetDiscoveredPlugins() = 0;
	virtual TArray<TSharedRef<IPlugin>> GetEnabledPluginsWithContent() const = 0;

	/**
	 * Host program setting: where the named plug-in's module libraries are, instead of
	 * <BaseDir>/Binaries/Linux (sanitizer builds keep theirs apart). False for an unknown plug-in.
	 */
	virtual bool SetPluginBinariesDirectory(const FString& PluginName, const FString& Directory) = 0;

	/** The directory module libraries of the plug-in are loaded from. */
	virtual FString GetPluginBinariesDirectory(const IPlugin& Plugin) const = 0;
};
