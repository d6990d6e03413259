#pragma once

#include "CoreMinimal.h"
#include "Modules/ModuleManager.h"

/** Which processes load a module. */
namespace EHostType
{
	enum Type
	{
		/** Every target. */
		Runtime,
		/** Every target except a commandlet. */
		RuntimeNoCommandlet,
		RuntimeAndProgram,
		/** Only cooked games. */
		CookedOnly,
		/** Only uncooked (editor) builds. */
		UncookedOnly,
		/** Builds with developer tools: the editor and non-shipping games. */
		Developer,
		DeveloperTool,
		/** Only while the editor runs (GIsEditor). */
		Editor,
		EditorNoCommandlet,
		EditorAndProgram,
		/** Only stand-alone programs. */
		Program,
		ServerOnly,
		ClientOnly,
		ClientOnlyNoCommandlet,
		Max
	};

	/** The type spelled as in a descriptor, or Max when unknown; case matters. */
	PROJECTS_API EHostType::Type FromString(const TCHAR* String);
	PROJECTS_API const TCHAR* ToString(const EHostType::Type Value);
}

/** When during start-up a module loads; later phases follow earlier ones. */
namespace ELoadingPhase
{
	enum Type
	{
		EarliestPossible,
		PostConfigInit,
		PostSplashScreen,
		PreEarlyLoadingScreen,
		PreLoadingScreen,
		PreDefault,
		Default,
		PostDefault,
		PostEngineInit,
		/** Never loaded automatically. */
		None,
		Max
	};

	/** The phase spelled as in a descriptor, or Max when unknown; case matters. */
	PROJECTS_API ELoadingPhase::Type FromString(const TCHAR* String);
	PROJECTS_API const TCHAR* ToString(const ELoadingPhase::Type Value);
}

/** One entry of a descriptor's "Modules" list. */
struct PROJECTS_API FModuleDescriptor
{
	FName Name;
	EHostType::Type Type = EHostType::Runtime;
	ELoadingPhase::Type LoadingPhase = ELoadingPhase::Default;

	FModuleDescriptor() = default;
	explicit FModuleDescriptor(const FName InName, EHostType::Type InType = EHostType::Runtime, ELoadingPhase::Type InLoadingPhase = ELoadingPhase::Default);

	/** Whether this build contains the module (this host is an uncooked editor build with developer tools). */
	bool IsCompiledInCurrentConfiguration() const;
	/** Whether this process loads it now: compiled in, and the editor or commandlet conditions of its type hold. */
	bool IsLoadedInCurrentConfiguration() const;

	/** Loads, in list order, each module of Modules in LoadingPhase that this process loads; failures are added to ModuleLoadErrors. */
	static void LoadModulesForPhase(ELoadingPhase::Type LoadingPhase, const TArray<FModuleDescriptor>& Modules, TMap<FName, EModuleLoadResult>& ModuleLoadErrors);
};
