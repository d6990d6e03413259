#include "Cook.h"

#include "CommandOptions.h"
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
#include <limits>

namespace
{
	using FCookFunction = bool (*)(const FString&, int32, USubdivInfo*);

	struct FCookKind
	{
		const TCHAR* Name;
		FCookFunction Cook;
	};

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
		if (Args.Num() < 2)
		{
			PrintCookUsage();
			return false;
		}
		for (const FCookKind& Kind : CookKinds)
		{
			Out.Cook = Args[0] == Kind.Name ? Kind.Cook : Out.Cook;
		}
		Out.bSkeletal = Args[0] == TEXT("skeletal");
		if (Out.Cook == nullptr && !Out.bSkeletal)
		{
			std::fprintf(stderr, "corvane cook: unknown source kind '%s' (alembic, fbx or skeletal)\n", TCHAR_TO_UTF8(*Args[0]));
			return false;
		}
		FCommandOptions Options;
		const bool bParsed = Out.bSkeletal ? Options.Parse("cook", Args, {{TEXT("--level"), true}, {TEXT("--asset"), true}, {TEXT("--fbx"), true}}, 2)
										   : Options.Parse("cook", Args, {{TEXT("--level"), true}, {TEXT("--asset"), true}}, 2);
		if (!bParsed || Options.GetPositional().Num() != 2)
		{
			PrintCookUsage();
			return false;
		}
		// A level the cook cannot make is the cook's to refuse, with its own reason.
		TOptional<int32> Level;
		if (!Options.ReadNumber(TEXT("--level"), std::numeric_limits<int32>::min(), TEXT("a whole number"), Level))
		{
			return false;
		}
		const FString& Source = Options.GetPositional()[1];
		Out.Source = Out.bSkeletal ? Source : MakeUserPathAbsolute(Source);
		Out.Level = Level.Get(-1);
		Out.PackageName = Options.Find(TEXT("--asset")) ? *Options.Find(TEXT("--asset")) : FString();
		Options.ReadUserPath(TEXT("--fbx"), Out.FbxOverride);
		const bool bHasLevel = Level.IsSet();
		FText Reason;
		if (!bHasLevel || Out.PackageName.IsEmpty())
		{
			PrintCookUsage();
			return false;
		}
		if (!FPackageName::IsValidLongPackageName(Out.PackageName, false, &Reason))
		{
			std::fprintf(stderr, "corvane cook: '%s' is not an asset path: %s\n", TCHAR_TO_UTF8(*Out.PackageName), TCHAR_TO_UTF8(*Reason.ToString()));
			return false;
		}
		return true;
	}

	/** The asset to cook into: the saved one when its package exists, else a new one in a new package. */
	USubdivInfo* FindOrCreateAsset(const FString& PackageName)
	{
		const FString AssetName = FPackageName::GetLongPackageAssetName(PackageName);
		if (FPackageName::DoesPackageExist(PackageName))
		{
			UPackage* Package = LoadPackage(nullptr, *PackageName, LOAD_None);
			USubdivInfo* Existing = Package ? FindObject<USubdivInfo>(Package, *AssetName) : nullptr;
			if (Existing == nullptr)
			{
				std::fprintf(stderr, "corvane cook: %s exists but holds no subdivision asset named %s\n", TCHAR_TO_UTF8(*PackageName),
					TCHAR_TO_UTF8(*AssetName));
			}
			return Existing;
		}
		return NewObject<USubdivInfo>(CreatePackage(*PackageName), FName(*AssetName), RF_Public | RF_Standalone);
	}

	template <typename T>
	int64 ArrayBytes(const TArray<T>& Array)
	{
		return static_cast<int64>(Array.Num()) * static_cast<int64>(sizeof(T));
	}
}

void PrintLevelTable(const USubdivInfo& Info)
{
	std::printf("%-5s %10s %10s %12s %10s %12s\n", "level", "points", "triangles", "weights", "unwelded", "bytes");
	for (int32 LevelIndex = 0; LevelIndex < Info.Levels.Num(); ++LevelIndex)
	{
		const FSubdivLevel& Level = Info.Levels[LevelIndex];
		const int64 Bytes = SubdivBulk::ResidentArrayBytes(Level) + ArrayBytes(Level.Sections);
		std::printf("%-5d %10d %10d %12d %10d %12lld\n", LevelIndex, Level.NumOutVerts, Level.NumRenderTriangles, Level.StencilWeights.Num(),
			Level.NumRenderVertsUnwelded, static_cast<long long>(Bytes));
	}
}

int32 RunCook(const TArray<FString>& Args)
{
	FCookArgs CookArgs;
	if (!ParseCookArgs(Args, CookArgs))
	{
		return 2;
	}
	USkeletalMesh* Mesh = nullptr;
	if (CookArgs.bSkeletal)
	{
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
	if (!Info->SourceAlembicPath.IsEmpty())
	{
		std::printf("frames %d to %d (%d samples at %g fps), cache stored as %s\n", Info->AlembicStartFrame, Info->AlembicEndFrame,
			Info->AlembicNumSamples, static_cast<double>(Info->AlembicFrameRate), TCHAR_TO_UTF8(*Info->SourceAlembicPath));
	}
	for (const FString& File : {Filename, FLinker::FindSidecarFilename(Filename)})
	{
		if (File.IsEmpty())
		{
			continue;
		}
		std::printf("saved %s (%lld bytes)\n", TCHAR_TO_UTF8(*File), static_cast<long long>(IFileManager::Get().FileSize(*File)));
	}
	return 0;
}
