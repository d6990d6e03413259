/*
 * Holds an asset, a width and height and a pool, and makes a leaf widget that reports the asset's
 * name as its readable text. The widget keeps only a weak pointer to its thumbnail and reads the
 * asset data on each query. A new asset set through SetAsset therefore needs no rebuilt widget,
 * and a destroyed thumbnail gives empty text.
 */
#include "AssetThumbnail.h"

#include "Widgets/SCompoundWidget.h"

namespace
{
	/** Draws the thumbnail's current asset; reads it each time, so SetAsset shows at once. */
	class SAssetThumbnail : public SLeafWidget
	{
	public:
		SLATE_BEGIN_ARGS(SAssetThumbnail) {}
		SLATE_ARGUMENT(TSharedPtr<FAssetThumbnail>, AssetThumbnail);
		SLATE_END_ARGS()

		void Construct(const FArguments& InArgs) { AssetThumbnail = InArgs._AssetThumbnail; }

		//~ Begin SWidget Interface
		virtual FString GetReadableText() const override
		{
			// The thumbnail is pinned once so that it stays alive between the validity check and
			// the name read.
			const TSharedPtr<FAssetThumbnail> Thumbnail = AssetThumbnail.Pin();
			return Thumbnail && Thumbnail->GetAssetData().IsValid() ? Thumbnail->GetAssetData().AssetName.ToString() : FString();
		}
		//~ End SWidget Interface

	private:
		TWeakPtr<FAssetThumbnail> AssetThumbnail;
	};
} // namespace

FAssetThumbnailPool::FAssetThumbnailPool(uint32 InNumInPool, double InMaxFrameTimeAllowance, uint32 InMaxRealTimeThumbnailsPerFrame)
	: NumInPool(InNumInPool), MaxFrameTimeAllowance(InMaxFrameTimeAllowance), MaxRealTimeThumbnailsPerFrame(InMaxRealTimeThumbnailsPerFrame)
{
}

FAssetThumbnail::FAssetThumbnail(UObject* InAsset, uint32 InWidth, uint32 InHeight, const TSharedPtr<FAssetThumbnailPool>& InThumbnailPool)
	: AssetData(InAsset ? FAssetData(InAsset) : FAssetData()), Width(InWidth), Height(InHeight), ThumbnailPool(InThumbnailPool)
{
}

FAssetThumbnail::FAssetThumbnail(const FAssetData& InAsset, uint32 InWidth, uint32 InHeight, const TSharedPtr<FAssetThumbnailPool>& InThumbnailPool)
	: AssetData(InAsset), Width(InWidth), Height(InHeight), ThumbnailPool(InThumbnailPool)
{
}

void FAssetThumbnail::SetAsset(const FAssetData& InAssetData)
{
	AssetData = InAssetData;
}

UObject* FAssetThumbnail::GetAsset() const
{
	return AssetData.IsValid() ? AssetData.GetAsset() : nullptr;
}

TSharedRef<SWidget> FAssetThumbnail::MakeThumbnailWidget()
{
	// AsShared requires this thumbnail to be owned by a shared pointer already. The widget then
	// holds it only weakly.
	return SNew(SAssetThumbnail).AssetThumbnail(AsShared());
}
