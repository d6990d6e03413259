// Writes the package fuzzer's seeds into the folder named first on the command line, framed with
// their bulk-data sidecars as the fuzzer reads them: assets saved by the package saver (with and
// without levels, material slots, a soft reference), the three packages of the fuzzer's small
// project, and every file of the folders named after it (hostile packages, without sidecars).
// Returns non-zero when a save, a read or a write fails.
#include "FuzzProject.h"
#include "PackageFrame.h"

#include "CoreMinimal.h"
#include "SubdivInfo.h"
#include "UObject/Linker.h"
#include "UObject/GarbageCollection.h"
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
	std::vector<uint8_t> ReadFile(const std::filesystem::path& Path)
	{
		std::ifstream File(Path, std::ios::binary);
		return std::vector<uint8_t>(std::istreambuf_iterator<char>(File), std::istreambuf_iterator<char>());
	}

	/** The sidecar PackageFile names in its header; empty when it has none or cannot be read. */
	std::filesystem::path SidecarOf(const std::filesystem::path& PackageFile)
	{
		const FString Sidecar = FLinker::FindSidecarFilename(UTF8_TO_TCHAR(PackageFile.string().c_str()));
		return Sidecar.IsEmpty() ? std::filesystem::path() : std::filesystem::path(TCHAR_TO_UTF8(*Sidecar));
	}

	/** Writes PackageFile and its sidecar, when there is one, framed as one seed. */
	bool WriteFramed(const std::filesystem::path& PackageFile, const std::filesystem::path& OutPath)
	{
		const std::filesystem::path Sidecar = SidecarOf(PackageFile);
		const std::vector<uint8_t> Package = ReadFile(PackageFile);
		if (Package.empty())
		{
			std::fprintf(stderr, "PackageFuzzSeeds: cannot read %s\n", PackageFile.string().c_str());
			return false;
		}
		const bool bHasSidecar = !Sidecar.empty() && std::filesystem::exists(Sidecar);
		const std::vector<uint8_t> Seed = PackageFrame::Join(Package, bHasSidecar ? ReadFile(Sidecar) : std::vector<uint8_t>());
		std::ofstream(OutPath, std::ios::binary).write(reinterpret_cast<const char*>(Seed.data()), static_cast<std::streamsize>(Seed.size()));
		return std::filesystem::exists(OutPath) && std::filesystem::file_size(OutPath) == Seed.size();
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
		const bool bWritten = WriteFramed(Package, OutPath);
		// The package names its sidecar, so the sidecar goes first.
		if (const std::filesystem::path Sidecar = SidecarOf(Package); !Sidecar.empty())
		{
			std::filesystem::remove(Sidecar);
		}
		std::filesystem::remove(Package);
		return bWritten;
	}

	/** The three packages of the fuzzer's project, one seed each. */
	bool WriteProjectSeeds(const std::filesystem::path& WorkDir, const std::filesystem::path& OutDir)
	{
		const std::filesystem::path Content = WorkDir / "Content";
		if (!FuzzProject::Save(Content))
		{
			std::fprintf(stderr, "PackageFuzzSeeds: saving the project failed\n");
			return false;
		}
		bool bWritten = true;
		for (const char* File : {FuzzProject::AssetFile, FuzzProject::MeshFile, FuzzProject::MapFile})
		{
			bWritten = WriteFramed(Content / File, OutDir / ("project-" + std::filesystem::path(File).filename().string() + ".seed")) && bWritten;
		}
		return bWritten;
	}

	/** Every file of Folder, framed without a sidecar. */
	bool WriteHostileSeeds(const std::filesystem::path& Folder, const std::filesystem::path& OutDir)
	{
		bool bWritten = true;
		std::error_code Error;
		for (const std::filesystem::directory_entry& Entry : std::filesystem::directory_iterator(Folder, Error))
		{
			if (Entry.is_regular_file() && Entry.path().filename().string().rfind('.', 0) != 0)
			{
				bWritten = WriteFramed(Entry.path(), OutDir / ("hostile-" + Entry.path().filename().string() + ".seed")) && bWritten;
			}
		}
		if (Error)
		{
			std::fprintf(stderr, "PackageFuzzSeeds: cannot list %s\n", Folder.string().c_str());
			return false;
		}
		return bWritten;
	}
}

int main(int ArgC, char** ArgV)
{
	if (ArgC < 2)
	{
		std::fprintf(stderr, "usage: PackageFuzzSeeds <output folder> [folder of hostile packages...]\n");
		return 2;
	}
	const std::filesystem::path OutDir = std::filesystem::absolute(ArgV[1]);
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
		USubdivInfo* Info = FuzzProject::MakeAsset(FString(TEXT("/Game/FuzzSeeds/")) + UTF8_TO_TCHAR(Seed.Name), Seed.NumLevels, Seed.bWithSlotsAndSources);
		bWritten = WriteSeed(Info, WorkDir, OutDir / (std::string(Seed.Name) + ".seed")) && bWritten;
	}
	bWritten = WriteProjectSeeds(WorkDir, OutDir) && bWritten;
	for (int32 Arg = 2; Arg < ArgC; ++Arg)
	{
		bWritten = WriteHostileSeeds(ArgV[Arg], OutDir) && bWritten;
	}
	std::filesystem::remove_all(WorkDir);
	StaticExit();
	return bWritten ? 0 : 1;
}
