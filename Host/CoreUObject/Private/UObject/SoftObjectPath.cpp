/*
 * Keeps a soft object reference as a path string and splits it into package, asset path and asset
 * name. Resolving looks up an object already registered under the full path. A static object
 * registers plain-archive serializers for soft paths and weak pointers during static
 * initialization. FSoftObjectPtr pairs a path with a weak Cache, so it searches by path only while
 * nothing usable is cached.
 */
#include "UObject/SoftObjectPath.h"

#include "UObject/Object.h"
#include "UObject/SoftObjectPtr.h"
#include "UObject/UObjectGlobals.h"

FSoftObjectPath::FSoftObjectPath(const UObject* Object)
{
	if (Object)
	{
		Path = Object->GetPathName();
	}
}

void FSoftObjectPath::SetPath(const FString& InPath)
{
	// A path exported as None reads back as empty rather than as an object named None.
	Path = InPath == TEXT("None") ? FString() : InPath;
}

FString FSoftObjectPath::GetAssetPathString() const
{
	int32 Colon = INDEX_NONE;
	return Path.FindChar(TEXT(':'), Colon) ? Path.Left(Colon) : Path;
}

FString FSoftObjectPath::GetLongPackageName() const
{
	int32 Dot = INDEX_NONE;
	// The string is cut at the first '.', so "/Game/A.B:C" gives "/Game/A".
	return Path.FindChar(TEXT('.'), Dot) ? Path.Left(Dot) : Path;
}

// For "/Game/A.B:C" the asset path is "/Game/A.B" and the asset name is "B". A path without '.'
// has an empty asset name.
FString FSoftObjectPath::GetAssetName() const
{
	const FString AssetPath = GetAssetPathString();
	int32 Dot = INDEX_NONE;
	return AssetPath.FindChar(TEXT('.'), Dot) ? AssetPath.RightChop(Dot + 1) : FString();
}

UObject* FSoftObjectPath::ResolveObject() const
{
	return IsNull() ? nullptr : StaticFindObject(nullptr, nullptr, *Path);
}

UObject* FSoftObjectPath::TryLoad() const
{
	return ResolveObject();
}

namespace
{
	// A plain archive stores a soft path as its string and a weak pointer as the object reference.
	struct FRegisterPathSerializers
	{
		FRegisterPathSerializers()
		{
			FArchive::SoftObjectPathSerializer = [](FArchive& Ar, FSoftObjectPath& Value) -> FArchive& {
				FString Path = Value.ToString();
				Ar << Path;
				if (Ar.IsLoading())
				{
					Value.SetPath(Path);
				}
				return Ar;
			};
			FArchive::WeakObjectPtrSerializer = [](FArchive& Ar, FWeakObjectPtr& Value) -> FArchive& {
				UObject* Object = Value.Get();
				Ar << Object;
				if (Ar.IsLoading())
				{
					Value = Object;
				}
				return Ar;
			};
		}
	} GRegisterPathSerializers;
}

FSoftObjectPtr::FSoftObjectPtr(const UObject* Object)
	: ObjectPath(Object), Cache(Object)
{
}

UObject* FSoftObjectPtr::Get() const
{
	if (UObject* Cached = Cache.Get())
	{
		return Cached;
	}
	UObject* Resolved = ObjectPath.ResolveObject();
	// A failed lookup stores null as well, so the next Get searches again.
	Cache = Resolved;
	return Resolved;
}

UObject* FSoftObjectPtr::LoadSynchronous() const
{
	if (UObject* Loaded = Get())
	{
		return Loaded;
	}
	UObject* Loaded = ObjectPath.TryLoad();
	Cache = Loaded;
	return Loaded;
}
