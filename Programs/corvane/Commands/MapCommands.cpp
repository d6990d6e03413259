#include "MapCommands.h"

#include "CommandOptions.h"
#include "CommandTable.h"
#include "Components/SkeletalMeshComponent.h"
#include "Containers/Ticker.h"
#include "Engine/Level.h"
#include "Engine/World.h"
#include "EngineUtils.h"
#include "GameFramework/Actor.h"
#include "HAL/FileManager.h"
#include "MeshAssets.h"
#include "Misc/PackageName.h"
#include "RenderingThread.h"
#include "SubdivComponent.h"
#include "SubdivInfo.h"
#include "UObject/Package.h"
#include "UObject/UObjectGlobals.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace
{
	constexpr float DefaultFrameSeconds = 1.0f / 30.0f;
	/**
	 * Editor frames run while a map opens, as the editor draws its viewports: the world's start-up timers
	 * (the subdivision subsystem scans and converts 0.1 s in) have run before anything is asked of the map.
	 */
	constexpr int32 MapOpenFrames = 6;
	/** The longest frame a tick takes: a minute of game time in one step is a typing mistake, not a frame. */
	constexpr double MaxFrameSeconds = 60.0;

	/** Reads a frame's seconds, a finite decimal number from 0 to MaxFrameSeconds; false for anything else. */
	bool ParseFrameSeconds(const FString& Text, float& OutSeconds)
	{
		const std::string Utf8(TCHAR_TO_UTF8(*Text));
		char* End = nullptr;
		const double Seconds = std::strtod(Utf8.c_str(), &End);
		if (Utf8.empty() || *End != '\0' || !std::isfinite(Seconds) || Seconds < 0.0 || Seconds > MaxFrameSeconds)
		{
			return false;
		}
		OutSeconds = float(Seconds);
		return true;
	}

	/** Reads "tick [FRAMES [SECONDS]]"; false with the reason on stderr. */
	bool ParseTickArgs(const TArray<FString>& Args, int32& OutNumFrames, float& OutFrameSeconds)
	{
		FCommandOptions Options;
		if (!Options.Parse("tick", Args, {}, 2))
		{
			PrintCommandUsage(TEXT("tick"));
			return false;
		}
		const TArray<FString>& Words = Options.GetPositional();
		if (!Words.IsEmpty() && (!ParseWholeNumber(Words[0], OutNumFrames) || OutNumFrames < 0))
		{
			Options.Refuse(FString::Printf(TEXT("FRAMES is a whole number of frames, not '%s'"), *Words[0]));
			return false;
		}
		if (Words.Num() > 1 && !ParseFrameSeconds(Words[1], OutFrameSeconds))
		{
			Options.Refuse(FString::Printf(TEXT("a frame takes 0 to %g seconds, not '%s'"), MaxFrameSeconds, *Words[1]));
			return false;
		}
		return true;
	}

	void PrintComponent(const USubdivComponent& Component)
	{
		const USubdivInfo* Asset = Component.SubdivInfo;
		const USkeletalMeshComponent* Source = Component.SourceSkeletalMeshComponent;
		const FString SourceText = Source ? FString::Printf(TEXT(", source %s"), *Source->GetName()) : FString();
		std::printf("    SubdivComponent %s: asset %s, level %d, effective level %d, %s%s\n", TCHAR_TO_UTF8(*Component.GetName()),
			Asset ? TCHAR_TO_UTF8(*Asset->GetPathName()) : "none", Component.SubdivLevel, Component.GetEffectiveSubdivLevel(),
			Component.IsRegistered() ? "registered" : "not registered", TCHAR_TO_UTF8(*SourceText));
	}
}

bool IsMapPathOrSay(const FString& PackageName)
{
	FText Reason;
	if (!FPackageName::IsValidTextForLongPackageName(PackageName, &Reason))
	{
		std::fprintf(stderr, "corvane: --map takes a map's path, as /Game/Maps/Name, not '%s': %s\n", TCHAR_TO_UTF8(*PackageName), TCHAR_TO_UTF8(*Reason.ToString()));
		return false;
	}
	return true;
}

UWorld* OpenMap(const FString& PackageName)
{
	// Said before loading, which would otherwise report the first file it tried, an asset's rather than a map's.
	FString Filename;
	if (!FPackageName::TryConvertLongPackageNameToFilename(PackageName, Filename, FPackageName::GetMapPackageExtension())
		|| !IFileManager::Get().FileExists(*Filename))
	{
		const FString LookedFor = Filename.IsEmpty() ? FString(TEXT("its root is not mounted")) : FString::Printf(TEXT("no file %s"), *Filename);
		std::fprintf(stderr, "corvane: the map %s is not in the project (%s)\n", TCHAR_TO_UTF8(*PackageName), TCHAR_TO_UTF8(*LookedFor));
		return nullptr;
	}
	UPackage* Package = LoadPackage(nullptr, *PackageName, LOAD_None);
	UWorld* World = Package ? UWorld::FindWorldInPackage(Package) : nullptr;
	if (!World)
	{
		std::fprintf(stderr, "corvane: %s is not a map that can be loaded\n", TCHAR_TO_UTF8(*PackageName));
		return nullptr;
	}
	World->WorldType = EWorldType::Editor;
	World->AddToRoot();
	World->InitWorld();
	World->UpdateWorldComponents(false, false);
	for (int32 Frame = 0; Frame < MapOpenFrames; ++Frame)
	{
		World->Tick(LEVELTICK_ViewportsOnly, DefaultFrameSeconds);
	}
	FlushRenderingCommands();
	std::printf("Opened map %s (%d levels)\n", TCHAR_TO_UTF8(*PackageName), World->GetLevels().Num());
	return World;
}

void CloseMap(UWorld* World)
{
	if (World)
	{
		World->DestroyWorld(false);
		FlushRenderingCommands();
	}
}

int32 RunListActors(UWorld* World)
{
	for (ULevel* Level : World->GetLevels())
	{
		if (!Level)
		{
			continue;
		}
		for (AActor* Actor : Level->Actors)
		{
			if (!Actor || Actor->IsActorBeingDestroyed())
			{
				continue;
			}
			std::printf("%s %s \"%s\" (%s)\n", TCHAR_TO_UTF8(*Level->GetName()), TCHAR_TO_UTF8(*Actor->GetName()),
				TCHAR_TO_UTF8(*Actor->GetActorLabel(false)), TCHAR_TO_UTF8(*Actor->GetClass()->GetName()));
			TArray<USubdivComponent*> Components;
			Actor->GetComponents(Components);
			for (const USubdivComponent* Component : Components)
			{
				PrintComponent(*Component);
			}
		}
	}
	return 0;
}

bool CheckTickArgs(const TArray<FString>& Args)
{
	int32 NumFrames = 1;
	float FrameSeconds = DefaultFrameSeconds;
	return ParseTickArgs(Args, NumFrames, FrameSeconds);
}

int32 RunTicks(const TArray<FString>& Args, UWorld* World)
{
	int32 NumFrames = 1;
	float FrameSeconds = DefaultFrameSeconds;
	if (!ParseTickArgs(Args, NumFrames, FrameSeconds))
	{
		return 2;
	}
	for (int32 Frame = 0; Frame < NumFrames; ++Frame)
	{
		// As the editor's loop: the core ticker, then the world's viewport tick.
		FTSTicker::GetCoreTicker().Tick(FrameSeconds);
		World->Tick(LEVELTICK_ViewportsOnly, FrameSeconds);
	}
	FlushRenderingCommands();
	std::printf("Ticked %d frames of %.4f s\n", NumFrames, double(FrameSeconds));
	return 0;
}
