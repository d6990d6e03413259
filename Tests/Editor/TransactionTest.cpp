#include "Components/StaticMeshComponent.h"
#include "ScopedTransaction.h"
#include "Tests/EditorEngineTestControl.h"
#include "UObject/Package.h"
#include "UObject/UObjectGlobals.h"

#include <gtest/gtest.h>

namespace
{
	class FEditorTransactionTest : public ::testing::Test
	{
	protected:
		virtual void SetUp() override
		{
			Editor = FEditorEngineTestControl::Create();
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
		EXPECT_TRUE(First->Modify());
		First->BoundsScale = 2.0f;
		{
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
	UStaticMeshComponent* NotTransactional = NewObject<UStaticMeshComponent>(GetTransientPackage());
	{
		FScopedTransaction Transaction(INVTEXT("Untracked"));
		EXPECT_FALSE(NotTransactional->Modify());
		NotTransactional->BoundsScale = 5.0f;
	}
	EXPECT_EQ(Editor->GetTransactionBuffer().GetQueueLength(), 0);
	// Outside a step nothing is recorded.
	EXPECT_FALSE(First->Modify());

	for (const float Scale : {2.0f, 4.0f})
	{
		FScopedTransaction Transaction(INVTEXT("Scale"));
		First->Modify();
		First->BoundsScale = Scale;
	}
	ASSERT_TRUE(Editor->UndoTransaction());
	EXPECT_EQ(First->BoundsScale, 2.0f);
	{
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
		Transaction.Cancel();
	}
	EXPECT_EQ(Editor->GetTransactionBuffer().GetQueueLength(), 0);
	EXPECT_FALSE(Editor->UndoTransaction());
	EXPECT_EQ(First->BoundsScale, 9.0f);
}
