/*
 * Saves a package as a package file plus, when payloads were written, a sidecar, and commits both
 * from temporaries. SavePackageWithLayout gathers the package's objects that are not transient,
 * class defaults or garbage, and refuses an empty set. It calls PreSave except for the legacy
 * layout, then hands off to WritePackageFiles. That function serializes each export through
 * FLinkerSaveArchive, which turns names and object references into summary table indices, while
 * payloads stream to the FPackageSidecarWriter given to the linker. It then finishes the sidecar
 * to learn its name, composes header plus export data, and commits the pair. The test entry points
 * take the same path with older layouts.
 */
#include "HAL/FileManager.h"
#include "HAL/TemporaryFiles.h"
#include "PackageFileCommit.h"
#include "PackageFormat.h"
#include "PackageSidecarWriter.h"
#include "Serialization/LargeMemoryWriter.h"
#include "Templates/UniquePtr.h"
#include "Tests/PackageTestControl.h"
#include "UObject/Linker.h"
#include "UObject/Package.h"
#include "UObject/UObjectGlobals.h"

DEFINE_LOG_CATEGORY_STATIC(LogSavePackage, Log, All)

namespace
{
	using namespace UE::CoreUObject::Private;

	/**
	 * Writes one export's data, turning names and object references into table indices. Its memory is
	 * addressed in 64 bits, so an export that outgrows a package fails the save instead of the process.
	 */
	class FLinkerSaveArchive final : public FLargeMemoryWriter
	{
	public:
		// Starts with no preallocated memory and is marked persistent.
		FLinkerSaveArchive(FLinker& InLinker, FPackageSummary& InSummary, const TMap<UObject*, int32>& InExportIndices)
			: FLargeMemoryWriter(0, true), Linker(InLinker), Summary(InSummary), ExportIndices(InExportIndices)
		{
		}

		using FLargeMemoryWriter::operator<<;
		virtual FArchive& operator<<(FName& Value) override
		{
			// None is stored as the empty string. Each string is added to Summary.Names once per
			// archive, and its index is cached here.
			const FString Text = Value.IsNone() ? FString() : Value.ToString();
			int32* Found = NameIndices.Find(Text);
			int32 Index = Found ? *Found : NameIndices.Add(Text, Summary.Names.Add(Text));
			return *this << Index;
		}
		virtual FArchive& operator<<(UObject*& Value) override
		{
			int32 Index = 0;
			if (Value)
			{
				const int32* Export = ExportIndices.Find(Value);
				// 0 is null, an export is its position+1, and an import is -(its index+1). So
				// export 0 writes 1 and import 2 writes -3.
				Index = Export ? *Export + 1 : -(ImportIndexOf(Value) + 1);
			}
			return *this << Index;
		}
		virtual FLinker* GetLinker() override { return &Linker; }
		virtual FString GetArchiveName() const override { return Linker.GetFilename(); }

	private:
		int32 ImportIndexOf(UObject* Object)
		{
			const FString Path = Object->GetPathName();
			// Imports are matched by exact, case-sensitive path. A miss appends a new import
			// recording the object's class path.
			for (int32 Index = 0; Index < Summary.Imports.Num(); ++Index)
			{
				if (Summary.Imports[Index].ObjectPath.Equals(Path, ESearchCase::CaseSensitive))
				{
					return Index;
				}
			}
			return Summary.Imports.Add({Object->GetClass()->GetPathName(), Path});
		}

		FLinker& Linker;
		FPackageSummary& Summary;
		const TMap<UObject*, int32>& ExportIndices;
		TMap<FString, int32> NameIndices;
	};

	enum class ESaveLayout
	{
		Current,
		/** As builds before custom versions: reflected properties only, no custom versions. */
		LegacyInline,
		/** As builds before XXH3: package format version 1, sidecar payloads checked with FNV-1a. */
		FnvPayloadHashes,
		/** As builds before named sidecars: package format version 2, payloads in "<Name>.ubulk". */
		UnnamedSidecar,
	};

	int32 FileVersionOf(ESaveLayout Layout)
	{
		switch (Layout)
		{
		case ESaveLayout::Current:
			return PackageFileVersion;
		case ESaveLayout::UnnamedSidecar:
			// One below the first named-sidecar version, so Finish keeps the fixed "<Name>.ubulk".
			return FirstPackageFileVersionWithNamedSidecar - 1;
		case ESaveLayout::LegacyInline:
		case ESaveLayout::FnvPayloadHashes:
			// Both come from builds that wrote version 1.
			return 1;
		}
		// Reached only for a value outside the enum.
		return PackageFileVersion;
	}

	TArray<UObject*> GatherExports(UPackage* Package)
	{
		TArray<UObject*> Exports;
		GetObjectsWithOuter(Package, Exports, true);
		// Transient objects, class default objects and garbage are not saved.
		Exports.RemoveAll([](UObject* Object) { return Object->HasAnyFlags(RF_Transient | RF_ClassDefaultObject) || Object->IsGarbage(); });
		return Exports;
	}

	bool SerializeExports(UPackage* Package, const TArray<UObject*>& Exports, ESaveLayout Layout, FLinker& Linker, FPackageSummary& Summary,
		TArray<TArray<uint8>>& OutExportData, FString& OutError)
	{
		TMap<UObject*, int32> ExportIndices;
		for (int32 Index = 0; Index < Exports.Num(); ++Index)
		{
			// Maps each export to its position, for reference indices and for outer indices.
			ExportIndices.Add(Exports[Index], Index);
		}
		int64 PackageBytes = 0;
		for (UObject* Export : Exports)
		{
			// A fresh archive per export keeps each export's bytes separate, while all of them
			// share the linker and the summary tables.
			FLinkerSaveArchive Ar(Linker, Summary, ExportIndices);
			if (Layout == ESaveLayout::LegacyInline)
			{
				// The qualified call skips class overrides and writes only the base UObject
				// serialization.
				Export->UObject::Serialize(Ar);
			}
			else
			{
				Export->Serialize(Ar);
				// Custom versions used by any export are merged into the summary.
				for (const FCustomVersion& Version : Ar.GetCustomVersions().GetAllVersions())
				{
					Summary.CustomVersions.SetVersion(Version.Key, Version.Version, Version.FriendlyName);
				}
			}
			if (Ar.IsError())
			{
				OutError = FString::Printf(TEXT("%s could not be written"), *Export->GetFullName());
				if (!Linker.GetSaveError().IsEmpty())
				{
					OutError += TEXT(": ") + Linker.GetSaveError();
				}
				return false;
			}
			PackageBytes += Ar.TotalSize();
			// The running total lets the save stop at the export that pushes the package past the
			// limit, before its bytes are copied.
			if (PackageBytes > MaxPackageFileBytes)
			{
				OutError = FString::Printf(TEXT("%s takes %lld bytes, which with the rest of the package pass the %lld a package file holds"),
					*Export->GetFullName(), Ar.TotalSize(), MaxPackageFileBytes);
				return false;
			}
			OutExportData.Emplace(Ar.GetData(), static_cast<int32>(Ar.TotalSize()));
			FPackageExport& Entry = Summary.Exports.AddDefaulted_GetRef();
			Entry.ClassPath = Export->GetClass()->GetPathName();
			Entry.ObjectName = Export->GetName();
			const int32* OuterIndex = ExportIndices.Find(Export->GetOuter());
			// Entries owned by the package, and entries whose outer is not an export, get 0.
			// Otherwise the outer's position+1 is stored.
			Entry.OuterIndex = Export->GetOuter() == Package ? 0 : (OuterIndex ? *OuterIndex + 1 : 0);
			// Only the flags in SavedExportObjectFlags are kept.
			Entry.ObjectFlags = Export->GetFlags() & SavedExportObjectFlags;
		}
		return true;
	}

	/** The package file: the header, then every export's data; false with OutError when it would pass MaxPackageFileBytes. */
	bool ComposePackageFile(FPackageSummary& Summary, const TArray<TArray<uint8>>& ExportData, TArray<uint8>& OutFile, FString& OutError)
	{
		// The summary's size does not depend on the offsets, so write it once to learn its size.
		TArray<uint8> Header;
		FString Ignored;
		{
			FMemoryWriter Sizing(Header);
			// For example, a 200-byte header with exports of 50 and 30 bytes gives offsets 200 and
			// 250 and an 280-byte file.
			SerializeSummary(Sizing, Summary, Ignored);
		}
		int64 Offset = Header.Num();
		for (int32 Index = 0; Index < ExportData.Num(); ++Index)
		{
			Summary.Exports[Index].SerialOffset = Offset;
			Summary.Exports[Index].SerialSize = ExportData[Index].Num();
			Offset += ExportData[Index].Num();
		}
		if (Offset > MaxPackageFileBytes)
		{
			OutError = FString::Printf(TEXT("the package file would take %lld bytes, more than the %lld it holds"), Offset, MaxPackageFileBytes);
			return false;
		}
		// The second pass writes the header, now holding the offsets, from the start of OutFile,
		// followed by the exports' data.
		OutFile.Reset();
		FMemoryWriter Writer(OutFile);
		SerializeSummary(Writer, Summary, Ignored);
		for (const TArray<uint8>& Bytes : ExportData)
		{
			OutFile.Append(Bytes);
		}
		return true;
	}

	/**
	 * Writes the exports' data and the sidecar to temporaries and commits them as a pair. On failure
	 * the temporaries are gone and the old files untouched; on success the payloads read from the new sidecar.
	 */
	bool WritePackageFiles(UPackage* Package, const FString& File, const TArray<UObject*>& Exports, ESaveLayout Layout, FString& OutError)
	{
		FLinker Linker(Package, File);
		FPackageSummary Summary;
		Summary.FileVersion = FileVersionOf(Layout);
		Linker.SetPackageFileVersion(Summary.FileVersion);
		Summary.PackageName = Package->GetName();
		// Given the same version as the summary, so Finish picks the matching sidecar name.
		FPackageSidecarWriter SidecarWriter(File, Summary.FileVersion);
		Linker.SetSidecarWriter(&SidecarWriter);
		TArray<TArray<uint8>> ExportData;
		FPackageFilesToCommit Files;
		Files.PackageFilename = File;
		if (!SerializeExports(Package, Exports, Layout, Linker, Summary, ExportData, OutError))
		{
			return false;
		}
		// With no payloads there is no sidecar, and Files.SidecarFilename stays empty.
		if (SidecarWriter.HasPayloads())
		{
			if (!SidecarWriter.Finish(Files.SidecarFilename, OutError))
			{
				return false;
			}
			Files.SidecarTemporary = SidecarWriter.GetTemporaryFilename();
			if (Summary.FileVersion >= FirstPackageFileVersionWithNamedSidecar)
			{
				// Finish must come before ComposePackageFile, because named-sidecar versions store
				// the hashed name in the header.
				Summary.SidecarName = FPaths::GetCleanFilename(Files.SidecarFilename);
			}
		}
		TArray<uint8> PackageFile;
		if (!ComposePackageFile(Summary, ExportData, PackageFile, OutError))
		{
			return false;
		}
		Files.PackageTemporary = UE::FileManager::WriteTemporaryFile(File, PackageFile, OutError);
		// An empty name means the write failed, with OutError already set.
		if (Files.PackageTemporary.IsEmpty())
		{
			return false;
		}
		if (!CommitPackageFiles(Files, OutError))
		{
			// Only the package temporary is removed here. The sidecar temporary goes with
			// SidecarWriter's destructor, since KeepTemporary was never called.
			IFileManager::Get().Delete(*Files.PackageTemporary, false, true, true);
			UE::FileManager::RemoveTemporaryInProgress(Files.PackageTemporary);
			return false;
		}
		UE::FileManager::RemoveTemporaryInProgress(Files.PackageTemporary);
		// After the commit the writer must no longer delete the sidecar.
		SidecarWriter.KeepTemporary();
		// The saved payloads now refer to the committed sidecar's name.
		Linker.CommitSavedPayloads(Files.SidecarFilename);
		return true;
	}

	bool SavePackageWithLayout(UPackage* Package, const TCHAR* Filename, ESaveLayout Layout, FOutputDevice* ErrorDevice)
	{
		check(Package);
		const FString File = FPaths::ConvertRelativePathToFull(FString(Filename));
		const TArray<UObject*> Exports = GatherExports(Package);
		FString Error;
		bool bSaved = true;
		if (Exports.IsEmpty())
		{
			// A package whose objects are gone (a closed map, say) would replace a good file with an empty one.
			Error = TEXT("the package holds no objects to save; the file on disk is left as it was");
			bSaved = false;
		}
		else if (!IFileManager::Get().MakeDirectory(*FPaths::GetPath(File), true))
		{
			Error = FString::Printf(TEXT("cannot make the folder %s"), *FPaths::GetPath(File));
			bSaved = false;
		}
		// PreSave is skipped for the legacy layout and after an earlier failure.
		if (bSaved && Layout != ESaveLayout::LegacyInline)
		{
			for (UObject* Export : Exports)
			{
				Export->PreSave(FObjectPreSaveContext(File));
			}
		}
		// WritePackageFiles runs only when nothing above failed.
		bSaved = bSaved && WritePackageFiles(Package, File, Exports, Layout, Error);
		if (!bSaved)
		{
			UE_LOG(LogSavePackage, Error, TEXT("Save of %s to %s failed: %s"), *Package->GetName(), *File, *Error);
			if (ErrorDevice)
			{
				ErrorDevice->Log(ELogVerbosity::Error, Error);
			}
			return false;
		}
		// The loaded path and dirty flag change only after a successful commit.
		Package->SetLoadedPath(File);
		Package->SetDirtyFlag(false);
		return true;
	}
}

bool UPackage::SavePackage(UPackage* InOuter, UObject* InAsset, const TCHAR* Filename, FSavePackageArgs& SaveArgs)
{
	(void)InAsset;
	// InAsset is unused, and of SaveArgs only its Error device is read.
	return SavePackageWithLayout(InOuter, Filename, ESaveLayout::Current, SaveArgs.Error);
}

bool FPackageTestControl::SaveLegacyInlinePackage(UPackage* Package, const TCHAR* Filename)
{
	return SavePackageWithLayout(Package, Filename, ESaveLayout::LegacyInline, nullptr);
}

bool FPackageTestControl::SaveFnvHashedPackage(UPackage* Package, const TCHAR* Filename)
{
	return SavePackageWithLayout(Package, Filename, ESaveLayout::FnvPayloadHashes, nullptr);
}

bool FPackageTestControl::SaveUnnamedSidecarPackage(UPackage* Package, const TCHAR* Filename)
{
	return SavePackageWithLayout(Package, Filename, ESaveLayout::UnnamedSidecar, nullptr);
}

void FPackageTestControl::SetSidecarHoleForNextSave(int64 Bytes)
{
	// Sets the hole for the next sidecar opened.
	SetNextSidecarHoleBytes(Bytes);
}
