/*
 * Streams a save's payload bytes into a temporary sidecar file and keeps a running XXH3 hash of
 * every byte written, so that Finish can name the final file after its contents. The file is
 * opened by the first Append, which returns each payload's offset taken from the running Size. A
 * write failure stores one message in Error and sets bFailed, so every later Append returns that
 * same message. Finish flushes, compares the size on disk with Size and closes the handle. The
 * caller then either renames the temporary and calls KeepTemporary, or lets the destructor delete
 * it.
 */
#include "PackageSidecarWriter.h"

#include "GenericPlatform/GenericPlatformFile.h"
#include "HAL/FileManager.h"
#include "HAL/PlatformFileManager.h"
#include "HAL/PlatformMisc.h"
#include "HAL/TemporaryFiles.h"
#include "PackageFormat.h"

#include <xxhash.h>

#include <algorithm>
#include <atomic>

namespace
{
	/** Set by a test: the next sidecar starts with a hole of this many bytes. */
	std::atomic<int64> GNextSidecarHoleBytes{0};
}

// Stored atomically and taken back to zero by the next Open through exchange, so one setting
// reaches only one sidecar.
void SetNextSidecarHoleBytes(int64 Bytes)
{
	GNextSidecarHoleBytes = Bytes;
}

FPackageSidecarWriter::FPackageSidecarWriter(const FString& InPackageFilename, int32 InPackageFileVersion)
	: PackageFilename(InPackageFilename), PackageFileVersion(InPackageFileVersion)
{
}

FPackageSidecarWriter::~FPackageSidecarWriter()
{
	// Closes the file before the temporary is deleted below.
	Handle.Reset();
	if (Hasher)
	{
		XXH3_freeState(Hasher);
	}
	// TemporaryFilename is empty when Open never ran or KeepTemporary took the file. Otherwise the
	// unkept temporary is deleted and taken out of the in-progress table.
	if (!TemporaryFilename.IsEmpty())
	{
		IFileManager::Get().Delete(*TemporaryFilename, false, true, true);
		UE::FileManager::RemoveTemporaryInProgress(TemporaryFilename);
	}
}

void FPackageSidecarWriter::KeepTemporary()
{
	// Emptying the name is what stops the destructor from deleting the renamed file.
	UE::FileManager::RemoveTemporaryInProgress(TemporaryFilename);
	TemporaryFilename.Empty();
}

void FPackageSidecarWriter::Fail(FString& OutError)
{
	// The system's reason is read before anything else can replace it.
	TCHAR Reason[256];
	FPlatformMisc::GetSystemErrorMessage(Reason, UE_ARRAY_COUNT(Reason), 0);
	// Error keeps this first failure's message, and Append hands it back on every call once
	// bFailed is set.
	Error = FString::Printf(TEXT("cannot write %s: %s"), *TemporaryFilename, Reason);
	bFailed = true;
	OutError = Error;
}

bool FPackageSidecarWriter::Open(FString& OutError)
{
	using namespace UE::CoreUObject::Private;
	// The temporary is named from the "<Name>.ubulk" path whatever the version, because the hashed
	// name is only known in Finish.
	TemporaryFilename = UE::FileManager::MakeTemporaryFilename(LegacySidecarFilenameOf(PackageFilename));
	// Registered before the open, so a failed open still leaves a name that the destructor deletes
	// and unregisters.
	UE::FileManager::AddTemporaryInProgress(TemporaryFilename);
	Handle.Reset(FPlatformFileManager::Get().GetPlatformFile().OpenWrite(*TemporaryFilename));
	if (!Handle)
	{
		Fail(OutError);
		return false;
	}
	Hasher = XXH3_createState();
	check(Hasher);
	// Starts an unseeded 64-bit XXH3 hash. Every byte of the file, hole included, feeds it in file
	// order.
	XXH3_64bits_reset(Hasher);
	// A hole leaves the disk sparse, so tests reach offsets past 2 GiB without writing them.
	const int64 Hole = GNextSidecarHoleBytes.exchange(0);
	if (Hole > 0)
	{
		// Seeking a new file past its end leaves zeros, so they are hashed to keep the digest
		// equal to the file's bytes. Size starts at the hole, so with a 3 GiB hole the first
		// Append returns 3221225472.
		if (!Handle->Seek(Hole))
		{
			Fail(OutError);
			return false;
		}
		HashZeros(Hole);
		Size = Hole;
	}
	return true;
}

void FPackageSidecarWriter::HashZeros(int64 Count)
{
	// A 64 KiB zero buffer fed repeatedly. For example, a Count of 150000 hashes chunks of 65536,
	// 65536 and 18928.
	static const uint8 Zeros[1 << 16] = {};
	while (Count > 0)
	{
		const int64 Chunk = std::min<int64>(Count, sizeof(Zeros));
		XXH3_64bits_update(Hasher, Zeros, static_cast<size_t>(Chunk));
		Count -= Chunk;
	}
}

int64 FPackageSidecarWriter::Append(const void* Bytes, int64 Count, FString& OutError)
{
	check(!bClosed && Count >= 0);
	if (bFailed)
	{
		OutError = Error;
		return INDEX_NONE;
	}
	// Only the first Append opens the file. If Open fails, bFailed is set, so later calls return
	// the error without retrying.
	if (!Handle && !Open(OutError))
	{
		return INDEX_NONE;
	}
	if (!Handle->Write(static_cast<const uint8*>(Bytes), Count))
	{
		Fail(OutError);
		return INDEX_NONE;
	}
	// The hash is updated only after a successful write. The offset is Size before the add, so
	// payloads of 10 and 20 bytes get offsets 0 and 10.
	XXH3_64bits_update(Hasher, Bytes, static_cast<size_t>(Count));
	const int64 Offset = Size;
	Size += Count;
	return Offset;
}

bool FPackageSidecarWriter::Finish(FString& OutSidecarFilename, FString& OutError)
{
	using namespace UE::CoreUObject::Private;
	// Callable only after a successful Append (see HasPayloads) and before any failure.
	check(Handle && !bFailed);
	// On the disk before the package that names it is committed.
	const bool bFlushed = Handle->Flush(true);
	// Size is only read after a successful flush, so it reflects what reached the disk.
	const int64 SizeOnDisk = bFlushed ? Handle->Size() : int64(-1);
	if (!bFlushed)
	{
		Fail(OutError);
	}
	else if (SizeOnDisk != Size)
	{
		// A short file is reported with both counts, for example "holds 100 bytes of 120".
		OutError = FString::Printf(TEXT("cannot write %s: it holds %lld bytes of %lld"), *TemporaryFilename, SizeOnDisk, Size);
	}
	const bool bWhole = bFlushed && SizeOnDisk == Size;
	// The handle closes on every path. bClosed keeps HasPayloads true and makes any later Append
	// hit the check.
	Handle.Reset();
	bClosed = true;
	if (!bWhole)
	{
		return false;
	}
	// Versions before named sidecars keep the fixed "<Name>.ubulk" and skip the digest.
	if (PackageFileVersion < FirstPackageFileVersionWithNamedSidecar)
	{
		OutSidecarFilename = LegacySidecarFilenameOf(PackageFilename);
		return true;
	}
	const uint64 Digest = XXH3_64bits_digest(Hasher);
	// For a package at /Game/Maps/Level.umap with digest 0x1a2b, the result is
	// /Game/Maps/Level.0000000000001a2b.ubulk, since %016llx zero-pads to 16 hex digits.
	OutSidecarFilename = FPaths::GetPath(PackageFilename) / FString::Printf(TEXT("%s.%016llx.ubulk"), *FPaths::GetBaseFilename(PackageFilename), static_cast<unsigned long long>(Digest));
	return true;
}
