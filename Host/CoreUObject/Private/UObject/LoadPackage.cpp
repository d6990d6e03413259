/*
 * Loads a package file into memory. LoadPackage resolves a package name or file name, and
 * LoadPackageFile reads the whole file, parses its summary and creates one object per export. Each
 * export's byte range is then serialized through FLinkerLoadArchive, which maps stored indices
 * back to names, exports and resolved imports. PostLoad runs only after every export has been
 * read. On failure, the partly made package is renamed and marked garbage so a later attempt
 * starts clean.
 */
#include "HAL/FileManager.h"
#include "Misc/FileHelper.h"
#include "Misc/PackageName.h"
#include "PackageFormat.h"
#include "Tests/PackageTestControl.h"
#include "UObject/Linker.h"
#include "UObject/Package.h"
#include "UObject/UObjectGlobals.h"

DEFINE_LOG_CATEGORY_STATIC(LogLinker, Log, All)

int64 GetNumBulkDataSidecarReads();

namespace
{
	using namespace UE::CoreUObject::Private;

	/** Reads one export's data, turning table indices back into names and objects. */
	class FLinkerLoadArchive final : public FMemoryReader
	{
	public:
		FLinkerLoadArchive(const TArray<uint8>& InBytes, FLinker& InLinker, const FPackageSummary& InSummary, const TArray<UObject*>& InExports,
			const TArray<UObject*>& InImports)
			: FMemoryReader(InBytes, true), Linker(InLinker), Summary(InSummary), Exports(InExports), Imports(InImports)
		{
			SetCustomVersions(Summary.CustomVersions);
		}

		using FMemoryReader::operator<<;
		// Names are stored as int32 indices into the summary's name table. An out-of-range index
		// sets the archive error and yields a None name, which SerializeExports then reports as
		// damaged data.
		virtual FArchive& operator<<(FName& Value) override
		{
			int32 Index = 0;
			*this << Index;
			if (!Summary.Names.IsValidIndex(Index))
			{
				SetError();
				Value = FName();
				return *this;
			}
			Value = FName(*Summary.Names[Index]);
			return *this;
		}
		// Positive indices are 1-based exports, negative ones are 1-based imports, and zero is
		// null. For example, 2 gives Exports[1] and -3 gives Imports[2], while -4 with only three
		// imports sets an error and leaves null.
		virtual FArchive& operator<<(UObject*& Value) override
		{
			int32 Index = 0;
			*this << Index;
			Value = nullptr;
			// Compared on the negative side: negating the file's INT_MIN would overflow.
			if (Index > 0 && Index <= Exports.Num())
			{
				Value = Exports[Index - 1];
			}
			else if (Index < 0 && Index >= -Imports.Num())
			{
				Value = Imports[-(Index + 1)];
			}
			else if (Index != 0)
			{
				SetError();
			}
			return *this;
		}
		virtual FLinker* GetLinker() override { return &Linker; }
		virtual FString GetArchiveName() const override { return Linker.GetFilename(); }

	private:
		FLinker& Linker;
		const FPackageSummary& Summary;
		const TArray<UObject*>& Exports;
		const TArray<UObject*>& Imports;
	};

	bool IsPackageFilename(const FString& NameOrFilename)
	{
		return NameOrFilename.EndsWith(FPackageName::GetAssetPackageExtension()) || NameOrFilename.EndsWith(FPackageName::GetMapPackageExtension());
	}

	/** A file name as given, or the file of a long package name: its map when one exists on disk, else its asset. */
	bool ResolveFilename(const FString& NameOrFilename, FString& OutFilename)
	{
		// Names ending in the asset or map extension are taken as file paths and made absolute,
		// without checking that the file exists.
		if (IsPackageFilename(NameOrFilename))
		{
			OutFilename = FPaths::ConvertRelativePathToFull(NameOrFilename);
			return true;
		}
		if (FPackageName::DoesPackageExist(NameOrFilename, &OutFilename))
		{
			return true;
		}
		// Falls back to the asset file name even when no such file exists; the read in
		// LoadPackageFile then reports the failure.
		return FPackageName::TryConvertLongPackageNameToFilename(NameOrFilename, OutFilename, FPackageName::GetAssetPackageExtension());
	}

	TArray<UObject*> ResolveImports(const FPackageSummary& Summary)
	{
		TArray<UObject*> Imports;
		for (const FPackageImport& Import : Summary.Imports)
		{
			UObject* Object = StaticFindObject(nullptr, nullptr, *Import.ObjectPath);
			// Paths under /Script/ are only searched for in memory, never loaded from disk.
			if (!Object && !Import.ObjectPath.StartsWith(TEXT("/Script/")))
			{
				Object = StaticLoadObject(nullptr, nullptr, *Import.ObjectPath);
			}
			if (!Object)
			{
				UE_LOG(LogLinker, Warning, TEXT("%s: cannot find %s; the reference is left empty"), *Summary.PackageName, *Import.ObjectPath);
			}
			// A missing import is still added as null, so the file's import indices keep pointing
			// at the right entries.
			Imports.Add(Object);
		}
		return Imports;
	}

	/**
	 * Whether an export may be made of Class: an abstract class has no objects, a package is no
	 * package's export and reflection types are made by code, never loaded.
	 */
	bool CanLoadObjectsOf(const UClass& Class)
	{
		return Class.ClassConstructor && !Class.HasAnyClassFlags(CLASS_Abstract) && !Class.IsChildOf(UPackage::StaticClass())
			&& !Class.IsChildOf(UStruct::StaticClass());
	}

	/**
	 * The flags an export takes from the file: those a save writes. Others (default object, being
	 * destroyed, rooted) describe an object's life in memory, and a file that sets them lies.
	 */
	EObjectFlags GetLoadedExportFlags(const FPackageExport& Export)
	{
		// Only bits in SavedExportObjectFlags survive. RF_WasLoaded and RF_NeedPostLoad are always
		// added, the latter so that ConditionalPostLoad runs PostLoad once.
		return static_cast<EObjectFlags>((Export.ObjectFlags & SavedExportObjectFlags) | RF_WasLoaded | RF_NeedPostLoad);
	}

	bool CreateExports(UPackage* Package, const FPackageSummary& Summary, TArray<UObject*>& OutExports, FString& OutError)
	{
		for (const FPackageExport& Export : Summary.Exports)
		{
			UClass* Class = FindObject<UClass>(nullptr, Export.ClassPath);
			if (!Class)
			{
				OutError = FString::Printf(TEXT("class %s of %s is not loaded"), *Export.ClassPath, *Export.ObjectName);
				return false;
			}
			if (!CanLoadObjectsOf(*Class))
			{
				OutError = FString::Printf(TEXT("%s is of class %s, of which a package cannot hold objects"), *Export.ObjectName, *Export.ClassPath);
				return false;
			}
			// An outer may only be the package (0) or an export earlier in the table, so outers
			// are created before their inners. For example, the third export may name outer 1 or
			// 2, but 3 is rejected.
			if (Export.OuterIndex < 0 || Export.OuterIndex > OutExports.Num())
			{
				OutError = FString::Printf(TEXT("the outer of %s is damaged"), *Export.ObjectName);
				return false;
			}
			UObject* Outer = Export.OuterIndex == 0 ? Package : OutExports[Export.OuterIndex - 1];
			if (UObject* Existing = StaticFindObjectFast(nullptr, Outer, FName(*Export.ObjectName)))
			{
				// A subobject the outer's constructor made (a default component) takes the saved state.
				if (Outer != Package && Existing->GetClass() == Class)
				{
					Existing->SetFlags(GetLoadedExportFlags(Export));
					OutExports.Add(Existing);
					continue;
				}
				OutError = FString::Printf(TEXT("%s already exists in memory"), *Export.ObjectName);
				return false;
			}
			OutExports.Add(NewObject<UObject>(Outer, Class, FName(*Export.ObjectName),
				GetLoadedExportFlags(Export)));
		}
		return true;
	}

	bool SerializeExports(const TArray<uint8>& FileBytes, FLinker& Linker, const FPackageSummary& Summary, const TArray<UObject*>& Exports,
		FString& OutError)
	{
		// Imports are resolved once per package, which may load other packages.
		const TArray<UObject*> Imports = ResolveImports(Summary);
		for (int32 Index = 0; Index < Exports.Num(); ++Index)
		{
			const FPackageExport& Entry = Summary.Exports[Index];
			// Compared without adding the two, which the file may set near the int64 limit.
			if (Entry.SerialOffset < 0 || Entry.SerialSize < 0 || Entry.SerialOffset > FileBytes.Num() || Entry.SerialSize > FileBytes.Num() - Entry.SerialOffset)
			{
				OutError = FString::Printf(TEXT("the data of %s lies outside the file"), *Entry.ObjectName);
				return false;
			}
			// SerialSize fits int32 here because the check above bounds it by the file length. The
			// slice is copied, so the archive sees only this export's bytes.
			const TArray<uint8> Bytes(FileBytes.GetData() + Entry.SerialOffset, static_cast<int32>(Entry.SerialSize));
			FLinkerLoadArchive Ar(Bytes, Linker, Summary, Exports, Imports);
			Exports[Index]->Serialize(Ar);
			// The data must be consumed exactly; leftover bytes count as damage, just like a read
			// error.
			if (Ar.IsError() || !Ar.AtEnd())
			{
				OutError = FString::Printf(TEXT("the data of %s is damaged"), *Entry.ObjectName);
				return false;
			}
		}
		return true;
	}

	/** Moves a failed load's objects out of the way (a retry may make them again) and leaves them to the collector. */
	void DiscardExports(const TArray<UObject*>& Exports, UPackage* Package)
	{
		// The new unique name frees the package's own name, so a retry's CreatePackage makes a
		// fresh package instead of finding this one.
		const FString DiscardedName = MakeUniqueObjectName(nullptr, UPackage::StaticClass(), TEXT("DiscardedPackage")).ToString();
		Package->Rename(*DiscardedName, nullptr, REN_DoNotDirty);
		for (UObject* Export : Exports)
		{
			Export->MarkAsGarbage();
		}
		Package->MarkAsGarbage();
	}

	UPackage* LoadPackageFile(const FString& Filename, uint32 LoadFlags)
	{
		auto Fail = [&Filename, LoadFlags](const FString& Reason) -> UPackage* {
			if (!(LoadFlags & LOAD_NoWarn))
			{
				UE_LOG(LogLinker, Warning, TEXT("Failed to load package %s: %s"), *Filename, *Reason);
			}
			return nullptr;
		};
		TArray<uint8> FileBytes;
		if (!FFileHelper::LoadFileToArray(FileBytes, *Filename))
		{
			return Fail(TEXT("the file cannot be read"));
		}
		FPackageSummary Summary;
		FString Error;
		FMemoryReader HeaderReader(FileBytes);
		if (!SerializeSummary(HeaderReader, Summary, Error))
		{
			return Fail(Error);
		}
		// A package already in memory under the file's package name is returned as it is, without
		// reading further.
		if (UPackage* Existing = FindPackage(nullptr, *Summary.PackageName))
		{
			return Existing;
		}
		UPackage* Package = CreatePackage(*Summary.PackageName);
		FLinker Linker(Package, Filename);
		// The file's version and sidecar name come from its summary, replacing what the FLinker
		// constructor derived from the file name.
		Linker.SetPackageFileVersion(Summary.FileVersion);
		Linker.SetSidecarFilename(SidecarFilenameOf(Filename, Summary));
		TArray<UObject*> Exports;
		if (!CreateExports(Package, Summary, Exports, Error) || !SerializeExports(FileBytes, Linker, Summary, Exports, Error))
		{
			// Exports holds only the objects made before the failure; they and the package are
			// left to the next collection.
			DiscardExports(Exports, Package);
			return Fail(Error);
		}
		for (UObject* Export : Exports)
		{
			Export->ConditionalPostLoad();
		}
		Package->SetLoadedPath(Filename);
		Package->MarkAsFullyLoaded();
		// The package ends up not dirty, whatever its exports' creation or serialization marked.
		Package->SetDirtyFlag(false);
		return Package;
	}
}

UPackage* LoadPackage(UPackage* InOuter, const TCHAR* InLongPackageNameOrFilename, uint32 LoadFlags)
{
	// InOuter must be null or a top-level object.
	check(!InOuter || InOuter->GetOuter() == nullptr);
	const FString NameOrFilename(InLongPackageNameOrFilename);
	if (!IsPackageFilename(NameOrFilename))
	{
		// The quick return applies only to a package name that is already fully loaded. A file
		// name always goes through LoadPackageFile, which matches by the name stored in the file.
		if (UPackage* Existing = FindPackage(nullptr, *NameOrFilename); Existing && Existing->IsFullyLoaded())
		{
			return Existing;
		}
	}
	FString Filename;
	if (!ResolveFilename(NameOrFilename, Filename))
	{
		if (!(LoadFlags & LOAD_NoWarn))
		{
			UE_LOG(LogLinker, Warning, TEXT("Failed to load package %s: the name has no mounted root"), *NameOrFilename);
		}
		return nullptr;
	}
	return LoadPackageFile(Filename, LoadFlags);
}

UObject* StaticLoadObject(UClass* Class, UObject* InOuter, const TCHAR* Name, const TCHAR* Filename, uint32 LoadFlags)
{
	if (UObject* Found = StaticFindObject(Class, InOuter, Name))
	{
		return Found;
	}
	const FString Path(Name);
	// An explicit Filename is what LoadPackage loads; otherwise the package part of the object
	// path is used.
	const FString PackageName = Filename ? FString(Filename) : FPackageName::ObjectPathToPackageName(Path);
	if (!LoadPackage(nullptr, *PackageName, LoadFlags))
	{
		return nullptr;
	}
	// Null when the package loaded but holds no object at this path.
	return StaticFindObject(Class, InOuter, Name);
}

int64 FPackageTestControl::GetNumSidecarReads()
{
	return GetNumBulkDataSidecarReads();
}
