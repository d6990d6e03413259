#pragma once

#include "CoreTypes.h"

class IPlatformFile;

/** Holds the platform file layer every file operation goes through. */
class CORE_API FPlatformFileManager
{
public:
	static FPlatformFileManager& Get();

	/** The topmost platform file; lives as long as the process. */
	IPlatformFile& GetPlatformFile();

private:
	FPlatformFileManager() = default;
};
