/*
 * Keeps the plug-ins that were added by descriptor path, in the order they were added, and is
 * reached through a single instance that Get creates on first use. Adding a plug-in reads its
 * descriptor and rejects a second plug-in with the same base name. When the plug-in can hold
 * content, adding it also registers a mount point for its content. LoadModulesForEnabledPlugins
 * walks that list for one phase, points the module manager at each plug-in's binaries directory
 * and then loads the modules. Each plug-in here reports itself as External and enabled, and the
 * shown callers run on the game thread.
 */
#include "Interfaces/IPluginManager.h"

#include "Misc/PackageName.h"
#include "Misc/Paths.h"

#define LOCTEXT_NAMESPACE "PluginManager"

DEFINE_LOG_CATEGORY(LogPluginManager)

namespace
{
	class FPlugin final : public IPlugin
	{
	public:
		// Name is the descriptor file's base name, so "/p/Foo/Foo.uplugin" gives "Foo".
		// FriendlyName falls back to Name when the descriptor leaves it empty. The descriptor is
		// held by value as a member.
		FPlugin(const FString& InFileName, const FPluginDescriptor& InDescriptor)
			: Name(FPaths::GetBaseFilename(InFileName))
			, FriendlyName(InDescriptor.FriendlyName.IsEmpty() ? Name : InDescriptor.FriendlyName)
			, FileName(InFileName)
			, Descriptor(InDescriptor)
		{
		}

		//~ Begin IPlugin Interface
		virtual const FString& GetName() const override { return Name; }
		virtual const FString& GetFriendlyName() const override { return FriendlyName; }
		virtual const FString& GetDescriptorFileName() const override { return FileName; }
		// GetPath drops the file name, so "/p/Foo/Foo.uplugin" gives "/p/Foo". The content and
		// default binaries directories are built from this value.
		virtual FString GetBaseDir() const override { return FPaths::GetPath(FileName); }
		virtual FString GetContentDir() const override { return FPaths::Combine(GetBaseDir(), TEXT("Content")); }
		// For "Foo" this gives "/Foo/", the same string AddPlugin registers as the mount point.
		virtual FString GetMountedAssetPath() const override { return FString(TEXT("/")) + Name + TEXT("/"); }
		virtual EPluginType GetType() const override { return EPluginType::External; }
		virtual bool IsEnabled() const override { return true; }
		virtual bool CanContainContent() const override { return Descriptor.bCanContainContent; }
		virtual const FPluginDescriptor& GetDescriptor() const override { return Descriptor; }
		//~ End IPlugin Interface

		/** Empty: the default <BaseDir>/Binaries/Linux. */
		FString BinariesDirectoryOverride;

	private:
		// The private fields are set only by the constructor and never change after it.
		FString Name;
		FString FriendlyName;
		FString FileName;
		FPluginDescriptor Descriptor;
	};

	class FPluginManager final : public IPluginManager
	{
	public:
		//~ Begin IPluginManager Interface
		virtual bool AddToPluginsList(const FString& PluginFilename, FText* OutFailReason) override
		{
			check(IsInGameThread());
			// The path is made absolute so the stored FileName, and the directories derived from
			// it, do not depend on the current directory at later calls.
			const FString FileName = FPaths::ConvertRelativePathToFull(PluginFilename);
			FText Reason;
			// AddPlugin fills Reason only when it fails. The reason is always logged but copied
			// out only when the caller passed a pointer.
			if (!AddPlugin(FileName, Reason))
			{
				UE_LOG(LogPluginManager, Error, TEXT("Unable to add plug-in '%s': %s"), *FileName, *Reason.ToString());
				if (OutFailReason)
				{
					*OutFailReason = Reason;
				}
				return false;
			}
			return true;
		}

		virtual bool LoadModulesForEnabledPlugins(const ELoadingPhase::Type LoadingPhase) override
		{
			check(IsInGameThread());
			bool bSuccess = true;
			for (const TSharedRef<FPlugin>& Plugin : Plugins)
			{
				// Plug-ins with no module in this phase are skipped, so their binaries directory
				// is not handed to the module manager.
				if (!HasModulesInPhase(*Plugin, LoadingPhase))
				{
					continue;
				}
				// The directory must be added before loading so the libraries can be found. An
				// override from SetPluginBinariesDirectory takes effect only if it was set before
				// this call.
				FModuleManager::Get().AddBinariesDirectory(*GetPluginBinariesDirectory(*Plugin));
				TMap<FName, EModuleLoadResult> Errors;
				// Failures are collected per module, so one module that fails does not stop the
				// rest from loading.
				FModuleDescriptor::LoadModulesForPhase(LoadingPhase, Plugin->GetDescriptor().Modules, Errors);
				for (const auto& Error : Errors)
				{
					UE_LOG(LogPluginManager, Error, TEXT("Plug-in '%s' failed to load because module '%s' could not be loaded (%s)."),
						*Plugin->GetName(), *Error.Key.ToString(), LoadResultText(Error.Value));
					bSuccess = false;
				}
			}
			// Max is the marker for "nothing loaded yet". Because Max is greater than every phase,
			// the comparison alone would never replace it. A later call for an earlier phase keeps
			// the later one: Default followed by PreDefault leaves Default.
			if (LastCompletedLoadingPhase == ELoadingPhase::Max || LoadingPhase > LastCompletedLoadingPhase)
			{
				LastCompletedLoadingPhase = LoadingPhase;
			}
			return bSuccess;
		}

		virtual ELoadingPhase::Type GetLastCompletedLoadingPhase() const override
		{
			return LastCompletedLoadingPhase;
		}

		virtual TSharedPtr<IPlugin> FindPlugin(const FString& Name) override
		{
			const TSharedPtr<FPlugin> Plugin = FindPluginInternal(Name);
			// The FPlugin pointer is widened to IPlugin, and an empty result stays empty.
			return Plugin ? TSharedPtr<IPlugin>(Plugin) : TSharedPtr<IPlugin>();
		}

		virtual TArray<TSharedRef<IPlugin>> GetEnabledPlugins() override
		{
			// Every plug-in reports itself as enabled, so the enabled list is the same as the
			// discovered list.
			return GetDiscoveredPlugins();
		}

		virtual TArray<TSharedRef<IPlugin>> GetDiscoveredPlugins() override
		{
			// The result is a new array that shares ownership of the plug-ins. Plug-ins added
			// later do not appear in it.
			TArray<TSharedRef<IPlugin>> Result;
			for (const TSharedRef<FPlugin>& Plugin : Plugins)
			{
				Result.Add(Plugin);
			}
			return Result;
		}

		virtual TArray<TSharedRef<IPlugin>> GetEnabledPluginsWithContent() const override
		{
			TArray<TSharedRef<IPlugin>> Result;
			for (const TSharedRef<FPlugin>& Plugin : Plugins)
			{
				if (Plugin->IsEnabled() && Plugin->CanContainContent())
				{
					Result.Add(Plugin);
				}
			}
			return Result;
		}

		virtual bool SetPluginBinariesDirectory(const FString& PluginName, const FString& Directory) override
		{
			const TSharedPtr<FPlugin> Plugin = FindPluginInternal(PluginName);
			// An unknown name returns false and stores nothing.
			if (!Plugin)
			{
				return false;
			}
			// An empty directory restores the default. A relative directory is resolved against
			// the current directory at the time of this call.
			Plugin->BinariesDirectoryOverride = Directory.IsEmpty() ? FString() : FPaths::ConvertRelativePathToFull(Directory);
			return true;
		}

		virtual FString GetPluginBinariesDirectory(const IPlugin& Plugin) const override
		{
			// The cast requires that Plugin came from this manager, because every plug-in it lists
			// is an FPlugin.
			const FString& Override = static_cast<const FPlugin&>(Plugin).BinariesDirectoryOverride;
			// For a base directory of "/p/Foo" the default is "/p/Foo/Binaries/Linux".
			return Override.IsEmpty() ? FPaths::Combine(Plugin.GetBaseDir(), TEXT("Binaries"), TEXT("Linux")) : Override;
		}
		//~ End IPluginManager Interface

	private:
		bool AddPlugin(const FString& FileName, FText& OutReason)
		{
			// Duplicates are found by base name. The same descriptor path returns true without
			// reading the file again, and a different path with that name fails with a reason.
			const TSharedPtr<FPlugin> Existing = FindPluginInternal(FPaths::GetBaseFilename(FileName));
			if (Existing)
			{
				if (FPaths::IsSamePath(Existing->GetDescriptorFileName(), FileName))
				{
					return true;
				}
				OutReason = FText::Format(LOCTEXT("DuplicatePlugin", "A plug-in named '{0}' is already listed from '{1}'."),
					FText::FromString(Existing->GetName()), FText::FromString(Existing->GetDescriptorFileName()));
				return false;
			}
			FPluginDescriptor Descriptor;
			// The descriptor is read into a local. On failure Load sets OutReason, and nothing is
			// listed or mounted.
			if (!Descriptor.Load(FileName, &OutReason))
			{
				return false;
			}
			const TSharedRef<FPlugin> Plugin = MakeShared<FPlugin>(FileName, Descriptor);
			// Appending keeps the order in which plug-ins were added, and modules within a phase
			// load in that order.
			Plugins.Add(Plugin);
			if (Plugin->IsEnabled() && Plugin->CanContainContent())
			{
				// For "Foo" this maps "/Foo/" to "<BaseDir>/Content/". The trailing '/' is added
				// so both sides end the same way.
				FPackageName::RegisterMountPoint(Plugin->GetMountedAssetPath(), Plugin->GetContentDir() + TEXT("/"));
			}
			return true;
		}

		// A linear search that returns the first match. FString's == ignores case, and AddPlugin's
		// duplicate check keeps names unique under that comparison.
		TSharedPtr<FPlugin> FindPluginInternal(const FString& Name) const
		{
			for (const TSharedRef<FPlugin>& Plugin : Plugins)
			{
				if (Plugin->GetName() == Name)
				{
					return Plugin.ToSharedPtr();
				}
			}
			return nullptr;
		}

		static bool HasModulesInPhase(const FPlugin& Plugin, ELoadingPhase::Type LoadingPhase)
		{
			for (const FModuleDescriptor& Module : Plugin.GetDescriptor().Modules)
			{
				if (Module.LoadingPhase == LoadingPhase)
				{
					return true;
				}
			}
			return false;
		}

		// Turns a load result into a phrase for the log message. Any value not listed gives
		// "unknown reason".
		static const TCHAR* LoadResultText(EModuleLoadResult Result)
		{
			switch (Result)
			{
			case EModuleLoadResult::FileNotFound:
				return TEXT("its library was not found");
			case EModuleLoadResult::FileIncompatible:
				return TEXT("its library is incompatible");
			case EModuleLoadResult::CouldNotBeLoadedByOS:
				return TEXT("the operating system could not load its library");
			case EModuleLoadResult::FailedToInitialize:
				return TEXT("it failed to initialize");
			default:
				return TEXT("unknown reason");
			}
		}

		/** In the order added, which is the order their modules load within a phase. */
		TArray<TSharedRef<FPlugin>> Plugins;
		// Max until the first call to LoadModulesForEnabledPlugins.
		ELoadingPhase::Type LastCompletedLoadingPhase = ELoadingPhase::Max;
	};
}

IPluginManager& IPluginManager::Get()
{
	// A function-local static is created on the first call to Get and lives until the process
	// exits.
	static FPluginManager Singleton;
	return Singleton;
}

#undef LOCTEXT_NAMESPACE
