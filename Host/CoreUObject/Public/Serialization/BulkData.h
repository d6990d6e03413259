#pragma once

#include "CoreMinimal.h"
#include "Serialization/LargeMemoryData.h"

class IFileHandle;
class UObject;

/** How a payload is stored (the engine's BULKDATA_* values that this host honours). */
enum EBulkDataFlags : uint32
{
	BULKDATA_None = 0,
	BULKDATA_PayloadAtEndOfFile = 1 << 0,
	BULKDATA_ForceSingleElementSerialization = 1 << 2,
	BULKDATA_SingleUse = 1 << 3,
	BULKDATA_Unused = 1 << 5,
	BULKDATA_ForceInlinePayload = 1 << 6,
	BULKDATA_ForceStreamPayload = 1 << 7,
	BULKDATA_PayloadInSeperateFile = 1 << 8,
	BULKDATA_Force_NOT_InlinePayload = 1 << 10,
};

enum EBulkDataLockFlags : uint32
{
	LOCK_READ_ONLY = 1,
	LOCK_READ_WRITE = 2,
};

/** Where a payload lands in a cooked file; only the default is used here. */
enum class EFileRegionType : uint8
{
	None,
};

/**
 * A block of bytes stored beside an object's properties, sized in 64 bits: a payload may pass 2 GiB.
 * Saved into a package with BULKDATA_Force_NOT_InlinePayload it goes to the package's ".ubulk"
 * sidecar, and a loaded payload is not read until it is first needed. A payload whose sidecar is missing, truncated or changed
 * fails to load with a warning; it never yields a short or garbled copy.
 */
class COREUOBJECT_API FBulkData
{
public:
	FBulkData() = default;
	/** Copies the payload and where it can be reloaded from. */
	FBulkData(const FBulkData& Other);
	FBulkData& operator=(const FBulkData& Other);
	virtual ~FBulkData();

	/** Bytes of the payload, loaded or not. */
	int64 GetBulkDataSize() const { return BulkDataSize; }
	int64 GetElementCount() const { return GetElementSize() > 0 ? BulkDataSize / GetElementSize() : 0; }
	virtual int32 GetElementSize() const { return 1; }

	/** Makes the payload resident (loading it if needed) and gives access until Unlock. */
	void* Lock(uint32 LockFlags);
	const void* LockReadOnly() const;
	void Unlock() const;
	bool IsLocked() const { return LockStatus != 0; }
	/**
	 * Resizes the locked payload to SizeInBytes; the old contents up to that size are kept, bytes
	 * past them are undefined. Running out of memory is fatal, as for any engine allocation.
	 */
	void* ReallocBytes(int64 SizeInBytes);

	/**
	 * Copies the payload into *Dest: into the caller's buffer of at least GetBulkDataSize() bytes
	 * when *Dest is not null, else into memory allocated with FMemory::Malloc. A payload that is not
	 * resident is read from disk straight into *Dest. With bDiscardInternalCopy the resident copy is
	 * dropped, but only when it can be loaded again. When the payload cannot be had *Dest is null
	 * afterwards (a caller's buffer stays the caller's, its contents undefined).
	 */
	void GetCopy(void** Dest, bool bDiscardInternalCopy = true);

	/** Whether the payload was loaded from a package whose sidecar can be read again. */
	bool CanLoadFromDisk() const { return !SidecarFilename.IsEmpty(); }
	bool IsBulkDataLoaded() const { return bDataLoaded; }
	/** Drops the resident copy when it can be reloaded from disk; returns whether it did. */
	bool UnloadBulkData();
	/** Forgets the payload entirely: empty, nothing to reload. */
	void RemoveBulkData();

	uint32 GetBulkDataFlags() const { return BulkDataFlags; }
	void SetBulkDataFlags(uint32 Flags) { BulkDataFlags |= Flags; }
	void ClearBulkDataFlags(uint32 Flags) { BulkDataFlags &= ~Flags; }
	bool IsInSeparateFile() const { return (BulkDataFlags & BULKDATA_PayloadInSeperateFile) != 0; }
	const FString& GetSidecarFilename() const { return SidecarFilename; }

	/** Stores or reads the payload's descriptor and, inline or in the package's sidecar, its bytes. */
	void Serialize(FArchive& Ar, UObject* Owner, bool bAttemptFileMapping = false, int32 ElementSize = 1, EFileRegionType FileRegionType = EFileRegionType::None);

private:
	/** A save points the payloads it wrote at the new sidecar once the files are in place. */
	friend class FLinker;

	/** The sidecar, opened and long enough for the payload; null with a warning. */
	TUniquePtr<IFileHandle> OpenSidecarPayload() const;
	/** Reads the payload from the opened sidecar into Destination (GetBulkDataSize() bytes) and checks it; false with a warning. */
	bool LoadFromSidecar(IFileHandle& Handle, uint8* Destination) const;
	/** Logs why the payload cannot be read; false. */
	bool WarnUnreadable(const TCHAR* Reason) const;
	bool MakeResident();

	/** The resident bytes, BulkDataSize of them while bDataLoaded. */
	FLargeMemoryData Data;
	int64 BulkDataSize = 0;
	uint32 BulkDataFlags = BULKDATA_None;
	bool bDataLoaded = false;
	mutable uint32 LockStatus = 0;
	FString SidecarFilename;
	int64 OffsetInSidecar = 0;
	uint64 PayloadHash = 0;
	/** Format version of the package the sidecar reference came from: how PayloadHash was made. */
	int32 PackageFileVersion = 0;
	FString OwnerName;
};

/** A payload of elements of one type. */
template <typename ElementType>
class TBulkData : public FBulkData
{
public:
	virtual int32 GetElementSize() const override { return sizeof(ElementType); }
	/** Resizes the locked payload to ElementCount elements. */
	ElementType* Realloc(int64 ElementCount) { return static_cast<ElementType*>(ReallocBytes(ElementCount * static_cast<int64>(sizeof(ElementType)))); }
};

using FByteBulkData = TBulkData<uint8>;
using FWordBulkData = TBulkData<uint16>;
using FIntBulkData = TBulkData<int32>;
using FFloatBulkData = TBulkData<float>;
