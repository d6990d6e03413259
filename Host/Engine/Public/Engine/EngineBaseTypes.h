#pragma once

#include "CoreMinimal.h"

class UActorComponent;
class AActor;

/** What a world tick updates. */
enum ELevelTick
{
	/** Only the clock. */
	LEVELTICK_TimeOnly = 0,
	/** Editor viewports: only what ticks in the editor. */
	LEVELTICK_ViewportsOnly = 1,
	/** Everything. */
	LEVELTICK_All = 2,
	/** A paused game: only what ticks while paused. */
	LEVELTICK_PauseTick = 3,
};

/** The phases of a frame's tick, in the order they run. */
enum ETickingGroup : int
{
	TG_PrePhysics,
	TG_StartPhysics,
	TG_DuringPhysics,
	TG_EndPhysics,
	TG_PostPhysics,
	TG_PostUpdateWork,
	TG_LastDemotable,
	TG_NewlySpawned,
	TG_MAX,
};

/** One thing a world ticks every frame, and when. */
struct ENGINE_API FTickFunction
{
	virtual ~FTickFunction() = default;

	/** The group it runs in; within a group, functions run in the order they were registered. */
	ETickingGroup TickGroup = TG_PrePhysics;
	/** Without it the function is never registered and never runs. */
	bool bCanEverTick = false;
	bool bStartWithTickEnabled = true;
	/** Runs in a paused game too. */
	bool bTickEvenWhenPaused = false;

	bool IsTickFunctionEnabled() const { return bTickEnabled; }
	/** Enables or disables it; registration enables it when bStartWithTickEnabled or enabled before. */
	void SetTickFunctionEnable(bool bInEnabled) { bTickEnabled = bInEnabled; }
	bool IsTickFunctionRegistered() const { return bRegistered; }

	/** Runs the tick on the game thread; the world has already left out ticks the pause or the tick type skip. */
	virtual void ExecuteTick(float DeltaTime, ELevelTick TickType) = 0;

private:
	friend class UWorld;
	bool bTickEnabled = false;
	bool bRegistered = false;
};

/** The tick of an actor: calls AActor::TickActor. */
struct ENGINE_API FActorTickFunction : public FTickFunction
{
	AActor* Target = nullptr;

	virtual void ExecuteTick(float DeltaTime, ELevelTick TickType) override;
};

/** The tick of a component: calls UActorComponent::TickComponent. */
struct ENGINE_API FActorComponentTickFunction : public FTickFunction
{
	UActorComponent* Target = nullptr;

	virtual void ExecuteTick(float DeltaTime, ELevelTick TickType) override;
};

/** Where a world was loaded from; the host keeps the map name and the options. */
struct FURL
{
	FURL() = default;
	explicit FURL(const TCHAR* InMap)
		: Map(InMap)
	{
	}

	FString Map;
	/** "Key=Value" or "Key" entries. */
	TArray<FString> Op;

	/** The value after Match ("game=") in the options, else Default. */
	const TCHAR* GetOption(const TCHAR* Match, const TCHAR* Default) const
	{
		const int32 MatchLength = FCString::Strlen(Match);
		for (const FString& Option : Op)
		{
			if (FCString::Strnicmp(*Option, Match, MatchLength) == 0)
			{
				return *Option + MatchLength;
			}
		}
		return Default;
	}
};
