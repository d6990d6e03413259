/*
 * Tests the SubdivInfo picker that the component details customization puts in the SubdivInfo row.
 * A headless details view records the rows built for the selected objects, and each test reads
 * which of a fixed candidate list the row's picker would offer. The fixture makes two skeletal
 * meshes, Subdiv Info assets cooked from each, one cooked from an Alembic cache, and adds a
 * skeletal mesh as a candidate of the wrong class. The tests then vary what the selection says
 * about the source.
 */
#include "AssetRegistry/AssetData.h"
#include "AssetThumbnail.h"
#include "Components/SkeletalMeshComponent.h"
#include "CorvaneEditorTestSupport.h"
#include "Engine/EngineTypes.h"
#include "Engine/SkeletalMesh.h"
#include "Engine/StaticMesh.h"
#include "HeadlessDetailsView.h"
#include "Misc/CoreDelegates.h"
#include "Editor/SubdivComponentDetails.h"
#include "PropertyCustomizationHelpers.h"
#include "SubdivComponent.h"
#include "SubdivInfo.h"
#include "UObject/Package.h"
#include "UObject/UObjectGlobals.h"

namespace
{
	template <typename T>
	T* MakeAssetIn(const TCHAR* Name)
	{
		// Each asset gets its own package under /Game/PickerTest/, named after it, and is public.
		return NewObject<T>(CreatePackage(*(FString(TEXT("/Game/PickerTest/")) + Name)), FName(Name), RF_Public);
	}

	/**
	 * Assets a picker may be offered: cooked from mesh A, cooked from mesh B, cooked from an Alembic
	 * cache (no skeletal source), and a mesh that is no Subdiv Info at all.
	 */
	class FSubdivInfoPickerTest : public FCorvaneEditorTest
	{
	protected:
		virtual void SetUp() override
		{
			FCorvaneEditorTest::SetUp();
			// The editor module must load before its customizations can take part, and the
			// engine-init broadcast runs whatever was bound to that event as a started editor
			// would.
			ASSERT_NE(LoadEditorModule(), nullptr);
			FCoreDelegates::GetOnPostEngineInit().Broadcast();
			MeshA = MakeAssetIn<USkeletalMesh>(TEXT("MeshA"));
			MeshB = MakeAssetIn<USkeletalMesh>(TEXT("MeshB"));
			FromA = MakeAssetIn<USubdivInfo>(TEXT("SI_FromA"));
			FromA->SourceSkeletalMesh = MeshA;
			FromB = MakeAssetIn<USubdivInfo>(TEXT("SI_FromB"));
			FromB->SourceSkeletalMesh = MeshB;
			FromAlembic = MakeAssetIn<USubdivInfo>(TEXT("SI_FromAlembic"));
			FromAlembic->SourceAlembicPath = TEXT("AlembicSource/cache.abc");
			// MeshA is a candidate of the wrong class. It must never be offered, whatever the
			// filter.
			Candidates = {FAssetData(FromA), FAssetData(FromB), FAssetData(FromAlembic), FAssetData(MeshA)};
			View = MakeShared<FHeadlessDetailsView>();
		}
		virtual void TearDown() override
		{
			View.Reset();
			FCorvaneEditorTest::TearDown();
		}

		/** The assets the SubdivInfo row's picker offers, by name. */
		TArray<FName> Offered() const
		{
			// Before reading the offers, this checks the row's shape: a custom row whose 250-wide
			// value is an SObjectPropertyEntryBox on the row's own handle, limited to USubdivInfo
			// and given a thumbnail pool.
			const FRecordedDetailRow* Row = View->FindRow(TEXT("SubdivInfo"));
			EXPECT_NE(Row, nullptr);
			if (!Row)
			{
				return {};
			}
			EXPECT_TRUE(Row->bHasCustomWidget);
			EXPECT_EQ(Row->CustomRow.ValueWidget.MinWidth, 250.0f);
			EXPECT_EQ(Row->CustomRow.NameWidget.Widget->GetReadableText(), FString(TEXT("SubdivInfo")));
			const TSharedRef<SWidget> Value = Row->CustomRow.ValueWidget.Widget;
			EXPECT_EQ(Value->GetType(), FName(TEXT("SObjectPropertyEntryBox")));
			const SObjectPropertyEntryBox& Picker = static_cast<const SObjectPropertyEntryBox&>(Value.Get());
			EXPECT_EQ(Picker.GetAllowedClass(), USubdivInfo::StaticClass());
			EXPECT_EQ(Picker.GetPropertyHandle(), Row->Handle);
			EXPECT_TRUE(Picker.GetThumbnailPool().IsValid());
			TArray<FName> Names;
			// Offers keep the candidates' order, so the tests compare ordered name lists.
			for (const FAssetData& Asset : Picker.GetOfferedAssets(Candidates))
			{
				Names.Add(Asset.AssetName);
			}
			return Names;
		}

		USkeletalMeshComponent* MakeSkeletalShowing(USkeletalMesh* Mesh, bool bWithChild)
		{
			USkeletalMeshComponent* Skeletal = NewObject<USkeletalMeshComponent>(GetTransientPackage());
			Skeletal->SetSkeletalMeshAsset(Mesh);
			if (bWithChild)
			{
				USubdivComponent* Child = NewObject<USubdivComponent>(GetTransientPackage());
				// The child points back at the skeletal component and is attached under it, so the
				// details of the skeletal component include the child's row.
				Child->SourceSkeletalMeshComponent = Skeletal;
				Child->AttachToComponent(Skeletal, FAttachmentTransformRules::KeepRelativeTransform);
			}
			return Skeletal;
		}

		USkeletalMesh* MeshA = nullptr;
		USkeletalMesh* MeshB = nullptr;
		USubdivInfo* FromA = nullptr;
		USubdivInfo* FromB = nullptr;
		USubdivInfo* FromAlembic = nullptr;
		TArray<FAssetData> Candidates;
		TSharedPtr<FHeadlessDetailsView> View;
	};
} // namespace

TEST_F(FSubdivInfoPickerTest, AComponentWithASkeletalSourceIsOfferedOnlyAssetsCookedFromIt)
{
	USubdivComponent* Component = NewObject<USubdivComponent>(GetTransientPackage());
	Component->SourceSkeletalMeshComponent = MakeSkeletalShowing(MeshA, false);
	View->SetObjects({Component});
	// Only SI_FromA is offered: the component's source shows MeshA. FromB has a different mesh,
	// and FromAlembic has no skeletal source.
	EXPECT_EQ(Offered(), (TArray<FName>{TEXT("SI_FromA")}));
}

TEST_F(FSubdivInfoPickerTest, AComponentWithoutASourceFiltersNothing)
{
	View->SetObjects({NewObject<USubdivComponent>(GetTransientPackage())});
	// With no source, every Subdiv Info is offered, the Alembic one included, and only MeshA is
	// left out by class.
	EXPECT_EQ(Offered(), (TArray<FName>{TEXT("SI_FromA"), TEXT("SI_FromB"), TEXT("SI_FromAlembic")}));
}

TEST_F(FSubdivInfoPickerTest, ASelectedSkeletalMeshFiltersItsChildsPickerButSeveralDoNot)
{
	View->SetObjects({MakeSkeletalShowing(MeshB, true)});
	// One selected skeletal mesh filters its child's picker by that mesh. With two selected
	// skeletal meshes showing different meshes, no filter applies and all three assets are
	// offered.
	EXPECT_EQ(Offered(), (TArray<FName>{TEXT("SI_FromB")}));

	View->SetObjects({MakeSkeletalShowing(MeshB, true), MakeSkeletalShowing(MeshA, true)});
	EXPECT_EQ(Offered(), (TArray<FName>{TEXT("SI_FromA"), TEXT("SI_FromB"), TEXT("SI_FromAlembic")}));
}

TEST_F(FSubdivInfoPickerTest, AStaticMeshSourceMatchesNoAsset)
{
	USubdivComponent* Component = NewObject<USubdivComponent>(GetTransientPackage());
	View->SetObjects({Component});
	const FRecordedDetailRow* Row = View->FindRow(TEXT("SubdivInfo"));
	ASSERT_NE(Row, nullptr);
	// Rebuild the row's picker for a static mesh source, as the details of a static-sourced component would.
	class FRowOver : public IDetailPropertyRow
	{
	public:
		explicit FRowOver(TSharedPtr<IPropertyHandle> InHandle)
			: Handle(MoveTemp(InHandle)) {}
		virtual TSharedPtr<IPropertyHandle> GetPropertyHandle() const override { return Handle; }
		virtual FDetailWidgetRow& CustomWidget(bool) override { return Widgets; }
		TSharedPtr<IPropertyHandle> Handle;
		FDetailWidgetRow Widgets;
	};
	FRowOver RowOver(Row->Handle);
	// A static mesh as the source. No candidate has a static source, so none is offered, including
	// the Alembic one.
	BuildSubdivInfoPickerRow(RowOver, Row->Handle, MakeShared<FAssetThumbnailPool>(16), MakeAssetIn<UStaticMesh>(TEXT("StaticSource")));
	const SObjectPropertyEntryBox& Picker = static_cast<const SObjectPropertyEntryBox&>(RowOver.Widgets.ValueWidget.Widget.Get());
	EXPECT_TRUE(Picker.GetOfferedAssets(Candidates).IsEmpty());
}
