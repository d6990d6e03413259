// corvane play, run as a user runs it: a cooked cache played into one PNG per frame and a contact sheet of
// them, with its times and stream counts printed, and the requests it refuses with a reason, a non-zero
// exit and nothing written or changed.

#include "CorvaneProgramTestSupport.h"
#include "IImageWrapperModule.h"
#include "Modules/ModuleManager.h"
#include "SubdivGpuTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include <unistd.h>

namespace
{
	// These are the sizes the first test passes as --size 96x64; each frame PNG and each
	// contact-sheet cell is checked against them.
	constexpr int32 FrameWidth = 96;
	constexpr int32 FrameHeight = 64;
	/** The contact sheet's border around and between its cells. */
	constexpr int32 SheetBorder = 2;

	struct FPng
	{
		int32 Width = 0;
		int32 Height = 0;
		/** RGBA, rows from the top. */
		TArray<uint8> Pixels;

		// Pixels holds Width times Height times 4 bytes, and At returns a pointer to a pixel's red
		// byte.
		const uint8* At(int32 X, int32 Y) const { return &Pixels[(Y * Width + X) * 4]; }
	};

	// The function returns an AssertionResult, so ASSERT_TRUE(ReadPng(...)) prints the path when
	// it fails; Width and Height are set only when it succeeds.
	testing::AssertionResult ReadPng(const std::filesystem::path& Path, FPng& Out)
	{
		const std::string Bytes = ReadBytes(Path);
		IImageWrapperModule& ImageWrapperModule = FModuleManager::LoadModuleChecked<IImageWrapperModule>(TEXT("ImageWrapper"));
		TSharedPtr<IImageWrapper> Reader = ImageWrapperModule.CreateImageWrapper(EImageFormat::PNG);
		// An empty file is refused before it reaches the reader, and GetRaw decodes the image to
		// 8-bit RGBA whatever form the file stores.
		if (Bytes.empty() || !Reader->SetCompressed(Bytes.data(), int64(Bytes.size())) || !Reader->GetRaw(ERGBFormat::RGBA, 8, Out.Pixels))
		{
			return testing::AssertionFailure() << Path << " is not a PNG";
		}
		Out.Width = int32(Reader->GetWidth());
		Out.Height = int32(Reader->GetHeight());
		return testing::AssertionSuccess();
	}

	/** The mean column of the pixels brighter than the near-black background (red 5); negative when none is. */
	double MeanLitColumn(const FPng& Image, int32& OutNumLit)
	{
		// Only the red byte is tested against the threshold of 20: lit pixels at columns 10 and 14
		// give a mean of 12.
		OutNumLit = 0;
		double SumX = 0.0;
		for (int32 Y = 0; Y < Image.Height; ++Y)
		{
			for (int32 X = 0; X < Image.Width; ++X)
			{
				if (Image.At(X, Y)[0] > 20)
				{
					++OutNumLit;
					SumX += X;
				}
			}
		}
		return OutNumLit > 0 ? SumX / OutNumLit : -1.0;
	}

	std::vector<std::string> ListFiles(const std::filesystem::path& Dir)
	{
		// The names are sorted, so comparing them with Expected does not depend on the order the
		// folder is read in.
		std::vector<std::string> Names;
		for (const std::filesystem::directory_entry& Entry : std::filesystem::directory_iterator(Dir))
		{
			Names.push_back(Entry.path().filename().string());
		}
		std::sort(Names.begin(), Names.end());
		return Names;
	}

	bool Contains(const std::string& Text, const std::string& Part)
	{
		return Text.find(Part) != std::string::npos;
	}

	/** The program draws on its own device; the suite's device only tells whether there is one. */
	class CorvanePlayProgramTest : public FSubdivGpuTest
	{
	protected:
		virtual void SetUp() override
		{
			FSubdivGpuTest::SetUp();
			// The folder is per process and is rebuilt before each test, so Frames starts empty;
			// the refusal test relies on this.
			Dir = std::filesystem::temp_directory_path() / ("CorvanePlayProgramTest-" + std::to_string(getpid()));
			std::filesystem::remove_all(Dir);
			std::filesystem::create_directories(Dir / "Project" / "Content");
			std::filesystem::create_directories(Dir / "Frames");
			// Project ends with a space and is prefixed to every command.
			Project = "--project \"" + (Dir / "Project").string() + "\" ";
		}

		virtual void TearDown() override
		{
			std::filesystem::remove_all(Dir);
			FSubdivGpuTest::TearDown();
		}

		std::filesystem::path Dir;
		std::string Project;
	};

	TEST_F(CorvanePlayProgramTest, PlaysEveryFrameIntoItsOwnPngAndAContactSheetOfThemAll)
	{
		// The cache holds frames 24 to 27, the cube moving the same way each frame.
		const FProgramResult Cooked = RunCorvane(Project + "cook alembic \"" + WriteMovingCubeCache(Dir) + "\" --level 1 --asset /Game/Cli/Cube");
		ASSERT_EQ(Cooked.ExitCode, 0) << Cooked.Output;
		const std::filesystem::path Package = Dir / "Project" / "Content" / "Cli" / "Cube.uasset";
		const std::string PackageBytes = ReadBytes(Package);

		const std::filesystem::path Out = Dir / "Frames";
		const FProgramResult Played = RunCorvane(Project + "play /Game/Cli/Cube --size 96x64 --out \"" + Out.string() + "\"");
		ASSERT_EQ(Played.ExitCode, 0) << Played.Output;
		// Each file is named after the asset with a four-digit frame number, and the contact sheet
		// comes last in sorted order.
		const std::vector<std::string> Expected = {"Cube.0024.png", "Cube.0025.png", "Cube.0026.png", "Cube.0027.png", "Cube.contact.png"};
		ASSERT_EQ(ListFiles(Out), Expected) << Played.Output;
		EXPECT_TRUE(Contains(Played.Output, "contact sheet: " + (Out / "Cube.contact.png").string() + "\n")) << Played.Output;
		EXPECT_EQ(ReadBytes(Package), PackageBytes) << "playing does not save the asset";

		// One line of times per frame, then the stream's counts: every frame was a decode or a hit.
		for (const char* Frame : {"24", "25", "26", "27"})
		{
			// Each frame's line starts with its number and has four times with three decimals;
			// what each time stands for is not checked.
			EXPECT_TRUE(std::regex_search(Played.Output, std::regex(std::string("\\n +") + Frame + "( +[0-9]+\\.[0-9]{3}){4}\\n"))) << Frame << Played.Output;
		}
		std::smatch Counts;
		ASSERT_TRUE(std::regex_search(Played.Output, Counts, std::regex("stream: ([0-9]+) archive reads, ([0-9]+) cache hits\\n"))) << Played.Output;
		const int32 Reads = std::stoi(Counts[1]);
		const int32 Hits = std::stoi(Counts[2]);
		// There are four frames and each is either an archive read or a cache hit, so reads plus
		// hits is at least 4, and at most 3 can be hits.
		EXPECT_GE(Reads, 1);
		EXPECT_LE(Hits, 3) << "the first frame cannot have been cached";
		EXPECT_GE(Reads + Hits, 4);
		EXPECT_TRUE(Contains(Played.Output, "played 4 frames (24 to 27) of /Game/Cli/Cube.Cube at level 1, 96x64: ")) << Played.Output;

		FPng Sheet;
		ASSERT_TRUE(ReadPng(Out / "Cube.contact.png", Sheet));
		// Four cells and five borders: 4 * (96 + 2) + 2 = 394 wide, and 64 + 2 * 2 = 68 high.
		ASSERT_EQ(Sheet.Width, 4 * (FrameWidth + SheetBorder) + SheetBorder);
		ASSERT_EQ(Sheet.Height, FrameHeight + 2 * SheetBorder);
		double PreviousColumn = -1.0;
		for (int32 Index = 0; Index < 4; ++Index)
		{
			SCOPED_TRACE(Expected[Index]);
			FPng Frame;
			ASSERT_TRUE(ReadPng(Out / Expected[Index], Frame));
			ASSERT_EQ(Frame.Width, FrameWidth);
			ASSERT_EQ(Frame.Height, FrameHeight);
			int32 NumLit = 0;
			const double Column = MeanLitColumn(Frame, NumLit);
			EXPECT_GT(NumLit, 100) << "the cube is drawn";
			if (Index > 0)
			{
				// The mean lit column of each frame must move more than a pixel from the frame
				// before; the first frame's -1 start value is never compared.
				EXPECT_GT(std::abs(Column - PreviousColumn), 1.0) << "the camera holds still while the cube moves";
			}
			PreviousColumn = Column;
			// A frame no wider than a cell is its cell, pixel for pixel.
			int32 NumDifferent = 0;
			// Cell Index starts after one border and Index whole cells: cell 2 starts at 2 + 2 *
			// 98 = 198.
			const int32 Left = SheetBorder + Index * (FrameWidth + SheetBorder);
			for (int32 Y = 0; Y < FrameHeight; ++Y)
			{
				for (int32 X = 0; X < FrameWidth; ++X)
				{
					// All four bytes of a pixel must match, alpha included.
					NumDifferent += std::memcmp(Frame.At(X, Y), Sheet.At(Left + X, SheetBorder + Y), 4) != 0 ? 1 : 0;
				}
			}
			EXPECT_EQ(NumDifferent, 0);
		}

		// A range inside the cache plays only that range, into a folder made for it.
		const std::filesystem::path PartDir = Dir / "Part" / "Frames";
		// PartDir's parent Part does not exist yet, so play has to make the whole path; level 0
		// and a 32x32 size are accepted too.
		const FProgramResult Part = RunCorvane(Project + "play /Game/Cli/Cube --from 25 --to 26 --level 0 --size 32x32 --out \"" + PartDir.string() + "\"");
		ASSERT_EQ(Part.ExitCode, 0) << Part.Output;
		EXPECT_EQ(ListFiles(PartDir), (std::vector<std::string>{"Cube.0025.png", "Cube.0026.png", "Cube.contact.png"}));
	}

	TEST_F(CorvanePlayProgramTest, RefusesWhatItCannotPlayWithAReasonAndWritesNothing)
	{
		ASSERT_EQ(RunCorvane(Project + "cook alembic \"" + WriteMovingCubeCache(Dir) + "\" --level 1 --asset /Game/Cli/Cube").ExitCode, 0);
		// The FBX cube gives a cooked asset with no Alembic source, for the "nothing to play" row.
		ASSERT_EQ(RunCorvane(Project + "cook fbx \"" + WriteCubeFbx(Dir) + "\" --level 1 --asset /Game/Cli/FbxCube").ExitCode, 0);
		const std::filesystem::path Package = Dir / "Project" / "Content" / "Cli" / "Cube.uasset";
		const std::string PackageBytes = ReadBytes(Package);
		const std::string OutDir = (Dir / "Frames").string();
		const std::string Target = " --out \"" + OutDir + "\"";
		// AFile is an existing file in Dir, used wherever a folder is expected.
		const std::string AFile = (Dir / "movingcube.abc").string();

		// As the rows read, malformed arguments exit with 2 and well-formed requests the program
		// cannot serve exit with 1.
		const FProgramRefusal Refusals[] = {
			{"an unknown asset", "play /Game/Cli/Nothing" + Target, 1, "corvane play: there is no asset /Game/Cli/Nothing\n"},
			{"an asset not cooked from Alembic", "play /Game/Cli/FbxCube" + Target, 1,
				"corvane play: /Game/Cli/FbxCube.FbxCube was not cooked from an Alembic cache, so it has nothing to play\n"},
			{"a level the asset lacks", "play /Game/Cli/Cube --level 2" + Target, 1, "corvane play: /Game/Cli/Cube.Cube has levels 0 to 1, not 2\n"},
			{"a range that runs backwards", "play /Game/Cli/Cube --from 26 --to 25" + Target, 2, "corvane play: --from 26 is after --to 25\n"},
			{"a range past the end", "play /Game/Cli/Cube --to 28" + Target, 1, "corvane play: /Game/Cli/Cube.Cube has frames 24 to 27, not 24 to 28\n"},
			{"a range before the start", "play /Game/Cli/Cube --from -3" + Target, 1, "corvane play: /Game/Cli/Cube.Cube has frames 24 to 27, not -3 to 27\n"},
			{"a folder under a file", "play /Game/Cli/Cube --out \"" + AFile + "/frames\"", 1,
				"corvane play: cannot write into " + AFile + "/frames: " + AFile + " is a file, not a folder\n"},
			{"a missing folder under a folder nothing can be written in", "play /Game/Cli/Cube --out /proc/corvane-frames", 1,
				"corvane play: cannot write into /proc/corvane-frames: files cannot be made in /proc\n"},
			{"a file for a folder", "play /Game/Cli/Cube --out \"" + AFile + "\"", 1, "corvane play: cannot write into " + AFile + ": it is a file, not a folder\n"},
			{"a folder nothing can be written in", "play /Game/Cli/Cube --out /proc", 1, "corvane play: cannot write into /proc: files cannot be made there\n"},
			{"a frame that is not a number", "play /Game/Cli/Cube --from x" + Target, 2, "corvane play: --from takes a whole frame number, not 'x'\n"},
			{"a size that is not one", "play /Game/Cli/Cube --size 10" + Target, 2, "corvane play: --size takes WIDTHxHEIGHT (1 to 8192 each), not '10'\n"},
			{"an unknown asset into a missing folder", "play /Game/Cli/Nothing --out \"" + (Dir / "missing").string() + "\"", 1,
				"corvane play: there is no asset /Game/Cli/Nothing\n"},
			{"no output", "play /Game/Cli/Cube", 2, "usage: corvane [--project DIR] play <asset> [--from F --to G] [--level N] [--size WxH] --out DIR\n"},
		};
		for (const FProgramRefusal& Refusal : Refusals)
		{
			SCOPED_TRACE(Refusal.Name);
			EXPECT_TRUE(IsRefusedAs(Project, Refusal));
			EXPECT_TRUE(ListFiles(Dir / "Frames").empty());
			// The unknown-asset row with a missing folder shows that the asset is checked before
			// any folder is made.
			EXPECT_FALSE(std::filesystem::exists(Dir / "missing"));
			EXPECT_EQ(ReadBytes(Package), PackageBytes);
		}
	}
	TEST_F(CorvanePlayProgramTest, RefusesAnAssetWhoseLevelOrFramesCannotBeLoadedAndWritesNoImage)
	{
		ASSERT_EQ(RunCorvane(Project + "cook alembic \"" + WriteMovingCubeCache(Dir) + "\" --level 1 --asset /Game/Cli/Cube").ExitCode, 0);
		ASSERT_EQ(RunCorvane(Project + "cook alembic \"" + WriteChangingTopologyCache(Dir) + "\" --level 1 --asset /Game/Changing/Quad").ExitCode, 0);
		// RemoveBulkSidecars must remove at least one file, so the Cube's payloads are gone, while
		// the Quad's sidecar under Changing stays.
		ASSERT_GT(RemoveBulkSidecars(Dir / "Project" / "Content" / "Cli"), 0);
		const std::map<std::string, std::string> Before = ReadTree(Dir / "Project");
		const std::string Target = " --out \"" + (Dir / "Refused").string() + "\"";
		const FProgramRefusal Refusals[] = {
			{"payloads gone", "play /Game/Cli/Cube" + Target, 1,
				"corvane play: level 1 of /Game/Cli/Cube.Cube could not be loaded from its bulk data (the log says why)\n"},
			{"topology changed in the range", "play /Game/Changing/Quad" + Target, 1,
				"corvane play: frame 26 of /Game/Changing/Quad.Quad could not be decoded (the log says why)\n"},
		};
		for (const FProgramRefusal& Refusal : Refusals)
		{
			SCOPED_TRACE(Refusal.Name);
			EXPECT_TRUE(IsRefusedAs(Project, Refusal));
			// A refused play does not even create its output folder.
			EXPECT_FALSE(std::filesystem::exists(Dir / "Refused"));
			EXPECT_EQ(ReadTree(Dir / "Project"), Before);
		}
	}
} // namespace
