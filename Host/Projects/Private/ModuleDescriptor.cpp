/*
 * Maps host types and loading phases to and from their descriptor names, decides whether a module
 * applies to this host, and loads the modules of one phase. Each name table is ordered like its
 * enumeration, so a table index is the enum value. A name that is not found maps to Max, which
 * callers treat as unknown. LoadModulesForPhase filters through IsLoadedInCurrentConfiguration,
 * which first requires IsCompiledInCurrentConfiguration.
 */
#include "ModuleDescriptor.h"

namespace
{
	const TCHAR* const HostTypeNames[] = {
		TEXT("Runtime"),
		TEXT("RuntimeNoCommandlet"),
		TEXT("RuntimeAndProgram"),
		TEXT("CookedOnly"),
		TEXT("UncookedOnly"),
		TEXT("Developer"),
		TEXT("DeveloperTool"),
		TEXT("Editor"),
		TEXT("EditorNoCommandlet"),
		TEXT("EditorAndProgram"),
		TEXT("Program"),
		TEXT("ServerOnly"),
		TEXT("ClientOnly"),
		TEXT("ClientOnlyNoCommandlet"),
	};
	// If an enum value is added without a name here, the build fails instead of the names after it
	// shifting.
	static_assert(UE_ARRAY_COUNT(HostTypeNames) == EHostType::Max, "one name per host type");

	const TCHAR* const LoadingPhaseNames[] = {
		TEXT("EarliestPossible"),
		TEXT("PostConfigInit"),
		TEXT("PostSplashScreen"),
		TEXT("PreEarlyLoadingScreen"),
		TEXT("PreLoadingScreen"),
		TEXT("PreDefault"),
		TEXT("Default"),
		TEXT("PostDefault"),
		TEXT("PostEngineInit"),
		TEXT("None"),
	};
	static_assert(UE_ARRAY_COUNT(LoadingPhaseNames) == ELoadingPhase::Max, "one name per loading phase");

	template <int32 Count>
	int32 IndexOfName(const TCHAR* const (&Names)[Count], const TCHAR* String)
	{
		// Matching is exact and case-sensitive, so "runtime" does not find "Runtime".
		for (int32 Index = 0; Index < Count; ++Index)
		{
			if (String && FString(Names[Index]).Equals(FString(String), ESearchCase::CaseSensitive))
			{
				return Index;
			}
		}
		// When nothing matches, or String is null, this returns Count, which the asserts make
		// equal to Max.
		return Count;
	}
}

EHostType::Type EHostType::FromString(const TCHAR* String)
{
	return static_cast<EHostType::Type>(IndexOfName(HostTypeNames, String));
}

const TCHAR* EHostType::ToString(const EHostType::Type Value)
{
	// Values out of range, Max included, give "Unknown" rather than reading past the table.
	return Value >= 0 && Value < EHostType::Max ? HostTypeNames[Value] : TEXT("Unknown");
}

ELoadingPhase::Type ELoadingPhase::FromString(const TCHAR* String)
{
	return static_cast<ELoadingPhase::Type>(IndexOfName(LoadingPhaseNames, String));
}

const TCHAR* ELoadingPhase::ToString(const ELoadingPhase::Type Value)
{
	return Value >= 0 && Value < ELoadingPhase::Max ? LoadingPhaseNames[Value] : TEXT("Unknown");
}

FModuleDescriptor::FModuleDescriptor(const FName InName, EHostType::Type InType, ELoadingPhase::Type InLoadingPhase)
	: Name(InName)
	, Type(InType)
	, LoadingPhase(InLoadingPhase)
{
}

bool FModuleDescriptor::IsCompiledInCurrentConfiguration() const
{
	// This host is an uncooked editor build with developer tools, not a cooked game or a program.
	return Type != EHostType::CookedOnly && Type != EHostType::Program && Type != EHostType::Max;
}

bool FModuleDescriptor::IsLoadedInCurrentConfiguration() const
{
	if (!IsCompiledInCurrentConfiguration())
	{
		return false;
	}
	switch (Type)
	{
	case EHostType::RuntimeNoCommandlet:
	case EHostType::ClientOnlyNoCommandlet:
		return !IsRunningCommandlet();
	case EHostType::Editor:
	case EHostType::EditorAndProgram:
		return GIsEditor;
	case EHostType::EditorNoCommandlet:
		return GIsEditor && !IsRunningCommandlet();
	// Every other compiled type, such as Runtime, Developer or ServerOnly, loads whenever it is
	// compiled.
	default:
		return true;
	}
}

void FModuleDescriptor::LoadModulesForPhase(ELoadingPhase::Type LoadingPhase, const TArray<FModuleDescriptor>& Modules, TMap<FName, EModuleLoadResult>& ModuleLoadErrors)
{
	for (const FModuleDescriptor& Module : Modules)
	{
		if (Module.LoadingPhase != LoadingPhase || !Module.IsLoadedInCurrentConfiguration())
		{
			continue;
		}
		EModuleLoadResult Result = EModuleLoadResult::Success;
		if (!FModuleManager::Get().LoadModuleWithFailureReason(Module.Name, Result))
		{
			// A failed load that left Result at Success is recorded as FailedToInitialize, so each
			// entry carries a failure reason. A module named twice keeps only its last result.
			ModuleLoadErrors.Add(Module.Name, Result == EModuleLoadResult::Success ? EModuleLoadResult::FailedToInitialize : Result);
		}
	}
}
