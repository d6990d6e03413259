/*
 * Registers the ImageWrapper module. Its factory makes a fresh PNG wrapper on each call and
 * returns null for every other format, and format detection looks only at the eight-byte PNG
 * signature, so any other data reads as Invalid.
 */
#include "IImageWrapperModule.h"

#include "Modules/ModuleManager.h"
#include "PngImageWrapper.h"

class FImageWrapperModule final : public IImageWrapperModule
{
public:
	//~ Begin IImageWrapperModule Interface
	virtual TSharedPtr<IImageWrapper> CreateImageWrapper(const EImageFormat InFormat) override
	{
		if (InFormat == EImageFormat::PNG)
		{
			return MakeShared<FPngImageWrapper>();
		}
		return nullptr;
	}

	virtual EImageFormat DetectImageFormat(const void* InCompressedData, int64 InCompressedSize) override
	{
		return FPngImageWrapper::HasPngSignature(InCompressedData, InCompressedSize) ? EImageFormat::PNG : EImageFormat::Invalid;
	}
	//~ End IImageWrapperModule Interface
};

IMPLEMENT_MODULE(FImageWrapperModule, ImageWrapper)
