/*
 * Implements the import and bake commands, plus shared helpers that load a saved asset of a given
 * class, save an asset's package to disk and read a whole number. Each command parses its
 * arguments into a small struct twice: once in its Check function, before anything starts, and
 * again in its Run function. Run returns 2 when the arguments cannot be read and 1 for any later
 * failure. Import may first move an existing mesh of the same kind into the transient package,
 * then creates the package, imports through the FBX importer, registers the asset and saves it.
 * Bake loads a static mesh, checks that both packages can be saved, cooks the level into a
 * generated mesh and saves the generated package before the source's.
 */
#include "MeshAssets.h"

#include "CommandOptions.h"
#include "CommandPaths.h"
#include "CommandTable.h"
#include "AssetRegistry/AssetRegistryModule.h"
#include "Engine/SkeletalMesh.h"
#include "Engine/StaticMesh.h"
#include "FbxMeshImporter.h"
#include "Templates/Casts.h"
#include "HAL/FileManager.h"
#include "Misc/PackageName.h"
#include "Rendering/SkeletalMeshRenderData.h"
#include "SubdivCookBPF.h"
#include "UObject/Package.h"
#include "UObject/SavePackage.h"
#include "UObject/UObjectGlobals.h"

#include <cstdio>
#include <cstdlib>

namespace
{
	void PrintImportUsage()
	{
		PrintCommandUsage(TEXT("import"));
	}

	void PrintBakeUsage()
	{
		PrintCommandUsage(TEXT("bake"), "  --out names the generated mesh's package (the asset takes its last name), not a folder\n");
	}

	// ParseImportArgs sets both flags straight from the command line and refuses the arguments
	// unless exactly one of them is true.
	struct FImportArgs
	{
		FString File;
		FString PackageName;
		bool bSkeletal = false;
		bool bStatic = false;
		bool bReplace = false;
	};

	bool ParseImportArgs(const TArray<FString>& Args, FImportArgs& Out)
	{
		FCommandOptions Options;
		if (!Options.Parse("import", Args, {{TEXT("--asset"), true}, {TEXT("--skeletal"), false}, {TEXT("--static"), false}, {TEXT("--replace"), false}}, 2))
		{
			PrintImportUsage();
			return false;
		}
		const TArray<FString>& Words = Options.GetPositional();
		// An empty positional list counts as known here, so that a missing kind is reported by
		// RequirePositional below rather than as an unknown kind.
		const bool bKnownKind = Words.IsEmpty() || Words[0] == TEXT("fbx");
		if (!bKnownKind)
		{
			Options.Refuse(FString::Printf(TEXT("unknown source kind '%s' (fbx)"), *Words[0]));
		}
		// The chain stops at its first failure, so only one missing argument is reported before
		// usage is printed; an unknown kind has already been refused above.
		if (!bKnownKind || !Options.RequirePositional(1, TEXT("the kind of file (fbx)")) || !Options.RequirePositional(2, TEXT("<file>"))
			|| !Options.Require(TEXT("--asset")))
		{
			PrintImportUsage();
			return false;
		}
		// Index 1 is the second word, the file after the kind.
		if (!Options.ReadPositionalUserPath(1, TEXT("<file>"), Out.File))
		{
			return false;
		}
		Out.PackageName = *Options.Find(TEXT("--asset"));
		Out.bSkeletal = Options.Has(TEXT("--skeletal"));
		Out.bStatic = Options.Has(TEXT("--static"));
		Out.bReplace = Options.Has(TEXT("--replace"));
		// Equal flags mean neither or both were passed; for example "--skeletal --static" gives
		// true == true and is refused.
		if (Out.bSkeletal == Out.bStatic)
		{
			std::fprintf(stderr, "corvane import: say --skeletal or --static, once\n");
			return false;
		}
		return IsProjectAssetPathOrSay(Out.PackageName, "import");
	}

	/**
	 * The saved asset --replace would overwrite, when it is a mesh of the kind being imported: moved out
	 * of its package so the import can take its name. Any other asset (a subdivision asset, a mesh of the
	 * other kind, a map) is refused with the reason on stderr and stays as it is.
	 */
	bool MoveReplacedMeshAside(const FImportArgs& ImportArgs)
	{
		UClass* Class = ImportArgs.bStatic ? UStaticMesh::StaticClass() : USkeletalMesh::StaticClass();
		UObject* Existing = LoadSavedAsset(ImportArgs.PackageName, Class, "import");
		if (Existing == nullptr)
		{
			std::fprintf(stderr, "corvane import: --replace overwrites only a %s mesh; %s was left as it was\n", ImportArgs.bStatic ? "static" : "skeletal",
				TCHAR_TO_UTF8(*ImportArgs.PackageName));
			return false;
		}
		// Clearing the public and standalone flags and renaming into the transient package frees
		// the name in its own package, so the import's new asset can take it;
		// REN_DontCreateRedirectors leaves nothing behind under the old name, and MarkAsGarbage
		// lets the old mesh be collected.
		Existing->ClearFlags(RF_Public | RF_Standalone);
		Existing->Rename(nullptr, GetTransientPackage(), REN_DontCreateRedirectors | REN_NonTransactional | REN_DoNotDirty);
		Existing->MarkAsGarbage();
		return true;
	}

	int32 CountSkeletalTriangles(const USkeletalMesh& Mesh)
	{
		int32 NumTriangles = 0;
		// Only LOD 0 is counted, by summing its render sections; sections of 100 and 250 triangles
		// give 350. A mesh with no render data or no LODs gives 0.
		if (const FSkeletalMeshRenderData* RenderData = Mesh.GetResourceForRendering(); RenderData && !RenderData->LODRenderData.IsEmpty())
		{
			for (const FSkelMeshRenderSection& Section : RenderData->LODRenderData[0].RenderSections)
			{
				NumTriangles += static_cast<int32>(Section.NumTriangles);
			}
		}
		return NumTriangles;
	}

	struct FBakeArgs
	{
		FString SourcePackage;
		FString OutPackage;
		FString FbxOverride;
		int32 Level = 0;
		bool bNanite = false;
	};

	bool ParseBakeArgs(const TArray<FString>& Args, FBakeArgs& Out)
	{
		FCommandOptions Options;
		if (!Options.Parse("bake", Args, {{TEXT("--level"), true}, {TEXT("--out"), true}, {TEXT("--fbx"), true}, {TEXT("--nanite"), false}}, 1))
		{
			PrintBakeUsage();
			return false;
		}
		// A level too high for the refiner is the cook's to refuse, with its own reason.
		TOptional<int32> Level;
		// The minimum is 0; a missing --level is refused by the Require below before
		// Level.GetValue is read.
		if (!Options.ReadNumber(TEXT("--level"), 0, TEXT("a whole number from 0"), Level))
		{
			return false;
		}
		if (!Options.RequirePositional(1, TEXT("/Game/Path/StaticMesh")) || !Options.Require(TEXT("--level")))
		{
			PrintBakeUsage();
			return false;
		}
		Out.SourcePackage = Options.GetPositional()[0];
		Out.Level = Level.GetValue();
		// Find gives a pointer to the option's value, or null when --out was not passed.
		Out.OutPackage = Options.Find(TEXT("--out")) ? *Options.Find(TEXT("--out")) : FString();
		Out.bNanite = Options.Has(TEXT("--nanite"));
		if (!Options.ReadUserPath(TEXT("--fbx"), Out.FbxOverride))
		{
			return false;
		}
		// Catches --out given with an empty value, which would otherwise fall through to the
		// default name below.
		if (Options.Has(TEXT("--out")) && Out.OutPackage.IsEmpty())
		{
			Options.Refuse(TEXT("--out needs an asset path"));
			return false;
		}
		if (Out.OutPackage.IsEmpty())
		{
			// For example, /Game/Props/Rock at level 2 gives /Game/Props/Rock_2_Subdiv, in the
			// source's folder.
			Out.OutPackage = FString::Printf(TEXT("%s_%d_Subdiv"), *Out.SourcePackage, Out.Level);
		}
		// The bake saves the source as well, whose asset user data then links to the generated mesh.
		return IsProjectAssetPathOrSay(Out.SourcePackage, "bake") && IsProjectAssetPathOrSay(Out.OutPackage, "bake");
	}
}

bool ParseWholeNumber(const FString& Text, int32& OutValue)
{
	const std::string Utf8(TCHAR_TO_UTF8(*Text));
	char* End = nullptr;
	// Base 10; End is left at the first character strtol did not read, so trailing text such as
	// "12x" is refused, and an empty string is refused on its own.
	const long Value = std::strtol(Utf8.c_str(), &End, 10);
	// The range check matters where long is wider than int32: 3000000000 would parse but is
	// refused here.
	if (Utf8.empty() || *End != '\0' || Value < INT32_MIN || Value > INT32_MAX)
	{
		return false;
	}
	OutValue = static_cast<int32>(Value);
	return true;
}

UObject* LoadSavedAsset(const FString& PackageName, UClass* Class, const char* Command)
{
	// Checked before loading, so a path with no saved package gets its own message rather than a
	// load failure.
	if (!FPackageName::DoesPackageExist(PackageName))
	{
		std::fprintf(stderr, "corvane %s: no saved asset at %s\n", Command, TCHAR_TO_UTF8(*PackageName));
		return nullptr;
	}
	// The asset is looked up by the package's last path element, Rock for /Game/Props/Rock; it is
	// found as any UObject and then checked with IsA, so an object of another class under that
	// name is refused with the same message.
	const FString AssetName = FPackageName::GetLongPackageAssetName(PackageName);
	UPackage* Package = LoadPackage(nullptr, *PackageName, LOAD_None);
	UObject* Asset = Package ? StaticFindObject(UObject::StaticClass(), Package, *AssetName) : nullptr;
	if (Asset == nullptr || !Asset->IsA(Class))
	{
		std::fprintf(stderr, "corvane %s: %s holds no %s named %s\n", Command, TCHAR_TO_UTF8(*PackageName), TCHAR_TO_UTF8(*Class->GetName()),
			TCHAR_TO_UTF8(*AssetName));
		return nullptr;
	}
	return Asset;
}

bool SaveAssetPackage(UObject& Asset, const char* Command)
{
	const FString PackageName = Asset.GetPackage()->GetName();
	const FString Filename = FPackageName::LongPackageNameToFilename(PackageName, FPackageName::GetAssetPackageExtension());
	// The tree flag makes every missing parent folder, so a package can be saved into a folder
	// that does not exist yet.
	IFileManager::Get().MakeDirectory(*FPaths::GetPath(Filename), true);
	FSavePackageArgs SaveArgs;
	if (!UPackage::SavePackage(Asset.GetPackage(), &Asset, *Filename, SaveArgs))
	{
		std::fprintf(stderr, "corvane %s: could not save %s to %s\n", Command, TCHAR_TO_UTF8(*PackageName), TCHAR_TO_UTF8(*Filename));
		return false;
	}
	// The size is read back from the file just written.
	std::printf("saved %s (%lld bytes)\n", TCHAR_TO_UTF8(*Filename), static_cast<long long>(IFileManager::Get().FileSize(*Filename)));
	return true;
}

bool CheckImportArgs(const TArray<FString>& Args)
{
	FImportArgs ImportArgs;
	return ParseImportArgs(Args, ImportArgs);
}

bool CheckBakeArgs(const TArray<FString>& Args)
{
	FBakeArgs BakeArgs;
	return ParseBakeArgs(Args, BakeArgs);
}

int32 RunImport(const TArray<FString>& Args)
{
	FImportArgs ImportArgs;
	if (!ParseImportArgs(Args, ImportArgs))
	{
		return 2;
	}
	// Both checks come before any package is created or any existing asset is moved aside.
	if (!IsNotAFolderOrSay(ImportArgs.File, "import") || !CanSavePackage(ImportArgs.PackageName, "import"))
	{
		return 1;
	}
	if (FPackageName::DoesPackageExist(ImportArgs.PackageName))
	{
		if (!ImportArgs.bReplace)
		{
			std::fprintf(stderr, "corvane import: %s already exists (pass --replace to overwrite it)\n", TCHAR_TO_UTF8(*ImportArgs.PackageName));
			return 1;
		}
		// Only reached with --replace; an asset of another class at the path ends the import here.
		if (!MoveReplacedMeshAside(ImportArgs))
		{
			return 1;
		}
	}
	// The import makes the asset afresh in the package and the save writes over the old file.
	UPackage* Package = CreatePackage(*ImportArgs.PackageName);
	const FName AssetName(*FPackageName::GetLongPackageAssetName(ImportArgs.PackageName));
	FString Error;
	UObject* Asset = nullptr;
	int32 NumVertices = 0;
	int32 NumTriangles = 0;
	int32 NumSlots = 0;
	if (ImportArgs.bStatic)
	{
		UStaticMesh* Mesh = UnFbx::FFbxMeshImporter::ImportStaticMesh(ImportArgs.File, Package, AssetName, RF_Public | RF_Standalone, Error);
		if (Mesh)
		{
			Asset = Mesh;
			// Render vertices of LOD 0, or 0 when the mesh has no render data or no LODs.
			NumVertices = Mesh->GetRenderData() && !Mesh->GetRenderData()->LODResources.IsEmpty() ? Mesh->GetRenderData()->LODResources[0].GetNumVertices() : 0;
			NumTriangles = Mesh->GetNumTriangles(0);
			NumSlots = Mesh->GetStaticMaterials().Num();
		}
	}
	else
	{
		USkeletalMesh* Mesh = UnFbx::FFbxMeshImporter::ImportSkeletalMesh(ImportArgs.File, Package, AssetName, RF_Public | RF_Standalone, Error);
		if (Mesh)
		{
			Asset = Mesh;
			const FSkeletalMeshRenderData* RenderData = Mesh->GetResourceForRendering();
			NumVertices = RenderData && !RenderData->LODRenderData.IsEmpty() ? static_cast<int32>(RenderData->LODRenderData[0].GetNumVertices()) : 0;
			NumTriangles = CountSkeletalTriangles(*Mesh);
			NumSlots = Mesh->GetMaterials().Num();
		}
	}
	// Either importer leaves its reason in Error when it returns null.
	if (Asset == nullptr)
	{
		std::fprintf(stderr, "corvane import: %s was not imported: %s\n", TCHAR_TO_UTF8(*ImportArgs.File), TCHAR_TO_UTF8(*Error));
		return 1;
	}
	// The asset registry is told of the new asset before its package is saved.
	FAssetRegistryModule::AssetCreated(Asset);
	if (!SaveAssetPackage(*Asset, "import"))
	{
		return 1;
	}
	std::printf("Imported %s from %s as a %s mesh\n", TCHAR_TO_UTF8(*Asset->GetPathName()), TCHAR_TO_UTF8(*ImportArgs.File),
		ImportArgs.bStatic ? "static" : "skeletal");
	std::printf("LOD 0: %d render vertices, %d triangles, %d material slots\n", NumVertices, NumTriangles, NumSlots);
	return 0;
}

int32 RunBake(const TArray<FString>& Args)
{
	FBakeArgs BakeArgs;
	if (!ParseBakeArgs(Args, BakeArgs))
	{
		return 2;
	}
	if (!BakeArgs.FbxOverride.IsEmpty() && !IsNotAFolderOrSay(BakeArgs.FbxOverride, "bake"))
	{
		return 1;
	}
	UStaticMesh* Source = Cast<UStaticMesh>(LoadSavedAsset(BakeArgs.SourcePackage, UStaticMesh::StaticClass(), "bake"));
	// Both packages are saved after the cook, so both are checked for writability before anything
	// is cooked.
	if (Source == nullptr || !CanSavePackage(BakeArgs.OutPackage, "bake") || !CanSavePackage(BakeArgs.SourcePackage, "bake"))
	{
		return 1;
	}
	// The bake logs its own error; nothing is saved, so both packages on disk stay as they were.
	UStaticMesh* Generated = USubdivCookBPF::CookStaticMeshToAsset(Source, BakeArgs.Level, BakeArgs.OutPackage, BakeArgs.bNanite, BakeArgs.FbxOverride);
	if (Generated == nullptr)
	{
		std::fprintf(stderr, "corvane bake: %s was not baked\n", TCHAR_TO_UTF8(*BakeArgs.SourcePackage));
		return 1;
	}
	if (!SaveAssetPackage(*Generated, "bake") || !SaveAssetPackage(*Source, "bake"))
	{
		return 1;
	}
	std::printf("Baked level %d of %s into %s%s\n", BakeArgs.Level, TCHAR_TO_UTF8(*Source->GetPathName()), TCHAR_TO_UTF8(*Generated->GetPathName()),
		Generated->IsNaniteEnabled() ? " (Nanite flag set)" : "");
	std::printf("triangles: source %d, baked %d\n", Source->GetNumTriangles(0), Generated->GetNumTriangles(0));
	return 0;
}
