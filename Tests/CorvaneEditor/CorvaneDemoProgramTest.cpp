// `corvane demo` run whole, as a user runs it: what each of its steps saved is still there, whole,
// when the last step has run.

#include "CorvaneProgramTestSupport.h"
#include "IImageWrapperModule.h"
#include "Modules/ModuleManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include <unistd.h>

namespace
{
	constexpr int CellWidth = 400;
	constexpr int CellHeight = 300;

	/** Which pixels of one cell of the level picture are brighter than the near-black background (red 5). */
	std::vector<bool> LitMask(const TArray<uint8>& Rgba, int Width, int Column, int Row)
	{
		std::vector<bool> Mask(size_t(CellWidth * CellHeight));
		for (int Y = 0; Y < CellHeight; ++Y)
		{
			for (int X = 0; X < CellWidth; ++X)
			{
				const int Pixel = (Row * CellHeight + Y) * Width + Column * CellWidth + X;
				Mask[size_t(Y * CellWidth + X)] = Rgba[Pixel * 4] > 20;
			}
		}
		return Mask;
	}

	int CountLit(const std::vector<bool>& Mask)
	{
		return int(std::count(Mask.begin(), Mask.end(), true));
	}

	int CountDifferent(const std::vector<bool>& A, const std::vector<bool>& B)
	{
		int Different = 0;
		for (size_t Index = 0; Index < A.size(); ++Index)
		{
			Different += A[Index] != B[Index] ? 1 : 0;
		}
		return Different;
	}

	/**
	 * The demo's level picture shows what subdivision does: the coarse cage's four levels on top, each drawn and each
	 * silhouette different from the level before; the torus's three levels below, and nothing in the cell it lacks.
	 */
	void ExpectLevelPictureShowsSubdivision(const std::filesystem::path& Path)
	{
		const std::string Png = ReadBytes(Path);
		IImageWrapperModule& ImageWrapperModule = FModuleManager::LoadModuleChecked<IImageWrapperModule>(TEXT("ImageWrapper"));
		TSharedPtr<IImageWrapper> Reader = ImageWrapperModule.CreateImageWrapper(EImageFormat::PNG);
		ASSERT_TRUE(Reader->SetCompressed(Png.data(), int64(Png.size()))) << Path;
		ASSERT_EQ(Reader->GetWidth(), 4 * CellWidth);
		ASSERT_EQ(Reader->GetHeight(), 2 * CellHeight);
		TArray<uint8> Rgba;
		ASSERT_TRUE(Reader->GetRaw(ERGBFormat::RGBA, 8, Rgba));
		const int Width = 4 * CellWidth;
		for (int Level = 0; Level < 4; ++Level)
		{
			SCOPED_TRACE(Level);
			const std::vector<bool> Cage = LitMask(Rgba, Width, Level, 0);
			EXPECT_GT(CountLit(Cage), CellWidth * CellHeight / 20) << "the coarse cage is drawn: " << Path;
			if (Level > 0)
			{
				// The first level cuts the box's corners most; later ones still round it, less each time.
				const int MinChanged = Level == 1 ? CellWidth * CellHeight / 50 : CellWidth * CellHeight / 400;
				EXPECT_GT(CountDifferent(Cage, LitMask(Rgba, Width, Level - 1, 0)), MinChanged) << "each level changes the cage's silhouette: " << Path;
			}
			const int TorusLit = CountLit(LitMask(Rgba, Width, Level, 1));
			if (Level < 3)
			{
				EXPECT_GT(TorusLit, CellWidth * CellHeight / 20) << Path;
			}
			else
			{
				EXPECT_EQ(TorusLit, 0) << "the torus is cooked to level 2: " << Path;
			}
		}
	}
} // namespace

TEST(CorvaneDemoProgram, TheDemosMapStillOpensAfterTheWholeDemo)
{
	const std::filesystem::path Project = std::filesystem::temp_directory_path() / ("CorvaneDemoProgramTest-" + std::to_string(getpid()));
	std::filesystem::remove_all(Project);
	std::filesystem::create_directories(Project);
	const std::string ProjectArgument = "--project \"" + Project.string() + "\" ";

	const FProgramResult Demo = RunCorvane(ProjectArgument + "demo");
	ASSERT_EQ(Demo.ExitCode, 0) << Demo.Output;
	// The map step prints the size it saved; the editor step that follows must not have written over it.
	std::smatch Saved;
	ASSERT_TRUE(std::regex_search(Demo.Output, Saved, std::regex("Saved map (\\S+DemoMap\\.umap) .*\\((\\d+) bytes\\)"))) << Demo.Output;
	EXPECT_EQ(std::filesystem::file_size(Saved[1].str()), std::stoull(Saved[2].str()));
	EXPECT_EQ(Demo.Output.find("saved /Game/Demo/DemoMap\n"), std::string::npos) << Demo.Output;
	std::smatch Levels;
	if (std::regex_search(Demo.Output, Levels, std::regex("\nRendered levels side by side.*: (\\S+WavyTorusLevels\\.png)\n")))
	{
		ExpectLevelPictureShowsSubdivision(Levels[1].str());
	}
	else
	{
		EXPECT_NE(Demo.Output.find("GPU evaluation skipped: no Vulkan device could be used"), std::string::npos)
			<< "only a machine without a GPU draws no level picture: " << Demo.Output;
	}

	const FProgramResult Listed = RunCorvane(ProjectArgument + "--map /Game/Demo/DemoMap list");
	EXPECT_EQ(Listed.ExitCode, 0) << Listed.Output;
	EXPECT_EQ(Listed.Output.find("is not a map that can be loaded"), std::string::npos) << Listed.Output;
	EXPECT_NE(Listed.Output.find("OlderTorus"), std::string::npos) << Listed.Output;
	std::filesystem::remove_all(Project);
}
