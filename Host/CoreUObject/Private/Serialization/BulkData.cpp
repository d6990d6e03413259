#include "Serialization/BulkData.h"

#include "GenericPlatform/GenericPlatformFile.h"
#include "HAL/PlatformFileManager.h"
#include "Templates/UniquePtr.h"
#include "UObject/Linker.h"
#include "UObject/Object.h"
#include "UObject/PackageFormat.h"

#include <xxhash.h>

#include <algorithm>
#include <atomic>

DEFINE_LOG_CATEGORY_STATIC(LogSerialization, Log, All)

namespace
{
	using UE::CoreUObject::Private::FirstPackageFileVersionWithXXH3;

	std::atomic<int64> GNumSidecarReads{0};

	/** Bytes read from a sidecar between two hash updates: small enough that the hash finds them in cache. */
	constexpr int64 SidecarReadChunkBytes = int64(1) << 18;

	/** The check of a payload's bytes that a package of PackageFileVersion stores. */
	class FPayloadHasher
	{
	public:
		explicit FPayloadHasher(int32 PackageFileVersion)
			: bXXH3(PackageFileVersion >= FirstPackageFileVersionWithXXH3)
		{
			if (bXXH3)
			{
				State = XXH3_createState();
				check(State);
				XXH3_64bits_reset(State);
			}
		}
		~FPayloadHasher()
		{
			if (State)
			{
				XXH3_freeState(State);
			}
		}
		FPayloadHasher(const FPayloadHasher&) = delete;
		FPayloadHasher& operator=(const FPayloadHasher&) = delete;

		void Update(const uint8* Bytes, int64 Size)
		{
			if (bXXH3)
			{
				XXH3_64bits_update(State, Bytes, static_cast<size_t>(Size));
				return;
			}
			// FNV-1a, as version 1 files hold it.
			for (int64 Index = 0; Index < Size; ++Index)
			{
				Fnv = (Fnv ^ Bytes[Index]) * 1099511628211ull;
			}
		}

		uint64 Digest() const { return bXXH3 ? XXH3_64bits_digest(State) : Fnv; }

	private:
		bool bXXH3;
		XXH3_state_t* State = nullptr;
		uint64 Fnv = 14695981039346656037ull;
	};

	uint64 HashPayload(const uint8* Bytes, int64 Size, int32 PackageFileVersion)
	{
		if (PackageFileVersion >= FirstPackageFileVersionWithXXH3)
		{
			return XXH3_64bits(Bytes, static_cast<size_t>(Size));
		}
		FPayloadHasher Hasher(PackageFileVersion);
		Hasher.Update(Bytes, Size);
		return Hasher.Digest();
	}

	/** Fails Ar: a package save reports Reason once with the export it fails; any other archive's owner hears of it here. */
	void FailSave(FArchive& Ar, FLinker* Linker, const FString& Reason)
	{
		if (Linker)
		{
			Linker->SetSaveError(Reason);
		}
		else
		{
			UE_LOG(LogSerialization, Error, TEXT("%s"), *Reason);
		}
		Ar.SetError();
	}
}

int64 GetNumBulkDataSidecarReads()
{
	return GNumSidecarReads.load();
}

FBulkData::FBulkData(const FBulkData& Other)
{
	*this = Other;
}

FBulkData& FBulkData::operator=(const FBulkData& Other)
{
	if (this != &Other)
	{
		check(!IsLocked() && !Other.IsLocked());
		verifyf(Data.SetSize(Other.Data.GetSize()), TEXT("Out of memory copying the bulk data of '%s' (%lld bytes)"), *Other.OwnerName,
			Other.Data.GetSize());
		FMemory::Memcpy(Data.GetData(), Other.Data.GetData(), static_cast<SIZE_T>(Other.Data.GetSize()));
		BulkDataSize = Other.BulkDataSize;
		BulkDataFlags = Other.BulkDataFlags;
		bDataLoaded = Other.bDataLoaded;
		SidecarFilename = Other.SidecarFilename;
		OffsetInSidecar = Other.OffsetInSidecar;
		PayloadHash = Other.PayloadHash;
		PackageFileVersion = Other.PackageFileVersion;
		OwnerName = Other.OwnerName;
	}
	return *this;
}

FBulkData::~FBulkData()
{
	check(!IsLocked());
}

bool FBulkData::WarnUnreadable(const TCHAR* Reason) const
{
	UE_LOG(LogSerialization, Warning, TEXT("Bulk data of '%s' (%lld bytes at %lld) could not be read from %s: %s"), *OwnerName, BulkDataSize,
		OffsetInSidecar, *SidecarFilename, Reason);
	return false;
}

TUniquePtr<IFileHandle> FBulkData::OpenSidecarPayload() const
{
	// The platform's own handle: the payload goes from the system straight into the caller's memory.
	TUniquePtr<IFileHandle> Handle(FPlatformFileManager::Get().GetPlatformFile().OpenRead(*SidecarFilename));
	if (!Handle)
	{
		WarnUnreadable(TEXT("the file is missing"));
		return nullptr;
	}
	// Size and offset come from the package file: checked against the file before any memory is taken for them, and
	// compared without adding, as the offset may lie near the int64 limit.
	if (OffsetInSidecar > Handle->Size() - BulkDataSize)
	{
		WarnUnreadable(TEXT("the file is shorter than the payload"));
		return nullptr;
	}
	return Handle;
}

bool FBulkData::LoadFromSidecar(IFileHandle& Handle, uint8* Destination) const
{
	// Every way a sidecar can go wrong ends with the reason; the caller drops what was read.
	FPayloadHasher Hasher(PackageFileVersion);
	bool bRead = Handle.Seek(OffsetInSidecar);
	for (int64 Done = 0; bRead && Done < BulkDataSize;)
	{
		const int64 Chunk = std::min(SidecarReadChunkBytes, BulkDataSize - Done);
		bRead = Handle.Read(Destination + Done, Chunk);
		Hasher.Update(Destination + Done, Chunk);
		Done += Chunk;
	}
	++GNumSidecarReads;
	if (!bRead)
	{
		return WarnUnreadable(TEXT("the file could not be read"));
	}
	if (Hasher.Digest() != PayloadHash)
	{
		return WarnUnreadable(TEXT("the file has changed since the package was saved"));
	}
	return true;
}

bool FBulkData::MakeResident()
{
	if (bDataLoaded)
	{
		return true;
	}
	if (BulkDataSize == 0)
	{
		bDataLoaded = true;
		return true;
	}
	if (!CanLoadFromDisk())
	{
		return false;
	}
	const TUniquePtr<IFileHandle> Handle = OpenSidecarPayload();
	if (!Handle)
	{
		return false;
	}
	if (!Data.SetSize(BulkDataSize))
	{
		UE_LOG(LogSerialization, Warning, TEXT("Bulk data of '%s' (%lld bytes) could not be loaded: out of memory"), *OwnerName, BulkDataSize);
		return false;
	}
	if (!LoadFromSidecar(*Handle, Data.GetData()))
	{
		Data.Empty();
		return false;
	}
	bDataLoaded = true;
	return true;
}

void* FBulkData::Lock(uint32 LockFlags)
{
	check(!IsLocked());
	if (!MakeResident())
	{
		return nullptr;
	}
	LockStatus = LockFlags;
	if (LockFlags & LOCK_READ_WRITE)
	{
		// Written data no longer matches the file, so it must never be dropped and reread.
		SidecarFilename.Empty();
	}
	return Data.GetData();
}

const void* FBulkData::LockReadOnly() const
{
	check(!IsLocked());
	if (!const_cast<FBulkData*>(this)->MakeResident())
	{
		return nullptr;
	}
	LockStatus = LOCK_READ_ONLY;
	return Data.GetData();
}

void FBulkData::Unlock() const
{
	check(IsLocked());
	LockStatus = 0;
}

void* FBulkData::ReallocBytes(int64 SizeInBytes)
{
	checkf(LockStatus & LOCK_READ_WRITE, TEXT("Realloc needs the payload locked for writing"));
	check(SizeInBytes >= 0);
	verifyf(Data.SetSize(SizeInBytes), TEXT("Out of memory resizing the bulk data of '%s' to %lld bytes"), *OwnerName, SizeInBytes);
	BulkDataSize = SizeInBytes;
	bDataLoaded = true;
	return Data.GetData();
}

void FBulkData::GetCopy(void** Dest, bool bDiscardInternalCopy)
{
	check(Dest && !IsLocked());
	const bool bCallerBuffer = *Dest != nullptr;
	if (!bDataLoaded && BulkDataSize > 0)
	{
		// Read from the sidecar straight into the destination, without a resident copy in between.
		const TUniquePtr<IFileHandle> Handle = CanLoadFromDisk() ? OpenSidecarPayload() : nullptr;
		if (!Handle)
		{
			*Dest = nullptr;
			return;
		}
		if (!bCallerBuffer)
		{
			*Dest = FMemory::Malloc(static_cast<SIZE_T>(BulkDataSize));
		}
		if (!LoadFromSidecar(*Handle, static_cast<uint8*>(*Dest)))
		{
			if (!bCallerBuffer)
			{
				FMemory::Free(*Dest);
			}
			*Dest = nullptr;
			return;
		}
		// Kept only when the memory can be had: the caller has its copy either way.
		if (!bDiscardInternalCopy && Data.SetSize(BulkDataSize))
		{
			FMemory::Memcpy(Data.GetData(), *Dest, static_cast<SIZE_T>(BulkDataSize));
			bDataLoaded = true;
		}
		return;
	}
	if (!bCallerBuffer)
	{
		*Dest = FMemory::Malloc(static_cast<SIZE_T>(BulkDataSize));
	}
	if (BulkDataSize > 0)
	{
		FMemory::Memcpy(*Dest, Data.GetData(), static_cast<SIZE_T>(BulkDataSize));
	}
	if (bDiscardInternalCopy && bDataLoaded && CanLoadFromDisk())
	{
		UnloadBulkData();
	}
}

bool FBulkData::UnloadBulkData()
{
	check(!IsLocked());
	if (!CanLoadFromDisk())
	{
		return false;
	}
	Data.Empty();
	bDataLoaded = false;
	return true;
}

void FBulkData::RemoveBulkData()
{
	check(!IsLocked());
	Data.Empty();
	BulkDataSize = 0;
	bDataLoaded = false;
	SidecarFilename.Empty();
}

void FBulkData::Serialize(FArchive& Ar, UObject* Owner, bool, int32 ElementSize, EFileRegionType)
{
	check(!IsLocked());
	(void)ElementSize;
	OwnerName = Owner ? Owner->GetName() : FString(TEXT("None"));
	FLinker* Linker = Ar.GetLinker();
	if (Ar.IsSaving())
	{
		if (!MakeResident())
		{
			FailSave(Ar, Linker, FString::Printf(TEXT("cannot save the bulk data of '%s': its payload could not be read"), *OwnerName));
			return;
		}
		const bool bToSidecar = Linker && (BulkDataFlags & BULKDATA_Force_NOT_InlinePayload) && !(BulkDataFlags & BULKDATA_ForceInlinePayload);
		uint32 StoredFlags = bToSidecar ? (BulkDataFlags | BULKDATA_PayloadInSeperateFile) : (BulkDataFlags & ~BULKDATA_PayloadInSeperateFile);
		int64 Size = BulkDataSize;
		Ar << StoredFlags << Size;
		if (bToSidecar)
		{
			FString Error;
			int64 Offset = Linker->AppendToSidecar(Data.GetData(), Size, Error);
			if (Offset == INDEX_NONE)
			{
				FailSave(Ar, Linker, FString::Printf(TEXT("cannot save the bulk data of '%s': %s"), *OwnerName, *Error));
				return;
			}
			uint64 Hash = HashPayload(Data.GetData(), Size, Linker->GetPackageFileVersion());
			Ar << Offset << Hash;
			Linker->AddSavedPayload(*this, Offset, Hash);
		}
		else
		{
			Ar.Serialize(Data.GetData(), Size);
		}
		return;
	}

	uint32 StoredFlags = 0;
	int64 Size = 0;
	Ar << StoredFlags << Size;
	RemoveBulkData();
	if (Ar.IsError() || Size < 0)
	{
		Ar.SetError();
		return;
	}
	BulkDataFlags = StoredFlags & ~BULKDATA_PayloadInSeperateFile;
	BulkDataSize = Size;
	if (StoredFlags & BULKDATA_PayloadInSeperateFile)
	{
		Ar << OffsetInSidecar << PayloadHash;
		if (!Linker || OffsetInSidecar < 0)
		{
			// A sidecar reference means nothing outside a package file.
			Ar.SetError();
			BulkDataSize = 0;
			return;
		}
		SidecarFilename = Linker->GetSidecarFilename();
		if (SidecarFilename.IsEmpty())
		{
			// The header names no sidecar, so a payload cannot be in one.
			Ar.SetError();
			BulkDataSize = 0;
			return;
		}
		PackageFileVersion = Linker->GetPackageFileVersion();
		return;
	}
	if (!Ar.CanHoldElements(Size, 1) || !Data.SetSize(Size))
	{
		Ar.SetError();
		BulkDataSize = 0;
		return;
	}
	Ar.Serialize(Data.GetData(), Size);
	bDataLoaded = true;
}
