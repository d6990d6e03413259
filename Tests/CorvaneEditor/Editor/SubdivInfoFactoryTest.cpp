/*
 * Tests the Subdiv Info factory as the editor's Create New menu uses it. They check its settings,
 * that it makes an empty asset of its own class in the given package, that it refuses any other
 * class or a null one, how it names a new asset after a source mesh, and how its class is
 * reflected.
 */
#include "SubdivInfo.h"
#include "SubdivInfoFactory.h"
#include "Templates/Casts.h"
#include "UObject/Class.h"
#include "UObject/Package.h"
#include "UObject/UObjectGlobals.h"

#include <gtest/gtest.h>

TEST(SubdivInfoFactory, CreatesEmptySubdivInfoAssetsForCreateNew)
{
	USubdivInfoFactory* Factory = NewObject<USubdivInfoFactory>(GetTransientPackage());
	EXPECT_EQ(Factory->SupportedClass, USubdivInfo::StaticClass());
	EXPECT_TRUE(Factory->bCreateNew);
	EXPECT_TRUE(Factory->CanCreateNew());
	EXPECT_FALSE(Factory->bEditAfterNew);

	UPackage* Package = CreatePackage(TEXT("/Game/FactoryTest/SI_Test"));
	// The created asset takes the name and outer passed in and keeps RF_Public. Both source fields
	// start empty, so the new asset has no source.
	UObject* Created = Factory->FactoryCreateNew(USubdivInfo::StaticClass(), Package, TEXT("SI_Test"), RF_Public, nullptr, nullptr);
	USubdivInfo* Asset = Cast<USubdivInfo>(Created);
	ASSERT_NE(Asset, nullptr);
	EXPECT_EQ(Asset->GetName(), FString(TEXT("SI_Test")));
	EXPECT_EQ(Asset->GetOuter(), Package);
	EXPECT_TRUE(Asset->HasAnyFlags(RF_Public));
	EXPECT_TRUE(Asset->SourceAlembicPath.IsEmpty());
	EXPECT_TRUE(Asset->SourceSkeletalMesh.IsNull());
}

TEST(SubdivInfoFactory, RefusesToMakeAnyOtherClass)
{
	USubdivInfoFactory* Factory = NewObject<USubdivInfoFactory>(GetTransientPackage());
	// A class other than USubdivInfo, or a null class, gets null back.
	EXPECT_EQ(Factory->FactoryCreateNew(UPackage::StaticClass(), GetTransientPackage(), TEXT("NotAnAsset"), RF_NoFlags, nullptr, nullptr), nullptr);
	EXPECT_EQ(Factory->FactoryCreateNew(nullptr, GetTransientPackage(), TEXT("Nothing"), RF_NoFlags, nullptr, nullptr), nullptr);
}

TEST(SubdivInfoFactory, DefaultNameFollowsTheSourceMesh)
{
	USubdivInfoFactory* Factory = NewObject<USubdivInfoFactory>(GetTransientPackage());
	// With no source mesh name the default is "SI_SubdivInfo". With a name it becomes "SI_" plus
	// the name, with case and suffix kept.
	EXPECT_EQ(Factory->GetDefaultNewAssetName(), FString(TEXT("SI_SubdivInfo")));
	Factory->SourceMeshName = TEXT("quad_cube_V02");
	EXPECT_EQ(Factory->GetDefaultNewAssetName(), FString(TEXT("SI_quad_cube_V02")));
}

TEST(SubdivInfoFactory, IsReflectedUnderTheEditorModulesPackageWithItsComment)
{
	const UClass* Class = USubdivInfoFactory::StaticClass();
	EXPECT_EQ(Class->GetSuperClass(), UFactory::StaticClass());
	// The class belongs to the CorvaneEditor script package, and its tooltip metadata is expected
	// to mention Create New.
	EXPECT_EQ(Class->GetOuter()->GetName(), FString(TEXT("/Script/CorvaneEditor")));
	EXPECT_EQ(Class->GetMetaData(TEXT("ModuleRelativePath")), FString(TEXT("Public/SubdivInfoFactory.h")));
	EXPECT_NE(Class->GetMetaData(TEXT("ToolTip")).Find(TEXT("Create New")), INDEX_NONE);
}
