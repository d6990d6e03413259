#pragma once

#include "CoreTypes.h"
#include "Containers/Array.h"
#include "Containers/UnrealString.h"
#include "Serialization/CustomVersion.h"
#include "UObject/NameTypes.h"

#include <type_traits>

class UObject;
class FLinker;
struct FSoftObjectPath;
struct FWeakObjectPtr;

/**
 * The engine's serialisation stream: one code path both saves and loads, and the flags tell a
 * Serialize function which it is doing. Readers of outside data never trust a stored length:
 * they check it against what the stream still holds and set the error flag instead.
 */
class CORE_API FArchive
{
public:
	FArchive() = default;
	virtual ~FArchive() = default;
	FArchive(const FArchive&) = delete;
	FArchive& operator=(const FArchive&) = delete;

	/** Moves Num bytes between Data and the stream, in the direction the archive works. */
	virtual void Serialize(void* Data, int64 Num)
	{
		(void)Data;
		(void)Num;
	}
	virtual FArchive& operator<<(FName& Value);
	virtual FArchive& operator<<(UObject*& Value);
	virtual FArchive& operator<<(FSoftObjectPath& Value);
	virtual FArchive& operator<<(FWeakObjectPtr& Value);
	virtual int64 Tell() { return INDEX_NONE; }
	virtual int64 TotalSize() { return INDEX_NONE; }
	virtual void Seek(int64 Position) { (void)Position; }
	virtual bool Close() { return !IsError(); }
	virtual void Flush() {}
	virtual FLinker* GetLinker() { return nullptr; }
	virtual FString GetArchiveName() const { return FString(TEXT("FArchive")); }

	bool AtEnd()
	{
		const int64 Position = Tell();
		return Position != INDEX_NONE && Position >= TotalSize();
	}
	/** Bytes left to read, or -1 when the stream has no known size. */
	int64 RemainingBytes()
	{
		const int64 Size = TotalSize();
		return Size == INDEX_NONE ? -1 : Size - Tell();
	}

	bool IsLoading() const { return bIsLoading; }
	bool IsSaving() const { return bIsSaving; }
	bool IsTransacting() const { return bIsTransacting; }
	bool IsPersistent() const { return bIsPersistent; }
	bool IsError() const { return bIsError; }
	bool IsCooking() const { return false; }
	bool IsFilterEditorOnly() const { return false; }
	bool IsObjectReferenceCollector() const { return bIsObjectReferenceCollector; }
	bool IsCountingMemory() const { return bIsCountingMemory; }
	void SetIsLoading(bool bValue)
	{
		bIsLoading = bValue;
		bIsSaving &= !bValue;
	}
	void SetIsSaving(bool bValue)
	{
		bIsSaving = bValue;
		bIsLoading &= !bValue;
	}
	void SetIsTransacting(bool bValue) { bIsTransacting = bValue; }
	void SetIsPersistent(bool bValue) { bIsPersistent = bValue; }
	// Custom versions. A writer declares the layouts it writes (UsingCustomVersion takes the
	// registered current version); a reader learns the stream's from the package header.

	/** Declares that this stream uses the custom version Key at its registered current version. */
	void UsingCustomVersion(const FGuid& Key);
	/** The stream's version of Key; -1 when the stream does not carry it. */
	int32 CustomVer(const FGuid& Key) const;
	void SetCustomVersion(const FGuid& Key, int32 Version, FName FriendlyName);
	const FCustomVersionContainer& GetCustomVersions() const { return CustomVersions; }
	void SetCustomVersions(const FCustomVersionContainer& InVersions) { CustomVersions = InVersions; }

	/** Text and duplication flags (the engine's PPF_* values). */
	uint32 GetPortFlags() const { return PortFlags; }
	void SetPortFlags(uint32 InPortFlags) { PortFlags = InPortFlags; }
	void SetError() { bIsError = true; }
	void ClearError() { bIsError = false; }

	friend CORE_API FArchive& operator<<(FArchive& Ar, bool& Value);
	friend CORE_API FArchive& operator<<(FArchive& Ar, FString& Value);

	template <typename T>
		requires(std::is_arithmetic_v<T> || std::is_enum_v<T>)
	friend FArchive& operator<<(FArchive& Ar, T& Value)
	{
		Ar.Serialize(&Value, sizeof(T));
		return Ar;
	}

	template <typename T>
	friend FArchive& operator<<(FArchive& Ar, TArray<T>& Array)
	{
		int32 Num = Array.Num();
		Ar << Num;
		if (Ar.IsLoading())
		{
			if (!Ar.CanHoldElements(Num, IsBulkSerializable<T> ? static_cast<int64>(sizeof(T)) : 1))
			{
				Array.Empty();
				return Ar;
			}
			Array.Empty(Num);
			if constexpr (IsBulkSerializable<T>)
			{
				Array.SetNumUninitialized(Num);
			}
			else
			{
				Array.SetNum(Num);
			}
		}
		if constexpr (IsBulkSerializable<T>)
		{
			Ar.Serialize(Array.GetData(), static_cast<int64>(Num) * static_cast<int64>(sizeof(T)));
		}
		else
		{
			for (int32 Index = 0; Index < Array.Num() && !Ar.IsError(); ++Index)
			{
				Ar << Array[Index];
			}
		}
		return Ar;
	}

	/** Set by the object system: how a plain archive stores soft paths and weak pointers. */
	static FArchive& (*SoftObjectPathSerializer)(FArchive&, FSoftObjectPath&);
	static FArchive& (*WeakObjectPtrSerializer)(FArchive&, FWeakObjectPtr&);

	/** When loading, refuses (sets the error) a count that the remaining bytes cannot hold. */
	bool CanHoldElements(int64 Count, int64 MinBytesPerElement);

protected:
	template <typename T>
	static constexpr bool IsBulkSerializable = !std::is_same_v<T, bool> && (std::is_arithmetic_v<T> || std::is_enum_v<T>);

	bool bIsLoading = false;
	bool bIsSaving = false;
	bool bIsTransacting = false;
	bool bIsPersistent = false;
	bool bIsError = false;
	bool bIsObjectReferenceCollector = false;
	bool bIsCountingMemory = false;
	uint32 PortFlags = 0;
	FCustomVersionContainer CustomVersions;
};

CORE_API FArchive& operator<<(FArchive& Ar, bool& Value);
CORE_API FArchive& operator<<(FArchive& Ar, FString& Value);

/** Base of archives over a byte array in memory. */
class CORE_API FMemoryArchive : public FArchive
{
public:
	virtual int64 Tell() override { return Offset; }
	virtual void Seek(int64 Position) override { Offset = Position; }

protected:
	int64 Offset = 0;
};

/** Appends to (or overwrites within) a byte array. */
class CORE_API FMemoryWriter : public FMemoryArchive
{
public:
	explicit FMemoryWriter(TArray<uint8>& InBytes, bool bInIsPersistent = false, bool bSetOffset = false);
	virtual void Serialize(void* Data, int64 Num) override;
	virtual int64 TotalSize() override { return Bytes.Num(); }
	virtual FString GetArchiveName() const override { return FString(TEXT("FMemoryWriter")); }

private:
	TArray<uint8>& Bytes;
};

/** Reads from a byte array; reading past its end sets the error flag and yields zeros. */
class CORE_API FMemoryReader : public FMemoryArchive
{
public:
	explicit FMemoryReader(const TArray<uint8>& InBytes, bool bInIsPersistent = false);
	virtual void Serialize(void* Data, int64 Num) override;
	virtual int64 TotalSize() override { return Bytes.Num(); }
	virtual FString GetArchiveName() const override { return FString(TEXT("FMemoryReader")); }

private:
	const TArray<uint8>& Bytes;
};
