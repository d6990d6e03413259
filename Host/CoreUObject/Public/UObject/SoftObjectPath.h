#pragma once

#include "CoreMinimal.h"

class UObject;

/** The path of an object that may or may not be loaded: "/Game/Path/Package.Object". */
struct COREUOBJECT_API FSoftObjectPath
{
	FSoftObjectPath() = default;
	FSoftObjectPath(const FString& InPath) { SetPath(InPath); }
	FSoftObjectPath(const TCHAR* InPath) { SetPath(FString(InPath)); }
	FSoftObjectPath(const UObject* Object);

	void SetPath(const FString& InPath);
	FString ToString() const { return Path; }
	FString GetAssetPathString() const;
	FString GetLongPackageName() const;
	FString GetAssetName() const;
	bool IsNull() const { return Path.IsEmpty(); }
	bool IsValid() const { return !IsNull(); }
	void Reset() { Path.Empty(); }

	/** The object if it is in memory; never loads. */
	UObject* ResolveObject() const;
	/** The object, loading its package if it is not in memory. */
	UObject* TryLoad() const;

	bool operator==(const FSoftObjectPath& Other) const { return Path == Other.Path; }
	friend uint32 GetTypeHash(const FSoftObjectPath& Value) { return GetTypeHash(Value.Path); }

private:
	FString Path;
};
