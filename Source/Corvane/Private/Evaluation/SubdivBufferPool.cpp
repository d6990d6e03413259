/*
 * Parks evaluated GPU buffer sets under a key of component, asset identity, asset revisions and
 * level, so a component can take them back instead of rebuilding them. Put releases anything
 * already parked under the same key, Take hands ownership back without releasing, and EvictStale
 * and Clear release whatever they drop. One pool is shared process-wide.
 */
#include "SubdivBufferPool.h"

#include "SubdivConsoleVariables.h"
#include "SubdivInfo.h"
#include "UObject/UObjectArray.h"

namespace
{
	/** An initialised set must give its GPU resources back before it is destroyed. */
	void ReleaseParked(FSubdivBufferPoolEntry& Entry)
	{
		if (Entry.Buffers)
		{
			Entry.Buffers->Release();
		}
	}
}

FSubdivBufferPoolKey FSubdivBufferPoolKey::Make(uint64 ComponentId, const USubdivInfo* Asset, int32 Level)
{
	FSubdivBufferPoolKey Key;
	Key.ComponentId = ComponentId;
	Key.Level = Level;
	if (Asset)
	{
		// The serial number differs when a later object reuses the same slot, so a new asset never
		// matches an old key; a null asset leaves the asset fields at their defaults.
		Key.AssetId = GUObjectArray.AllocateSerialNumber(Asset->GetUniqueID());
		Key.AssetRevision = Asset->TablesChangeCount;
		Key.AssetCookVersion = Asset->CookVersion;
	}
	return Key;
}

void FSubdivBufferPool::Put(const FSubdivBufferPoolKey& Key, TUniquePtr<FSubdivRenderBuffers> Buffers, double Now)
{
	if (!Buffers)
	{
		return;
	}
	FSubdivBufferPoolEntry& Entry = Entries.FindOrAdd(Key);
	ReleaseParked(Entry);
	Entry.Buffers = MoveTemp(Buffers);
	Entry.ParkedTime = Now;
}

TUniquePtr<FSubdivRenderBuffers> FSubdivBufferPool::Take(const FSubdivBufferPoolKey& Key)
{
	FSubdivBufferPoolEntry Entry;
	if (!Entries.RemoveAndCopyValue(Key, Entry))
	{
		return nullptr;
	}
	return MoveTemp(Entry.Buffers);
}

int32 FSubdivBufferPool::EvictStale(double Now, double MaxAgeSeconds)
{
	// Keys are gathered first because the map is not changed while iterated. An entry parked at
	// 10.0 is evicted at 12.5 under a 2-second limit; one parked at Now survives even a limit of
	// 0.
	TArray<FSubdivBufferPoolKey> StaleKeys;
	for (const TPair<FSubdivBufferPoolKey, FSubdivBufferPoolEntry>& Pair : Entries)
	{
		if (Now - Pair.Value.ParkedTime > MaxAgeSeconds)
		{
			StaleKeys.Add(Pair.Key);
		}
	}
	for (const FSubdivBufferPoolKey& Key : StaleKeys)
	{
		ReleaseParked(Entries.FindChecked(Key));
		Entries.Remove(Key);
	}
	return StaleKeys.Num();
}

void FSubdivBufferPool::Clear()
{
	for (TPair<FSubdivBufferPoolKey, FSubdivBufferPoolEntry>& Pair : Entries)
	{
		ReleaseParked(Pair.Value);
	}
	Entries.Empty();
}

int32 FSubdivBufferPool::Num() const
{
	return Entries.Num();
}

FSubdivBufferPool& GetSubdivBufferPool()
{
	static FSubdivBufferPool Pool;
	return Pool;
}

double GetSubdivBufferPoolMaxAgeSeconds()
{
	const double Seconds = CVarCorvaneBufferPoolSeconds.GetValueOnAnyThread();
	// Written as a comparison so that a value that is not a number also turns pooling off.
	return Seconds > 0.0 ? Seconds : 0.0;
}
