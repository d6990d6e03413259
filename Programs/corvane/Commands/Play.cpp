#include "Play.h"

#include "CommandOptions.h"
#include "CommandTable.h"
#include "HAL/FileManager.h"
#include "MeshAssets.h"
#include "Misc/FileHelper.h"
#include "Misc/Paths.h"
#include "Playback.h"
#include "RHI.h"
#include "RenderArgs.h"
#include "SubdivInfo.h"

#include <cstdio>

namespace
{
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
			|| !Options.ReadNumber(TEXT("--level"), 0, TEXT("a whole number"), Level) || !Options.ReadImageSize(TEXT("--size"), Out.Size))
		{
			return false;
		}
		Options.ReadUserPath(TEXT("--out"), Out.OutDir);
		if (Options.GetPositional().IsEmpty() || Out.OutDir.IsEmpty())
		{
			PrintCommandUsage(TEXT("play"));
			return false;
		}
		Out.ObjectPath = Options.GetPositional()[0];
		Out.Level = Level.Get(-1);
		return true;
	}

	/**
	 * Whether files can be made in Dir, or in the folder it would be made in when it does not exist yet, tried with one
	 * that is removed again; false with the reason on stderr. Nothing is made here.
	 */
	bool CanWriteInto(const FString& Dir)
	{
		IFileManager& FileManager = IFileManager::Get();
		if (FileManager.FileExists(*Dir))
		{
			std::fprintf(stderr, "corvane play: cannot write into %s: it is a file, not a folder\n", TCHAR_TO_UTF8(*Dir));
			return false;
		}
		FString Existing = Dir;
		while (!FileManager.DirectoryExists(*Existing))
		{
			const FString Parent = FPaths::GetPath(Existing);
			if (Parent.IsEmpty() || Parent == Existing || FileManager.FileExists(*Parent))
			{
				std::fprintf(stderr, "corvane play: cannot write into %s: %s is a file, not a folder\n", TCHAR_TO_UTF8(*Dir), TCHAR_TO_UTF8(*Parent));
				return false;
			}
			Existing = Parent;
		}
		const FString Probe = Existing / TEXT(".corvane-play-probe");
		if (!FFileHelper::SaveStringToFile(FString(), *Probe))
		{
			const FString Where = Existing == Dir ? FString(TEXT("there")) : FString::Printf(TEXT("in %s"), *Existing);
			std::fprintf(stderr, "corvane play: cannot write into %s: files cannot be made %s\n", TCHAR_TO_UTF8(*Dir), TCHAR_TO_UTF8(*Where));
			return false;
		}
		FileManager.Delete(*Probe);
		return true;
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
		Out.Level = Args.Level >= 0 ? Args.Level : Info.Levels.Num() - 1;
		if (Out.Level < 0 || Out.Level >= Info.Levels.Num())
		{
			std::fprintf(stderr, "corvane play: %s has levels 0 to %d, not %d\n", TCHAR_TO_UTF8(*AssetPath), Info.Levels.Num() - 1, Out.Level);
			return false;
		}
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

int32 RunPlay(const TArray<FString>& Args)
{
	FPlayArgs PlayArgs;
	if (!ParsePlayArgs(Args, PlayArgs))
	{
		return 2;
	}
	if (!CanWriteInto(PlayArgs.OutDir))
	{
		return 1;
	}
	USubdivInfo* Info = LoadSubdivAsset(PlayArgs.ObjectPath, "play");
	FPlaybackRequest Request;
	if (!Info || !MakeRequest(*Info, PlayArgs, Request))
	{
		return 1;
	}
	if (!IsRHIInitialized())
	{
		std::fprintf(stderr, "corvane play: no GPU to draw with: %s\n", TCHAR_TO_UTF8(*GetRHIInitError()));
		return 1;
	}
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
