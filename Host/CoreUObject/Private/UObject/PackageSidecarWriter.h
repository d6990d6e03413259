#pragma once

#include "CoreMinimal.h"
#include "Templates/UniquePtr.h"

class IFileHandle;
struct XXH3_state_s;

/**
 * Streams one save's payloads into a temporary file beside the package, hashing them as they go,
 * so that no payload is held twice in memory and offsets run past 2 GiB. Nothing is created
 * until the first payload. The temporary is in the table of temporaries in progress until it is
 * kept, and deleted with the writer unless the save kept it.
 */
class FPackageSidecarWriter
{
public:
	FPackageSidecarWriter(const FString& InPackageFilename, int32 InPackageFileVersion);
	~FPackageSidecarWriter();
	FPackageSidecarWriter(const FPackageSidecarWriter&) = delete;
	FPackageSidecarWriter& operator=(const FPackageSidecarWriter&) = delete;

	/**
	 * Appends Size bytes; their offset in the sidecar, or INDEX_NONE with OutError naming the system's
	 * reason. A failed writer fails every later append with its first error.
	 */
	int64 Append(const void* Bytes, int64 Size, FString& OutError);

	bool HasPayloads() const { return Handle.IsValid() || bClosed; }

	/**
	 * Closes the temporary and gives the sidecar's final full path: "<Name>.<XXH3 of its bytes, 16
	 * hex digits>.ubulk" from format version 3, "<Name>.ubulk" before. False with OutError when the
	 * bytes did not all reach the disk.
	 */
	bool Finish(FString& OutSidecarFilename, FString& OutError);

	const FString& GetTemporaryFilename() const { return TemporaryFilename; }
	/** The temporary was renamed into place: the writer no longer deletes it. */
	void KeepTemporary();

private:
	bool Open(FString& OutError);
	/** Fails the writer with the system's last error, the reason of what just failed. */
	void Fail(FString& OutError);
	void HashZeros(int64 Size);

	FString PackageFilename;
	int32 PackageFileVersion;
	FString TemporaryFilename;
	TUniquePtr<IFileHandle> Handle;
	FString Error;
	XXH3_state_s* Hasher = nullptr;
	int64 Size = 0;
	bool bFailed = false;
	bool bClosed = false;
};

/** Test hook: the next sidecar opened starts with a hole of Bytes zero bytes, left sparse on disk. */
void SetNextSidecarHoleBytes(int64 Bytes);
