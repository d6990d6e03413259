#pragma once

#include "CoreMinimal.h"

/** Options of the file dialogs. */
namespace EFileDialogFlags
{
	enum Type
	{
		None = 0x00,
		/** Several files may be chosen. */
		Multiple = 0x01,
	};
} // namespace EFileDialogFlags

/** The operating system's desktop services: here, its file dialogs. Game thread. */
class IDesktopPlatform
{
public:
	virtual ~IDesktopPlatform() = default;

	/**
	 * Asks for one file (several with EFileDialogFlags::Multiple) to open. FileTypes is pairs of
	 * "Description|Patterns" joined by '|'. True with the chosen files in OutFilenames; false when
	 * the dialog is cancelled.
	 */
	virtual bool OpenFileDialog(const void* ParentWindowHandle, const FString& DialogTitle, const FString& DefaultPath, const FString& DefaultFile,
		const FString& FileTypes, uint32 Flags, TArray<FString>& OutFilenames) = 0;
};
