#pragma once

#include "CoreTypes.h"
#include "Containers/UnrealString.h"

/** Test control: moves the directories FPaths and FPlatformProcess report. Nothing under Source/ includes it. */
struct CORE_API FPathsTestControl
{
	/** Makes FPlatformProcess::BaseDir return InBaseDir (a trailing '/' is added); empty restores the executable's directory. */
	static void SetBaseDir(const FString& InBaseDir);

	/** Makes FPaths::ProjectDir return InProjectDir (a trailing '/' is added); empty restores the default. */
	static void SetProjectDir(const FString& InProjectDir);

	/** Makes FPaths::EngineDir return InEngineDir; empty restores the default. */
	static void SetEngineDir(const FString& InEngineDir);
};
