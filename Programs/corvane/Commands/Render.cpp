#include "Render.h"

#include "CommandOptions.h"
#include "CommandPaths.h"
#include "CommandTable.h"
#include "HAL/FileManager.h"
#include "MeshAssets.h"
#include "Playback.h"
#include "Misc/Paths.h"
#include "RHI.h"
#include "RenderArgs.h"
#include "SubdivImage.h"
#include "SubdivInfo.h"

#include <cstdio>

namespace
{
	/** Frames drawn before the one asked for, so that the last one has motion. */
	constexpr int32 MotionLeadFrames = 2;

	struct FRenderArgs
	{
		FString ObjectPath;
		int32 Level = -1;
		/** In the cache's own numbering, which may run below zero; unset: the cache's first frame. */
		TOptional<int32> Frame;
		FIntPoint Size = FIntPoint(640, 480);
		FString OutPath;
	};

	/** Reads the arguments after "render"; false with the reason on stderr. */
	bool ParseRenderArgs(const TArray<FString>& Args, FRenderArgs& Out)
	{
		FCommandOptions Options;
		if (!Options.Parse("render", Args, {{TEXT("--level"), true}, {TEXT("--frame"), true}, {TEXT("--size"), true}, {TEXT("--out"), true}}, 1))
		{
			PrintCommandUsage(TEXT("render"));
			return false;
		}
		TOptional<int32> Level;
		if (!Options.ReadNumber(TEXT("--level"), 0, TEXT("a whole number from 0"), Level) || !Options.ReadFrameNumber(TEXT("--frame"), Out.Frame)
			|| !Options.ReadImageSize(TEXT("--size"), Out.Size))
		{
			return false;
		}
		if (!Options.RequirePositional(1, TEXT("<asset>")) || !Options.Require(TEXT("--out")))
		{
			PrintCommandUsage(TEXT("render"));
			return false;
		}
		Out.ObjectPath = Options.GetPositional()[0];
		Out.Level = Level.Get(-1);
		return IsAssetPathTextOrSay(Out.ObjectPath, "render") && Options.ReadUserPath(TEXT("--out"), Out.OutPath);
	}

	/**
	 * The frames to play, ending at Frame (the cache's first frame when unset); empty for an asset
	 * not cooked from Alembic. False with the reason on stderr.
	 */
	bool ChooseFrames(const USubdivInfo& Info, const TOptional<int32> Frame, TArray<float>& OutFrames)
	{
		if (Info.SourceAlembicPath.IsEmpty())
		{
			if (Frame.IsSet())
			{
				std::fprintf(stderr, "corvane render: %s was not cooked from an Alembic cache, so it has no frame %d\n", TCHAR_TO_UTF8(*Info.GetPathName()),
					Frame.GetValue());
				return false;
			}
			return true;
		}
		const int32 Last = Frame.Get(Info.AlembicStartFrame);
		if (Last < Info.AlembicStartFrame || Last > Info.AlembicEndFrame)
		{
			std::fprintf(stderr, "corvane render: %s has frames %d to %d, not %d\n", TCHAR_TO_UTF8(*Info.GetPathName()), Info.AlembicStartFrame,
				Info.AlembicEndFrame, Last);
			return false;
		}
		for (int32 Played = FMath::Max(Info.AlembicStartFrame, Last - MotionLeadFrames); Played <= Last; ++Played)
		{
			OutFrames.Add(float(Played));
		}
		return true;
	}
}

bool CheckRenderArgs(const TArray<FString>& Args)
{
	FRenderArgs RenderArgs;
	return ParseRenderArgs(Args, RenderArgs);
}

int32 RunRender(const TArray<FString>& Args)
{
	FRenderArgs RenderArgs;
	if (!ParseRenderArgs(Args, RenderArgs))
	{
		return 2;
	}
	// Refused before anything is drawn, so a failure leaves no file behind.
	const FString OutDir = FPaths::GetPath(RenderArgs.OutPath);
	if (IFileManager::Get().DirectoryExists(*RenderArgs.OutPath))
	{
		std::fprintf(stderr, "corvane render: cannot write %s: it is a folder; --out names the PNG file\n", TCHAR_TO_UTF8(*RenderArgs.OutPath));
		return 1;
	}
	if (!IFileManager::Get().DirectoryExists(*OutDir))
	{
		std::fprintf(stderr, "corvane render: cannot write %s: the folder %s does not exist\n", TCHAR_TO_UTF8(*RenderArgs.OutPath), TCHAR_TO_UTF8(*OutDir));
		return 1;
	}
	USubdivInfo* Info = LoadSubdivAsset(RenderArgs.ObjectPath, "render");
	if (!Info)
	{
		return 1;
	}
	const int32 Level = RenderArgs.Level >= 0 ? RenderArgs.Level : Info->Levels.Num() - 1;
	if (Level < 0 || Level >= Info->Levels.Num())
	{
		std::fprintf(stderr, "corvane render: %s has levels 0 to %d, not %d\n", TCHAR_TO_UTF8(*Info->GetPathName()), Info->Levels.Num() - 1, Level);
		return 1;
	}
	if (!IsRHIInitialized())
	{
		std::fprintf(stderr, "corvane render: no GPU to draw with: %s\n", TCHAR_TO_UTF8(*GetRHIInitError()));
		return 1;
	}
	TArray<float> Frames;
	if (!ChooseFrames(*Info, RenderArgs.Frame, Frames))
	{
		return 1;
	}
	// A level that stayed on disk or a frame that cannot be decoded would draw something other than what was asked for.
	FString Error;
	FBox PlayedBox;
	if (!LoadLevelPayloads(*Info, Level, Error) || (!Frames.IsEmpty() && !DecodeCacheFrames(*Info, int32(Frames[0]), int32(Frames.Last()), PlayedBox, Error)))
	{
		std::fprintf(stderr, "corvane render: %s\n", TCHAR_TO_UTF8(*Error));
		return 1;
	}
	std::fprintf(stderr, "Rendering %s at level %d, %dx%d\n", TCHAR_TO_UTF8(*Info->GetPathName()), Level, RenderArgs.Size.X, RenderArgs.Size.Y);
	FSubdivImage Image;
	if (!RenderSubdivImage(*Info, Level, Frames, RenderArgs.Size, Image, Error))
	{
		std::fprintf(stderr, "corvane render: %s\n", TCHAR_TO_UTF8(*Error));
		return 1;
	}
	if (!SavePng(RenderArgs.OutPath, Image.Size, Image.Pixels, Error))
	{
		std::fprintf(stderr, "corvane render: cannot write %s: %s\n", TCHAR_TO_UTF8(*RenderArgs.OutPath), TCHAR_TO_UTF8(*Error));
		return 1;
	}
	std::printf("%s\n", TCHAR_TO_UTF8(*RenderArgs.OutPath));
	return 0;
}
