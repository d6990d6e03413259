/*
 * Fans log lines out to registered output devices and mirrors them to stderr.
 * FOutputDeviceRedirector keeps a process-wide list of device pointers in a function-local
 * FRedirectorState guarded by a recursive mutex. Serialize formats a console line only for the
 * verbosities that pass ShouldPrint, but passes the raw text to every registered device whatever
 * its verbosity. FStringOutputDevice collects lines into its own string.
 */
#include "Misc/OutputDevice.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <vector>

namespace
{
	struct FRedirectorState
	{
		// Recursive, so a device that logs again from inside its own Serialize on the same thread
		// re-enters without deadlocking.
		std::recursive_mutex Mutex;
		// Holds pointers it never deletes; a device must be removed before it is destroyed.
		std::vector<FOutputDevice*> Devices;
	};

	FRedirectorState& GetState()
	{
		static FRedirectorState State;
		return State;
	}

	// Display and worse reach the terminal on stderr, so that a program's own output on stdout
	// stays readable by other tools; CORVANE_LOG_VERBOSE shows everything.
	bool ShouldPrint(ELogVerbosity::Type Verbosity)
	{
		// The environment is read once, on the first call; later changes to it have no effect.
		static const bool bVerbose = std::getenv("CORVANE_LOG_VERBOSE") != nullptr;
		return bVerbose || Verbosity <= ELogVerbosity::Display;
	}
}

FOutputDeviceRedirector* FOutputDeviceRedirector::Get()
{
	static FOutputDeviceRedirector Instance;
	return &Instance;
}

void FOutputDeviceRedirector::AddOutputDevice(FOutputDevice* Device)
{
	FRedirectorState& State = GetState();
	std::lock_guard<std::recursive_mutex> Lock(State.Mutex);
	// Adding a device twice keeps a single entry, so it receives each line once.
	if (std::find(State.Devices.begin(), State.Devices.end(), Device) == State.Devices.end())
	{
		State.Devices.push_back(Device);
	}
}

void FOutputDeviceRedirector::RemoveOutputDevice(FOutputDevice* Device)
{
	FRedirectorState& State = GetState();
	std::lock_guard<std::recursive_mutex> Lock(State.Mutex);
	// Removes every entry for the device; removing one that is not present does nothing.
	State.Devices.erase(std::remove(State.Devices.begin(), State.Devices.end(), Device), State.Devices.end());
}

bool FOutputDeviceRedirector::IsRedirectingTo(FOutputDevice* Device) const
{
	FRedirectorState& State = GetState();
	std::lock_guard<std::recursive_mutex> Lock(State.Mutex);
	return std::find(State.Devices.begin(), State.Devices.end(), Device) != State.Devices.end();
}

void FOutputDeviceRedirector::Serialize(const TCHAR* Text, ELogVerbosity::Type Verbosity, const FName& Category)
{
	FRedirectorState& State = GetState();
	std::lock_guard<std::recursive_mutex> Lock(State.Mutex);
	if (ShouldPrint(Verbosity))
	{
		// A line in category LogTemp at Warning verbosity becomes "LogTemp: Warning: text"; at Log
		// verbosity the verbosity is left out, giving "LogTemp: text"; with no category only the
		// text is printed.
		const FString Line = Category.IsNone()
			? FString(Text)
			: FString::Printf(TEXT("%s: %s%s%s"), *Category.ToString(), Verbosity == ELogVerbosity::Log ? TEXT("") : ToString(Verbosity),
				Verbosity == ELogVerbosity::Log ? TEXT("") : TEXT(": "), Text);
		std::fprintf(stderr, "%s\n", TCHAR_TO_UTF8(*Line));
	}
	// The devices run while the lock is held, so lines from different threads reach each device
	// one at a time and in the same order.
	for (FOutputDevice* Device : State.Devices)
	{
		Device->Serialize(Text, Verbosity, Category);
	}
}

void FOutputDeviceRedirector::Flush()
{
	// Flushes only stderr; the registered devices are not asked to flush.
	std::fflush(stderr);
}

// Each line is appended with a newline, so the string builds up as a text log.
void FStringOutputDevice::Serialize(const TCHAR* Text, ELogVerbosity::Type, const FName&)
{
	*this += Text;
	*this += TEXT("\n");
}
