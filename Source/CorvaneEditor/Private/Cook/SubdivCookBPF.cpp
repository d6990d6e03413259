#include "SubdivCookBPF.h"

#include "Cook/SubdivCookPublish.h"
#include "Misc/Paths.h"
#include "SubdivAlembicPath.h"
#include "SubdivAlembicReader.h"
#include "SubdivInfo.h"

#include <limits>

namespace
{
	/**
	 * The cache's frame numbers: sample 0 at StartTime x FrameRate rounded, numbered from 0 without a
	 * frame rate. False with OutError when the asset cannot hold them: a rate beyond the asset's float,
	 * or frames outside int32.
	 */
	bool ComputeAlembicFrameRange(const FSubdivAlembicMeta& Meta, int32& OutStartFrame, int32& OutEndFrame, FString& OutError)
	{
		if (!(Meta.FrameRate <= double(std::numeric_limits<float>::max())))
		{
			OutError = FString::Printf(TEXT("the cache's frame rate of %g frames per second is beyond what the asset stores (a float, at most %g)"),
				Meta.FrameRate, double(std::numeric_limits<float>::max()));
			return false;
		}
		// In double, where the product and the last frame cannot wrap; only a range inside int32 is
		// converted, and a product that is not finite fails the comparison.
		const double StartFrame = Meta.FrameRate > 0.0 ? FMath::RoundToDouble(Meta.StartTime * Meta.FrameRate) : 0.0;
		const double EndFrame = StartFrame + double(FMath::Max(0, Meta.NumSamples - 1));
		if (!(StartFrame >= double(std::numeric_limits<int32>::min()) && EndFrame <= double(std::numeric_limits<int32>::max())))
		{
			OutError = FString::Printf(TEXT("the cache's frames %.15g to %.15g lie outside the int32 frame numbers the asset stores"), StartFrame, EndFrame);
			return false;
		}
		OutStartFrame = int32(StartFrame);
		OutEndFrame = int32(EndFrame);
		return true;
	}
}

bool USubdivCookBPF::CookFromAlembic(const FString& AbcPath, int32 Level, USubdivInfo* Out)
{
	check(IsInGameThread());
	if (Out == nullptr)
	{
		UE_LOG(LogTemp, Error, TEXT("CookFromAlembic: null Out"));
		return false;
	}
	// A level the refiner cannot hold is refused before the cache is opened.
	if (!IsCookableLevelOrLog(Level, TEXT("CookFromAlembic")))
	{
		return false;
	}
	FString Error;
	FSubdivCage Cage;
	FSubdivAlembicMeta Meta;
	if (!FSubdivAlembicReader::ReadCage(AbcPath, Cage, Meta, Error))
	{
		UE_LOG(LogTemp, Error, TEXT("CookFromAlembic: read failed: %s"), *Error);
		return false;
	}
	int32 StartFrame = 0;
	int32 EndFrame = 0;
	if (!ComputeAlembicFrameRange(Meta, StartFrame, EndFrame, Error))
	{
		UE_LOG(LogTemp, Error, TEXT("CookFromAlembic: %s"), *Error);
		return false;
	}
	if (Meta.NumUntaggedMeshes > 0)
	{
		UE_LOG(LogTemp, Warning,
			TEXT("Corvane: %d mesh(es) in '%s' carry no material tag, so their slots are named after the mesh instead of the Maya material. ")
				TEXT("Re-export from Maya with the Zephrel export tool to group them by shading group."),
			Meta.NumUntaggedMeshes, *AbcPath);
	}
	TArray<FSubdivMaterialSlot> MaterialSlots = MakeNamedMaterialSlots(Cage.MaterialNames);
	return BuildAndPublishCook(Cage, Level, MoveTemp(MaterialSlots), *Out, TEXT("CookFromAlembic"), TEXT("CookFromAlembic"), [&](USubdivInfo& Info) {
		Info.SourceFbxPath.Empty();
		Info.SourceSkeletalMesh.Reset();
		Info.CtrlPointToRenderVertex.Empty();
		Info.NumRenderVertices = 0;
		Info.bFlipNormals = true;
		Info.SourceAlembicPath = SubdivAlembicPath::MakeStorablePath(AbcPath);
		if (!FPaths::IsRelative(Info.SourceAlembicPath))
		{
			UE_LOG(LogTemp, Warning,
				TEXT("Corvane: this asset's Alembic cache is outside the project ('%s') -- Migrate will not carry it to another project; ")
					TEXT("move the .abc under the project and re-cook to make it portable."),
				*Info.SourceAlembicPath);
		}
		Info.AlembicMeshObjects = Meta.MeshObjects;
		Info.AlembicPointRemap = Meta.PointRemap;
		Info.AlembicNumRawPoints = Meta.NumRawPoints;
		Info.AlembicFrameRate = static_cast<float>(Meta.FrameRate);
		Info.AlembicStartTime = Meta.StartTime;
		Info.AlembicNumSamples = Meta.NumSamples;
		Info.AlembicStartFrame = StartFrame;
		Info.AlembicEndFrame = EndFrame;
	});
}

void USubdivCookBPF::ReverseTriangleWinding(TArray<int32>& Indices)
{
	for (int32 First = 0; First + 2 < Indices.Num(); First += 3)
	{
		Swap(Indices[First + 1], Indices[First + 2]);
	}
}
