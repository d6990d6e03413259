/*
 * Runs detail customizations registered with FPropertyEditorModule through FHeadlessDetailsView,
 * which builds a details layout without drawing anything and keeps the resulting categories, rows
 * and property handles for inspection. The fixture registers recording layouts for SceneComponent
 * and SkeletalMeshComponent, so a skeletal mesh component gets both, and the shared log shows the
 * order of builds and PendingDelete calls. TearDown unloads the module so registrations do not
 * carry into the next test.
 */
#include "Components/SkeletalMeshComponent.h"
#include "DetailLayoutBuilder.h"
#include "HeadlessDetailsView.h"
#include "IDetailCustomization.h"
#include "Modules/ModuleManager.h"
#include "PropertyEditorModule.h"
#include "UObject/Package.h"
#include "UObject/UObjectGlobals.h"

#include <gtest/gtest.h>

namespace
{
	/** Records which layout ran, and builds a little of its own. */
	class FRecordingCustomization : public IDetailCustomization
	{
	public:
		// Log is held by reference, so the array it names must outlive every instance that writes
		// to it.
		FRecordingCustomization(TArray<FString>& InLog, const TCHAR* InName)
			: Log(InLog), Name(InName) {}

		virtual void CustomizeDetails(IDetailLayoutBuilder& DetailBuilder) override
		{
			Log.Add(Name);
			// The category takes the customization's name and shows as that name plus " shown",
			// e.g. "Skeletal shown", with Important priority.
			IDetailCategoryBuilder& Category = DetailBuilder.EditCategory(*Name, FText::FromString(Name + TEXT(" shown")), ECategoryPriority::Important);
			TArray<TWeakObjectPtr<UObject>> Objects;
			DetailBuilder.GetObjectsBeingCustomized(Objects);
			TArray<UObject*> Live;
			// The customized objects arrive as weak pointers and are resolved to raw ones because
			// AddExternalObjectProperty takes UObject pointers.
			for (const TWeakObjectPtr<UObject>& Object : Objects)
			{
				Live.Add(Object.Get());
			}
			Category.AddExternalObjectProperty(Live, TEXT("SkinnedAsset"), EPropertyLocation::Advanced);
			// A property name the objects lack adds no row and is expected to return null.
			EXPECT_EQ(Category.AddExternalObjectProperty(Live, TEXT("NoSuchProperty")), nullptr);
		}

		// Called when the view discards this customization, logged as the name plus " deleted".
		virtual void PendingDelete() override { Log.Add(Name + TEXT(" deleted")); }

	private:
		TArray<FString>& Log;
		FString Name;
	};

	class FHeadlessDetailsViewTest : public ::testing::Test
	{
	protected:
		virtual void SetUp() override
		{
			Module = &FModuleManager::LoadModuleChecked<FPropertyEditorModule>(TEXT("PropertyEditor"));
			Module->RegisterCustomClassLayout(TEXT("SceneComponent"),
				FOnGetDetailCustomizationInstance::CreateLambda([this]() -> TSharedRef<IDetailCustomization> {
					return MakeShared<FRecordingCustomization>(Log, TEXT("Scene"));
				}));
			Module->RegisterCustomClassLayout(TEXT("SkeletalMeshComponent"),
				FOnGetDetailCustomizationInstance::CreateLambda([this]() -> TSharedRef<IDetailCustomization> {
					return MakeShared<FRecordingCustomization>(Log, TEXT("Skeletal"));
				}));
			Component = NewObject<USkeletalMeshComponent>(GetTransientPackage());
		}
		virtual void TearDown() override { FModuleManager::Get().UnloadModule(TEXT("PropertyEditor")); }

		FPropertyEditorModule* Module = nullptr;
		USkeletalMeshComponent* Component = nullptr;
		TArray<FString> Log;
	};
} // namespace

TEST_F(FHeadlessDetailsViewTest, RunsTheLayoutsOfTheClassAndItsParentsBaseFirst)
{
	const TSharedRef<FHeadlessDetailsView> View = MakeShared<FHeadlessDetailsView>();
	View->SetObjects({Component});
	// Scene is logged before Skeletal: the parent class's layout runs first.
	EXPECT_EQ(Log, (TArray<FString>{TEXT("Scene"), TEXT("Skeletal")}));
	ASSERT_EQ(View->GetCategories().Num(), 2);
	EXPECT_EQ(View->GetCategories()[1].Name, FName(TEXT("Skeletal")));
	EXPECT_EQ(View->GetCategories()[1].DisplayName.ToString(), FString(TEXT("Skeletal shown")));
	EXPECT_EQ(View->GetCategories()[1].Priority, ECategoryPriority::Important);
	// SkinnedAsset is the only row in the category, because the NoSuchProperty add produced none.
	EXPECT_EQ(View->GetCategories()[1].RowNames, (TArray<FName>{TEXT("SkinnedAsset")}));
	const FRecordedDetailRow* Row = View->FindRow(TEXT("SkinnedAsset"));
	ASSERT_NE(Row, nullptr);
	EXPECT_EQ(Row->Location, EPropertyLocation::Advanced);
	ASSERT_EQ(Row->Objects.Num(), 1);
	EXPECT_EQ(Row->Objects[0].Get(), Component);

	Log.Reset();
	Module->UnregisterCustomClassLayout(TEXT("SkeletalMeshComponent"));
	// Refreshing deletes every current customization first, then rebuilds with the layouts still
	// registered, now only Scene; the Skeletal category disappears, and the count of 2 includes
	// the build from SetObjects.
	View->ForceRefresh();
	EXPECT_EQ(Log, (TArray<FString>{TEXT("Scene deleted"), TEXT("Skeletal deleted"), TEXT("Scene")}));
	EXPECT_EQ(View->GetNumRefreshes(), 2);
	EXPECT_EQ(View->FindCategory(TEXT("Skeletal")), nullptr);
}

TEST_F(FHeadlessDetailsViewTest, InstanceMetadataOverridesThePropertysOwnForThisPanelOnly)
{
	// Both fixture layouts are removed so that only FHandleCustomization runs on the component.
	Module->UnregisterCustomClassLayout(TEXT("SceneComponent"));
	Module->UnregisterCustomClassLayout(TEXT("SkeletalMeshComponent"));
	TSharedPtr<IPropertyHandle> Handle;
	int32 Changes = 0;
	Module->RegisterCustomClassLayout(TEXT("SkeletalMeshComponent"),
		FOnGetDetailCustomizationInstance::CreateLambda([&Handle, &Changes]() -> TSharedRef<IDetailCustomization> {
			class FHandleCustomization : public IDetailCustomization
			{
			public:
				FHandleCustomization(TSharedPtr<IPropertyHandle>& InHandle, int32& InChanges)
					: Handle(InHandle), Changes(InChanges) {}
				virtual void CustomizeDetails(IDetailLayoutBuilder& DetailBuilder) override
				{
					Handle = DetailBuilder.GetProperty(TEXT("SkinnedAsset"));
					Handle->SetInstanceMetaData(TEXT("UIMin"), TEXT("10"));
					// The delegate captures a plain pointer to the test's counter, reached through
					// the reference held since construction, so it counts into Changes.
					int32* Counter = &Changes;
					Handle->SetOnPropertyValueChanged(FSimpleDelegate::CreateLambda([Counter]() { ++*Counter; }));
					// An unknown name gives a handle that exists but is not valid, and
					// EditDefaultProperty refuses it with null, while the real handle gets a row.
					EXPECT_FALSE(DetailBuilder.GetProperty(TEXT("NoSuchProperty"))->IsValidHandle());
					EXPECT_EQ(DetailBuilder.EditDefaultProperty(DetailBuilder.GetProperty(TEXT("NoSuchProperty"))), nullptr);
					EXPECT_NE(DetailBuilder.EditDefaultProperty(Handle), nullptr);
				}

			private:
				TSharedPtr<IPropertyHandle>& Handle;
				int32& Changes;
			};
			return MakeShared<FHandleCustomization>(Handle, Changes);
		}));
	const TSharedRef<FHeadlessDetailsView> View = MakeShared<FHeadlessDetailsView>();
	View->SetObjects({Component});
	ASSERT_TRUE(Handle.IsValid());
	ASSERT_TRUE(Handle->IsValidHandle());
	EXPECT_EQ(Handle->GetPropertyName(), FName(TEXT("SkinnedAsset")));
	ASSERT_NE(Handle->GetInstanceMetaData(TEXT("UIMin")), nullptr);
	// Instance metadata wins: UIMin reads "10" from this panel's value; Category has none set on
	// the instance and falls back to the property's own "Mesh".
	EXPECT_EQ(Handle->GetMetaData(TEXT("UIMin")), FString(TEXT("10")));
	EXPECT_EQ(Handle->GetMetaData(TEXT("Category")), FString(TEXT("Mesh")));
	EXPECT_EQ(Handle->GetInstanceMetaData(TEXT("Category")), nullptr);
	EXPECT_EQ(View->FindHandle(TEXT("SkinnedAsset")), Handle);
	// The default row went into the category the property names.
	ASSERT_NE(View->FindCategory(TEXT("Mesh")), nullptr);
	EXPECT_EQ(View->FindCategory(TEXT("Mesh"))->RowNames, (TArray<FName>{TEXT("SkinnedAsset")}));
	// NotifyPostChange runs the delegate given to SetOnPropertyValueChanged exactly once.
	Handle->NotifyPostChange();
	EXPECT_EQ(Changes, 1);
}

TEST(PropertyEditorModule, RegisteringAgainReplacesAndUnregisteringForgets)
{
	FPropertyEditorModule& Module = FModuleManager::LoadModuleChecked<FPropertyEditorModule>(TEXT("PropertyEditor"));
	// Registering with an unbound delegate still creates an entry; registering again under the
	// same name replaces it, so only one name is listed.
	Module.RegisterCustomClassLayout(TEXT("Thing"), FOnGetDetailCustomizationInstance());
	ASSERT_NE(Module.FindCustomClassLayout(TEXT("Thing")), nullptr);
	EXPECT_FALSE(Module.FindCustomClassLayout(TEXT("Thing"))->DetailLayoutDelegate.IsBound());
	TArray<FString> Log;
	Module.RegisterCustomClassLayout(TEXT("Thing"), FOnGetDetailCustomizationInstance::CreateLambda([&Log]() -> TSharedRef<IDetailCustomization> {
		return MakeShared<FRecordingCustomization>(Log, TEXT("Thing"));
	}));
	EXPECT_EQ(Module.GetCustomClassLayoutNames(), (TArray<FName>{TEXT("Thing")}));
	EXPECT_TRUE(Module.FindCustomClassLayout(TEXT("Thing"))->DetailLayoutDelegate.IsBound());
	Module.UnregisterCustomClassLayout(TEXT("Thing"));
	EXPECT_EQ(Module.FindCustomClassLayout(TEXT("Thing")), nullptr);
	const int32 Before = Module.GetCustomizationModuleChangedCount();
	// Each notify is expected to raise the change count by exactly one.
	Module.NotifyCustomizationModuleChanged();
	EXPECT_EQ(Module.GetCustomizationModuleChangedCount(), Before + 1);
	FModuleManager::Get().UnloadModule(TEXT("PropertyEditor"));
}
