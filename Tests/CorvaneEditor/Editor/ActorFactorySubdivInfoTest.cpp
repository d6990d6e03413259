/*
 * Tests the actor factory that places SubdivInfo assets in a level. It checks the factory's
 * reflected class data and display name, which assets it accepts, and the error text it gives for
 * the rest. It also checks the ASubdivActor it spawns and the component that shows the asset. The
 * fixture extends FCorvaneEditorTest, which provides World, and makes a fresh factory for each
 * test. MakeAsset builds SubdivInfo assets whose Alembic source path is set or left empty. Tests
 * then drive CanCreateActorFrom, CreateActor, SpawnActor and PostSpawnActor and inspect the
 * resulting actor and component.
 */
#include "Factories/ActorFactorySubdivInfo.h"

#include "AssetRegistry/AssetData.h"
#include "CorvaneEditorTestSupport.h"
#include "Engine/StaticMesh.h"
#include "Engine/World.h"
#include "SubdivActor.h"
#include "SubdivComponent.h"
#include "SubdivInfo.h"
#include "UObject/Package.h"
#include "UObject/UObjectGlobals.h"

namespace
{
	// The rotation, location and scale all differ from the identity, so each can be checked on its
	// own after placing.
	const FTransform DropTransform(FRotator(0.0, 90.0, 0.0), FVector(120.0, -40.0, 15.0), FVector(2.0, 2.0, 2.0));

	class FActorFactorySubdivInfoTest : public FCorvaneEditorTest
	{
	protected:
		virtual void SetUp() override
		{
			FCorvaneEditorTest::SetUp();
			// Created after the base SetUp so each test gets its own factory, with no state
			// carried over from the test before.
			Factory = NewObject<UActorFactorySubdivInfo>(GetTransientPackage());
		}

		/** A Subdiv Info asset in a package of its own; AlembicPath empty makes it skeletal-cooked. */
		static USubdivInfo* MakeAsset(const TCHAR* Name, const TCHAR* AlembicPath, int32 MaxLevel)
		{
			// Each asset gets a package named after it, so assets made in different tests never
			// share a package path.
			UPackage* Package = CreatePackage(*(FString(TEXT("/Game/ActorFactoryTest/")) + Name));
			USubdivInfo* Asset = NewObject<USubdivInfo>(Package, Name, RF_Public | RF_Standalone);
			Asset->SourceAlembicPath = AlembicPath;
			Asset->MaxLevel = MaxLevel;
			return Asset;
		}

		static int32 CountSubdivComponents(const AActor* Actor)
		{
			TArray<USubdivComponent*> Components;
			// GetComponents with a typed array collects only USubdivComponent instances, so other
			// components on the actor are not counted.
			Actor->GetComponents(Components);
			return Components.Num();
		}

		UActorFactorySubdivInfo* Factory = nullptr;
	};
} // namespace

TEST_F(FActorFactorySubdivInfoTest, SpawnsSubdivActorsUnderItsOwnName)
{
	EXPECT_EQ(Factory->NewActorClass, ASubdivActor::StaticClass());
	// The display name is localized text; its namespace and key are checked as well as its English
	// string.
	EXPECT_EQ(Factory->DisplayName.ToString(), FString(TEXT("Subdiv (Alembic)")));
	EXPECT_EQ(Factory->DisplayName.GetNamespace(), FString(TEXT("Corvane")));
	EXPECT_EQ(Factory->DisplayName.GetKey(), FString(TEXT("SubdivInfoFactoryName")));
}

TEST_F(FActorFactorySubdivInfoTest, ItsHeaderIsNamedAsTheEngineNamesAPrivateHeaderInASubfolder)
{
	// Include path below Private/, module-relative path below the module's folder.
	const UClass* Class = UActorFactorySubdivInfo::StaticClass();
	EXPECT_EQ(Class->GetMetaData(TEXT("IncludePath")), FString(TEXT("Factories/ActorFactorySubdivInfo.h")));
	EXPECT_EQ(Class->GetMetaData(TEXT("ModuleRelativePath")), FString(TEXT("Private/Factories/ActorFactorySubdivInfo.h")));
}

TEST_F(FActorFactorySubdivInfoTest, AcceptsOnlyAlembicCookedSubdivInfoAndSaysWhyOtherwise)
{
	FText Error;
	// An asset with an Alembic source path is accepted. Its MaxLevel plays no part in this check.
	EXPECT_TRUE(Factory->CanCreateActorFrom(FAssetData(MakeAsset(TEXT("SI_Alembic"), TEXT("AlembicSource/a.abc"), 2)), Error));

	// Error is reset before each call so text left by an earlier call cannot satisfy the checks
	// that follow.
	Error = FText::GetEmpty();
	EXPECT_FALSE(Factory->CanCreateActorFrom(FAssetData(MakeAsset(TEXT("SI_Skeletal"), TEXT(""), 2)), Error));
	EXPECT_EQ(Error.GetNamespace(), FString(TEXT("Corvane")));
	EXPECT_EQ(Error.GetKey(), FString(TEXT("NotAlembicSourced")));
	EXPECT_EQ(Error.ToString(),
		FString(TEXT("This Subdiv Info was not cooked from an Alembic cache. Drag the source mesh into the level instead -- the subdiv component is "
					 "attached to it automatically.")));

	UStaticMesh* Mesh = NewObject<UStaticMesh>(CreatePackage(TEXT("/Game/ActorFactoryTest/SM_Other")), TEXT("SM_Other"), RF_Public);
	// A static mesh and an empty FAssetData both get the NotASubdivInfo message, not the Alembic
	// one.
	for (const FAssetData& Other : {FAssetData(Mesh), FAssetData()})
	{
		Error = FText::GetEmpty();
		EXPECT_FALSE(Factory->CanCreateActorFrom(Other, Error));
		EXPECT_EQ(Error.GetKey(), FString(TEXT("NotASubdivInfo")));
		EXPECT_EQ(Error.ToString(), FString(TEXT("Not a Subdiv Info asset.")));
	}
}

TEST_F(FActorFactorySubdivInfoTest, PlacingShowsTheAssetAtTheCageLevelWhereItWasDropped)
{
	// MaxLevel is 3, yet the placed component must show level 0, the cage, wherever it is dropped.
	USubdivInfo* Asset = MakeAsset(TEXT("SI_Placed"), TEXT("AlembicSource/a.abc"), 3);
	AActor* Placed = Factory->CreateActor(Asset, World->PersistentLevel, DropTransform);
	ASubdivActor* Actor = Cast<ASubdivActor>(Placed);
	ASSERT_NE(Actor, nullptr);
	USubdivComponent* Component = Actor->GetSubdivComponent();
	ASSERT_NE(Component, nullptr);
	// The component is the actor's root, so the drop transform moves the component itself.
	EXPECT_EQ(Actor->GetRootComponent(), Component);
	EXPECT_TRUE(Component->IsRegistered());
	// RF_Transactional lets editor transactions record changes to the component, so those changes
	// can be undone.
	EXPECT_TRUE(Component->HasAnyFlags(RF_Transactional));
	EXPECT_TRUE(Component->IsMovable());
	EXPECT_EQ(Component->SubdivInfo, Asset);
	EXPECT_EQ(Component->SubdivLevel, 0);
	EXPECT_TRUE(Actor->GetActorLocation().Equals(DropTransform.GetLocation()));
	EXPECT_TRUE(Actor->GetActorRotation().Equals(DropTransform.Rotator()));
	EXPECT_TRUE(Actor->GetActorScale3D().Equals(DropTransform.GetScale3D()));
	EXPECT_EQ(Actor->GetLevel(), World->PersistentLevel.Get());
}

TEST_F(FActorFactorySubdivInfoTest, PostSpawnAgainKeepsOneRegisteredComponentShowingTheAsset)
{
	USubdivInfo* Asset = MakeAsset(TEXT("SI_Twice"), TEXT("AlembicSource/a.abc"), 0);
	// Spawning first, then calling PostSpawnActor twice, shows the second call reuses the
	// component rather than adding another.
	AActor* Actor = Factory->SpawnActor(Asset, World->PersistentLevel, DropTransform, FActorSpawnParameters());
	ASSERT_NE(Actor, nullptr);
	EXPECT_TRUE(Actor->GetActorLocation().Equals(DropTransform.GetLocation()));
	Factory->PostSpawnActor(Asset, Actor);
	Factory->PostSpawnActor(Asset, Actor);
	EXPECT_EQ(CountSubdivComponents(Actor), 1);
	USubdivComponent* Component = CastChecked<ASubdivActor>(Actor)->GetSubdivComponent();
	EXPECT_TRUE(Component->IsRegistered());
	EXPECT_EQ(Component->SubdivInfo, Asset);
	EXPECT_EQ(Component->SubdivLevel, 0);

	// Another asset or another actor class is left as it is.
	UStaticMesh* Mesh = NewObject<UStaticMesh>(GetTransientPackage());
	// A static mesh is not a SubdivInfo, so the component keeps the asset it already shows.
	Factory->PostSpawnActor(Mesh, Actor);
	EXPECT_EQ(Component->SubdivInfo, Asset);
	AActor* Plain = SpawnActorShowing({Mesh});
	// An actor that is not an ASubdivActor gets no subdiv component added.
	Factory->PostSpawnActor(Asset, Plain);
	EXPECT_EQ(CountSubdivComponents(Plain), 0);
}

TEST_F(FActorFactorySubdivInfoTest, WithoutALevelNothingIsSpawned)
{
	// With a null level CreateActor returns nullptr instead of spawning.
	EXPECT_EQ(Factory->CreateActor(MakeAsset(TEXT("SI_Nowhere"), TEXT("AlembicSource/a.abc"), 0), nullptr, DropTransform), nullptr);
}

TEST_F(FActorFactorySubdivInfoTest, ReflectsAsATransientEditorConfigFactoryShownInline)
{
	const UClass* Class = UActorFactorySubdivInfo::StaticClass();
	// Transient comes from the abstract engine factory it derives from.
	const EClassFlags Listed = CLASS_Config | CLASS_Transient | CLASS_MatchedSerializers | CLASS_Native | CLASS_EditInlineNew | CLASS_CollapseCategories;
	// CLASS_RequiredAPI is masked out before comparing, so the remaining flags must be exactly the
	// listed set.
	EXPECT_EQ(Class->ClassFlags & ~CLASS_RequiredAPI, Listed);
	EXPECT_FALSE(Class->HasAnyClassFlags(CLASS_Abstract)) << "a placed factory is made, unlike its super";
	EXPECT_TRUE(Class->GetSuperClass()->HasAnyClassFlags(CLASS_Abstract));
	EXPECT_EQ(Class->ClassConfigName, FName(TEXT("Editor")));
	EXPECT_EQ(Class->GetMetaData(TEXT("HideCategories")), FString(TEXT("Object")));
	EXPECT_FALSE(Class->GetMetaData(TEXT("ToolTip")).IsEmpty());
	// The factory adds no reflected properties beyond those it inherits.
	EXPECT_TRUE(Class->GetOwnProperties().IsEmpty()) << "no reflected properties of its own";
}
