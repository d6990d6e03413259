/*
 * Tests attaching subdivision user data to mesh assets. AttachOrUpdate finds or creates a single
 * user data object outered to the mesh and points it at a USubdivInfo. LinkGeneratedMesh ties a
 * source mesh and its generated mesh to each other through user data on both, and marks both
 * packages dirty. The tests also check that null or unsuitable inputs are refused, and they check
 * the class's editor flags and default level.
 */
#include "SubdivAssetUserData.h"

#include "Engine/SkeletalMesh.h"
#include "Engine/StaticMesh.h"
#include "SubdivInfo.h"
#include "UObject/Package.h"
#include "UObject/UObjectGlobals.h"

#include <gtest/gtest.h>

namespace
{
	USubdivInfo* MakeInfo(int32 MaxLevel)
	{
		USubdivInfo* Info = NewObject<USubdivInfo>(GetTransientPackage());
		Info->MaxLevel = MaxLevel;
		return Info;
	}

	int32 CountUserData(const IInterface_AssetUserData& Asset)
	{
		// Counts every user data entry on the asset, not only subdivision ones, so a duplicate
		// attach would show as 2.
		return Asset.GetAssetUserDataArray()->Num();
	}
}

TEST(SubdivAssetUserData, AttachOrUpdateAddsOneUserDataAndUpdatesItInPlace)
{
	USkeletalMesh* Mesh = NewObject<USkeletalMesh>(GetTransientPackage());
	USubdivInfo* First = MakeInfo(3);
	USubdivAssetUserData* Attached = USubdivAssetUserData::AttachOrUpdate(Mesh, First);
	ASSERT_NE(Attached, nullptr);
	EXPECT_EQ(Attached->GetOuter(), Mesh);
	EXPECT_EQ(Mesh->GetAssetUserData<USubdivAssetUserData>(), Attached);
	EXPECT_EQ(Attached->SubdivInfo, First);
	// With MaxLevel 3 the level stays at its default of 1.
	EXPECT_EQ(Attached->SubdivLevel, 1);
	EXPECT_EQ(CountUserData(*Mesh), 1);

	USubdivInfo* Cage = MakeInfo(0);
	// A second attach returns the same object and swaps the info in place; a cage-only info with
	// MaxLevel 0 lowers the level from 1 to 0.
	EXPECT_EQ(USubdivAssetUserData::AttachOrUpdate(Mesh, Cage), Attached);
	EXPECT_EQ(Attached->SubdivInfo, Cage);
	EXPECT_EQ(Attached->SubdivLevel, 0);
	EXPECT_EQ(CountUserData(*Mesh), 1);
}

TEST(SubdivAssetUserData, AttachOrUpdateRefusesNullsAndAssetsWithoutUserData)
{
	USkeletalMesh* Mesh = NewObject<USkeletalMesh>(GetTransientPackage());
	EXPECT_EQ(USubdivAssetUserData::AttachOrUpdate(nullptr, MakeInfo(2)), nullptr);
	EXPECT_EQ(USubdivAssetUserData::AttachOrUpdate(Mesh, nullptr), nullptr);
	EXPECT_EQ(CountUserData(*Mesh), 0);
	// A subdivision asset carries no asset user data of its own.
	USubdivInfo* NotAMesh = MakeInfo(1);
	// AttachOrUpdate returns null for a USubdivInfo, which is not a mesh.
	EXPECT_EQ(USubdivAssetUserData::AttachOrUpdate(NotAMesh, MakeInfo(2)), nullptr);
}

TEST(SubdivAssetUserData, LinkGeneratedMeshLinksBothWaysAndMarksBothPackagesDirty)
{
	// Each mesh gets its own named package, so each side's dirty flag can be checked on its own.
	UStaticMesh* A = NewObject<UStaticMesh>(CreatePackage(TEXT("/Game/UserData/A")), TEXT("A"));
	UStaticMesh* B = NewObject<UStaticMesh>(CreatePackage(TEXT("/Game/UserData/B")), TEXT("B"));
	UStaticMesh* C = NewObject<UStaticMesh>(CreatePackage(TEXT("/Game/UserData/C")), TEXT("C"));
	USubdivInfo* Kept = MakeInfo(2);
	USubdivAssetUserData::AttachOrUpdate(A, Kept);

	// The source keeps its info and takes the level; the generated side gets user data with no
	// info and the default level 1.
	USubdivAssetUserData::LinkGeneratedMesh(A, B, 2);
	const USubdivAssetUserData* OnA = A->GetAssetUserData<USubdivAssetUserData>();
	const USubdivAssetUserData* OnB = B->GetAssetUserData<USubdivAssetUserData>();
	ASSERT_NE(OnA, nullptr);
	ASSERT_NE(OnB, nullptr);
	EXPECT_EQ(OnA->GeneratedSubdivMesh.Get(), B);
	EXPECT_EQ(OnA->SubdivLevel, 2);
	EXPECT_EQ(OnA->SubdivInfo, Kept);
	EXPECT_EQ(OnB->SourceMeshForSubdiv.Get(), A);
	EXPECT_EQ(OnB->SubdivInfo, nullptr);
	EXPECT_EQ(OnB->SubdivLevel, 1);
	EXPECT_TRUE(A->GetPackage()->IsDirty());
	EXPECT_TRUE(B->GetPackage()->IsDirty());

	// Relinking to C replaces the source's link and clamps level -4 to 0. B keeps its back-link to
	// A, and A still carries one user data.
	USubdivAssetUserData::LinkGeneratedMesh(A, C, -4);
	EXPECT_EQ(OnA->GeneratedSubdivMesh.Get(), C);
	EXPECT_EQ(OnA->SubdivLevel, 0);
	EXPECT_EQ(OnB->SourceMeshForSubdiv.Get(), A);
	EXPECT_EQ(C->GetAssetUserData<USubdivAssetUserData>()->SourceMeshForSubdiv.Get(), A);
	EXPECT_EQ(CountUserData(*A), 1);

	// The flag is cleared so the null calls below can be seen to leave it untouched.
	C->GetPackage()->SetDirtyFlag(false);
	USubdivAssetUserData::LinkGeneratedMesh(nullptr, C, 1);
	USubdivAssetUserData::LinkGeneratedMesh(C, nullptr, 1);
	EXPECT_EQ(C->GetAssetUserData<USubdivAssetUserData>()->GeneratedSubdivMesh.Get(), nullptr);
	EXPECT_FALSE(C->GetPackage()->IsDirty());
}

TEST(SubdivAssetUserData, ClassCarriesItsDisplayNameAndFlags)
{
	const UClass* Class = USubdivAssetUserData::StaticClass();
	EXPECT_TRUE(Class->HasAnyClassFlags(CLASS_EditInlineNew));
	EXPECT_TRUE(Class->HasAnyClassFlags(CLASS_DefaultToInstanced));
	EXPECT_EQ(Class->GetMetaData(TEXT("DisplayName")), TEXT("Corvane Data"));
	EXPECT_EQ(GetDefault<USubdivAssetUserData>()->SubdivLevel, 1);
}
