/*
 * Tests the editor's undo buffer through FScopedTransaction on an editor engine made for the test.
 * It covers property changes on transactional components, nested and cancelled steps, and the loss
 * of redo once a new step is made. It also covers spawning and destroying actors and components,
 * and objects whose stored state lies past int32 offsets or is too large to hold. An object's
 * earlier state is recorded only when it calls Modify inside an open step. Each outermost
 * FScopedTransaction becomes one entry that UndoTransaction and RedoTransaction move through. The
 * fixtures create the editor in SetUp and destroy it in TearDown.
 */
#include "Components/StaticMeshComponent.h"
#include "Engine/Level.h"
#include "Engine/World.h"
#include "GameFramework/Actor.h"
#include "RenderingThread.h"
#include "ScopedTransaction.h"
#include "SparseStreamTestObject.h"
#include "Tests/EditorEngineTestControl.h"
#include "Tests/LogCapture.h"
#include "UObject/GarbageCollection.h"
#include "UObject/Package.h"
#include "UObject/UObjectGlobals.h"
#include "UObject/WeakObjectPtr.h"

#include <gtest/gtest.h>

#include <limits>

namespace
{
	class FEditorTransactionTest : public ::testing::Test
	{
	protected:
		virtual void SetUp() override
		{
			Editor = FEditorEngineTestControl::Create();
			// RF_Transactional is what lets Modify record these objects; the second test shows
			// Modify returning false without it.
			First = NewObject<UStaticMeshComponent>(GetTransientPackage(), NAME_None, RF_Transactional);
			Second = NewObject<UStaticMeshComponent>(GetTransientPackage(), NAME_None, RF_Transactional);
		}
		virtual void TearDown() override { FEditorEngineTestControl::Destroy(); }

		UEditorEngine* Editor = nullptr;
		UStaticMeshComponent* First = nullptr;
		UStaticMeshComponent* Second = nullptr;
	};
} // namespace

TEST_F(FEditorTransactionTest, OneUndoRestoresEveryObjectTheStepChangedAndRedoReappliesIt)
{
	{
		FScopedTransaction Transaction(INVTEXT("Scale both"));
		// Modify returns true because the object is transactional and a step is open.
		EXPECT_TRUE(First->Modify());
		First->BoundsScale = 2.0f;
		{
			// A nested transaction joins the outer one, so the buffer ends with one step under the
			// outer description.
			FScopedTransaction Nested(INVTEXT("Inner"));
			Second->Modify();
			Second->bReceivesDecals = false;
			// A second Modify in the same step keeps the state from before the step.
			First->Modify();
			First->BoundsScale = 3.0f;
		}
	}
	EXPECT_EQ(Editor->GetTransactionBuffer().GetQueueLength(), 1);
	EXPECT_EQ(Editor->GetTransactionBuffer().GetUndoDescription().ToString(), FString(TEXT("Scale both")));

	// One undo restores both objects, BoundsScale to its starting 1.0 and bReceivesDecals to true;
	// the following undo has nothing left.
	ASSERT_TRUE(Editor->UndoTransaction());
	EXPECT_EQ(First->BoundsScale, 1.0f);
	EXPECT_TRUE(Second->bReceivesDecals);
	EXPECT_FALSE(Editor->UndoTransaction());

	ASSERT_TRUE(Editor->RedoTransaction());
	EXPECT_EQ(First->BoundsScale, 3.0f);
	EXPECT_FALSE(Second->bReceivesDecals);
	EXPECT_FALSE(Editor->RedoTransaction());
}

TEST_F(FEditorTransactionTest, ANewStepDropsWhatCouldBeRedoneAndUnrecordedChangesAreNotSteps)
{
	// Made without RF_Transactional, so its Modify records nothing; the step stays empty and is
	// not queued.
	UStaticMeshComponent* NotTransactional = NewObject<UStaticMeshComponent>(GetTransientPackage());
	{
		FScopedTransaction Transaction(INVTEXT("Untracked"));
		EXPECT_FALSE(NotTransactional->Modify());
		NotTransactional->BoundsScale = 5.0f;
	}
	EXPECT_EQ(Editor->GetTransactionBuffer().GetQueueLength(), 0);
	// Outside a step nothing is recorded.
	EXPECT_FALSE(First->Modify());

	// Two steps, 1.0 to 2.0 and then 2.0 to 4.0; the undo below goes back to 2.0.
	for (const float Scale : {2.0f, 4.0f})
	{
		FScopedTransaction Transaction(INVTEXT("Scale"));
		First->Modify();
		First->BoundsScale = Scale;
	}
	ASSERT_TRUE(Editor->UndoTransaction());
	EXPECT_EQ(First->BoundsScale, 2.0f);
	{
		// A new step made while a redo was possible discards the undone 4.0 step, so redo fails
		// and the queue holds two steps, Scale and Shadow.
		FScopedTransaction Transaction(INVTEXT("Shadow"));
		First->Modify();
		First->bReceivesDecals = false;
	}
	EXPECT_FALSE(Editor->RedoTransaction());
	EXPECT_EQ(Editor->GetTransactionBuffer().GetQueueLength(), 2);
	ASSERT_TRUE(Editor->UndoTransaction());
	EXPECT_TRUE(First->bReceivesDecals);
	EXPECT_EQ(First->BoundsScale, 2.0f);
	ASSERT_TRUE(Editor->UndoTransaction());
	EXPECT_EQ(First->BoundsScale, 1.0f);
}

TEST_F(FEditorTransactionTest, ACancelledStepKeepsNothing)
{
	{
		FScopedTransaction Transaction(INVTEXT("Cancelled"));
		First->Modify();
		First->BoundsScale = 9.0f;
		// Cancel discards the step but leaves the live value at 9.0, and no undo is available to
		// revert it.
		Transaction.Cancel();
	}
	EXPECT_EQ(Editor->GetTransactionBuffer().GetQueueLength(), 0);
	EXPECT_FALSE(Editor->UndoTransaction());
	EXPECT_EQ(First->BoundsScale, 9.0f);
}

namespace
{
	/**
	 * An editor world whose actors are spawned and destroyed inside undoable steps:
	 *
	 *   World -- PersistentLevel -- Actor (label "Crate") -- root UStaticMeshComponent
	 */
	class FEditorActorTransactionTest : public ::testing::Test
	{
	protected:
		virtual void SetUp() override
		{
			Editor = FEditorEngineTestControl::Create();
			// The editor world hosts the actors whose spawning and destruction the steps record.
			World = UWorld::CreateWorld(EWorldType::Editor, false);
		}
		virtual void TearDown() override
		{
			FEditorEngineTestControl::Destroy();
			// The world is destroyed and garbage is collected after a render flush, so its objects
			// do not reach the next test.
			World->DestroyWorld(false);
			FlushRenderingCommands();
			CollectGarbage();
		}

		AActor* SpawnCrate()
		{
			AActor* Actor = World->SpawnActor(AActor::StaticClass());
			// The root is transactional and owned by the actor; adding it as an instance component
			// and registering it places it in the world.
			UStaticMeshComponent* Root = NewObject<UStaticMeshComponent>(Actor, NAME_None, RF_Transactional);
			Actor->SetRootComponent(Root);
			Actor->AddInstanceComponent(Root);
			Root->RegisterComponent();
			Actor->SetActorLabel(TEXT("Crate"));
			return Actor;
		}

		// Checks the level's actor list directly, which still answers after the actor has become
		// invalid.
		bool IsInLevel(AActor* Actor) const { return World->PersistentLevel->Actors.Contains(TObjectPtr<AActor>(Actor)); }

		/** Whether the actor is live in the level with its root in the world. */
		void ExpectPlaced(AActor* Actor) const
		{
			EXPECT_TRUE(IsValid(Actor));
			EXPECT_TRUE(IsInLevel(Actor));
			EXPECT_FALSE(Actor->IsActorBeingDestroyed());
			ASSERT_NE(Actor->GetRootComponent(), nullptr);
			EXPECT_TRUE(IsValid(Actor->GetRootComponent()));
			EXPECT_TRUE(Actor->GetRootComponent()->IsRegistered());
		}

		/** Whether the actor is gone from the level and its root (as it was placed) from the world. */
		void ExpectGone(AActor* Actor, USceneComponent* PlacedRoot) const
		{
			EXPECT_FALSE(IsValid(Actor));
			EXPECT_FALSE(IsInLevel(Actor));
			EXPECT_FALSE(IsValid(PlacedRoot));
			EXPECT_FALSE(PlacedRoot->IsRegistered());
		}

		UEditorEngine* Editor = nullptr;
		UWorld* World = nullptr;
	};
} // namespace

TEST_F(FEditorActorTransactionTest, UndoingASpawnTakesTheActorAwayAndRedoPlacesItAgain)
{
	AActor* Actor = nullptr;
	{
		FScopedTransaction Transaction(INVTEXT("Place crate"));
		// Spawning inside the step records the actor's creation, so undo can take it away again.
		Actor = SpawnCrate();
	}
	ExpectPlaced(Actor);
	USceneComponent* Root = Actor->GetRootComponent();

	ASSERT_TRUE(Editor->UndoTransaction());
	ExpectGone(Actor, Root);
	// The undo history keeps what it can bring back through a collection.
	CollectGarbage();

	// Redo restores the same actor object, with the same root, label and level.
	ASSERT_TRUE(Editor->RedoTransaction());
	ExpectPlaced(Actor);
	EXPECT_EQ(Actor->GetRootComponent(), Root);
	EXPECT_EQ(Actor->GetActorLabel(), FString(TEXT("Crate")));
	EXPECT_EQ(Actor->GetLevel(), World->PersistentLevel.Get());
}

TEST_F(FEditorActorTransactionTest, UndoingADestroyBringsTheActorBackWithItsStateAndRedoDestroysItAgain)
{
	AActor* Actor = SpawnCrate();
	Actor->Tags.Add(TEXT("Kept"));
	// This state is set outside any step, so undo must bring back the state the actor had when the
	// destroy step recorded it.
	static_cast<UStaticMeshComponent*>(Actor->GetRootComponent())->BoundsScale = 4.0f;
	const FTransform Placed(FRotator(0.0, 90.0, 0.0), FVector(10.0, 20.0, 30.0));
	Actor->SetActorTransform(Placed);
	{
		FScopedTransaction Transaction(INVTEXT("Delete crate"));
		// EditorDestroyActor inside the step records the destruction, which undo reverses.
		ASSERT_TRUE(World->EditorDestroyActor(Actor, true));
	}
	USceneComponent* Root = Actor->GetRootComponent();
	ExpectGone(Actor, Root);
	CollectGarbage();

	ASSERT_TRUE(Editor->UndoTransaction());
	ExpectPlaced(Actor);
	EXPECT_EQ(Actor->GetActorLabel(), FString(TEXT("Crate")));
	EXPECT_EQ(Actor->Tags, TArray<FName>({FName(TEXT("Kept"))}));
	EXPECT_EQ(static_cast<UStaticMeshComponent*>(Actor->GetRootComponent())->BoundsScale, 4.0f);
	// The 1e-6 tolerance absorbs floating point error in the restored location.
	EXPECT_TRUE(Actor->GetActorLocation().Equals(Placed.GetLocation(), 1e-6));
	TArray<UActorComponent*> Components;
	Actor->GetComponents(Components);
	// Only the root comes back; undo does not duplicate components.
	EXPECT_EQ(Components.Num(), 1);

	ASSERT_TRUE(Editor->RedoTransaction());
	ExpectGone(Actor, Root);
	// Destroyed again, it can be destroyed for good once the history lets go of it.
	Editor->GetTransactionBuffer().Reset();
	// A weak pointer does not keep the actor alive, so it turns invalid once collection destroys
	// the actor.
	const TWeakObjectPtr<AActor> Weak(Actor);
	CollectGarbage();
	EXPECT_FALSE(Weak.IsValid());
}

TEST_F(FEditorActorTransactionTest, UndoingAComponentsCreationOrDestructionTakesItOutOfOrBackIntoItsActor)
{
	AActor* Actor = SpawnCrate();
	UStaticMeshComponent* Added = nullptr;
	{
		FScopedTransaction Transaction(INVTEXT("Add component"));
		// Modify on the actor records its component lists, so undo can take Added back out of
		// them.
		Actor->Modify();
		Added = NewObject<UStaticMeshComponent>(Actor, NAME_None, RF_Transactional);
		Added->SetupAttachment(Actor->GetRootComponent());
		Actor->AddInstanceComponent(Added);
		Added->RegisterComponent();
	}
	ASSERT_TRUE(Editor->UndoTransaction());
	EXPECT_FALSE(IsValid(Added));
	EXPECT_FALSE(Added->IsRegistered());
	TArray<UActorComponent*> Components;
	Actor->GetComponents(Components);
	EXPECT_FALSE(Components.Contains(Added));
	EXPECT_FALSE(Actor->GetInstanceComponents().Contains(Added));
	ASSERT_TRUE(Editor->RedoTransaction());
	EXPECT_TRUE(IsValid(Added));
	EXPECT_TRUE(Added->IsRegistered());
	Actor->GetComponents(Components);
	EXPECT_TRUE(Components.Contains(Added));

	UActorComponent* Root = Actor->GetRootComponent();
	{
		FScopedTransaction Transaction(INVTEXT("Remove root"));
		// Destroyed inside a step; after a collection, undo is expected to restore it as the root,
		// registered and not being destroyed.
		Root->DestroyComponent();
	}
	EXPECT_EQ(Actor->GetRootComponent(), nullptr);
	CollectGarbage();
	ASSERT_TRUE(Editor->UndoTransaction());
	EXPECT_EQ(Actor->GetRootComponent(), Root);
	EXPECT_TRUE(IsValid(Root));
	EXPECT_TRUE(Root->IsRegistered());
	EXPECT_FALSE(Root->IsBeingDestroyed());
	Actor->GetComponents(Components);
	EXPECT_TRUE(Components.Contains(Root));
}

TEST_F(FEditorTransactionTest, AStatePastTwoGiBIsUndoneAndRedoneWhole)
{
	// The object's stream ends past what an int32 addresses; the bytes before its tail are never touched.
	USparseStreamTestObject* Object = NewObject<USparseStreamTestObject>(GetTransientPackage(), NAME_None, RF_Transactional);
	// 2^31 + 12 puts the tail at 2147483660, 12 bytes past the int32 range.
	Object->TailOffset = (int64(1) << 31) + 12;
	Object->Value = 1;
	Object->Tail = 10;
	{
		FScopedTransaction Transaction(INVTEXT("Change the tail"));
		ASSERT_TRUE(Object->Modify());
		Object->Value = 2;
		Object->Tail = 20;
	}
	ASSERT_EQ(Editor->GetTransactionBuffer().GetQueueLength(), 1);
	ASSERT_TRUE(Editor->UndoTransaction());
	EXPECT_EQ(Object->Value, 1);
	EXPECT_EQ(Object->Tail, 10);
	ASSERT_TRUE(Editor->RedoTransaction());
	EXPECT_EQ(Object->Value, 2);
	EXPECT_EQ(Object->Tail, 20);
	// Reset releases the recorded state before TearDown runs.
	Editor->GetTransactionBuffer().Reset();
}

TEST_F(FEditorTransactionTest, AStateThatCannotBeHeldIsLeftOutWithAWarningNeverHalfRecorded)
{
	// A tail at the end of what 64 bits address: no memory can hold the stream.
	constexpr int64 Unaddressable = std::numeric_limits<int64>::max() - 2;
	// Named so that the warning can quote the object's path in the transient package.
	USparseStreamTestObject* Object = NewObject<USparseStreamTestObject>(GetTransientPackage(), TEXT("Unholdable"), RF_Transactional);
	Object->TailOffset = Unaddressable;
	{
		FLogCapture Log;
		FScopedTransaction Transaction(INVTEXT("Unrecordable"));
		Object->Modify();
		Object->Tail = 5;
		EXPECT_TRUE(Log.Contains(ELogVerbosity::Warning, TEXT("Undo cannot record SparseStreamTestObject /Engine/Transient.Unholdable")))
			<< TCHAR_TO_UTF8(*Log.Messages(ELogVerbosity::Warning));
	}
	// The object that cannot be held leaves the step empty, so nothing is queued and the live
	// change stays.
	EXPECT_EQ(Editor->GetTransactionBuffer().GetQueueLength(), 0);
	EXPECT_FALSE(Editor->UndoTransaction());
	EXPECT_EQ(Object->Tail, 5);

	// Recorded while small, grown past what can be held: undo puts it back, but the step cannot be redone.
	Object->TailOffset = 4096;
	{
		FScopedTransaction Transaction(INVTEXT("Grow"));
		// First is recorded in the same step, so undo still restores it although the redo state of
		// the other object cannot be held.
		First->Modify();
		First->BoundsScale = 2.0f;
		ASSERT_TRUE(Object->Modify());
		// TailOffset grows after Modify: the before state was taken at 4096, but the after state
		// that redo needs cannot be held.
		Object->TailOffset = Unaddressable;
		Object->Tail = 6;
	}
	FLogCapture Log;
	ASSERT_TRUE(Editor->UndoTransaction());
	EXPECT_EQ(Object->TailOffset, 4096);
	EXPECT_EQ(Object->Tail, 5);
	EXPECT_EQ(First->BoundsScale, 1.0f);
	EXPECT_TRUE(Log.Contains(ELogVerbosity::Warning, TEXT("'Grow' was undone and cannot be redone"))) << TCHAR_TO_UTF8(*Log.Messages(ELogVerbosity::Warning));
	// The step is dropped after its undo, so redo fails and the queue is empty.
	EXPECT_FALSE(Editor->RedoTransaction());
	EXPECT_EQ(Editor->GetTransactionBuffer().GetQueueLength(), 0);
}
