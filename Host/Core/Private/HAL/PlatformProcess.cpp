/*
 * Implements process services on a POSIX system: finding the running executable through
 * /proc/self/exe to derive the base directory and the executable name, sleeping, loading shared
 * libraries with dlopen, and checking whether a process exists. A base directory set through
 * FPathsTestControl::SetBaseDir takes the place of the executable's directory. SetBaseDir and
 * BaseDir share BaseDirMutex. BaseDir copies its answer into a per-thread string, so the pointer
 * it returns stays apart from the shared override. The text of the last dlopen failure is kept per
 * thread for GetLastDllError.
 */
#include "HAL/PlatformProcess.h"
#include "Tests/PathsTestControl.h"

#include "Logging/LogMacros.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <dlfcn.h>
#include <mutex>
#include <thread>
#include <unistd.h>

namespace
{
	std::mutex BaseDirMutex;

	FString& BaseDirOverride()
	{
		static FString Override;
		return Override;
	}

	FString ExecutablePath()
	{
		char Buffer[4096];
		// readlink writes no terminator, so the returned length bounds the string_view below; a
		// failure (-1) or an empty result gives an empty path.
		const ssize_t Length = readlink("/proc/self/exe", Buffer, sizeof(Buffer) - 1);
		if (Length <= 0)
		{
			return FString();
		}
		return FromUTF8(std::string_view(Buffer, static_cast<SIZE_T>(Length)));
	}

	thread_local FString LastDllError;
}

const TCHAR* FPlatformProcess::BaseDir()
{
	// The pointer stays valid until the calling thread asks again, so a base dir set meanwhile cannot pull it away.
	static thread_local FString Result;
	std::lock_guard<std::mutex> Lock(BaseDirMutex);
	if (!BaseDirOverride().IsEmpty())
	{
		Result = BaseDirOverride();
		return *Result;
	}
	// Worked out once per process: "/opt/game/bin/Game" gives "/opt/game/bin/", and a path without
	// a slash, such as the empty one from a failed readlink, gives "./".
	static const FString ExecutableDir = []() {
		const FString Path = ExecutablePath();
		int32 Slash = INDEX_NONE;
		return Path.FindLastChar(u'/', Slash) ? Path.Left(Slash + 1) : FString(TEXT("./"));
	}();
	Result = ExecutableDir;
	return *Result;
}

void FPathsTestControl::SetBaseDir(const FString& InBaseDir)
{
	std::lock_guard<std::mutex> Lock(BaseDirMutex);
	FString Dir = InBaseDir;
	// A trailing slash is added so callers can append file names directly; an empty string clears
	// the override, and BaseDir falls back to the executable's directory.
	if (!Dir.IsEmpty() && !Dir.EndsWith(TEXT("/"), ESearchCase::CaseSensitive))
	{
		Dir.AppendChar(u'/');
	}
	BaseDirOverride() = Dir;
}

void FPlatformProcess::Sleep(float Seconds)
{
	// Zero or a negative time yields the rest of the time slice instead of sleeping.
	if (Seconds > 0.0f)
	{
		std::this_thread::sleep_for(std::chrono::duration<double>(Seconds));
	}
	else
	{
		std::this_thread::yield();
	}
}

void* FPlatformProcess::GetDllHandle(const TCHAR* Filename)
{
	// RTLD_NOW reports a missing symbol here rather than as a crash at its first call.
	void* Handle = dlopen(TCHAR_TO_UTF8(Filename), RTLD_NOW | RTLD_LOCAL);
	if (!Handle)
	{
		const char* Reason = dlerror();
		// dlerror may return null, hence the fallback text; the message is per thread, so only the
		// thread whose dlopen failed reads it back.
		LastDllError = Reason ? FromUTF8(Reason) : FString(TEXT("unknown error"));
		UE_LOG(LogCore, Warning, TEXT("dlopen failed: %s"), *LastDllError);
	}
	return Handle;
}

void FPlatformProcess::FreeDllHandle(void* DllHandle)
{
	if (DllHandle)
	{
		dlclose(DllHandle);
	}
}

void* FPlatformProcess::GetDllExport(void* DllHandle, const TCHAR* ProcName)
{
	return DllHandle ? dlsym(DllHandle, TCHAR_TO_UTF8(ProcName)) : nullptr;
}

FString FPlatformProcess::GetLastDllError()
{
	return LastDllError;
}

uint32 FPlatformProcess::GetCurrentProcessId()
{
	return static_cast<uint32>(getpid());
}

bool FPlatformProcess::IsApplicationRunning(uint32 ProcessId)
{
	// Signal 0 only asks whether the process exists; EPERM means it does, under another user.
	return ProcessId != 0 && (kill(static_cast<pid_t>(ProcessId), 0) == 0 || errno == EPERM);
}

const TCHAR* FPlatformProcess::ExecutableName(bool bRemoveExtension)
{
	// Both names are computed once: "/opt/bin/Game.bin" gives "Game.bin", and without its
	// extension "Game"; Dot > 0 keeps a name that only starts with a dot, such as ".tool", whole.
	static const FString Name = []() {
		const FString Path = ExecutablePath();
		int32 Slash = INDEX_NONE;
		return Path.FindLastChar(u'/', Slash) ? Path.RightChop(Slash + 1) : Path;
	}();
	static const FString NameWithoutExtension = []() {
		int32 Dot = INDEX_NONE;
		return Name.FindLastChar(u'.', Dot) && Dot > 0 ? Name.Left(Dot) : Name;
	}();
	return bRemoveExtension ? *NameWithoutExtension : *Name;
}
