/*
 * Implements the base archive operators for names, object references, bools and strings, along
 * with the CanHoldElements bound on element counts and a memory reader and writer over a byte
 * TArray. Soft object paths and weak object pointers go through function pointers that must be
 * installed before they are used. Custom versions are stamped from the registry when saving, and
 * when loading they are kept as the stream carries them.
 */
#include "Serialization/Archive.h"

#include <cstring>
#include <limits>

FArchive& FArchive::operator<<(FName& Value)
{
	// Names travel as strings: None is saved as the empty string, and an empty string loads back
	// as None through FName's constructor.
	FString Text = IsSaving() ? Value.ToString() : FString();
	if (IsSaving() && Value.IsNone())
	{
		Text = FString();
	}
	*this << Text;
	if (IsLoading())
	{
		Value = FName(Text);
	}
	return *this;
}

FArchive& FArchive::operator<<(UObject*& Value)
{
	// A plain archive cannot store object references; object-aware archives override this.
	if (IsLoading())
	{
		Value = nullptr;
	}
	return *this;
}

FArchive& (*FArchive::SoftObjectPathSerializer)(FArchive&, FSoftObjectPath&) = nullptr;
FArchive& (*FArchive::WeakObjectPtrSerializer)(FArchive&, FWeakObjectPtr&) = nullptr;

FArchive& FArchive::operator<<(FSoftObjectPath& Value)
{
	// Fails the check if no serializer has been installed.
	check(SoftObjectPathSerializer);
	return SoftObjectPathSerializer(*this, Value);
}

FArchive& FArchive::operator<<(FWeakObjectPtr& Value)
{
	check(WeakObjectPtrSerializer);
	return WeakObjectPtrSerializer(*this, Value);
}

bool FArchive::CanHoldElements(int64 Count, int64 MinBytesPerElement)
{
	// A negative count from a corrupt stream, or a count whose minimum size exceeds the bytes
	// left, puts the archive in error; for example, 100 elements of 4 bytes fail when 300 bytes
	// remain. A negative RemainingBytes skips the size test.
	if (Count < 0)
	{
		SetError();
		return false;
	}
	const int64 Remaining = RemainingBytes();
	if (Remaining >= 0 && Count * MinBytesPerElement > Remaining)
	{
		SetError();
		return false;
	}
	return true;
}

FArchive& operator<<(FArchive& Ar, bool& Value)
{
	// Stored as four bytes, as the engine stores bools.
	uint32 Word = Value ? 1 : 0;
	Ar.Serialize(&Word, sizeof(Word));
	if (Ar.IsLoading())
	{
		// Any word other than 0 or 1 flags an error, but the value still loads as true.
		if (Word > 1)
		{
			Ar.SetError();
		}
		Value = Word != 0;
	}
	return Ar;
}

FArchive& operator<<(FArchive& Ar, FString& Value)
{
	// Positive count: one byte per character; negative: UTF-16. Both include the terminator.
	if (Ar.IsLoading())
	{
		int32 SaveNum = 0;
		Ar << SaveNum;
		const bool bWide = SaveNum < 0;
		const int64 Count = bWide ? -static_cast<int64>(SaveNum) : SaveNum;
		// SaveNum -3 reads three UTF-16 units, 6 bytes; SaveNum INT32_MIN negates to 2147483648,
		// which is above the int32 maximum and is rejected.
		if (Ar.IsError() || !Ar.CanHoldElements(Count, bWide ? 2 : 1) || Count > std::numeric_limits<int32>::max())
		{
			Value.Empty();
			return Ar;
		}
		if (Count == 0)
		{
			Value.Empty();
			return Ar;
		}
		std::u16string Text(static_cast<SIZE_T>(Count), u'\0');
		if (bWide)
		{
			Ar.Serialize(Text.data(), Count * 2);
		}
		else
		{
			std::string Narrow(static_cast<SIZE_T>(Count), '\0');
			Ar.Serialize(Narrow.data(), Count);
			for (SIZE_T I = 0; I < Narrow.size(); ++I)
			{
				Text[I] = static_cast<unsigned char>(Narrow[I]);
			}
		}
		// The last unit must be the terminator; otherwise the archive is flagged and the string is
		// left empty.
		if (Text.back() != u'\0')
		{
			Ar.SetError();
			Value.Empty();
			return Ar;
		}
		Text.pop_back();
		Value = FString(MoveTemp(Text));
		return Ar;
	}
	const std::u16string& Text = Value.GetStdString();
	if (Text.empty())
	{
		int32 SaveNum = 0;
		Ar << SaveNum;
		return Ar;
	}
	bool bNarrow = true;
	for (TCHAR Char : Text)
	{
		bNarrow &= Char < 0x80;
	}
	// "Hi" saves a count of 3 and the bytes 'H', 'i', 0, because the std::string buffer ends in a
	// null. A string containing "é" saves -2 and four bytes.
	int32 SaveNum = static_cast<int32>(Text.size()) + 1;
	if (bNarrow)
	{
		Ar << SaveNum;
		std::string Narrow(Text.begin(), Text.end());
		Ar.Serialize(Narrow.data(), SaveNum);
	}
	else
	{
		SaveNum = -SaveNum;
		Ar << SaveNum;
		Ar.Serialize(const_cast<TCHAR*>(Text.c_str()), static_cast<int64>(Text.size() + 1) * 2);
	}
	return Ar;
}

FMemoryWriter::FMemoryWriter(TArray<uint8>& InBytes, bool bInIsPersistent, bool bSetOffset)
	: Bytes(InBytes)
{
	SetIsSaving(true);
	SetIsPersistent(bInIsPersistent);
	if (bSetOffset)
	{
		// Continues after the existing contents instead of overwriting them from the start.
		Offset = Bytes.Num();
	}
}

void FMemoryWriter::Serialize(void* Data, int64 Num)
{
	if (Num <= 0)
	{
		return;
	}
	const int64 End = Offset + Num;
	check(End <= std::numeric_limits<int32>::max());
	if (End > Bytes.Num())
	{
		Bytes.AddUninitialized(static_cast<int32>(End - Bytes.Num()));
	}
	std::memcpy(Bytes.GetData() + Offset, Data, static_cast<SIZE_T>(Num));
	Offset = End;
}

FMemoryReader::FMemoryReader(const TArray<uint8>& InBytes, bool bInIsPersistent)
	: Bytes(InBytes)
{
	SetIsLoading(true);
	SetIsPersistent(bInIsPersistent);
}

void FMemoryReader::Serialize(void* Data, int64 Num)
{
	if (Num <= 0)
	{
		return;
	}
	// Once in error, every later read fails and zero-fills its output, so callers see zeros rather
	// than leftover data.
	if (IsError() || Offset < 0 || Offset + Num > Bytes.Num())
	{
		SetError();
		std::memset(Data, 0, static_cast<SIZE_T>(Num));
		return;
	}
	std::memcpy(Data, Bytes.GetData() + Offset, static_cast<SIZE_T>(Num));
	Offset += Num;
}

void FArchive::UsingCustomVersion(const FGuid& Key)
{
	// Only a writer takes the current version; a reader keeps what its stream carries.
	if (IsLoading())
	{
		return;
	}
	const FCustomVersion* Registered = FCustomVersionContainer::GetRegistered().GetVersion(Key);
	checkf(Registered, TEXT("Custom version %s is not registered"), *Key.ToString());
	CustomVersions.SetVersion(Key, Registered->Version, Registered->FriendlyName);
}

int32 FArchive::CustomVer(const FGuid& Key) const
{
	const FCustomVersion* Version = CustomVersions.GetVersion(Key);
	// Returns -1 when this archive holds no version for the key.
	return Version ? Version->Version : -1;
}

void FArchive::SetCustomVersion(const FGuid& Key, int32 Version, FName FriendlyName)
{
	CustomVersions.SetVersion(Key, Version, FriendlyName);
}
