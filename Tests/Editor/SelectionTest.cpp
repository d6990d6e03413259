/*
 * Tests the editor's actor selection: the order objects were first selected in, change
 * notifications through the static USelection::SelectionChangedEvent, and nested batches that
 * delay them. The fixture subscribes a counting handler for each test and removes it in TearDown
 * before clearing the selection, so the clean-up does not reach the counter.
 */
#include "Selection.h"
#include "Tests/EditorEngineTestControl.h"
#include "UObject/Package.h"
#include "UObject/UObjectGlobals.h"

#include <gtest/gtest.h>

namespace
{
	class FEditorSelectionTest : public ::testing::Test
	{
	protected:
		virtual void SetUp() override
		{
			Selection = FEditorEngineTestControl::Create()->GetSelectedActors();
			Selection->DeselectAll();
			// Every notification must name this selection object as the one that changed.
			Handle = USelection::SelectionChangedEvent.AddLambda([this](UObject* Changed) {
				EXPECT_EQ(Changed, Selection);
				++Notifications;
			});
		}
		virtual void TearDown() override
		{
			USelection::SelectionChangedEvent.Remove(Handle);
			Selection->DeselectAll();
			FEditorEngineTestControl::Destroy();
		}

		USelection* Selection = nullptr;
		FDelegateHandle Handle;
		int32 Notifications = 0;
	};
} // namespace

TEST_F(FEditorSelectionTest, KeepsSelectionOrderAndNotifiesEachChange)
{
	UObject* First = NewObject<UPackage>(nullptr, FName(TEXT("/Temp/SelectionFirst")));
	UObject* Second = NewObject<UPackage>(nullptr, FName(TEXT("/Temp/SelectionSecond")));
	Selection->Select(Second);
	Selection->Select(First);
	// Selecting an object that is already selected neither moves it nor notifies, so the order
	// stays Second, First and the count stays 2.
	Selection->Select(Second);
	EXPECT_EQ(Selection->GetSelectedObjectsInOrder(), (TArray<UObject*>{Second, First}));
	EXPECT_EQ(Notifications, 2);
	Selection->Deselect(Second);
	EXPECT_EQ(Selection->GetSelectedObjectsInOrder(), (TArray<UObject*>{First}));
	EXPECT_EQ(Notifications, 3);
	EXPECT_TRUE(Selection->IsSelected(First));
	EXPECT_FALSE(Selection->IsSelected(Second));
}

TEST_F(FEditorSelectionTest, BatchNotifiesOnceAtTheOutermostEnd)
{
	UObject* First = NewObject<UPackage>(nullptr, FName(TEXT("/Temp/SelectionBatchA")));
	UObject* Second = NewObject<UPackage>(nullptr, FName(TEXT("/Temp/SelectionBatchB")));
	// Batches nest: ending the inner one sends nothing, and only the outermost end sends one
	// notification covering both selections.
	Selection->BeginBatchSelectOperation();
	Selection->Select(First);
	Selection->BeginBatchSelectOperation();
	Selection->Select(Second);
	Selection->EndBatchSelectOperation();
	EXPECT_EQ(Notifications, 0);
	Selection->EndBatchSelectOperation();
	EXPECT_EQ(Notifications, 1);

	// An empty batch sends nothing, and passing false to the outermost end sends nothing even
	// though First was deselected.
	Selection->BeginBatchSelectOperation();
	Selection->EndBatchSelectOperation();
	EXPECT_EQ(Notifications, 1);
	Selection->BeginBatchSelectOperation();
	Selection->Deselect(First);
	Selection->EndBatchSelectOperation(false);
	EXPECT_EQ(Notifications, 1);
}
