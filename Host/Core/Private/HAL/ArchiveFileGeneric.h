#pragma once

#include "CoreTypes.h"
#include "Containers/Array.h"
#include "Containers/UnrealString.h"
#include "GenericPlatform/GenericPlatformFile.h"
#include "Serialization/Archive.h"
#include "Templates/UniquePtr.h"

/**
 * Reads a file through a buffer. A read past the end sets the error, logs it and yields zeros; so
 * does a seek outside the file.
 */
class FArchiveFileReaderGeneric final : public FArchive
{
public:
	/** Takes ownership of InHandle; InSize is the file's length when opened. */
	FArchiveFileReaderGeneric(IFileHandle* InHandle, const TCHAR* InFilename, int64 InSize);

	//~ Begin FArchive Interface
	virtual void Serialize(void* Data, int64 Num) override;
	virtual int64 Tell() override { return Pos; }
	virtual int64 TotalSize() override { return Size; }
	virtual void Seek(int64 InPos) override;
	virtual bool Close() override;
	virtual FString GetArchiveName() const override { return Filename; }
	//~ End FArchive Interface

private:
	bool FillBuffer();

	TUniquePtr<IFileHandle> Handle;
	FString Filename;
	int64 Size;
	int64 Pos = 0;
	/** File offset of Buffer[0]. */
	int64 BufferBase = 0;
	TArray<uint8> Buffer;
};

/** Writes a file through a buffer; a failed write sets the error and logs it. Deleting it closes the file. */
class FArchiveFileWriterGeneric final : public FArchive
{
public:
	/** Takes ownership of InHandle; InPos is where writing starts (the end of the file when appending). */
	FArchiveFileWriterGeneric(IFileHandle* InHandle, const TCHAR* InFilename, int64 InPos);
	virtual ~FArchiveFileWriterGeneric() override;

	//~ Begin FArchive Interface
	virtual void Serialize(void* Data, int64 Num) override;
	virtual int64 Tell() override { return Pos; }
	virtual int64 TotalSize() override;
	virtual void Seek(int64 InPos) override;
	virtual void Flush() override;
	virtual bool Close() override;
	virtual FString GetArchiveName() const override { return Filename; }
	//~ End FArchive Interface

private:
	bool FlushBuffer();
	/** Sets the error and logs it with the system's reason, read at once before anything else can change it. */
	void LogWriteError();

	TUniquePtr<IFileHandle> Handle;
	FString Filename;
	int64 Pos;
	TArray<uint8> Buffer;
};
