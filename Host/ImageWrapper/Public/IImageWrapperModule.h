#pragma once

#include "CoreMinimal.h"
#include "IImageWrapper.h"
#include "Modules/ModuleInterface.h"

/**
 * The image wrapper module: FModuleManager::LoadModuleChecked<IImageWrapperModule>(TEXT("ImageWrapper")).
 * Its wrappers may be made and used on any thread, one wrapper per thread at a time.
 */
class IImageWrapperModule : public IModuleInterface
{
public:
	/** A new wrapper for InFormat; null for formats this host does not handle. */
	virtual TSharedPtr<IImageWrapper> CreateImageWrapper(const EImageFormat InFormat) = 0;
	/** The format the bytes start like; Invalid when none is recognised. */
	virtual EImageFormat DetectImageFormat(const void* InCompressedData, int64 InCompressedSize) = 0;
};
