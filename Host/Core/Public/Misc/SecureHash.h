#pragma once

#include "CoreTypes.h"
#include "Containers/Array.h"
#include "Containers/UnrealString.h"

class FArchive;

/** MD5 (RFC 1321) over bytes given in any number of pieces. Not thread-safe; one hasher per thread. */
class CORE_API FMD5
{
public:
	FMD5();

	/** Adds InputLen bytes to the message. */
	void Update(const uint8* Input, uint64 InputLen);
	/** Writes the 16-byte digest of everything added and starts a new message. */
	void Final(uint8* Digest);

	/** The digest of the bytes as 32 lowercase hexadecimal digits. */
	static FString HashBytes(const uint8* Input, uint64 InputLen);

private:
	void Reset();
	void TransformBlock(const uint8* Block);

	uint32 State[4];
	/** Bytes added since the message started; the length appended at the end is in bits, modulo 2^64. */
	uint64 NumBytes = 0;
	uint8 PendingBlock[64];
};

/** A finished MD5 digest, or none when hashing failed. */
class CORE_API FMD5Hash
{
public:
	static constexpr int32 DigestSize = 16;

	FMD5Hash() = default;

	bool IsValid() const { return bIsValid; }
	/** Takes the digest of everything given to MD5, which starts a new message. */
	void Set(FMD5& MD5);
	const uint8* GetBytes() const { return Bytes; }
	int32 GetSize() const { return DigestSize; }

	/** Equal when both are invalid, or both valid with the same digest. */
	friend CORE_API bool operator==(const FMD5Hash& A, const FMD5Hash& B);
	friend bool operator!=(const FMD5Hash& A, const FMD5Hash& B) { return !(A == B); }

	/**
	 * The digest of the file's bytes; invalid when the file cannot be opened or read. Buffer, when given,
	 * is used as the read buffer (grown as needed) instead of a temporary one.
	 */
	static FMD5Hash HashFile(const TCHAR* InFilename, TArray<uint8>* Buffer = nullptr);
	/** The digest of what the archive holds from its current position to its end; invalid for a null or failing archive. */
	static FMD5Hash HashFileFromArchive(FArchive* Ar, TArray<uint8>* ScratchPad = nullptr);

private:
	bool bIsValid = false;
	uint8 Bytes[DigestSize] = {};
};

/** 32 lowercase hexadecimal digits, or an empty string for an invalid hash. */
CORE_API FString LexToString(const FMD5Hash& Hash);
