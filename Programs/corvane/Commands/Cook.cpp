/*
 * Carries out "corvane cook": it reads the words, checks the disk, and finds the source, which is
 * a file for alembic and fbx or a saved skeletal mesh for skeletal. It then finds or creates the
 * target USubdivInfo, runs the matching USubdivCookBPF entry point into it and saves its package.
 * ParseCookArgs serves both CheckCookArgs, run before boot, and RunCook, which parses again. On
 * success RunCook prints the cage, PrintLevelTable's row for each level, any Alembic frame range,
 * and the files written with their sizes.
 */
#include "Cook.h"

#include "CommandOptions.h"
#include "CommandPaths.h"
#include "CommandTable.h"
#include "Engine/SkeletalMesh.h"
#include "HAL/FileManager.h"
#include "MeshAssets.h"
#include "Misc/PackageName.h"
#include "SubdivCookBPF.h"
#include "SubdivInfo.h"
#include "UObject/Package.h"
#include "UObject/Linker.h"
#include "UObject/SavePackage.h"
#include "Templates/Casts.h"
#include "UObject/UObjectGlobals.h"

#include <cstdio>

namespace
{
	using FCookFunction = bool (*)(const FString&, int32, USubdivInfo*);

	struct FCookKind
	{
		const TCHAR* Name;
		FCookFunction Cook;
	};

	// Only the file-based kinds are listed here. "skeletal" is handled apart because its source is
	// an asset and its entry point takes an extra FBX path.
	const FCookKind CookKinds[] = {
		{TEXT("alembic"), &USubdivCookBPF::CookFromAlembic},
		{TEXT("fbx"), &USubdivCookBPF::CookFromFbx},
	};

	struct FCookArgs
	{
		FCookFunction Cook = nullptr;
		/** A skeletal mesh asset's package path; the source is then that mesh rather than a file. */
		bool bSkeletal = false;
		FString Source;
		// Stays -1 until parsing succeeds; RunCook reads it only after that.
		int32 Level = -1;
		FString PackageName;
		/** The skeletal cook's FBX in place of the mesh's import path; empty to use that path. */
		FString FbxOverride;
	};

	void PrintCookUsage()
	{
		PrintCommandUsage(TEXT("cook"));
	}

	/** Reads the arguments after "cook"; false with the reason on stderr. */
	bool ParseCookArgs(const TArray<FString>& Args, FCookArgs& Out)
	{
		// The kind comes from the first word, so the set of options can depend on it: only
		// skeletal accepts --fbx.
		const FString Kind = Args.IsEmpty() ? FString() : Args[0];
		for (const FCookKind& Each : CookKinds)
		{
			// The last matching kind wins, and no match leaves Cook null.
			Out.Cook = Kind == Each.Name ? Each.Cook : Out.Cook;
		}
		Out.bSkeletal = Kind == TEXT("skeletal");
		FCommandOptions Options;
		// Two positional words are taken, the kind and the source; a third is refused as
		// unexpected.
		const bool bParsed = Out.bSkeletal ? Options.Parse("cook", Args, {{TEXT("--level"), true}, {TEXT("--asset"), true}, {TEXT("--fbx"), true}}, 2)
										   : Options.Parse("cook", Args, {{TEXT("--level"), true}, {TEXT("--asset"), true}}, 2);
		if (!bParsed || !Options.RequirePositional(1, TEXT("the kind of source (alembic, fbx or skeletal)")))
		{
			PrintCookUsage();
			return false;
		}
		if (Out.Cook == nullptr && !Out.bSkeletal)
		{
			// An unknown kind is refused only after the words have parsed, so a malformed word is
			// reported first.
			Options.Refuse(FString::Printf(TEXT("unknown source kind '%s' (alembic, fbx or skeletal)"), *Options.GetPositional()[0]));
			return false;
		}
		// A level too high for the refiner is the cook's to refuse, with its own reason.
		TOptional<int32> Level;
		// Min 0 refuses "--level -1"; there is no upper bound here.
		if (!Options.ReadNumber(TEXT("--level"), 0, TEXT("a whole number from 0"), Level))
		{
			return false;
		}
		if (!Options.RequirePositional(2, Out.bSkeletal ? TEXT("/Game/Path/Mesh") : TEXT("<source>")) || !Options.Require(TEXT("--level"))
			|| !Options.Require(TEXT("--asset")))
		{
			PrintCookUsage();
			return false;
		}
		// Level holds a value here, because --level was required and ReadNumber stored it.
		Out.Level = Level.GetValue();
		Out.PackageName = *Options.Find(TEXT("--asset"));
		if (Out.bSkeletal)
		{
			Out.Source = Options.GetPositional()[1];
			// The mesh path is only checked for form and may be under any root, unlike the target.
			// An absent --fbx leaves FbxOverride empty.
			if (!IsAssetPathTextOrSay(Out.Source, "cook") || !Options.ReadUserPath(TEXT("--fbx"), Out.FbxOverride))
			{
				return false;
			}
		}
		else if (!Options.ReadPositionalUserPath(1, TEXT("<source>"), Out.Source))
		{
			return false;
		}
		// The target, unlike the source, must be under /Game/.
		return IsProjectAssetPathOrSay(Out.PackageName, "cook");
	}

	/** The asset to cook into: the saved one when its package exists, else a new one in a new package. */
	USubdivInfo* FindOrCreateAsset(const FString& PackageName)
	{
		const FString AssetName = FPackageName::GetLongPackageAssetName(PackageName);
		if (FPackageName::DoesPackageExist(PackageName))
		{
			UPackage* Package = LoadPackage(nullptr, *PackageName, LOAD_None);
			// The asset is looked for under the package's last part: /Game/A/Mesh looks for Mesh.
			// A package holding no USubdivInfo of that name gives null and the message.
			USubdivInfo* Existing = Package ? FindObject<USubdivInfo>(Package, *AssetName) : nullptr;
			if (Existing == nullptr)
			{
				std::fprintf(stderr, "corvane cook: %s exists but holds no subdivision asset named %s\n", TCHAR_TO_UTF8(*PackageName),
					TCHAR_TO_UTF8(*AssetName));
			}
			return Existing;
		}
		// A missing package is made in memory only; nothing is written until the save below.
		return NewObject<USubdivInfo>(CreatePackage(*PackageName), FName(*AssetName), RF_Public | RF_Standalone);
	}

	template <typename T>
	int64 ArrayBytes(const TArray<T>& Array)
	{
		// The product is taken in int64, so a large array's byte count does not overflow int32.
		return static_cast<int64>(Array.Num()) * static_cast<int64>(sizeof(T));
	}
}

void PrintLevelTable(const USubdivInfo& Info)
{
	std::printf("%-5s %10s %10s %12s %10s %12s\n", "level", "points", "triangles", "weights", "unwelded", "bytes");
	for (int32 LevelIndex = 0; LevelIndex < Info.Levels.Num(); ++LevelIndex)
	{
		const FSubdivLevel& Level = Info.Levels[LevelIndex];
		// Sections count only their own element size, not any memory they point to.
		const int64 Bytes = SubdivBulk::ResidentArrayBytes(Level) + ArrayBytes(Level.Sections);
		std::printf("%-5d %10d %10d %12d %10d %12lld\n", LevelIndex, Level.NumOutVerts, Level.NumRenderTriangles, Level.StencilWeights.Num(),
			Level.NumRenderVertsUnwelded, static_cast<long long>(Bytes));
	}
}

bool CheckCookArgs(const TArray<FString>& Args)
{
	FCookArgs CookArgs;
	// Parsed only to accept or refuse; the result is discarded.
	return ParseCookArgs(Args, CookArgs);
}

int32 RunCook(const TArray<FString>& Args)
{
	FCookArgs CookArgs;
	if (!ParseCookArgs(Args, CookArgs))
	{
		return 2;
	}
	// A file the cook reads and the folder it saves into are checked before the cook, which can take long.
	const FString& FileToRead = CookArgs.bSkeletal ? CookArgs.FbxOverride : CookArgs.Source;
	// FileToRead is empty for a skeletal cook without --fbx, and then only the save is checked.
	// Disk refusals return 1, not 2, because the words themselves were usable.
	if ((!FileToRead.IsEmpty() && !IsNotAFolderOrSay(FileToRead, "cook")) || !CanSavePackage(CookArgs.PackageName, "cook"))
	{
		return 1;
	}
	USkeletalMesh* Mesh = nullptr;
	if (CookArgs.bSkeletal)
	{
		// A null result, whatever the cause, ends the command with 1 before any asset is made.
		Mesh = Cast<USkeletalMesh>(LoadSavedAsset(CookArgs.Source, USkeletalMesh::StaticClass(), "cook"));
		if (Mesh == nullptr)
		{
			return 1;
		}
	}
	USubdivInfo* Info = FindOrCreateAsset(CookArgs.PackageName);
	if (Info == nullptr)
	{
		return 1;
	}
	// The entry point logs its own error; nothing is saved, so the package on disk stays as it was.
	const bool bCooked = CookArgs.bSkeletal ? USubdivCookBPF::CookFromSkeletalMesh(Mesh, CookArgs.Level, Info, CookArgs.FbxOverride)
											: CookArgs.Cook(CookArgs.Source, CookArgs.Level, Info);
	if (!bCooked)
	{
		std::fprintf(stderr, "corvane cook: %s was not cooked\n", TCHAR_TO_UTF8(*CookArgs.PackageName));
		return 1;
	}
	const FString Filename = FPackageName::LongPackageNameToFilename(CookArgs.PackageName, FPackageName::GetAssetPackageExtension());
	// Makes any missing folders down to the package's, since CanSavePackage only tested the
	// nearest existing one.
	IFileManager::Get().MakeDirectory(*FPaths::GetPath(Filename), true);
	FSavePackageArgs SaveArgs;
	if (!UPackage::SavePackage(Info->GetPackage(), Info, *Filename, SaveArgs))
	{
		std::fprintf(stderr, "corvane cook: could not save %s to %s\n", TCHAR_TO_UTF8(*CookArgs.PackageName), TCHAR_TO_UTF8(*Filename));
		return 1;
	}

	std::printf("Cooked %s from %s\n", TCHAR_TO_UTF8(*Info->GetPathName()), TCHAR_TO_UTF8(*CookArgs.Source));
	std::printf("cage: %d points, %d material slots; levels 0 to %d\n", Info->NumCageVertices, Info->MaterialSlots.Num(), Info->MaxLevel);
	PrintLevelTable(*Info);
	// The frame range is printed only when the asset holds an Alembic path.
	if (!Info->SourceAlembicPath.IsEmpty())
	{
		std::printf("frames %d to %d (%d samples at %g fps), cache stored as %s\n", Info->AlembicStartFrame, Info->AlembicEndFrame,
			Info->AlembicNumSamples, static_cast<double>(Info->AlembicFrameRate), TCHAR_TO_UTF8(*Info->SourceAlembicPath));
	}
	for (const FString& File : {Filename, FLinker::FindSidecarFilename(Filename)})
	{
		// The sidecar name is empty when there is none, and then no line is printed for it.
		if (File.IsEmpty())
		{
			continue;
		}
		std::printf("saved %s (%lld bytes)\n", TCHAR_TO_UTF8(*File), static_cast<long long>(IFileManager::Get().FileSize(*File)));
	}
	return 0;
}
