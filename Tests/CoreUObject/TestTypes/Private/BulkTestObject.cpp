/*
 * UBulkTestObject writes a bulk payload after its tagged properties and reads it only when the
 * stream's custom version, registered as 3, is at least 1. It records the loaded version, and
 * after each save it calls OnPayloadSaved if that hook is set. SetPayload and CopyPayload copy
 * bytes into and out of the bulk data.
 */
#include "BulkTestObject.h"

#include "Serialization/CustomVersion.h"

const FGuid UBulkTestObject::CustomVersionKey(0x1A2B3C4D, 0x5E6F7081, 0x92A3B4C5, 0xD6E7F809);
void (*UBulkTestObject::OnPayloadSaved)(const UBulkTestObject& Object) = nullptr;

namespace
{
	const FCustomVersionRegistration GRegisterBulkTestVersion(UBulkTestObject::CustomVersionKey, 3, TEXT("BulkTestObject"));
}

void UBulkTestObject::Serialize(FArchive& Ar)
{
	// Declared before anything else is read, so that the CustomVer calls below see this stream's
	// version.
	Ar.UsingCustomVersion(CustomVersionKey);
	Super::Serialize(Ar);
	if (Ar.IsLoading())
	{
		LoadedCustomVersion = Ar.CustomVer(CustomVersionKey);
	}
	// Streams written before the custom version carry no payload.
	if (Ar.IsSaving() || Ar.CustomVer(CustomVersionKey) >= 1)
	{
		Payload.Serialize(Ar, this, false, 1);
	}
	if (Ar.IsSaving() && OnPayloadSaved)
	{
		OnPayloadSaved(*this);
	}
}

void UBulkTestObject::SetPayload(const TArray<uint8>& Bytes)
{
	// The bulk data is locked for read and write around the reallocation and unlocked once the
	// bytes are copied in.
	void* Data = Payload.Lock(LOCK_READ_WRITE);
	(void)Data;
	FMemory::Memcpy(Payload.Realloc(Bytes.Num()), Bytes.GetData(), Bytes.Num());
	Payload.Unlock();
}

TArray<uint8> UBulkTestObject::CopyPayload(bool bDiscardInternalCopy)
{
	void* Copy = nullptr;
	// GetCopy hands back memory the caller must free with FMemory::Free; the size is read from
	// Payload after the call.
	Payload.GetCopy(&Copy, bDiscardInternalCopy);
	TArray<uint8> Bytes;
	if (Copy)
	{
		Bytes.Append(static_cast<const uint8*>(Copy), static_cast<int32>(Payload.GetBulkDataSize()));
		FMemory::Free(Copy);
	}
	return Bytes;
}
