/*
 * Tests FSubdivBufferPool, which parks render buffer sets under a key made of component, asset id,
 * revision, level and cook version, each with the time it was parked. Put stores or replaces a
 * set, Take hands one back and forgets it, EvictStale drops sets older than a maximum age, and
 * Clear empties the pool. Each parked set is tracked by its pointer, so a test can tell which one
 * comes back. Sets that leave by replacement, eviction or Clear must be released first, while Take
 * returns them still initialised and destroying the pool releases nothing. The maximum age comes
 * from a console variable, read on both the game and render threads.
 */
#include "SubdivBufferPool.h"

#include "CoreMinimal.h"
#include "HAL/IConsoleManager.h"
#include "RHICommandList.h"
#include "RenderingThread.h"
#include "SubdivInfo.h"
#include "Tests/LogCapture.h"
#include "UObject/GarbageCollection.h"
#include "UObject/Package.h"
#include "UObject/UObjectGlobals.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
	// The three keys differ only in component id.
	const FSubdivBufferPoolKey KeyA{1, 10, 0, 2, FGuid()};
	const FSubdivBufferPoolKey KeyB{2, 10, 0, 2, FGuid()};
	const FSubdivBufferPoolKey KeyC{3, 10, 0, 2, FGuid()};

	/** A set the pool may park: what it holds does not matter to the pool, only its identity. */
	TUniquePtr<FSubdivRenderBuffers> MakeSet()
	{
		return MakeUnique<FSubdivRenderBuffers>();
	}

	/**
	 * A set that is initialised without GPU memory: its index buffer has no indices, so initialising
	 * it creates nothing, yet destroying it unreleased trips the render resource's leak ensure.
	 */
	TUniquePtr<FSubdivRenderBuffers> MakeInitialisedSet()
	{
		TUniquePtr<FSubdivRenderBuffers> Buffers = MakeSet();
		Buffers->IndexBuffer.InitResource(FRHICommandListImmediate::Get());
		Buffers->bInitialised = true;
		return Buffers;
	}

	// The error text searched for in captured logs to tell whether a set was destroyed without
	// being released.
	const TCHAR* const LeakMessage = TEXT("A render resource was destroyed while still initialised");

	uint32 EngineHash(uint64 Value)
	{
		// Folds a 64-bit id into 32 bits the way the expected hash needs: the low word plus 23
		// times the high word. So 0xFFFFFFFF, whose high word is zero, hashes to itself.
		return uint32(Value) + uint32(Value >> 32) * 23;
	}

	/** r.Corvane.BufferPoolSeconds, given back its default on scope exit. */
	class FScopedPoolSeconds
	{
	public:
		// Looks the variable up by name, and check stops the test if it is not registered. The
		// destructor restores the default so one case cannot carry into the next.
		explicit FScopedPoolSeconds(const TCHAR* Value)
			: Variable(IConsoleManager::Get().FindConsoleVariable(TEXT("r.Corvane.BufferPoolSeconds")))
		{
			check(Variable);
			Variable->Set(Value, ECVF_SetByCode);
		}
		~FScopedPoolSeconds()
		{
			Variable->Set(*Variable->GetDefaultValue(), ECVF_SetByCode);
		}

	private:
		IConsoleVariable* Variable;
	};
}

TEST(SubdivBufferPool, TakeGivesBackTheParkedSetOnce)
{
	FSubdivBufferPool Pool;
	EXPECT_EQ(Pool.Num(), 0);
	TUniquePtr<FSubdivRenderBuffers> Parked = MakeSet();
	const FSubdivRenderBuffers* Identity = Parked.Get();

	Pool.Put(KeyA, MoveTemp(Parked), 100.0);
	EXPECT_EQ(Pool.Num(), 1);

	TUniquePtr<FSubdivRenderBuffers> Taken = Pool.Take(KeyA);
	EXPECT_EQ(Taken.Get(), Identity);
	EXPECT_EQ(Pool.Num(), 0);
	EXPECT_EQ(Pool.Take(KeyA).Get(), nullptr);
}

TEST(SubdivBufferPool, TakeHitsOnlyTheExactKey)
{
	struct FCase
	{
		const char* Name;
		FSubdivBufferPoolKey Key;
	};
	// Each miss changes one field of the parked key, in order: component, asset id, revision, cook
	// version, level.
	const FCase Misses[] = {
		{"other component", {2, 10, 0, 2, FGuid()}},
		{"other asset", {1, 11, 0, 2, FGuid()}},
		{"tables changed in memory", {1, 10, 1, 2, FGuid()}},
		{"re-cooked asset", {1, 10, 0, 2, FGuid(1, 2, 3, 4)}},
		{"other level", {1, 10, 0, 1, FGuid()}},
	};
	FSubdivBufferPool Pool;
	TUniquePtr<FSubdivRenderBuffers> Parked = MakeSet();
	const FSubdivRenderBuffers* Identity = Parked.Get();
	Pool.Put(FSubdivBufferPoolKey{1, 10, 0, 2, FGuid()}, MoveTemp(Parked), 100.0);

	for (const FCase& Miss : Misses)
	{
		SCOPED_TRACE(Miss.Name);
		// Guards the table itself: each miss key must really differ from the parked one.
		EXPECT_FALSE(Miss.Key == KeyA);
		EXPECT_EQ(Pool.Take(Miss.Key).Get(), nullptr);
		// A miss must also leave the parked entry in place.
		EXPECT_EQ(Pool.Num(), 1);
	}
	EXPECT_EQ(Pool.Take(FSubdivBufferPoolKey{1, 10, 0, 2, FGuid()}).Get(), Identity);
}

TEST(SubdivBufferPool, KeyHashCombinesTheFieldsAsTheEngineDoes)
{
	const FSubdivBufferPoolKey Keys[] = {
		{1, 10, 0, 2, FGuid()},
		{0xFFFFFFFFull, -1, 7, 15, FGuid()},
		{0, 0, 0, 0, FGuid()},
		{5, 3, 1, 2, FGuid(1, 2, 3, 4)},
	};
	for (const FSubdivBufferPoolKey& Key : Keys)
	{
		SCOPED_TRACE(Key.ComponentId);
		// Component and asset are combined, then revision and level, then those two results, and
		// the cook version last. Copying a key must not change its hash.
		const uint32 Expected = HashCombine(HashCombine(HashCombine(EngineHash(Key.ComponentId), uint32(Key.AssetId)),
												HashCombine(uint32(Key.AssetRevision), uint32(Key.Level))),
			GetTypeHash(Key.AssetCookVersion));
		EXPECT_EQ(GetTypeHash(Key), Expected);
		EXPECT_EQ(GetTypeHash(FSubdivBufferPoolKey(Key)), GetTypeHash(Key));
	}
}

TEST(SubdivBufferPool, AKeyNeverMatchesAnotherAssetOrAnotherCook)
{
	USubdivInfo* Cooked = NewObject<USubdivInfo>(GetTransientPackage(), TEXT("PoolKeyAsset"));
	Cooked->CookVersion = FGuid::NewGuid();
	const int32 Slot = Cooked->GetUniqueID();
	// Make takes the component id, the asset and the level.
	const FSubdivBufferPoolKey CookedKey = FSubdivBufferPoolKey::Make(7, Cooked, 2);
	EXPECT_EQ(FSubdivBufferPoolKey::Make(7, Cooked, 2), CookedKey) << "the same asset, cook and level keep their key";

	// The same asset loaded again after collection: same cook, a change count back at 0, often the same slot.
	const FGuid SavedCookVersion = Cooked->CookVersion;
	Cooked->MarkAsGarbage();
	CollectGarbage();
	USubdivInfo* Reloaded = NewObject<USubdivInfo>(GetTransientPackage(), TEXT("PoolKeyAsset"));
	Reloaded->CookVersion = SavedCookVersion;
	const int32 ReloadedSlot = Reloaded->GetUniqueID();
	const FSubdivBufferPoolKey ReloadedKey = FSubdivBufferPoolKey::Make(7, Reloaded, 2);
	// Same name, cook and level, yet the keys must differ once the first object is collected, even
	// if the new object reuses the freed unique id.
	EXPECT_FALSE(ReloadedKey == CookedKey);

	// A re-cook of the loaded asset: same object, new cook identity.
	Reloaded->CookVersion = FGuid::NewGuid();
	EXPECT_FALSE(FSubdivBufferPoolKey::Make(7, Reloaded, 2) == ReloadedKey);
	Reloaded->MarkAsGarbage();
	CollectGarbage();

	// A null asset yields a zero id, a zero revision and an invalid cook version.
	const FSubdivBufferPoolKey NoAsset = FSubdivBufferPoolKey::Make(7, nullptr, 2);
	EXPECT_EQ(NoAsset.AssetId, 0);
	EXPECT_EQ(NoAsset.AssetRevision, 0);
	EXPECT_FALSE(NoAsset.AssetCookVersion.IsValid());
	// Which slot a new object gets depends on what the process freed before; this test cannot choose it.
	if (ReloadedSlot != Slot)
	{
		// The skip comes after every expectation has run, so their results still count; it only
		// records that the reused-slot case was not reached.
		GTEST_SKIP() << "the reloaded asset got slot " << ReloadedSlot << ", not the freed slot " << Slot
					 << ": the recycled-slot case was not reached in this process";
	}
}

TEST(SubdivBufferPool, NullPutChangesNothing)
{
	FSubdivBufferPool Pool;
	// A null put is ignored: nothing is stored, and an existing entry keeps both its set and its
	// parked time.
	Pool.Put(KeyA, nullptr, 100.0);
	EXPECT_EQ(Pool.Num(), 0);

	Pool.Put(KeyA, MakeSet(), 100.0);
	Pool.Put(KeyA, nullptr, 200.0);
	EXPECT_EQ(Pool.Num(), 1);
	// The parked set is still there and its age was not restarted.
	EXPECT_EQ(Pool.EvictStale(131.0, 30.0), 1);
	EXPECT_EQ(Pool.Num(), 0);
}

TEST(SubdivBufferPool, EvictStaleRemovesOnlyEntriesOlderThanTheLimit)
{
	struct FCase
	{
		const char* Name;
		TArray<double> ParkedTimes;
		double Now;
		double MaxAge;
		int32 ExpectedRemoved;
		TArray<double> ExpectedSurvivors;
	};
	// Eviction removes entries whose age, now minus parked time, is strictly above the limit. So
	// 230 - 200 = 30 stays and 230.1 - 200 goes, and with limit 0 only the entry parked at now
	// survives.
	const FCase Cases[] = {
		{"older one goes, younger stays", {100.0, 125.0}, 140.0, 30.0, 1, {125.0}},
		{"exactly as old as the limit stays", {200.0}, 230.0, 30.0, 0, {200.0}},
		{"just past the limit goes", {200.0}, 230.1, 30.0, 1, {}},
		{"limit 0 takes everything parked before now", {10.0, 20.0, 30.0}, 30.0, 0.0, 2, {30.0}},
		{"empty pool", {}, 1000.0, 30.0, 0, {}},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		FSubdivBufferPool Pool;
		TArray<const FSubdivRenderBuffers*> Identities;
		for (int32 Index = 0; Index < Case.ParkedTimes.Num(); ++Index)
		{
			TUniquePtr<FSubdivRenderBuffers> Parked = MakeSet();
			Identities.Add(Parked.Get());
			// Each set gets its own component id, Index + 1, so Take can look it up after
			// eviction.
			Pool.Put(FSubdivBufferPoolKey{uint64(Index + 1), 10, 0, 2, FGuid()}, MoveTemp(Parked), Case.ParkedTimes[Index]);
		}

		EXPECT_EQ(Pool.EvictStale(Case.Now, Case.MaxAge), Case.ExpectedRemoved);
		EXPECT_EQ(Pool.Num(), Case.ExpectedSurvivors.Num());
		for (int32 Index = 0; Index < Case.ParkedTimes.Num(); ++Index)
		{
			const bool bSurvives = Case.ExpectedSurvivors.Contains(Case.ParkedTimes[Index]);
			EXPECT_EQ(Pool.Take(FSubdivBufferPoolKey{uint64(Index + 1), 10, 0, 2, FGuid()}).Get(), bSurvives ? Identities[Index] : nullptr)
				<< "parked at " << Case.ParkedTimes[Index];
		}
	}
}

TEST(SubdivBufferPool, PutUnderAnOccupiedKeyKeepsOneEntryWithTheNewerSet)
{
	FSubdivBufferPool Pool;
	Pool.Put(KeyA, MakeSet(), 10.0);
	TUniquePtr<FSubdivRenderBuffers> Newer = MakeSet();
	const FSubdivRenderBuffers* NewerIdentity = Newer.Get();
	Pool.Put(KeyA, MoveTemp(Newer), 20.0);
	EXPECT_EQ(Pool.Num(), 1);
	EXPECT_EQ(Pool.Take(KeyA).Get(), NewerIdentity);
}

TEST(SubdivBufferPool, PutRestartsTheAgeAndClearEmptiesThePool)
{
	FSubdivBufferPool Pool;
	Pool.Put(KeyA, MakeSet(), 10.0);
	Pool.Put(KeyA, MakeSet(), 20.0);
	TUniquePtr<FSubdivRenderBuffers> Latest = MakeSet();
	const FSubdivRenderBuffers* LatestIdentity = Latest.Get();
	Pool.Put(KeyA, MoveTemp(Latest), 50.0);
	Pool.Put(KeyB, MakeSet(), 50.0);
	Pool.Put(KeyC, MakeSet(), 60.0);

	// KeyA's last put at 50 gives an age of 20 at time 70, under 30. Had the first put at 10
	// counted, its age of 60 would have evicted it.
	EXPECT_EQ(Pool.EvictStale(70.0, 30.0), 0);
	EXPECT_EQ(Pool.Num(), 3);
	EXPECT_EQ(Pool.Take(KeyA).Get(), LatestIdentity);

	Pool.Clear();
	EXPECT_EQ(Pool.Num(), 0);
	EXPECT_EQ(Pool.Take(KeyB).Get(), nullptr);
	EXPECT_EQ(Pool.Take(KeyC).Get(), nullptr);
}

TEST(SubdivBufferPool, SetsLeavingThePoolOtherThanByTakeAreReleasedFirst)
{
	struct FCase
	{
		const char* Name;
		void (*Remove)(FSubdivBufferPool& Pool);
	};
	// Each removal path runs against a pool holding one initialised set. The evict case parks at
	// 10 and evicts at 100, an age of 90.
	const FCase Cases[] = {
		{"replaced by a put under the same key", [](FSubdivBufferPool& Pool) { Pool.Put(KeyA, MakeSet(), 20.0); }},
		{"evicted", [](FSubdivBufferPool& Pool) { EXPECT_EQ(Pool.EvictStale(100.0, 30.0), 1); }},
		{"cleared", [](FSubdivBufferPool& Pool) { Pool.Clear(); }},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		FSubdivBufferPool Pool;
		Pool.Put(KeyA, MakeInitialisedSet(), 10.0);

		FLogCapture Capture;
		const int32 EnsuresBefore = FDebug::GetEnsureFailureCount();
		Case.Remove(Pool);
		// No new ensure and no leak error means the pool released the set before destroying it.
		EXPECT_EQ(FDebug::GetEnsureFailureCount(), EnsuresBefore);
		EXPECT_FALSE(Capture.Contains(ELogVerbosity::Error, LeakMessage)) << ToUTF8(Capture.Messages(ELogVerbosity::Error));
	}
}

TEST(SubdivBufferPool, TakeHandsBackTheSetStillInitialised)
{
	FSubdivBufferPool Pool;
	Pool.Put(KeyA, MakeInitialisedSet(), 10.0);
	// Its age does not matter to Take.
	TUniquePtr<FSubdivRenderBuffers> Taken = Pool.Take(KeyA);
	ASSERT_NE(Taken.Get(), nullptr);
	EXPECT_TRUE(Taken->bInitialised);
	EXPECT_TRUE(Taken->IndexBuffer.IsInitialized());
	// The set now belongs to the test, which releases it so destroying it does not trip the leak
	// ensure.
	Taken->Release();
}

// Why the runtime module clears the process-wide pool on the render thread before it goes.
TEST(SubdivBufferPool, DestroyingThePoolDoesNotReleaseParkedSets)
{
	FLogCapture Capture;
	const int32 EnsuresBefore = FDebug::GetEnsureFailureCount();
	{
		FSubdivBufferPool Pool;
		Pool.Put(KeyC, MakeInitialisedSet(), 10.0);
	}
	// Exactly one ensure and the leak error: the pool's destructor frees the parked set without
	// releasing it.
	EXPECT_EQ(FDebug::GetEnsureFailureCount(), EnsuresBefore + 1);
	EXPECT_TRUE(Capture.Contains(ELogVerbosity::Error, LeakMessage)) << ToUTF8(Capture.Messages(ELogVerbosity::Error));
}

TEST(SubdivBufferPool, MaxAgeFollowsTheConsoleVariableAndNeverGoesBelowZero)
{
	struct FCase
	{
		const TCHAR* Setting;
		double Expected;
	};
	// Negative and NaN settings both read back as 0.
	const FCase Cases[] = {
		{TEXT("30"), 30.0},
		{TEXT("2.5"), 2.5},
		{TEXT("0"), 0.0},
		{TEXT("-5"), 0.0},
		{TEXT("nan"), 0.0},
	};
	// Started so the value can also be read inside a render command, not only on this thread.
	StartRenderingThread();
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(ToUTF8(Case.Setting));
		FScopedPoolSeconds Setting(Case.Setting);
		EXPECT_DOUBLE_EQ(GetSubdivBufferPoolMaxAgeSeconds(), Case.Expected);

		double OnRenderThread = -1.0;
		ENQUEUE_RENDER_COMMAND(ReadPoolMaxAge)([&OnRenderThread](FRHICommandListImmediate&) {
			OnRenderThread = GetSubdivBufferPoolMaxAgeSeconds();
		});
		// Flushing waits for the command, so OnRenderThread is written before it is checked.
		FlushRenderingCommands();
		EXPECT_DOUBLE_EQ(OnRenderThread, Case.Expected);
	}
	StopRenderingThread();
	// Each case's guard restored the default, so 30 is read once the loop ends.
	EXPECT_DOUBLE_EQ(GetSubdivBufferPoolMaxAgeSeconds(), 30.0);
}
