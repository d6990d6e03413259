/*
 * Stores custom version keys, numbers and names in a container that archives write and read. A
 * process-wide registry of these is filled by registration objects: constructing one adds or
 * updates its key under a mutex, and destroying one removes that key. Saving archives read the
 * registry to stamp the current versions.
 */
#include "Serialization/CustomVersion.h"

#include "Serialization/Archive.h"

#include <mutex>

namespace
{
	struct FRegistry
	{
		std::mutex Mutex;
		FCustomVersionContainer Registered;
	};

	FRegistry& GetRegistry()
	{
		static FRegistry Registry;
		return Registry;
	}
}

const FCustomVersion* FCustomVersionContainer::GetVersion(const FGuid& Key) const
{
	return Versions.FindByPredicate([&Key](const FCustomVersion& Version) { return Version.Key == Key; });
}

void FCustomVersionContainer::SetVersion(const FGuid& Key, int32 Version, FName FriendlyName)
{
	// One entry per key: setting a key again replaces its version and name.
	if (FCustomVersion* Existing = Versions.FindByPredicate([&Key](const FCustomVersion& Entry) { return Entry.Key == Key; }))
	{
		Existing->Version = Version;
		Existing->FriendlyName = FriendlyName;
		return;
	}
	Versions.Add({Key, Version, FriendlyName});
}

void FCustomVersionContainer::Serialize(FArchive& Ar)
{
	int32 Count = Versions.Num();
	Ar << Count;
	// On load, Count comes from the stream; a negative count, or one too large for the bytes left,
	// empties the container. For example, 10 entries need at least 240 bytes.
	if (Ar.IsLoading())
	{
		// Key (16 bytes), version and an empty name take at least 24 bytes each.
		if (!Ar.CanHoldElements(Count, 24))
		{
			Versions.Empty();
			return;
		}
		Versions.SetNum(Count);
	}
	// The same loop writes when saving and reads when loading.
	for (FCustomVersion& Version : Versions)
	{
		Ar << Version.Key << Version.Version << Version.FriendlyName;
	}
}

const FCustomVersionContainer& FCustomVersionContainer::GetRegistered()
{
	return GetRegistry().Registered;
}

FCustomVersionRegistration::FCustomVersionRegistration(FGuid InKey, int32 Version, FName InFriendlyName)
	: Key(InKey)
{
	FRegistry& Registry = GetRegistry();
	std::lock_guard<std::mutex> Lock(Registry.Mutex);
	Registry.Registered.SetVersion(InKey, Version, InFriendlyName);
}

FCustomVersionRegistration::~FCustomVersionRegistration()
{
	FRegistry& Registry = GetRegistry();
	std::lock_guard<std::mutex> Lock(Registry.Mutex);
	// Removes every entry with this key, including one that a later registration set.
	Registry.Registered.Versions.RemoveAll([this](const FCustomVersion& Version) { return Version.Key == Key; });
}
