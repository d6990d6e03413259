/*
 * Implements the play command. ParsePlayArgs reads the command line into FPlayArgs, and
 * CheckPlayArgs runs that parse alone, before anything starts. RunPlay parses again and checks the
 * output folder, then loads the subdivision asset. MakeRequest fits the arguments to the asset's
 * levels and Alembic frame range, producing an FPlaybackRequest. A GPU must be initialized before
 * PlayAlembicAsset runs, and its result is then printed. Exit code 2 means unreadable arguments, 1
 * any later refusal or failure.
 */
#include "Play.h"

#include "CommandOptions.h"
#include "CommandPaths.h"
#include "CommandTable.h"
#include "MeshAssets.h"
#include "Playback.h"
#include "RHI.h"
#include "RenderArgs.h"
#include "SubdivInfo.h"

#include <cstdio>

namespace
{
	// Level -1 stands for no --level; unset frames stand for the cache's own first or last frame.
	struct FPlayArgs
	{
		FString ObjectPath;
		TOptional<int32> FirstFrame;
		TOptional<int32> LastFrame;
		int32 Level = -1;
		FIntPoint Size = FIntPoint(640, 480);
		FString OutDir;
	};

	/** Reads the arguments after "play"; false with the reason on stderr. */
	bool ParsePlayArgs(const TArray<FString>& Args, FPlayArgs& Out)
	{
		FCommandOptions Options;
		if (!Options.Parse("play", Args,
				{{TEXT("--from"), true}, {TEXT("--to"), true}, {TEXT("--level"), true}, {TEXT("--size"), true}, {TEXT("--out"), true}}, 1))
		{
			PrintCommandUsage(TEXT("play"));
			return false;
		}
		TOptional<int32> Level;
		if (!Options.ReadFrameNumber(TEXT("--from"), Out.FirstFrame) || !Options.ReadFrameNumber(TEXT("--to"), Out.LastFrame)
			|| !Options.ReadNumber(TEXT("--level"), 0, TEXT("a whole number from 0"), Level) || !Options.ReadImageSize(TEXT("--size"), Out.Size))
		{
			return false;
		}
		// Compared only when both are given; a single bound is checked against the cache's range
		// in MakeRequest.
		if (Out.FirstFrame.IsSet() && Out.LastFrame.IsSet() && Out.FirstFrame.GetValue() > Out.LastFrame.GetValue())
		{
			Options.Refuse(FString::Printf(TEXT("--from %d is after --to %d"), Out.FirstFrame.GetValue(), Out.LastFrame.GetValue()));
			return false;
		}
		if (!Options.RequirePositional(1, TEXT("<asset>")) || !Options.Require(TEXT("--out")))
		{
			PrintCommandUsage(TEXT("play"));
			return false;
		}
		Out.ObjectPath = Options.GetPositional()[0];
		// Get(-1) marks a missing --level for MakeRequest, which then picks the highest level.
		Out.Level = Level.Get(-1);
		return IsAssetPathTextOrSay(Out.ObjectPath, "play") && Options.ReadUserPath(TEXT("--out"), Out.OutDir);
	}

	/** The request Args make for Info; false with the reason on stderr. */
	bool MakeRequest(const USubdivInfo& Info, const FPlayArgs& Args, FPlaybackRequest& Out)
	{
		const FString AssetPath = Info.GetPathName();
		if (Info.SourceAlembicPath.IsEmpty())
		{
			std::fprintf(stderr, "corvane play: %s was not cooked from an Alembic cache, so it has nothing to play\n", TCHAR_TO_UTF8(*AssetPath));
			return false;
		}
		// With 4 levels and no --level this gives 3; an asset with no levels gives -1, which the
		// check below refuses.
		Out.Level = Args.Level >= 0 ? Args.Level : Info.Levels.Num() - 1;
		if (Out.Level < 0 || Out.Level >= Info.Levels.Num())
		{
			std::fprintf(stderr, "corvane play: %s has levels 0 to %d, not %d\n", TCHAR_TO_UTF8(*AssetPath), Info.Levels.Num() - 1, Out.Level);
			return false;
		}
		// For a cache of frames 10 to 50, --from 20 alone gives 20 to 50, while --to 60 is refused
		// below.
		Out.FirstFrame = Args.FirstFrame.Get(Info.AlembicStartFrame);
		Out.LastFrame = Args.LastFrame.Get(Info.AlembicEndFrame);
		if (Out.FirstFrame > Out.LastFrame || Out.FirstFrame < Info.AlembicStartFrame || Out.LastFrame > Info.AlembicEndFrame)
		{
			std::fprintf(stderr, "corvane play: %s has frames %d to %d, not %d to %d\n", TCHAR_TO_UTF8(*AssetPath), Info.AlembicStartFrame,
				Info.AlembicEndFrame, Out.FirstFrame, Out.LastFrame);
			return false;
		}
		Out.Size = Args.Size;
		Out.OutDir = Args.OutDir;
		return true;
	}
}

bool CheckPlayArgs(const TArray<FString>& Args)
{
	FPlayArgs PlayArgs;
	return ParsePlayArgs(Args, PlayArgs);
}

int32 RunPlay(const TArray<FString>& Args)
{
	FPlayArgs PlayArgs;
	if (!ParsePlayArgs(Args, PlayArgs))
	{
		return 2;
	}
	// The folder is checked before the asset is loaded, so a bad --out is refused without loading
	// anything.
	if (!CanWriteInto(PlayArgs.OutDir, "play"))
	{
		return 1;
	}
	USubdivInfo* Info = LoadSubdivAsset(PlayArgs.ObjectPath, "play");
	FPlaybackRequest Request;
	if (!Info || !MakeRequest(*Info, PlayArgs, Request))
	{
		return 1;
	}
	// Checked after the request is made, so argument and asset errors are still reported on a
	// machine with no GPU.
	if (!IsRHIInitialized())
	{
		std::fprintf(stderr, "corvane play: no GPU to draw with: %s\n", TCHAR_TO_UTF8(*GetRHIInitError()));
		return 1;
	}
	// Progress goes to stderr, leaving stdout for the printed result.
	std::fprintf(stderr, "Playing frames %d to %d of %s at level %d, %dx%d, into %s\n", Request.FirstFrame, Request.LastFrame,
		TCHAR_TO_UTF8(*Info->GetPathName()), Request.Level, Request.Size.X, Request.Size.Y, TCHAR_TO_UTF8(*Request.OutDir));
	FPlaybackResult Result;
	FString Error;
	if (!PlayAlembicAsset(*Info, Request, Result, Error))
	{
		std::fprintf(stderr, "corvane play: %s\n", TCHAR_TO_UTF8(*Error));
		return 1;
	}
	PrintPlaybackResult(*Info, Request, Result);
	return 0;
}
