// Writes the package fuzzer's seeds into the folder named on the command line: assets saved by the
// package saver (with and without levels, material slots, a soft reference) framed with their
// bulk-data sidecars as the fuzzer reads them. Returns non-zero when a save or a write fails.
#include "PackageFrame.h"

#include "CoreMinimal.h"
#include "Misc/PackageName.h"
#include "SubdivInfo.h"
#include "UObject/GarbageCollection.h"
#include "UObject/Linker.h"
#include "UObject/Package.h"
#include "UObject/UObjectGlobals.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace
{
	/**
	 * A small level: each point the average of two points of the level below, a strip of triangles
	 * over the points, one UV per unwelded corner, two sections. Counts and arrays agree, so a loaded
	 * copy passes every check and mutations start from a valid level.
	 */
	FSubdivLevel MakeLevel(int32 LevelIndex, int32 NumPointsBelow)
	{
		FSubdivLevel Level;
		Level.NumOutVerts = 4 + 2 * LevelIndex;
		Level.NumRenderTriangles = Level.NumOutVerts - 2;
		Level.NumRenderVertsUnwelded = 3 * Level.NumRenderTriangles;
		for (int32 Point = 0; Point < Level.NumOutVerts; ++Point)
		{
			Level.StencilCounts.Add(2);
			Level.StencilOffsets.Add(2 * Point);
			Level.StencilIndices.Append({Point % NumPointsBelow, (Point + 1) % NumPointsBelow});
			Level.StencilWeights.Append({0.5f, 0.5f});
			Level.RefLimitPositions.Add(FVector3f(float(Point), float(Point % 2), 0.25f * float(LevelIndex)));
		}
		for (int32 Triangle = 0; Triangle < Level.NumRenderTriangles; ++Triangle)
		{
			Level.RenderIndices.Append({Triangle, Triangle + 1, Triangle + 2});
			for (int32 Corner = 0; Corner < 3; ++Corner)
			{
				Level.RenderIndicesUnwelded.Add(3 * Triangle + Corner);
				Level.RenderVertToPoint.Add(Triangle + Corner);
				Level.RenderUVs.Add(FVector2f(0.5f * float(Corner), float(Triangle)));
			}
		}
		Level.Bounds.Init();
		for (const FVector3f& Position : Level.RefLimitPositions)
		{
			Level.Bounds += Position;
		}
		Level.Sections.Add({0, 0, 1});
		Level.Sections.Add({1, 3, Level.NumRenderTriangles - 1});
		return Level;
	}

	USubdivInfo* MakeAsset(const FString& PackageName, int32 NumLevels, bool bWithSlotsAndSources)
	{
		UPackage* Package = CreatePackage(*PackageName);
		USubdivInfo* Info = NewObject<USubdivInfo>(Package, FName(*FPackageName::GetShortName(PackageName)), RF_Public | RF_Standalone);
		Info->StencilFormatVersion = USubdivInfo::CurrentStencilFormatVersion;
		Info->CageVertices = {FVector3f(0, 0, 0), FVector3f(1, 0, 0), FVector3f(1, 1, 0), FVector3f(0, 1, 0)};
		Info->NumCageVertices = Info->CageVertices.Num();
		Info->MaxLevel = NumLevels - 1;
		int32 NumPointsBelow = Info->NumCageVertices;
		for (int32 LevelIndex = 0; LevelIndex < NumLevels; ++LevelIndex)
		{
			Info->Levels.Add(MakeLevel(LevelIndex, NumPointsBelow));
			NumPointsBelow = Info->Levels.Last().NumOutVerts;
		}
		if (bWithSlotsAndSources)
		{
			Info->MaterialSlots.SetNum(2);
			Info->MaterialSlots[0].SlotName = FName(TEXT("Body"));
			Info->MaterialSlots[1].SlotName = FName(TEXT("Trim"));
			Info->SourceAlembicPath = TEXT("AlembicSource/seed.abc");
			Info->AlembicMeshObjects = {TEXT("/root/seed")};
			Info->AlembicPointRemap = {0, 1, 2, 3};
			Info->AlembicNumRawPoints = 4;
			Info->AlembicFrameRate = 24.0f;
			Info->AlembicNumSamples = 3;
			Info->AlembicEndFrame = 2;
			Info->CtrlPointToRenderVertex = {0, 1, 2, 3};
			Info->NumRenderVertices = 4;
		}
		Info->CookVersion = FGuid::NewGuid();
		return Info;
	}

	std::vector<uint8_t> ReadFile(const std::filesystem::path& Path)
	{
		std::ifstream File(Path, std::ios::binary);
		return std::vector<uint8_t>(std::istreambuf_iterator<char>(File), std::istreambuf_iterator<char>());
	}

	bool WriteSeed(USubdivInfo* Info, const std::filesystem::path& WorkDir, const std::filesystem::path& OutPath)
	{
		const std::filesystem::path Package = WorkDir / "Seed.uasset";
		FSavePackageArgs Args;
		if (!UPackage::SavePackage(Info->GetPackage(), Info, UTF8_TO_TCHAR(Package.string().c_str()), Args))
		{
			std::fprintf(stderr, "PackageFuzzSeeds: saving %s failed\n", OutPath.string().c_str());
			return false;
		}
		// The package names its sidecar; the loader fuzzer writes the sidecar under that name beside the package.
		const FString SidecarName = FLinker::FindSidecarFilename(UTF8_TO_TCHAR(Package.string().c_str()));
		const std::filesystem::path SidecarPath = SidecarName.IsEmpty() ? std::filesystem::path() : std::filesystem::path(TCHAR_TO_UTF8(*SidecarName));
		const std::vector<uint8_t> Sidecar = !SidecarPath.empty() && std::filesystem::exists(SidecarPath) ? ReadFile(SidecarPath) : std::vector<uint8_t>();
		const std::vector<uint8_t> Seed = PackageFrame::Join(ReadFile(Package), Sidecar);
		std::ofstream(OutPath, std::ios::binary).write(reinterpret_cast<const char*>(Seed.data()), static_cast<std::streamsize>(Seed.size()));
		std::filesystem::remove(Package);
		if (!SidecarPath.empty())
		{
			std::filesystem::remove(SidecarPath);
		}
		return std::filesystem::file_size(OutPath) == Seed.size();
	}
}

int main(int ArgC, char** ArgV)
{
	if (ArgC != 2)
	{
		std::fprintf(stderr, "usage: PackageFuzzSeeds <output folder>\n");
		return 2;
	}
	const std::filesystem::path OutDir = ArgV[1];
	const std::filesystem::path WorkDir = OutDir / ".work";
	std::filesystem::create_directories(WorkDir);
	struct FSeed
	{
		const char* Name;
		int32 NumLevels;
		bool bWithSlotsAndSources;
	};
	const FSeed Seeds[] = {
		{"no-levels", 0, false},
		{"one-level", 1, false},
		{"three-levels-slots-sources", 3, true},
	};
	bool bWritten = true;
	for (const FSeed& Seed : Seeds)
	{
		USubdivInfo* Info = MakeAsset(FString(TEXT("/Game/FuzzSeeds/")) + UTF8_TO_TCHAR(Seed.Name), Seed.NumLevels, Seed.bWithSlotsAndSources);
		bWritten = WriteSeed(Info, WorkDir, OutDir / (std::string(Seed.Name) + ".seed")) && bWritten;
	}
	std::filesystem::remove_all(WorkDir);
	StaticExit();
	return bWritten ? 0 : 1;
}
