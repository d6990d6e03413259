#include "HAL/FileManager.h"
#include "PackageFormat.h"
#include "Templates/UniquePtr.h"
#include "Tests/PackageTestControl.h"
#include "UObject/Linker.h"
#include "UObject/Package.h"
#include "UObject/UObjectGlobals.h"

DEFINE_LOG_CATEGORY_STATIC(LogSavePackage, Log, All)

namespace
{
	using namespace UE::CoreUObject::Private;

	/** Writes one export's data, turning names and object references into table indices. */
	class FLinkerSaveArchive final : public FMemoryWriter
	{
	public:
		FLinkerSaveArchive(TArray<uint8>& InBytes, FLinker& InLinker, FPackageSummary& InSummary, const TMap<UObject*, int32>& InExportIndices)
			: FMemoryWriter(InBytes, true), Linker(InLinker), Summary(InSummary), ExportIndices(InExportIndices)
		{
		}

		using FMemoryWriter::operator<<;
		virtual FArchive& operator<<(FName& Value) override
		{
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
	};

	TArray<UObject*> GatherExports(UPackage* Package)
	{
		TArray<UObject*> Exports;
		GetObjectsWithOuter(Package, Exports, true);
		Exports.RemoveAll([](UObject* Object) { return Object->HasAnyFlags(RF_Transient | RF_ClassDefaultObject) || Object->IsGarbage(); });
		return Exports;
	}

	/** Writes Bytes to Filename through a temporary file, so a failed save leaves the old file. */
	bool WriteFileReplacing(const FString& Filename, const TArray<uint8>& Bytes, FString& OutError)
	{
		const FString Temporary = Filename + TEXT(".tmp");
		{
			TUniquePtr<FArchive> Writer(IFileManager::Get().CreateFileWriter(*Temporary));
			if (!Writer)
			{
				OutError = FString::Printf(TEXT("cannot write %s"), *Temporary);
				return false;
			}
			Writer->Serialize(const_cast<uint8*>(Bytes.GetData()), Bytes.Num());
			if (!Writer->Close())
			{
				OutError = FString::Printf(TEXT("cannot write %s"), *Temporary);
				IFileManager::Get().Delete(*Temporary);
				return false;
			}
		}
		if (!IFileManager::Get().Move(*Filename, *Temporary, true, true))
		{
			OutError = FString::Printf(TEXT("cannot replace %s"), *Filename);
			IFileManager::Get().Delete(*Temporary);
			return false;
		}
		return true;
	}

	bool SerializeExports(UPackage* Package, const TArray<UObject*>& Exports, ESaveLayout Layout, FLinker& Linker, FPackageSummary& Summary,
		TArray<TArray<uint8>>& OutExportData, FString& OutError)
	{
		TMap<UObject*, int32> ExportIndices;
		for (int32 Index = 0; Index < Exports.Num(); ++Index)
		{
			ExportIndices.Add(Exports[Index], Index);
		}
		for (UObject* Export : Exports)
		{
			TArray<uint8>& Bytes = OutExportData.AddDefaulted_GetRef();
			FLinkerSaveArchive Ar(Bytes, Linker, Summary, ExportIndices);
			if (Layout == ESaveLayout::LegacyInline)
			{
				Export->UObject::Serialize(Ar);
			}
			else
			{
				Export->Serialize(Ar);
				for (const FCustomVersion& Version : Ar.GetCustomVersions().GetAllVersions())
				{
					Summary.CustomVersions.SetVersion(Version.Key, Version.Version, Version.FriendlyName);
				}
			}
			if (Ar.IsError())
			{
				OutError = FString::Printf(TEXT("%s could not be written"), *Export->GetFullName());
				return false;
			}
			FPackageExport& Entry = Summary.Exports.AddDefaulted_GetRef();
			Entry.ClassPath = Export->GetClass()->GetPathName();
			Entry.ObjectName = Export->GetName();
			const int32* OuterIndex = ExportIndices.Find(Export->GetOuter());
			Entry.OuterIndex = Export->GetOuter() == Package ? 0 : (OuterIndex ? *OuterIndex + 1 : 0);
			Entry.ObjectFlags = Export->GetFlags() & (RF_Public | RF_Standalone | RF_Transactional);
		}
		return true;
	}

	TArray<uint8> ComposePackageFile(FPackageSummary& Summary, const TArray<TArray<uint8>>& ExportData)
	{
		// The summary's size does not depend on the offsets, so write it once to learn its size.
		TArray<uint8> Header;
		FString Ignored;
		{
			FMemoryWriter Sizing(Header);
			SerializeSummary(Sizing, Summary, Ignored);
		}
		int64 Offset = Header.Num();
		for (int32 Index = 0; Index < ExportData.Num(); ++Index)
		{
			Summary.Exports[Index].SerialOffset = Offset;
			Summary.Exports[Index].SerialSize = ExportData[Index].Num();
			Offset += ExportData[Index].Num();
		}
		TArray<uint8> File;
		FMemoryWriter Writer(File);
		SerializeSummary(Writer, Summary, Ignored);
		for (const TArray<uint8>& Bytes : ExportData)
		{
			File.Append(Bytes);
		}
		return File;
	}

	bool SavePackageWithLayout(UPackage* Package, const TCHAR* Filename, ESaveLayout Layout, FOutputDevice* ErrorDevice)
	{
		check(Package);
		const FString File = FPaths::ConvertRelativePathToFull(FString(Filename));
		const TArray<UObject*> Exports = GatherExports(Package);
		if (Layout != ESaveLayout::LegacyInline)
		{
			for (UObject* Export : Exports)
			{
				Export->PreSave(FObjectPreSaveContext(File));
			}
		}
		FLinker Linker(Package, File);
		FPackageSummary Summary;
		// Both older layouts come from builds that wrote version 1.
		if (Layout != ESaveLayout::Current)
		{
			Summary.FileVersion = 1;
			Linker.SetPackageFileVersion(1);
		}
		Summary.PackageName = Package->GetName();
		TArray<TArray<uint8>> ExportData;
		FString Error;
		bool bSaved = SerializeExports(Package, Exports, Layout, Linker, Summary, ExportData, Error);
		bSaved = bSaved && WriteFileReplacing(File, ComposePackageFile(Summary, ExportData), Error);
		if (bSaved && !Linker.GetSidecarBytes().IsEmpty())
		{
			bSaved = WriteFileReplacing(Linker.GetSidecarFilename(), Linker.GetSidecarBytes(), Error);
		}
		else if (bSaved)
		{
			IFileManager::Get().Delete(*Linker.GetSidecarFilename(), false, true, true);
		}
		if (!bSaved)
		{
			UE_LOG(LogSavePackage, Error, TEXT("Save of %s to %s failed: %s"), *Package->GetName(), *File, *Error);
			if (ErrorDevice)
			{
				ErrorDevice->Log(ELogVerbosity::Error, Error);
			}
			return false;
		}
		Package->SetLoadedPath(File);
		Package->SetDirtyFlag(false);
		return true;
	}
}

bool UPackage::SavePackage(UPackage* InOuter, UObject* InAsset, const TCHAR* Filename, FSavePackageArgs& SaveArgs)
{
	(void)InAsset;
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
