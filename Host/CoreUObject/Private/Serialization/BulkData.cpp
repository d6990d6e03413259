#include "Serialization/BulkData.h"

#include "HAL/FileManager.h"
#include "Templates/UniquePtr.h"
#include "UObject/Linker.h"
#include "UObject/Object.h"

#include <atomic>

DEFINE_LOG_CATEGORY_STATIC(LogSerialization, Log, All)

namespace
{
	std::atomic<int64> GNumSidecarReads{0};

	uint64 HashPayload(const uint8* Bytes, int64 Size)
	{
		uint64 Hash = 14695981039346656037ull;
		for (int64 Index = 0; Index < Size; ++Index)
		{
			Hash = (Hash ^ Bytes[Index]) * 1099511628211ull;
		}
		return Hash;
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
		Data = Other.Data;
		BulkDataSize = Other.BulkDataSize;
		BulkDataFlags = Other.BulkDataFlags;
		bDataLoaded = Other.bDataLoaded;
		SidecarFilename = Other.SidecarFilename;
		OffsetInSidecar = Other.OffsetInSidecar;
		PayloadHash = Other.PayloadHash;
		OwnerName = Other.OwnerName;
	}
	return *this;
}

FBulkData::~FBulkData()
{
	check(!IsLocked());
}

bool FBulkData::LoadFromSidecar(TArray<uint8>& OutBytes) const
{
	// Every way a sidecar can go wrong ends here, with the reason, and never with partial bytes.
	auto Fail = [this](const TCHAR* Reason) {
		UE_LOG(LogSerialization, Warning, TEXT("Bulk data of '%s' (%lld bytes at %lld) could not be read from %s: %s"), *OwnerName,
			BulkDataSize, OffsetInSidecar, *SidecarFilename, Reason);
		return false;
	};
	if (BulkDataSize > 0x7fffffff)
	{
		return Fail(TEXT("the payload is too large"));
	}
	TUniquePtr<FArchive> Reader(IFileManager::Get().CreateFileReader(*SidecarFilename));
	if (!Reader)
	{
		return Fail(TEXT("the file is missing"));
	}
	if (Reader->TotalSize() < OffsetInSidecar + BulkDataSize)
	{
		return Fail(TEXT("the file is shorter than the payload"));
	}
	TArray<uint8> Bytes;
	Bytes.SetNumUninitialized(static_cast<int32>(BulkDataSize));
	Reader->Seek(OffsetInSidecar);
	Reader->Serialize(Bytes.GetData(), BulkDataSize);
	++GNumSidecarReads;
	if (Reader->IsError())
	{
		return Fail(TEXT("the file could not be read"));
	}
	if (HashPayload(Bytes.GetData(), BulkDataSize) != PayloadHash)
	{
		return Fail(TEXT("the file has changed since the package was saved"));
	}
	OutBytes = MoveTemp(Bytes);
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
	if (!CanLoadFromDisk() || !LoadFromSidecar(Data))
	{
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
	check(SizeInBytes >= 0 && SizeInBytes <= 0x7fffffff);
	Data.SetNumZeroed(static_cast<int32>(SizeInBytes));
	BulkDataSize = SizeInBytes;
	bDataLoaded = true;
	return Data.GetData();
}

void FBulkData::GetCopy(void** Dest, bool bDiscardInternalCopy)
{
	check(Dest && !IsLocked());
	TArray<uint8> Loaded;
	const TArray<uint8>* Source = &Data;
	if (!bDataLoaded && BulkDataSize > 0)
	{
		if (!CanLoadFromDisk() || !LoadFromSidecar(Loaded))
		{
			return;
		}
		Source = &Loaded;
	}
	if (!*Dest)
	{
		*Dest = FMemory::Malloc(static_cast<SIZE_T>(BulkDataSize));
	}
	FMemory::Memcpy(*Dest, Source->GetData(), static_cast<SIZE_T>(BulkDataSize));
	if (Source == &Loaded && !bDiscardInternalCopy)
	{
		Data = MoveTemp(Loaded);
		bDataLoaded = true;
	}
	else if (bDiscardInternalCopy && bDataLoaded && CanLoadFromDisk())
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
			UE_LOG(LogSerialization, Error, TEXT("Cannot save the bulk data of '%s': its payload could not be read"), *OwnerName);
			Ar.SetError();
			return;
		}
		const bool bToSidecar = Linker && (BulkDataFlags & BULKDATA_Force_NOT_InlinePayload) && !(BulkDataFlags & BULKDATA_ForceInlinePayload);
		uint32 StoredFlags = bToSidecar ? (BulkDataFlags | BULKDATA_PayloadInSeperateFile) : (BulkDataFlags & ~BULKDATA_PayloadInSeperateFile);
		int64 Size = BulkDataSize;
		Ar << StoredFlags << Size;
		if (bToSidecar)
		{
			int64 Offset = Linker->AppendToSidecar(Data.GetData(), Size);
			uint64 Hash = HashPayload(Data.GetData(), Size);
			Ar << Offset << Hash;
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
	if (Ar.IsError() || Size < 0 || Size > 0x7fffffff)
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
		return;
	}
	if (!Ar.CanHoldElements(Size, 1))
	{
		BulkDataSize = 0;
		return;
	}
	Data.SetNumUninitialized(static_cast<int32>(Size));
	Ar.Serialize(Data.GetData(), Size);
	bDataLoaded = true;
}
