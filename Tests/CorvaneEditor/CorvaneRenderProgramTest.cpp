// corvane render, run as a user runs it: a cooked asset drawn into a PNG, and the requests it refuses
// with a reason, a non-zero exit and no file written or changed.

#include "CorvaneProgramTestSupport.h"
#include "IImageWrapperModule.h"
#include "Modules/ModuleManager.h"
#include "SubdivGpuTestSupport.h"
#include "TestResources.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

#include <unistd.h>

namespace
{
	// The folder name depends on the process id, so two test processes running at once do not
	// share a project.
	std::filesystem::path MakeProjectDir()
	{
		const std::filesystem::path Dir = std::filesystem::temp_directory_path() / ("CorvaneRenderProgramTest-" + std::to_string(getpid()));
		// Clears what an earlier test left behind, which happens when an ASSERT ends that test
		// before its closing remove_all.
		std::filesystem::remove_all(Dir);
		// Only Project/Content is created; the cook writes packages under it, and the tests write
		// their inputs beside Project in Dir.
		std::filesystem::create_directories(Dir / "Project" / "Content");
		return Dir;
	}

	// True when Part occurs anywhere in Text.
	bool Contains(const std::string& Text, const std::string& Part)
	{
		return Text.find(Part) != std::string::npos;
	}

	/** The program draws on its own device; the suite's device only tells whether there is one. */
	class CorvaneRenderProgramTest : public FSubdivGpuTest
	{
	};

	TEST_F(CorvaneRenderProgramTest, RendersACookedAssetIntoAPngAndRefusesWhatItCannotDraw)
	{
		const std::filesystem::path Dir = MakeProjectDir();
		// Shell words put before every subcommand. The path is quoted so that a temporary folder
		// with spaces still parses.
		const std::string Project = "--project \"" + (Dir / "Project").string() + "\" ";
		// Cooked at level 2, so level 1 can be drawn below and level 3 refused.
		const FProgramResult Cooked = RunCorvane(Project + "cook fbx \"" + WriteCubeFbx(Dir) + "\" --level 2 --asset /Game/Cli/Cube");
		ASSERT_EQ(Cooked.ExitCode, 0) << Cooked.Output;
		// /Game/Cli/Cube is saved as Content/Cli/Cube.uasset. Its bytes are kept to show that
		// later runs leave it unchanged.
		const std::filesystem::path Package = Dir / "Project" / "Content" / "Cli" / "Cube.uasset";
		const std::string PackageBytes = ReadBytes(Package);
		ASSERT_FALSE(PackageBytes.empty());

		const std::filesystem::path Out = Dir / "cube.png";
		const FProgramResult Rendered = RunCorvane(Project + "render /Game/Cli/Cube --level 1 --size 96x64 --out \"" + Out.string() + "\"");
		ASSERT_EQ(Rendered.ExitCode, 0) << Rendered.Output;
		// The path must be followed by a newline, so output that prints a longer name beginning
		// with Out does not pass.
		EXPECT_TRUE(Contains(Rendered.Output, Out.string() + "\n")) << "the image's path is printed: " << Rendered.Output;
		const std::string Png = ReadBytes(Out);
		IImageWrapperModule& ImageWrapperModule = FModuleManager::LoadModuleChecked<IImageWrapperModule>(TEXT("ImageWrapper"));
		TSharedPtr<IImageWrapper> Reader = ImageWrapperModule.CreateImageWrapper(EImageFormat::PNG);
		// Decoding fails when the image was not written, since Png is then empty.
		ASSERT_TRUE(Reader->SetCompressed(Png.data(), int64(Png.size())));
		EXPECT_EQ(Reader->GetWidth(), 96);
		EXPECT_EQ(Reader->GetHeight(), 64);
		TArray<uint8> Pixels;
		// RGBA at 8 bits gives four bytes per pixel, 96 × 64 × 4 = 24576 in all.
		ASSERT_TRUE(Reader->GetRaw(ERGBFormat::RGBA, 8, Pixels));
		// The background is near black (red 5); the cube, grey at least at the ambient term, is framed in the middle.
		int32 NumLit = 0;
		int32 SumX = 0;
		// Index runs over the 6144 pixels. Index * 4 is a pixel's red byte and Index % 96 its
		// column.
		for (int32 Index = 0; Index < 96 * 64; ++Index)
		{
			if (Pixels[Index * 4] > 20)
			{
				++NumLit;
				SumX += Index % 96;
			}
		}
		// More than 500 of the 6144 pixels, about 8 percent, must be lit, so a blank or nearly
		// blank image fails.
		ASSERT_GT(NumLit, 500) << Out;
		// The mean lit column must lie within 6 of 48, the middle of 96 columns, so a cube drawn
		// off to one side fails.
		EXPECT_NEAR(double(SumX) / NumLit, 48.0, 6.0) << Out;
		EXPECT_EQ(ReadBytes(Package), PackageBytes) << "drawing does not save the asset";

		// Refused is a path that no refusal may create; it is checked after every case.
		const std::filesystem::path Refused = Dir / "refused.png";
		const std::string Target = " --out \"" + Refused.string() + "\"";
		// Errors about the asset or the output folder exit with 1, and malformed command lines
		// exit with 2. The asset has levels 0 to 2 because it was cooked at level 2.
		const FProgramRefusal Refusals[] = {
			{"an unknown asset", "render /Game/Cli/Nothing" + Target, 1, "corvane render: there is no asset /Game/Cli/Nothing\n"},
			{"a level the asset lacks", "render /Game/Cli/Cube --level 3" + Target, 1, "corvane render: /Game/Cli/Cube.Cube has levels 0 to 2, not 3\n"},
			{"a frame of an asset without frames", "render /Game/Cli/Cube --frame 2" + Target, 1,
				"corvane render: /Game/Cli/Cube.Cube was not cooked from an Alembic cache, so it has no frame 2\n"},
			{"a folder that does not exist", "render /Game/Cli/Cube --out \"" + (Dir / "missing" / "x.png").string() + "\"", 1,
				"corvane render: cannot write " + (Dir / "missing" / "x.png").string() + ": the folder " + (Dir / "missing").string() + " does not exist\n"},
			{"a size that is not one", "render /Game/Cli/Cube --size 0x10" + Target, 2, "corvane render: --size takes WIDTHxHEIGHT (1 to 8192 each), not '0x10'\n"},
			{"no output", "render /Game/Cli/Cube", 2, "usage: corvane [--project DIR] render <asset> [--level N] [--frame F] [--size WxH] --out file.png\n"},
		};
		for (const FProgramRefusal& Refusal : Refusals)
		{
			SCOPED_TRACE(Refusal.Name);
			// Project goes ahead of each case's arguments, as it did for the cook.
			EXPECT_TRUE(IsRefusedAs(Project, Refusal));
			EXPECT_FALSE(std::filesystem::exists(Refused));
			// The missing-folder case must not create the folder in order to write into it.
			EXPECT_FALSE(std::filesystem::exists(Dir / "missing"));
			EXPECT_EQ(ReadBytes(Package), PackageBytes);
		}
		// Reached only when no ASSERT failed; otherwise the next MakeProjectDir clears the folder.
		std::filesystem::remove_all(Dir);
	}

	TEST_F(CorvaneRenderProgramTest, AnAlembicAssetIsPlayedUpToTheFrameAskedForWithinItsCache)
	{
		const std::filesystem::path Dir = MakeProjectDir();
		const std::string Project = "--project \"" + (Dir / "Project").string() + "\" ";
		// The cache holds frames 24 to 26.
		const FProgramResult Cooked = RunCorvane(Project + "cook alembic \"" + WriteQuadCache(Dir) + "\" --level 1 --asset /Game/Cli/Quad");
		ASSERT_EQ(Cooked.ExitCode, 0) << Cooked.Output;

		const std::filesystem::path Out = Dir / "quad.png";
		// Frame 26 is the cache's last sample, so the last frame can be drawn.
		const FProgramResult Rendered = RunCorvane(Project + "render /Game/Cli/Quad --frame 26 --size 64x64 --out \"" + Out.string() + "\"");
		ASSERT_EQ(Rendered.ExitCode, 0) << Rendered.Output;
		EXPECT_FALSE(ReadBytes(Out).empty());

		const std::filesystem::path Refused = Dir / "refused.png";
		// One frame past the last is refused with exit 1 and no image.
		const FProgramResult Late = RunCorvane(Project + "render /Game/Cli/Quad --frame 27 --out \"" + Refused.string() + "\"");
		EXPECT_EQ(Late.ExitCode, 1) << Late.Output;
		EXPECT_TRUE(Contains(Late.Output, "corvane render: /Game/Cli/Quad.Quad has frames 24 to 26, not 27\n")) << Late.Output;
		EXPECT_FALSE(std::filesystem::exists(Refused));
		std::filesystem::remove_all(Dir);
	}

	TEST_F(CorvaneRenderProgramTest, RenderAndPlayTakeTheSameFramesOfACacheThatStartsBelowZero)
	{
		const std::filesystem::path Dir = MakeProjectDir();
		const std::string Project = "--project \"" + (Dir / "Project").string() + "\" ";
		// The cache holds frames -2 to 0.
		const FProgramResult Cooked = RunCorvane(Project + "cook alembic \"" + WriteQuadCache(Dir, -2) + "\" --level 1 --asset /Game/Cli/Quad");
		ASSERT_EQ(Cooked.ExitCode, 0) << Cooked.Output;

		const std::filesystem::path Image = Dir / "quad.png";
		const std::filesystem::path Frames = Dir / "frames";
		const std::string ToImage = " --size 32x32 --out \"" + Image.string() + "\"";
		const std::string ToFrames = " --size 32x32 --out \"" + Frames.string() + "\"";
		// The value after --frame starts with a minus sign and must be read as the frame number.
		const FProgramResult Rendered = RunCorvane(Project + "render /Game/Cli/Quad --frame -1" + ToImage);
		EXPECT_EQ(Rendered.ExitCode, 0) << Rendered.Output;
		const FProgramResult Played = RunCorvane(Project + "play /Game/Cli/Quad --from -1 --to -1" + ToFrames);
		EXPECT_EQ(Played.ExitCode, 0) << Played.Output;
		EXPECT_TRUE(Contains(Played.Output, "played 1 frames (-1 to -1)")) << Played.Output;
		EXPECT_FALSE(ReadBytes(Image).empty());
		// Play writes one file per frame into the folder; for frame -1 the name is Quad.-001.png.
		EXPECT_FALSE(ReadBytes(Frames / "Quad.-001.png").empty());

		// The good runs' outputs are removed first, so the existence checks below only see what a
		// refusal might write.
		std::filesystem::remove(Image);
		std::filesystem::remove_all(Frames);
		// A frame before the first exits with 1 and a fractional frame exits with 2, for render
		// and play alike.
		const FProgramRefusal Refusals[] = {
			{"render before the first frame", "render /Game/Cli/Quad --frame -3" + ToImage, 1, "corvane render: /Game/Cli/Quad.Quad has frames -2 to 0, not -3\n"},
			{"play before the first frame", "play /Game/Cli/Quad --from -3 --to -1" + ToFrames, 1,
				"corvane play: /Game/Cli/Quad.Quad has frames -2 to 0, not -3 to -1\n"},
			{"render of a frame that is not a number", "render /Game/Cli/Quad --frame -1.5" + ToImage, 2,
				"corvane render: --frame takes a whole frame number, not '-1.5'\n"},
			{"play of a frame that is not a number", "play /Game/Cli/Quad --from -1.5" + ToFrames, 2,
				"corvane play: --from takes a whole frame number, not '-1.5'\n"},
		};
		for (const FProgramRefusal& Refusal : Refusals)
		{
			SCOPED_TRACE(Refusal.Name);
			EXPECT_TRUE(IsRefusedAs(Project, Refusal));
			EXPECT_FALSE(std::filesystem::exists(Image));
			EXPECT_FALSE(std::filesystem::exists(Frames));
		}
		std::filesystem::remove_all(Dir);
	}

	TEST_F(CorvaneRenderProgramTest, AnErrorTheDrawLogsFailsRenderAndPlayAndWritesNoImage)
	{
		const std::filesystem::path Dir = MakeProjectDir();
		const std::string Project = "--project \"" + (Dir / "Project").string() + "\" ";
		const FProgramResult Cooked = RunCorvane(Project + "cook alembic \"" + WriteQuadCache(Dir) + "\" --level 1 --asset /Game/Cli/Quad");
		ASSERT_EQ(Cooked.ExitCode, 0) << Cooked.Output;
		// Snapshot taken after the cook, so the comparison below covers only the render and play
		// runs.
		const std::map<std::string, std::string> Before = ReadTree(Dir / "Project");

		const std::filesystem::path Image = Dir / "quad.png";
		const std::filesystem::path Frames = Dir / "frames";
		// A device whose storage buffers hold 64 bytes refuses the level's buffers, as a small GPU refuses a huge level's.
		const std::string SmallDevice = "env CORVANE_VULKAN_MAX_STORAGE_BUFFER_RANGE=64";
		const FProgramResult Rendered = RunCorvane(Project + "render /Game/Cli/Quad --size 32x32 --out \"" + Image.string() + "\"", SmallDevice);
		EXPECT_EQ(Rendered.ExitCode, 1) << Rendered.Output;
		EXPECT_TRUE(Contains(Rendered.Output, "corvane render: drawing logged an error: ")) << Rendered.Output;
		EXPECT_TRUE(Contains(Rendered.Output, "exceed the storage range limit of 64")) << Rendered.Output;
		EXPECT_FALSE(std::filesystem::exists(Image));

		const FProgramResult Played = RunCorvane(Project + "play /Game/Cli/Quad --size 32x32 --out \"" + Frames.string() + "\"", SmallDevice);
		EXPECT_EQ(Played.ExitCode, 1) << Played.Output;
		// The report names frame 24, the cache's first frame, where play stops.
		EXPECT_TRUE(Contains(Played.Output, "corvane play: frame 24: drawing logged an error: ")) << Played.Output;
		// Play may create the output folder before drawing, but it must leave no frame in it.
		EXPECT_TRUE(!std::filesystem::exists(Frames) || std::filesystem::is_empty(Frames)) << "no frame is written";
		EXPECT_EQ(ReadTree(Dir / "Project"), Before);

		// The same requests on the whole device draw.
		EXPECT_EQ(RunCorvane(Project + "render /Game/Cli/Quad --size 32x32 --out \"" + Image.string() + "\"").ExitCode, 0);
		// The refused run left no image, so a non-empty file here comes from this run.
		EXPECT_FALSE(ReadBytes(Image).empty());
		std::filesystem::remove_all(Dir);
	}

	TEST_F(CorvaneRenderProgramTest, RefusesAnAssetWhoseLevelOrFrameCannotBeLoadedAndWritesNoImage)
	{
		const std::filesystem::path Dir = MakeProjectDir();
		const std::string Project = "--project \"" + (Dir / "Project").string() + "\" ";
		ASSERT_EQ(RunCorvane(Project + "cook fbx \"" + WriteCubeFbx(Dir) + "\" --level 1 --asset /Game/Cli/Cube").ExitCode, 0);
		// The changing cache still cooks, since only its frame 26 differs.
		ASSERT_EQ(RunCorvane(Project + "cook alembic \"" + WriteChangingTopologyCache(Dir) + "\" --level 1 --asset /Game/Changing/Quad").ExitCode, 0);
		// Only the cube's folder loses its sidecars. The quad under /Game/Changing keeps its bulk
		// data, so its refusal comes from the frame alone.
		ASSERT_GT(RemoveBulkSidecars(Dir / "Project" / "Content" / "Cli"), 0);
		// Taken after the removal, so the check below shows that the refusals neither remove nor
		// rewrite anything.
		const std::map<std::string, std::string> Before = ReadTree(Dir / "Project");

		const std::filesystem::path Refused = Dir / "refused.png";
		const std::string Target = " --out \"" + Refused.string() + "\"";
		const FProgramRefusal Refusals[] = {
			{"payloads gone", "render /Game/Cli/Cube" + Target, 1,
				"corvane render: level 1 of /Game/Cli/Cube.Cube could not be loaded from its bulk data (the log says why)\n"},
			{"topology changed at the frame", "render /Game/Changing/Quad --frame 26" + Target, 1,
				"corvane render: frame 26 of /Game/Changing/Quad.Quad could not be decoded (the log says why)\n"},
		};
		for (const FProgramRefusal& Refusal : Refusals)
		{
			SCOPED_TRACE(Refusal.Name);
			EXPECT_TRUE(IsRefusedAs(Project, Refusal));
			EXPECT_FALSE(std::filesystem::exists(Refused));
			EXPECT_EQ(ReadTree(Dir / "Project"), Before);
		}
		// The frames before the change still draw.
		const FProgramResult Drawn = RunCorvane(Project + "render /Game/Changing/Quad --frame 25" + Target);
		EXPECT_EQ(Drawn.ExitCode, 0) << Drawn.Output;
		// And play, though the stream decodes the changed frame ahead of them.
		const FProgramResult Played = RunCorvane(Project + "play /Game/Changing/Quad --to 25 --size 32x32 --out \"" + (Dir / "frames").string() + "\"");
		EXPECT_EQ(Played.ExitCode, 0) << Played.Output;
		for (const FProgramResult* Result : {&Drawn, &Played})
		{
			// "Error" anywhere in the output fails the check, whether it came from stdout or from
			// the log merged in by RunCorvane.
			EXPECT_FALSE(Contains(Result->Output, "Error")) << "frame 26 was only decoded ahead: " << Result->Output;
		}
		std::filesystem::remove_all(Dir);
	}

	TEST_F(CorvaneRenderProgramTest, ARealCacheWhoseTopologyChangesDrawsItsFirstFrameCleanlyAndRefusesToPlayIntoTheChange)
	{
		const std::filesystem::path Cache = GetSharedTestDataPath("alembic/varTopo_bakedVelocity_0-1_30fps.abc");
		// The test skips rather than fails when the shared cache is absent.
		if (!std::filesystem::exists(Cache))
		{
			CORVANE_SKIP_WITHOUT(ETestResource::SharedTestData, Cache);
		}
		const std::filesystem::path Dir = MakeProjectDir();
		const std::string Project = "--project \"" + (Dir / "Project").string() + "\" ";
		const FProgramResult Cooked = RunCorvane(Project + "cook alembic \"" + Cache.string() + "\" --level 2 --asset /Game/L2/V");
		ASSERT_EQ(Cooked.ExitCode, 0) << Cooked.Output;

		// Its mesh has 124 points at frame 0 and 134 at frame 1.
		const std::string ToImage = " --size 32x32 --out \"" + (Dir / "v.png").string() + "\"";
		const std::string ToFrames = " --size 32x32 --out \"" + (Dir / "frames").string() + "\"";
		struct FCase
		{
			const char* Name;
			std::string Args;
			int ExitCode;
		};
		// Render and play of frame 0 alone succeed; play into frame 1 fails with exit 1.
		const FCase Cases[] = {
			{"render of frame 0", "render /Game/L2/V" + ToImage, 0},
			{"play of frame 0", "play /Game/L2/V --from 0 --to 0" + ToFrames, 0},
			{"play of frames 0 and 1", "play /Game/L2/V --from 0 --to 1" + ToFrames, 1},
		};
		for (const FCase& Case : Cases)
		{
			SCOPED_TRACE(Case.Name);
			const FProgramResult Result = RunCorvane(Project + Case.Args);
			EXPECT_EQ(Result.ExitCode, Case.ExitCode) << Result.Output;
			// Frame 1 is decoded ahead of frame 0; only a request for it reports why it cannot be drawn.
			EXPECT_EQ(Contains(Result.Output, "Error"), Case.ExitCode != 0) << Result.Output;
			// The reason names both point counts and must appear exactly when the case fails.
			EXPECT_EQ(Contains(Result.Output, "mesh 0 has 134 points at sample 1 but 124 at sample 0 (topology is not constant)"), Case.ExitCode != 0)
				<< Result.Output;
		}
		// v.png is written only by the first case, the render of frame 0.
		EXPECT_FALSE(ReadBytes(Dir / "v.png").empty());
		std::filesystem::remove_all(Dir);
	}
} // namespace
