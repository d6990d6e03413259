/*
 * Checks how the editor module's details customization lays out subdivision settings, using a
 * headless view that records categories, rows and refreshes instead of drawing them. A skeletal
 * mesh with an attached USubdivComponent shows the engine's skeletal category and then the brand
 * category holding the child's settings. A USubdivComponent on its own gets an asset picker
 * instead. An Alembic-driven asset bounds the Frame slider to its cache. Each test builds its
 * objects in the transient package and passes them to the view through SetObjects.
 */
#include "Components/SkeletalMeshComponent.h"
#include "CorvaneEditorModule.h"
#include "CorvaneEditorTestSupport.h"
#include "Engine/EngineTypes.h"
#include "HeadlessDetailsView.h"
#include "PropertyHandle.h"
#include "Misc/CoreDelegates.h"
#include "SubdivComponent.h"
#include "SubdivInfo.h"
#include "UObject/Package.h"
#include "UObject/UObjectGlobals.h"

namespace
{
	// The name of the category the customization adds; tests compare both its name and its display
	// text against it.
	const FName Brand(TEXT("Zephrel"));

	class FSubdivComponentDetailsTest : public FCorvaneEditorTest
	{
	protected:
		virtual void SetUp() override
		{
			FCorvaneEditorTest::SetUp();
			ASSERT_NE(LoadEditorModule(), nullptr);
			// Broadcasting post-engine-init after the module loads reproduces the editor's startup
			// order before any panel is built.
			FCoreDelegates::GetOnPostEngineInit().Broadcast();
			View = MakeShared<FHeadlessDetailsView>();
		}
		virtual void TearDown() override
		{
			// The view is released before the base teardown so no panel outlives the module or the
			// objects it shows.
			View.Reset();
			FCorvaneEditorTest::TearDown();
		}

		static USkeletalMeshComponent* MakeSkeletal(USubdivComponent** OutChild)
		{
			USkeletalMeshComponent* Skeletal = NewObject<USkeletalMeshComponent>(GetTransientPackage());
			// Passing null gives a skeletal mesh with no child, which the customization must leave
			// alone.
			if (OutChild)
			{
				*OutChild = NewObject<USubdivComponent>(GetTransientPackage());
				(*OutChild)->AttachToComponent(Skeletal, FAttachmentTransformRules::KeepRelativeTransform);
			}
			return Skeletal;
		}

		TSharedPtr<FHeadlessDetailsView> View;
	};
} // namespace

TEST_F(FSubdivComponentDetailsTest, SkeletalMeshWithAChildShowsTheEngineDetailsThenTheChildsSettings)
{
	USubdivComponent* Child = nullptr;
	View->SetObjects({MakeSkeletal(&Child)});
	const TArray<FRecordedDetailCategory>& Categories = View->GetCategories();
	// The engine's own category comes first and the brand category second, marked Important.
	ASSERT_EQ(Categories.Num(), 2);
	EXPECT_EQ(Categories[0].Name, FName(TEXT("EngineSkeletalMesh")));
	EXPECT_EQ(Categories[1].Name, Brand);
	EXPECT_EQ(Categories[1].DisplayName.ToString(), FString(TEXT("Zephrel")));
	EXPECT_EQ(Categories[1].Priority, ECategoryPriority::Important);
	EXPECT_EQ(Categories[1].RowNames, (TArray<FName>{TEXT("SubdivInfo"), TEXT("SubdivLevel"), TEXT("bSubdivOnlyRender"), TEXT("RenderSubdivLevel")}));
	for (const FName& RowName : Categories[1].RowNames)
	{
		const FRecordedDetailRow* Row = View->FindRow(RowName);
		ASSERT_NE(Row, nullptr);
		// Every child row is placed in Advanced and edits the child, not the skeletal mesh
		// selected in the panel.
		EXPECT_EQ(Row->Location, EPropertyLocation::Advanced);
		ASSERT_EQ(Row->Objects.Num(), 1);
		EXPECT_EQ(Row->Objects[0].Get(), Child);
	}
}

TEST_F(FSubdivComponentDetailsTest, ChangingSubdivOnlyRenderRebuildsThePanel)
{
	USubdivComponent* Child = nullptr;
	View->SetObjects({MakeSkeletal(&Child)});
	const FRecordedDetailRow* Row = View->FindRow(TEXT("bSubdivOnlyRender"));
	ASSERT_NE(Row, nullptr);
	const int32 Before = View->GetNumRefreshes();
	const TSharedPtr<IPropertyHandle> Handle = Row->Handle;
	// A change through the handle triggers exactly one refresh, after which the brand category is
	// there again.
	Handle->NotifyPostChange();
	EXPECT_EQ(View->GetNumRefreshes(), Before + 1);
	EXPECT_NE(View->FindCategory(Brand), nullptr);
	// A closed panel is never called back.
	View.Reset();
	// The handle outlives the view, so this call must not reach the destroyed panel.
	Handle->NotifyPostChange();
}

TEST_F(FSubdivComponentDetailsTest, OnlySkeletalMeshesWithAChildContribute)
{
	View->SetObjects({MakeSkeletal(nullptr)});
	EXPECT_EQ(View->FindCategory(Brand), nullptr);
	ASSERT_NE(View->FindCategory(TEXT("EngineSkeletalMesh")), nullptr);

	USubdivComponent* First = nullptr;
	USubdivComponent* Second = nullptr;
	// The middle mesh has no child, so each row gathers only the two children, in selection order.
	View->SetObjects({MakeSkeletal(&First), MakeSkeletal(nullptr), MakeSkeletal(&Second)});
	const FRecordedDetailRow* Row = View->FindRow(TEXT("SubdivLevel"));
	ASSERT_NE(Row, nullptr);
	ASSERT_EQ(Row->Objects.Num(), 2);
	EXPECT_EQ(Row->Objects[0].Get(), First);
	EXPECT_EQ(Row->Objects[1].Get(), Second);
}

TEST_F(FSubdivComponentDetailsTest, TheSubdivComponentItselfGetsTheBrandCategoryWithItsAssetPicker)
{
	USubdivComponent* Component = NewObject<USubdivComponent>(GetTransientPackage());
	View->SetObjects({Component});
	const FRecordedDetailCategory* Category = View->FindCategory(Brand);
	ASSERT_NE(Category, nullptr);
	// On the component itself the category keeps Default priority, unlike the Important priority
	// it gets under a skeletal mesh.
	EXPECT_EQ(Category->Priority, ECategoryPriority::Default);
	EXPECT_EQ(Category->DisplayName.ToString(), FString(TEXT("Zephrel")));
	// Its own SubdivInfo row (in the category the property names) carries the picker; no child section is added.
	EXPECT_EQ(Category->RowNames, (TArray<FName>{TEXT("SubdivInfo")}));
	ASSERT_NE(View->FindRow(TEXT("SubdivInfo")), nullptr);
	EXPECT_TRUE(View->FindRow(TEXT("SubdivInfo"))->bHasCustomWidget);
	// No SubdivLevel row appears, so no child section was built.
	EXPECT_EQ(View->FindRow(TEXT("SubdivLevel")), nullptr);
}

TEST_F(FSubdivComponentDetailsTest, AfterShutdownTheEngineLayoutIsBuiltAlone)
{
	// With the module unloaded the view shows only the engine's category, so no customization is
	// left behind.
	UnloadEditorModule();
	USubdivComponent* Child = nullptr;
	View->SetObjects({MakeSkeletal(&Child)});
	EXPECT_EQ(View->FindCategory(Brand), nullptr);
	EXPECT_NE(View->FindCategory(TEXT("EngineSkeletalMesh")), nullptr);
}

TEST_F(FSubdivComponentDetailsTest, AnAlembicDrivenComponentsFrameSliderSpansItsCache)
{
	USubdivInfo* Alembic = NewObject<USubdivInfo>(GetTransientPackage());
	Alembic->SourceAlembicPath = TEXT("AlembicSource/a.abc");
	Alembic->AlembicStartFrame = 10;
	Alembic->AlembicEndFrame = 24;
	USubdivComponent* Component = NewObject<USubdivComponent>(GetTransientPackage());
	Component->SubdivInfo = Alembic;
	View->SetObjects({Component});
	const TSharedPtr<IPropertyHandle> Frame = View->FindHandle(TEXT("Frame"));
	ASSERT_TRUE(Frame.IsValid());
	// Both the UI bounds and the clamps are set per instance, as text, from the asset's start
	// frame and end frame.
	for (const TCHAR* Key : {TEXT("UIMin"), TEXT("ClampMin")})
	{
		const FString* Value = Frame->GetInstanceMetaData(Key);
		ASSERT_NE(Value, nullptr) << TCHAR_TO_UTF8(Key);
		EXPECT_EQ(*Value, FString(TEXT("10")));
	}
	for (const TCHAR* Key : {TEXT("UIMax"), TEXT("ClampMax")})
	{
		const FString* Value = Frame->GetInstanceMetaData(Key);
		ASSERT_NE(Value, nullptr) << TCHAR_TO_UTF8(Key);
		EXPECT_EQ(*Value, FString(TEXT("24")));
	}

	// A skeletal-cooked asset leaves the slider to the property's own metadata.
	USubdivInfo* Skeletal = NewObject<USubdivInfo>(GetTransientPackage());
	// Same frame range but no SourceAlembicPath, so the range alone does not set the bounds.
	Skeletal->AlembicStartFrame = 10;
	Skeletal->AlembicEndFrame = 24;
	Component->SubdivInfo = Skeletal;
	View->SetObjects({Component});
	const TSharedPtr<IPropertyHandle> Plain = View->FindHandle(TEXT("Frame"));
	ASSERT_TRUE(Plain.IsValid());
	EXPECT_EQ(Plain->GetInstanceMetaData(TEXT("UIMin")), nullptr);
	EXPECT_EQ(Plain->GetInstanceMetaData(TEXT("ClampMax")), nullptr);
}
