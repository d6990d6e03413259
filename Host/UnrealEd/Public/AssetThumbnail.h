#pragma once

#include "AssetRegistry/AssetData.h"
#include "CoreMinimal.h"
#include "Math/IntPoint.h"
#include "Templates/SharedPointer.h"

class SWidget;

/** The renderer of asset thumbnails a panel shares: how many it keeps and how much time a frame may spend on them. */
class UNREALED_API FAssetThumbnailPool
{
public:
	FAssetThumbnailPool(uint32 InNumInPool, double InMaxFrameTimeAllowance = 0.005, uint32 InMaxRealTimeThumbnailsPerFrame = 3);

	uint32 GetNumInPool() const { return NumInPool; }
	double GetMaxFrameTimeAllowance() const { return MaxFrameTimeAllowance; }
	uint32 GetMaxRealTimeThumbnailsPerFrame() const { return MaxRealTimeThumbnailsPerFrame; }

private:
	uint32 NumInPool = 0;
	double MaxFrameTimeAllowance = 0.0;
	uint32 MaxRealTimeThumbnailsPerFrame = 0;
};

/** The picture of one asset at a size, drawn by a pool; the asset can change while widgets show it. Game thread. */
class UNREALED_API FAssetThumbnail : public TSharedFromThis<FAssetThumbnail>
{
public:
	FAssetThumbnail(UObject* InAsset, uint32 InWidth, uint32 InHeight, const TSharedPtr<FAssetThumbnailPool>& InThumbnailPool);
	FAssetThumbnail(const FAssetData& InAsset, uint32 InWidth, uint32 InHeight, const TSharedPtr<FAssetThumbnailPool>& InThumbnailPool);

	/** Shows InAssetData from now on, in every widget made from this thumbnail. */
	void SetAsset(const FAssetData& InAssetData);
	const FAssetData& GetAssetData() const { return AssetData; }
	/** The asset shown when it is loaded, else null. */
	UObject* GetAsset() const;
	FIntPoint GetSize() const { return FIntPoint(static_cast<int32>(Width), static_cast<int32>(Height)); }
	TSharedPtr<FAssetThumbnailPool> GetThumbnailPool() const { return ThumbnailPool.Pin(); }
	/** A widget that draws the thumbnail; it follows SetAsset. */
	TSharedRef<SWidget> MakeThumbnailWidget();

private:
	FAssetData AssetData;
	uint32 Width = 0;
	uint32 Height = 0;
	TWeakPtr<FAssetThumbnailPool> ThumbnailPool;
};
