/*
 * Tests the cook flow's free functions on transient objects that never touch disk. They check how
 * an asset's Alembic frames become a frame range, how that range is written as property metadata
 * through a handle that records each call, and which subdiv components are found attached under a
 * list of skeletal mesh components. Each test builds its own objects, so no state passes between
 * tests.
 */
#include "Components/SkeletalMeshComponent.h"
#include "CorvaneEditorTestSupport.h"
#include "Editor/SubdivCookFlow.h"
#include "Engine/EngineTypes.h"
#include "PropertyHandle.h"
#include "SubdivComponent.h"
#include "SubdivInfo.h"
#include "UObject/Package.h"
#include "UObject/UObjectGlobals.h"
#include "Widgets/SWidget.h"

namespace
{
	/** A handle that records the instance metadata written to it, in order. */
	class FRecordingPropertyHandle : public IPropertyHandle
	{
	public:
		// Only SetInstanceMetaData records anything. Every other override is a fixed stub that
		// returns no property, no metadata and no widget.
		virtual bool IsValidHandle() const override { return true; }
		virtual FProperty* GetProperty() const override { return nullptr; }
		virtual FName GetPropertyName() const override { return TEXT("Frame"); }
		// Each write is stored as "Key=Value", in call order, so one array comparison checks both
		// the keys and their order.
		virtual void SetInstanceMetaData(const FName& Key, const FString& Value) override { Written.Add(Key.ToString() + TEXT("=") + Value); }
		virtual const FString* GetInstanceMetaData(const FName&) const override { return nullptr; }
		virtual FString GetMetaData(const FName&) const override { return FString(); }
		virtual void SetOnPropertyValueChanged(const FSimpleDelegate&) override {}
		virtual void NotifyPostChange() override {}
		virtual TSharedRef<SWidget> CreatePropertyNameWidget(const FText&, const FText&) const override { return SNullWidget::NullWidget; }

		TArray<FString> Written;
	};

	// An empty AlembicPath stands for an asset cooked from a skeletal mesh. The frame numbers are
	// set either way, so the tests show they are ignored without a path.
	USubdivInfo* MakeAsset(const TCHAR* AlembicPath, int32 StartFrame, int32 EndFrame)
	{
		USubdivInfo* Asset = NewObject<USubdivInfo>(GetTransientPackage());
		Asset->SourceAlembicPath = AlembicPath;
		Asset->AlembicStartFrame = StartFrame;
		Asset->AlembicEndFrame = EndFrame;
		return Asset;
	}

	USubdivComponent* MakeComponent(USubdivInfo* Asset)
	{
		USubdivComponent* Component = NewObject<USubdivComponent>(GetTransientPackage());
		Component->SubdivInfo = Asset;
		return Component;
	}
} // namespace

TEST(SubdivCookFlow, FrameRangeExistsOnlyForAnAlembicAssetWithOrderedFrames)
{
	struct FCase
	{
		const char* Name;
		USubdivComponent* Component;
		bool bHasRange;
		int32 First;
		int32 Last;
	};
	// A range exists only when the component and its asset exist, the Alembic path is non-empty,
	// and the last frame is not below the first. Equal frames still give a one-frame range, such
	// as 7..7.
	const FCase Cases[] = {
		{"null component", nullptr, false, 0, 0},
		{"no asset", MakeComponent(nullptr), false, 0, 0},
		{"Alembic frames 10..24", MakeComponent(MakeAsset(TEXT("AlembicSource/a.abc"), 10, 24)), true, 10, 24},
		{"one frame", MakeComponent(MakeAsset(TEXT("AlembicSource/a.abc"), 7, 7)), true, 7, 7},
		{"skeletal-cooked asset", MakeComponent(MakeAsset(TEXT(""), 10, 24)), false, 0, 0},
		{"last frame below first", MakeComponent(MakeAsset(TEXT("AlembicSource/a.abc"), 24, 10)), false, 0, 0},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		const TOptional<FSubdivFrameRange> Range = GetAlembicFrameRange(Case.Component);
		// ASSERT, so a wrong presence check ends the test before it dereferences a range that is
		// not set.
		ASSERT_EQ(Range.IsSet(), Case.bHasRange);
		if (Case.bHasRange)
		{
			EXPECT_EQ(Range->FirstFrame, Case.First);
			EXPECT_EQ(Range->LastFrame, Case.Last);
		}
	}
}

TEST(SubdivCookFlow, FrameMetadataIsWrittenInOrderOnlyWithARange)
{
	FRecordingPropertyHandle WithRange;
	ApplyFrameRangeMetadata(MakeComponent(MakeAsset(TEXT("AlembicSource/a.abc"), 10, 24)), WithRange);
	// The order is fixed: the UI limits first, then the clamp limits, each as min then max. A
	// 10..24 range gives four entries built from those two numbers.
	EXPECT_EQ(WithRange.Written, (TArray<FString>{TEXT("UIMin=10"), TEXT("UIMax=24"), TEXT("ClampMin=10"), TEXT("ClampMax=24")}));

	FRecordingPropertyHandle Negative;
	ApplyFrameRangeMetadata(MakeComponent(MakeAsset(TEXT("AlembicSource/a.abc"), -5, -1)), Negative);
	// Negative frames are written as they are, with the sign kept.
	EXPECT_EQ(Negative.Written, (TArray<FString>{TEXT("UIMin=-5"), TEXT("UIMax=-1"), TEXT("ClampMin=-5"), TEXT("ClampMax=-1")}));

	FRecordingPropertyHandle WithoutRange;
	ApplyFrameRangeMetadata(MakeComponent(MakeAsset(TEXT(""), 10, 24)), WithoutRange);
	// Neither an asset without a path nor a null component writes anything, so one shared recorder
	// stays empty after both calls.
	ApplyFrameRangeMetadata(nullptr, WithoutRange);
	EXPECT_TRUE(WithoutRange.Written.IsEmpty());
}

TEST(SubdivCookFlow, AttachedSubdivComponentsComeFromSkeletalMeshComponentsOnly)
{
	USkeletalMeshComponent* WithChild = NewObject<USkeletalMeshComponent>(GetTransientPackage());
	USkeletalMeshComponent* WithoutChild = NewObject<USkeletalMeshComponent>(GetTransientPackage());
	USkeletalMeshComponent* WithTwo = NewObject<USkeletalMeshComponent>(GetTransientPackage());
	USubdivComponent* Child = MakeComponent(nullptr);
	USubdivComponent* SecondA = MakeComponent(nullptr);
	USubdivComponent* SecondB = MakeComponent(nullptr);
	USubdivComponent* GrandChild = MakeComponent(nullptr);
	USkeletalMeshComponent* Between = NewObject<USkeletalMeshComponent>(GetTransientPackage());
	// Tree: WithChild holds Child; WithTwo holds SecondA, Between and SecondB, in that attach
	// order; Between holds GrandChild.
	Child->AttachToComponent(WithChild, FAttachmentTransformRules::KeepRelativeTransform);
	SecondA->AttachToComponent(WithTwo, FAttachmentTransformRules::KeepRelativeTransform);
	Between->AttachToComponent(WithTwo, FAttachmentTransformRules::KeepRelativeTransform);
	SecondB->AttachToComponent(WithTwo, FAttachmentTransformRules::KeepRelativeTransform);
	GrandChild->AttachToComponent(Between, FAttachmentTransformRules::KeepRelativeTransform);

	EXPECT_EQ(FindAttachedSubdivComponents({WithChild}), (TArray<USubdivComponent*>{Child}));
	EXPECT_TRUE(FindAttachedSubdivComponents({WithoutChild}).IsEmpty());
	// A subdiv component passed as input is not searched, so its own children would not be found.
	EXPECT_TRUE(FindAttachedSubdivComponents({Child}).IsEmpty());
	// Results follow input order and then attach order. Null is skipped, WithoutChild adds
	// nothing, and Between is not a subdiv component and is not searched into, so GrandChild stays
	// out. The second WithChild does not add Child again.
	EXPECT_EQ(FindAttachedSubdivComponents({nullptr, WithoutChild, WithTwo, WithChild, WithChild}),
		(TArray<USubdivComponent*>{SecondA, SecondB, Child}));
}
