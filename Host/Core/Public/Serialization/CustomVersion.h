#pragma once

#include "CoreTypes.h"
#include "Containers/Array.h"
#include "Misc/Guid.h"
#include "UObject/NameTypes.h"

/** One custom version: who owns a stream layout, and which layout a stream was written with. */
struct FCustomVersion
{
	FGuid Key;
	int32 Version = 0;
	FName FriendlyName;

	bool operator==(const FCustomVersion& Other) const { return Key == Other.Key && Version == Other.Version; }
};

/** The custom versions a stream was written with, or that a writer declares. */
class CORE_API FCustomVersionContainer
{
public:
	const TArray<FCustomVersion>& GetAllVersions() const { return Versions; }
	const FCustomVersion* GetVersion(const FGuid& Key) const;
	/** Adds the key or changes its version. */
	void SetVersion(const FGuid& Key, int32 Version, FName FriendlyName);
	void Empty() { Versions.Empty(); }
	bool operator==(const FCustomVersionContainer& Other) const { return Versions == Other.Versions; }

	/** Stored as a count, then key, version and friendly name of each. */
	void Serialize(FArchive& Ar);

	/** The versions registered by the modules that are loaded now. */
	static const FCustomVersionContainer& GetRegistered();

private:
	friend class FCustomVersionRegistration;
	TArray<FCustomVersion> Versions;
};

/** Registers a custom version while it lives; a module keeps one as a static object. */
class CORE_API FCustomVersionRegistration
{
public:
	FCustomVersionRegistration(FGuid InKey, int32 Version, FName InFriendlyName);
	~FCustomVersionRegistration();
	FCustomVersionRegistration(const FCustomVersionRegistration&) = delete;
	FCustomVersionRegistration& operator=(const FCustomVersionRegistration&) = delete;

private:
	FGuid Key;
};
