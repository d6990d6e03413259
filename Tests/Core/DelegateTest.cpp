/*
 * Tests single-cast and multicast delegates: binding a lambda with a payload, binding weakly to a
 * shared object, broadcast order, removal by handle and by object, removal from inside a
 * broadcast, and the global post-engine-init event.
 */
#include "CoreMinimal.h"
#include "Misc/CoreDelegates.h"

#include <gtest/gtest.h>

namespace
{
	DECLARE_DELEGATE_RetVal_OneParam(int32, FDoubler, int32);
	DECLARE_MULTICAST_DELEGATE_OneParam(FOnValue, int32);

	struct FListener : TSharedFromThis<FListener>
	{
		int32 Sum = 0;
		void OnValue(int32 Value) { Sum += Value; }
	};
}

TEST(TDelegate, ExecutesBoundCallablesWithPayload)
{
	// The payload 2 follows the call's own argument, so Execute(21) calls the lambda with (21, 2)
	// and returns 42.
	FDoubler Doubler = FDoubler::CreateLambda([](int32 Value, int32 Factor) { return Value * Factor; }, 2);
	ASSERT_TRUE(Doubler.IsBound());
	EXPECT_EQ(Doubler.Execute(21), 42);
	Doubler.Unbind();
	EXPECT_FALSE(Doubler.IsBound());
}

TEST(TDelegate, SharedPointerBindingDiesWithItsObject)
{
	TDelegate<void(int32)> Delegate;
	{
		TSharedRef<FListener> Listener = MakeShared<FListener>();
		// BindSP does not keep the listener alive. When the last TSharedRef goes, the delegate
		// reports itself unbound, and ExecuteIfBound returns false without calling anything.
		Delegate.BindSP(Listener, &FListener::OnValue);
		EXPECT_TRUE(Delegate.ExecuteIfBound(3));
		EXPECT_EQ(Listener->Sum, 3);
	}
	EXPECT_FALSE(Delegate.IsBound());
	EXPECT_FALSE(Delegate.ExecuteIfBound(3));
}

TEST(TMulticastDelegate, BroadcastsInOrderAndRemovesByHandle)
{
	FOnValue OnValue;
	TArray<int32> Calls;
	const FDelegateHandle First = OnValue.AddLambda([&Calls](int32 Value) { Calls.Add(Value); });
	FListener Listener;
	OnValue.AddRaw(&Listener, &FListener::OnValue);
	OnValue.AddLambda([&Calls](int32 Value) { Calls.Add(-Value); });
	OnValue.Broadcast(5);
	// Handlers run in the order they were added: the first lambda records 5, the listener adds 5
	// to Sum, and the last lambda records -5.
	EXPECT_EQ(Calls, (TArray<int32>{5, -5}));
	EXPECT_EQ(Listener.Sum, 5);

	EXPECT_TRUE(OnValue.Remove(First));
	// A handle removes only once; a second Remove returns false.
	EXPECT_FALSE(OnValue.Remove(First));
	// RemoveAll returns how many bindings to the object it removed, here the one AddRaw binding.
	EXPECT_EQ(OnValue.RemoveAll(&Listener), 1);
	OnValue.Broadcast(1);
	EXPECT_EQ(Calls, (TArray<int32>{5, -5, -1}));
}

TEST(TMulticastDelegate, RemovalDuringBroadcastTakesEffectNextTime)
{
	FOnValue OnValue;
	int32 Calls = 0;
	FDelegateHandle Self;
	Self = OnValue.AddLambda([&](int32) {
		++Calls;
		// A handler removing itself during a broadcast does not disturb that broadcast, and it is
		// not called by the next, so Calls ends at 1.
		OnValue.Remove(Self);
	});
	OnValue.Broadcast(0);
	OnValue.Broadcast(0);
	EXPECT_EQ(Calls, 1);
}

TEST(CoreDelegatesTest, PostEngineInitReachesEveryBoundHandler)
{
	int32 Calls = 0;
	const FDelegateHandle First = FCoreDelegates::GetOnPostEngineInit().AddLambda([&Calls] { ++Calls; });
	const FDelegateHandle Second = FCoreDelegates::GetOnPostEngineInit().AddLambda([&Calls] { Calls += 10; });
	FCoreDelegates::GetOnPostEngineInit().Broadcast();
	EXPECT_EQ(Calls, 11);

	// The event is process-wide and both lambdas capture the local Calls by reference, so they are
	// removed before the test returns. The second broadcast shows that nothing still runs.
	FCoreDelegates::GetOnPostEngineInit().Remove(First);
	FCoreDelegates::GetOnPostEngineInit().Remove(Second);
	FCoreDelegates::GetOnPostEngineInit().Broadcast();
	EXPECT_EQ(Calls, 11);
}
