#include "HAL/PlatformMisc.h"

#include "HAL/TemporaryFilesPrivate.h"
#include "Misc/AssertionMacros.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>

namespace
{
	/** Signals that end the process by default and that an interrupted writer must not leave files behind for. */
	constexpr int TerminationSignals[] = {SIGINT, SIGTERM, SIGHUP};

	void HandleTermination(const int Signal)
	{
		const int SavedErrno = errno;
		UE::FileManager::Private::DeleteTemporariesInProgress();
		errno = SavedErrno;
		// The handler ran once (SA_RESETHAND): raised again, the signal ends the process as it would have,
		// so its parent still sees it killed by that signal.
		raise(Signal);
	}

	void InstallTerminationHandler(const int Signal)
	{
		struct sigaction Previous = {};
		if (sigaction(Signal, nullptr, &Previous) != 0 || Previous.sa_handler == SIG_IGN)
		{
			// A signal ignored at start (a background job's SIGINT, nohup's SIGHUP) stays ignored.
			return;
		}
		struct sigaction Action = {};
		Action.sa_handler = &HandleTermination;
		sigemptyset(&Action.sa_mask);
		Action.sa_flags = SA_RESETHAND;
		sigaction(Signal, &Action, nullptr);
	}
}

void FPlatformMisc::PlatformInit()
{
	// Past the file-size limit a write fails with EFBIG, so the writer reports it and removes its partial file.
	signal(SIGXFSZ, SIG_IGN);
	for (const int Signal : TerminationSignals)
	{
		InstallTerminationHandler(Signal);
	}
}

uint32 FPlatformMisc::GetLastError()
{
	return static_cast<uint32>(errno);
}

const TCHAR* FPlatformMisc::GetSystemErrorMessage(TCHAR* OutBuffer, const int32 BufferCount, int32 Error)
{
	check(OutBuffer && BufferCount > 0);
	if (Error == 0)
	{
		Error = static_cast<int32>(GetLastError());
	}
	char Text[256];
	// The GNU strerror_r returns its text, which may not be in Text.
	const char* Message = strerror_r(Error, Text, sizeof(Text));
	const FString Converted = FromUTF8(Message);
	const int32 Count = std::min(Converted.Len(), BufferCount - 1);
	std::memcpy(OutBuffer, *Converted, static_cast<size_t>(Count) * sizeof(TCHAR));
	OutBuffer[Count] = TEXT('\0');
	return OutBuffer;
}
