/*
 * Ties subdivision data to engine assets through user data objects: AttachOrUpdate stores a
 * subdivision info and level on any asset that accepts user data, and LinkGeneratedMesh records a
 * source static mesh and its generated mesh so that each points at the other. Both go through
 * FindOrAddUserData, so repeated calls update the one existing object of this class instead of
 * adding another.
 */
#include "SubdivAssetUserData.h"

#include "Engine/StaticMesh.h"
#include "Interfaces/Interface_AssetUserData.h"
#include "SubdivInfo.h"
#include "Templates/Casts.h"
#include "UObject/UObjectGlobals.h"

namespace
{
	/** Asset's user data of this class, created with Asset as its outer and added when it has none. */
	USubdivAssetUserData* FindOrAddUserData(UObject* Asset, IInterface_AssetUserData& UserDataOwner)
	{
		if (USubdivAssetUserData* Existing = UserDataOwner.GetAssetUserData<USubdivAssetUserData>())
		{
			return Existing;
		}
		USubdivAssetUserData* Created = NewObject<USubdivAssetUserData>(Asset);
		UserDataOwner.AddAssetUserData(Created);
		return Created;
	}
}

USubdivAssetUserData* USubdivAssetUserData::AttachOrUpdate(UObject* Asset, USubdivInfo* Info)
{
	if (Asset == nullptr || Info == nullptr)
	{
		return nullptr;
	}
	IInterface_AssetUserData* UserDataOwner = Cast<IInterface_AssetUserData>(Asset);
	if (UserDataOwner == nullptr)
	{
		return nullptr;
	}
	USubdivAssetUserData* UserData = FindOrAddUserData(Asset, *UserDataOwner);
	UserData->SubdivInfo = Info;
	// The stored level stays in 0..1 whatever the info allows: a MaxLevel of 3 stores 1, and -2
	// stores 0.
	UserData->SubdivLevel = FMath::Clamp(Info->MaxLevel, 0, 1);
	return UserData;
}

void USubdivAssetUserData::LinkGeneratedMesh(UStaticMesh* Source, UStaticMesh* Generated, int32 Level)
{
	if (Source == nullptr || Generated == nullptr)
	{
		return;
	}
	// Both meshes are marked modified before their user data changes, so the edit can be undone
	// and both get saved.
	Source->Modify(true);
	Generated->Modify(true);
	USubdivAssetUserData* SourceData = FindOrAddUserData(Source, *Source);
	SourceData->GeneratedSubdivMesh = Generated;
	// A negative level is stored as 0.
	SourceData->SubdivLevel = FMath::Max(Level, 0);
	USubdivAssetUserData* GeneratedData = FindOrAddUserData(Generated, *Generated);
	GeneratedData->SourceMeshForSubdiv = Source;
}
