/*
 * Compresses a width-by-height array of 8-bit BGRA pixels into PNG bytes through the ImageWrapper
 * module; DstData stays empty when the input is malformed or the wrapper refuses it.
 */
#include "ImageUtils.h"

#include "IImageWrapperModule.h"
#include "Modules/ModuleManager.h"

void FImageUtils::PNGCompressImageArray(const int32 ImageWidth, const int32 ImageHeight, const TArray<FColor>& SrcData, TArray<uint8>& DstData)
{
	DstData.Reset();
	// For example, a 2x3 image needs exactly 6 pixels; any other count returns with empty output.
	if (ImageWidth < 1 || ImageHeight < 1 || SrcData.Num() != ImageWidth * ImageHeight)
	{
		return;
	}
	IImageWrapperModule& ImageWrapperModule = FModuleManager::LoadModuleChecked<IImageWrapperModule>(TEXT("ImageWrapper"));
	TSharedPtr<IImageWrapper> Png = ImageWrapperModule.CreateImageWrapper(EImageFormat::PNG);
	if (Png && Png->SetRaw(SrcData.GetData(), int64(SrcData.Num()) * int64(sizeof(FColor)), ImageWidth, ImageHeight, ERGBFormat::BGRA, 8))
	{
		DstData = Png->GetCompressed();
	}
}
