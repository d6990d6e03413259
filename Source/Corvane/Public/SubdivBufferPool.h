#pragma once

#include "CoreMinimal.h"
#include "Containers/Map.h"
#include "SubdivRenderBuffers.h"
#include "Templates/TypeHash.h"
#include "Templates/UniquePtr.h"

class USubdivInfo;

/**
 * What a parked buffer set was built from. Every field must change whenever the data the buffers
 * hold would differ, or a parked set would be handed to a proxy that needs other data: nothing in it
 * is reused for another asset or another cook within the process.
 */
struct CORVANE_API FSubdivBufferPoolKey
{
	/** The owning component's primitive component id (a 32-bit value, widened): how its next proxy finds the set. */
	uint64 ComponentId = 0;
	/**
	 * The asset object's serial number in the global object array, which no later object gets (its
	 * index is recycled after garbage collection, the serial number never); 0 without asset.
	 */
	int32 AssetId = 0;
	/** The asset's TablesChangeCount: tables changed in memory since the object was made or loaded; 0 without asset. */
	int32 AssetRevision = 0;
	/** The level the buffers evaluate. */
	int32 Level = 0;
	/** The asset's CookVersion, new with every cook and kept on disk, so a reloaded or re-cooked asset never matches an older set. */
	FGuid AssetCookVersion;

	/** The key of Asset's buffers at Level for the component ComponentId; Asset may be null. Game or render thread. */
	static FSubdivBufferPoolKey Make(uint64 ComponentId, const USubdivInfo* Asset, int32 Level);

	bool operator==(const FSubdivBufferPoolKey& Other) const
	{
		return ComponentId == Other.ComponentId && AssetId == Other.AssetId && AssetRevision == Other.AssetRevision
			&& Level == Other.Level && AssetCookVersion == Other.AssetCookVersion;
	}

	friend uint32 GetTypeHash(const FSubdivBufferPoolKey& Key)
	{
		return HashCombine(HashCombine(HashCombine(GetTypeHash(Key.ComponentId), uint32(Key.AssetId)),
							   HashCombine(uint32(Key.AssetRevision), uint32(Key.Level))),
			GetTypeHash(Key.AssetCookVersion));
	}
};

/** One parked buffer set. */
struct CORVANE_API FSubdivBufferPoolEntry
{
	/** Owned by the pool while parked; initialised when it was put. */
	TUniquePtr<FSubdivRenderBuffers> Buffers;
	/** FPlatformTime::Seconds() of the latest Put under this key. */
	double ParkedTime = 0.0;
};

/**
 * Initialised render buffers of destroyed proxies, kept for the same component's next proxy, which
 * would otherwise spend tens of milliseconds initialising new ones. The pool never initialises,
 * evaluates or draws a set; whatever leaves it other than through Take is released first.
 *
 * No lock: an instance belongs to one thread. The process-wide pool is used on the render thread only.
 */
class CORVANE_API FSubdivBufferPool
{
public:
	FSubdivBufferPool() = default;
	/** Destroys the parked sets without releasing them: clear the pool on the render thread first. */
	~FSubdivBufferPool() = default;

	FSubdivBufferPool(const FSubdivBufferPool&) = delete;
	FSubdivBufferPool& operator=(const FSubdivBufferPool&) = delete;

	/**
	 * Parks Buffers under Key at time Now; a null Buffers does nothing. A set already parked under Key
	 * is released and destroyed: a key holds one set, aged from the latest Put.
	 */
	void Put(const FSubdivBufferPoolKey& Key, TUniquePtr<FSubdivRenderBuffers> Buffers, double Now);

	/** The set parked under Key, removed from the pool, or null. Its age is not looked at. */
	TUniquePtr<FSubdivRenderBuffers> Take(const FSubdivBufferPoolKey& Key);

	/**
	 * Releases and removes every set parked more than MaxAgeSeconds before Now (one exactly that old
	 * stays). Returns how many were removed.
	 */
	int32 EvictStale(double Now, double MaxAgeSeconds);

	/** Releases and removes every parked set. */
	void Clear();

	int32 Num() const;

private:
	TMap<FSubdivBufferPoolKey, FSubdivBufferPoolEntry> Entries;
};

/** The process-wide pool, made on first use. Render thread only. */
CORVANE_API FSubdivBufferPool& GetSubdivBufferPool();

/**
 * r.Corvane.BufferPoolSeconds as the calling thread sees it (the game thread's value there, the render
 * thread's copy elsewhere); 0, meaning no pooling, for anything not above 0.
 */
CORVANE_API double GetSubdivBufferPoolMaxAgeSeconds();
