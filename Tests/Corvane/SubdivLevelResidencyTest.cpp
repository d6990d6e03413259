// The level residency sweep: which levels stay, what a sweep releases and when it flushes, the
// debounced request with its single ticker, shut-down, the hook scope and the console command.

#include "SubdivLevelResidency.h"

#include "ScopedProcessFlags.h"
#include "Containers/Ticker.h"
#include "CoreGlobals.h"
#include "Engine/World.h"
#include "GameFramework/Actor.h"
#include "HAL/IConsoleManager.h"
#include "SubdivComponent.h"
#include "SubdivInfo.h"
#include "SubdivInfoTestSupport.h"
#include "Tests/LogCapture.h"
#include "Tests/PlatformTimeTestControl.h"
#include "UObject/GarbageCollection.h"
#include "UObject/Package.h"

#include <gtest/gtest.h>

#include <thread>

namespace
{
	// Levels 0 to 3; an asset with no displaying component keeps only level 0, so levels 1 to 3
	// are what a sweep can release.
	constexpr int32 NumFixtureLevels = 4;

	// SetUp and TearDown force this variable back to 1, so a case that turns it off cannot affect
	// later tests.
	IConsoleVariable* AutoReleaseVariable()
	{
		return IConsoleManager::Get().FindConsoleVariable(TEXT("r.Corvane.AutoReleaseLevels"));
	}

	// Sums the resident array bytes of levels Keep + 1 up to NumLevels - 1. For example, Keep 1
	// with four levels sums levels 2 and 3. It must run before a sweep, because released levels
	// hold no array bytes.
	int64 ArrayBytesAbove(FSubdivLevel* Levels, int32 NumLevels, int32 Keep)
	{
		int64 Bytes = 0;
		for (int32 Level = Keep + 1; Level < NumLevels; ++Level)
		{
			Bytes += SubdivBulk::ResidentArrayBytes(Levels[Level]);
		}
		return Bytes;
	}
}

class SubdivLevelResidency : public testing::Test
{
protected:
	void SetUp() override
	{
		// Clears any pending ticker or shut-down state a previous test left behind.
		FSubdivLevelResidency::ResetForTests();
		AutoReleaseVariable()->Set(1, ECVF_SetByCode);
	}

	void TearDown() override
	{
		FSubdivLevelResidency::ResetForTests();
		AutoReleaseVariable()->Set(1, ECVF_SetByCode);
		// The fixtures are RF_Standalone, so they must be marked as garbage before collection.
		// Otherwise they would stay and add releasable bytes to later tests' sweeps.
		for (UObject* Object : Made)
		{
			Object->MarkAsGarbage();
		}
		CollectGarbage();
	}

	/** A four-level asset whose levels above 0 can be released: their payloads hold the arrays. */
	USubdivInfo* MakeReleasableAsset()
	{
		USubdivInfo* Asset = MakeReleasableFixtureAsset(TEXT("ResidencyAsset"), NumFixtureLevels);
		Made.Add(Asset);
		return Asset;
	}

	USubdivComponent* MakeComponent(USubdivInfo* Asset, int32 Level)
	{
		// These components are never registered; the tests pass them straight to ComputeKeepLevels
		// and SweepAssets.
		USubdivComponent* Component = NewObject<USubdivComponent>(GetTransientPackage());
		Component->SubdivInfo = Asset;
		Component->SubdivLevel = Level;
		Made.Add(Component);
		return Component;
	}

	TArray<UObject*> Made;
};

TEST_F(SubdivLevelResidency, KeepsTheHighestDisplayedLevelOfEachAsset)
{
	USubdivInfo* A = MakeReleasableAsset();
	USubdivInfo* B = MakeReleasableAsset();
	USubdivInfo* Unshown = MakeReleasableAsset();
	(void)Unshown;
	TMap<USubdivInfo*, int32> Keep;
	// A shown at levels 1 and 3 keeps 3, and B keeps 2. The component with no asset and the null
	// entry are skipped, and the unshown asset gets no entry, so there are two entries.
	FSubdivLevelResidency::ComputeKeepLevels({MakeComponent(A, 1), MakeComponent(A, 3), MakeComponent(B, 2), MakeComponent(nullptr, 3), nullptr}, Keep);
	EXPECT_EQ(Keep.Num(), 2);
	ASSERT_NE(Keep.Find(A), nullptr);
	ASSERT_NE(Keep.Find(B), nullptr);
	EXPECT_EQ(*Keep.Find(A), 3);
	EXPECT_EQ(*Keep.Find(B), 2);

	// Keep is replaced, not merged, on each call: an empty input leaves it empty.
	FSubdivLevelResidency::ComputeKeepLevels({}, Keep);
	EXPECT_EQ(Keep.Num(), 0);

	// A lower level met after a higher one of the same asset does not lower what stays.
	FSubdivLevelResidency::ComputeKeepLevels({MakeComponent(A, 3), MakeComponent(A, 1)}, Keep);
	ASSERT_NE(Keep.Find(A), nullptr);
	EXPECT_EQ(*Keep.Find(A), 3);
}

TEST_F(SubdivLevelResidency, ReleasesAboveTheKeptLevelAndFlushesOnceBeforeTheFirstRelease)
{
	// Shown keeps level 1 through its component. Idle and the null entry have none, so Idle keeps
	// only level 0.
	USubdivInfo* Shown = MakeReleasableAsset();
	USubdivInfo* Idle = MakeReleasableAsset();
	// Shown's levels 2 and 3 plus Idle's levels 1 to 3, measured before anything is released.
	const int64 Expected = ArrayBytesAbove(Shown->Levels.GetData(), NumFixtureLevels, 1) + ArrayBytesAbove(Idle->Levels.GetData(), NumFixtureLevels, 0);
	ASSERT_GT(Expected, 0);
	const TArray<USubdivComponent*> Components = {MakeComponent(Shown, 1)};

	int32 NumFlushes = 0;
	bool bResidentAtFlush = false;
	const int64 Released = FSubdivLevelResidency::SweepAssets(Components, {Shown, nullptr, Idle}, [&] {
		++NumFlushes;
		// Both levels still holding arrays when the flush runs shows that the flush comes before
		// the first release.
		bResidentAtFlush = !AreAllArraysEmpty(Shown->Levels[2]) && !AreAllArraysEmpty(Idle->Levels[1]);
	});
	EXPECT_EQ(Released, Expected);
	EXPECT_EQ(NumFlushes, 1);
	EXPECT_TRUE(bResidentAtFlush);
	EXPECT_FALSE(AreAllArraysEmpty(Shown->Levels[0]));
	EXPECT_FALSE(AreAllArraysEmpty(Shown->Levels[1]));
	EXPECT_TRUE(AreAllArraysEmpty(Shown->Levels[2]));
	EXPECT_TRUE(AreAllArraysEmpty(Shown->Levels[3]));
	EXPECT_FALSE(AreAllArraysEmpty(Idle->Levels[0]));
	for (int32 Level = 1; Level < NumFixtureLevels; ++Level)
	{
		EXPECT_TRUE(AreAllArraysEmpty(Idle->Levels[Level])) << "idle level " << Level;
	}

	NumFlushes = 0;
	// A second sweep finds nothing above the kept levels, so it returns 0 and never calls the
	// flush.
	EXPECT_EQ(FSubdivLevelResidency::SweepAssets(Components, {Shown, Idle}, [&] { ++NumFlushes; }), 0);
	EXPECT_EQ(NumFlushes, 0);
}

TEST_F(SubdivLevelResidency, RequestsKeepOneTickerAndOnlyPushTheDeadline)
{
	FScopedProcessFlags Flags(true, false, false);
	// The platform clock is fixed at 1000 s; SetSeconds moves it, and the ticker judges the
	// deadline by this clock, not by the tick deltas.
	FScopedPlatformTimeOverride Clock(1000.0);
	USubdivInfo* Idle = MakeReleasableAsset();
	FTSTicker& Ticker = FTSTicker::GetCoreTicker();

	EXPECT_FALSE(FSubdivLevelResidency::IsSweepPending());
	// Requesting at 1000 sets a 10 s deadline. At 1006 it has not passed, and a second request at
	// 1006 pushes it to 1016, so 1012 still waits and 1016.5 sweeps.
	FSubdivLevelResidency::RequestSweep();
	EXPECT_TRUE(FSubdivLevelResidency::IsSweepPending());

	FPlatformTimeTestControl::SetSeconds(1006.0);
	// The 1.0 s tick delta is not what counts: three ticks add up to 3 s, yet the sweep happens
	// only once the clock passes the deadline.
	Ticker.Tick(1.0f);
	EXPECT_TRUE(FSubdivLevelResidency::IsSweepPending());
	EXPECT_FALSE(AreAllArraysEmpty(Idle->Levels[1]));

	// A second request moves the deadline to 1016 and starts no second ticker.
	FSubdivLevelResidency::RequestSweep();
	FPlatformTimeTestControl::SetSeconds(1012.0);
	Ticker.Tick(1.0f);
	EXPECT_TRUE(FSubdivLevelResidency::IsSweepPending());
	EXPECT_FALSE(AreAllArraysEmpty(Idle->Levels[1]));

	FPlatformTimeTestControl::SetSeconds(1016.5);
	Ticker.Tick(1.0f);
	EXPECT_FALSE(FSubdivLevelResidency::IsSweepPending());
	EXPECT_TRUE(AreAllArraysEmpty(Idle->Levels[1]));

	// Restored levels stay: no ticker is left to sweep again.
	Idle->EnsureLevelsLoaded(NumFixtureLevels - 1);
	// After the sweep no ticker remains, so levels restored afterwards stay loaded even long past
	// the old deadline.
	FPlatformTimeTestControl::SetSeconds(1100.0);
	Ticker.Tick(1.0f);
	EXPECT_FALSE(AreAllArraysEmpty(Idle->Levels[1]));
}

TEST_F(SubdivLevelResidency, ResetRemovesThePendingTickerEvenAfterRepeatedRequests)
{
	FScopedProcessFlags Flags(true, false, false);
	FScopedPlatformTimeOverride Clock(2000.0);
	USubdivInfo* Idle = MakeReleasableAsset();
	FSubdivLevelResidency::RequestSweep();
	FSubdivLevelResidency::RequestSweep();
	// The second request only moved the deadline, so this reset must remove the one ticker that
	// both requests share.
	FSubdivLevelResidency::ResetForTests();
	EXPECT_FALSE(FSubdivLevelResidency::IsSweepPending());
	FPlatformTimeTestControl::SetSeconds(3000.0);
	FTSTicker::GetCoreTicker().Tick(1.0f);
	EXPECT_FALSE(AreAllArraysEmpty(Idle->Levels[1])) << "a ticker outlived the reset";
}

TEST_F(SubdivLevelResidency, RequestsAreIgnoredOutsideTheEditorInCommandletsAndWhenTurnedOff)
{
	struct FIgnoredCase
	{
		const char* Name;
		bool bEditor;
		bool bCommandlet;
		int32 AutoRelease;
	};
	// Each case must leave nothing pending: not in the editor, in a commandlet, or with the
	// variable set to 0.
	const FIgnoredCase Cases[] = {
		{"game", false, false, 1},
		{"commandlet", true, true, 1},
		{"r.Corvane.AutoReleaseLevels 0", true, false, 0},
	};
	for (const FIgnoredCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		// The scope restores the process flags at the end of each iteration, before the next case
		// sets its own.
		FScopedProcessFlags Flags(Case.bEditor, Case.bCommandlet, false);
		AutoReleaseVariable()->Set(Case.AutoRelease, ECVF_SetByCode);
		FSubdivLevelResidency::RequestSweep();
		EXPECT_FALSE(FSubdivLevelResidency::IsSweepPending());
	}
}

TEST_F(SubdivLevelResidency, ShutdownRemovesThePendingSweepAndRefusesLaterRequests)
{
	FScopedProcessFlags Flags(true, false, false);
	FSubdivLevelResidency::RequestSweep();
	ASSERT_TRUE(FSubdivLevelResidency::IsSweepPending());
	// After shut-down, the pending sweep is gone and later requests are refused, but the console
	// command below still sweeps directly.
	FSubdivLevelResidency::Shutdown();
	EXPECT_FALSE(FSubdivLevelResidency::IsSweepPending());
	FSubdivLevelResidency::RequestSweep();
	EXPECT_FALSE(FSubdivLevelResidency::IsSweepPending());

	// The command still sweeps after shut-down.
	USubdivInfo* Idle = MakeReleasableAsset();
	FLogCapture Log;
	// Returns true when the command is found and run; exactly one Display line with the command's
	// prefix must be logged.
	ASSERT_TRUE(IConsoleManager::Get().ProcessUserConsoleInput(TEXT("Corvane.ReleaseUnusedLevels"), *GLog, nullptr));
	EXPECT_TRUE(AreAllArraysEmpty(Idle->Levels[1]));
	EXPECT_EQ(Log.Count(ELogVerbosity::Display, TEXT("Corvane.ReleaseUnusedLevels: ")), 1) << TCHAR_TO_UTF8(*Log.Messages(ELogVerbosity::Display));
}

TEST_F(SubdivLevelResidency, CommandLogsTheMebibytesReleased)
{
	// With the variable at 0, nothing in this test can schedule an automatic sweep alongside the
	// command.
	AutoReleaseVariable()->Set(0, ECVF_SetByCode);
	// Nothing else may be releasable, so the logged figure is this asset's alone.
	FSubdivLevelResidency::Sweep();
	USubdivInfo* Idle = MakeReleasableAsset();
	// Idle has no component, so levels 1 to 3 are released.
	const int64 Expected = ArrayBytesAbove(Idle->Levels.GetData(), NumFixtureLevels, 0);
	FLogCapture Log;
	ASSERT_TRUE(IConsoleManager::Get().ProcessUserConsoleInput(TEXT("Corvane.ReleaseUnusedLevels"), *GLog, nullptr));
	// The logged figure is bytes divided by 1048576, with two decimals; for example, 3145728 bytes
	// logs as 3.00.
	EXPECT_TRUE(Log.Contains(ELogVerbosity::Display,
		FString::Printf(TEXT("Corvane.ReleaseUnusedLevels: %.2f MB bo'shatildi"), double(Expected) / 1048576.0)))
		<< TCHAR_TO_UTF8(*Log.Messages(ELogVerbosity::Display));
}

TEST_F(SubdivLevelResidency, DuringAutomationOnlyAHookScopeLetsUnregistrationRequest)
{
	// With the third process flag set, registration hooks must not request a sweep unless a hook
	// test scope is alive.
	FScopedProcessFlags Flags(true, false, true);
	UWorld::InitializationValues Values;
	Values.bCreateRenderScene = false;
	// An editor world without a render scene is enough to register components; it is destroyed at
	// the end.
	UWorld* World = UWorld::CreateWorld(EWorldType::Editor, false, NAME_None, nullptr, true, ERHIFeatureLevel::Num, &Values);
	AActor* Actor = World->SpawnActor(AActor::StaticClass());
	USubdivComponent* Component = NewObject<USubdivComponent>(Actor);
	Actor->SetRootComponent(Component);

	EXPECT_FALSE(FSubdivLevelResidency::ShouldHooksRequestSweep());
	Component->RegisterComponent();
	Component->UnregisterComponent();
	EXPECT_FALSE(FSubdivLevelResidency::IsSweepPending());
	{
		FSubdivSweepHookTestScope Scope;
		EXPECT_TRUE(FSubdivLevelResidency::ShouldHooksRequestSweep());
		Component->RegisterComponent();
		Component->UnregisterComponent();
		// Inside the scope, the same register and unregister pair does leave a sweep pending.
		EXPECT_TRUE(FSubdivLevelResidency::IsSweepPending());
	}
	EXPECT_FALSE(FSubdivLevelResidency::ShouldHooksRequestSweep());
	World->DestroyWorld(false);
}

TEST_F(SubdivLevelResidency, ASweepOffTheGameThreadReportsAndReleasesNothing)
{
	USubdivInfo* Idle = MakeReleasableAsset();
	// A sweep off the game thread must raise exactly one ensure, return 0 and leave level 1
	// resident.
	const int32 EnsuresBefore = FDebug::GetEnsureFailureCount();
	int64 Released = -1;
	// Released starts at -1, so a 0 afterwards shows the worker's sweep actually ran and returned.
	std::thread Worker([&Released] { Released = FSubdivLevelResidency::Sweep(); });
	Worker.join();
	EXPECT_EQ(Released, 0);
	EXPECT_EQ(FDebug::GetEnsureFailureCount(), EnsuresBefore + 1);
	EXPECT_FALSE(AreAllArraysEmpty(Idle->Levels[1]));
}

TEST_F(SubdivLevelResidency, ConcurrentRequestsLeaveOneTicker)
{
	FScopedProcessFlags Flags(true, false, false);
	FScopedPlatformTimeOverride Clock(5000.0);
	USubdivInfo* Idle = MakeReleasableAsset();
	TArray<std::thread> Workers;
	// Four threads making 100 requests each must still create only one ticker: the reset below
	// removes one, and a tick well past any deadline would release level 1 if a second one were
	// left.
	for (int32 Worker = 0; Worker < 4; ++Worker)
	{
		Workers.Emplace([] {
			for (int32 Request = 0; Request < 100; ++Request)
			{
				FSubdivLevelResidency::RequestSweep();
			}
		});
	}
	for (std::thread& Worker : Workers)
	{
		Worker.join();
	}
	EXPECT_TRUE(FSubdivLevelResidency::IsSweepPending());
	FSubdivLevelResidency::ResetForTests();
	FPlatformTimeTestControl::SetSeconds(6000.0);
	FTSTicker::GetCoreTicker().Tick(1.0f);
	EXPECT_FALSE(AreAllArraysEmpty(Idle->Levels[1])) << "a second ticker outlived the reset";
}

TEST_F(SubdivLevelResidency, AComponentKeptForUndoButUnregisteredPinsNothing)
{
	// Nothing else may be releasable, so the released figure is these assets' alone.
	FSubdivLevelResidency::Sweep();
	UWorld::InitializationValues Values;
	Values.bCreateRenderScene = false;
	UWorld* World = UWorld::CreateWorld(EWorldType::Editor, false, NAME_None, nullptr, true, ERHIFeatureLevel::Num, &Values);
	USubdivInfo* Shown = MakeReleasableAsset();
	USubdivInfo* Deleted = MakeReleasableAsset();
	USubdivComponent* Components[2] = {};
	for (int32 Index = 0; Index < 2; ++Index)
	{
		AActor* Actor = World->SpawnActor(AActor::StaticClass());
		Components[Index] = NewObject<USubdivComponent>(Actor);
		Components[Index]->SubdivInfo = Index == 0 ? Shown : Deleted;
		// Both assets are displayed at level 2 while their components are registered.
		Components[Index]->SubdivLevel = 2;
		Actor->SetRootComponent(Components[Index]);
		Components[Index]->RegisterComponent();
	}
	// A deleted actor's component stays alive in the undo buffer, unregistered.
	Components[1]->UnregisterComponent();
	// The component is still valid, not garbage, so only its unregistered state can make the sweep
	// ignore it.
	ASSERT_TRUE(IsValid(Components[1]));

	// Shown keeps level 2 and releases only level 3; the deleted actor's asset keeps just level 0
	// and releases levels 1 to 3.
	const int64 Expected = ArrayBytesAbove(Shown->Levels.GetData(), NumFixtureLevels, 2) + ArrayBytesAbove(Deleted->Levels.GetData(), NumFixtureLevels, 0);
	EXPECT_EQ(FSubdivLevelResidency::Sweep(), Expected);
	EXPECT_FALSE(AreAllArraysEmpty(Shown->Levels[2])) << "a registered component keeps its level";
	EXPECT_TRUE(AreAllArraysEmpty(Shown->Levels[3]));
	for (int32 Level = 1; Level < NumFixtureLevels; ++Level)
	{
		EXPECT_TRUE(AreAllArraysEmpty(Deleted->Levels[Level])) << "level " << Level << " of the deleted actor's asset";
	}
	World->DestroyWorld(false);
}
