/*
 * Declares the log sink interface. Every Log and Logf call ends in the pure virtual Serialize,
 * which derived devices must implement. FOutputDeviceRedirector is a device that also keeps a set
 * of other devices through Add and Remove. FStringOutputDevice is both a device and an FString, so
 * the output can be read as a string.
 */
#pragma once

#include "CoreTypes.h"
#include "Containers/UnrealString.h"
#include "Logging/LogVerbosity.h"
#include "UObject/NameTypes.h"

/** Where log lines and command output go. */
class CORE_API FOutputDevice
{
public:
	virtual ~FOutputDevice() = default;
	virtual void Serialize(const TCHAR* Text, ELogVerbosity::Type Verbosity, const FName& Category) = 0;
	/* The default Flush does nothing; override it in devices that buffer. */
	virtual void Flush() {}

	/* The Log overloads pass an empty FName as the category, and all but the last use Log
	   verbosity. */
	void Log(const TCHAR* Text) { Serialize(Text, ELogVerbosity::Log, FName()); }
	void Log(const FString& Text) { Serialize(*Text, ELogVerbosity::Log, FName()); }
	void Log(ELogVerbosity::Type Verbosity, const FString& Text) { Serialize(*Text, Verbosity, FName()); }

	template <typename... ArgTypes>
	void Logf(TCheckedFormatString<ArgTypes...> Format, ArgTypes&&... Args)
	{
		/* Formats the whole message first, then sends it as one Log call. */
		Log(FString::Printf(Format, Forward<ArgTypes>(Args)...));
	}
};

/** Sends every line to each registered device; GLog is the engine's one instance. */
class CORE_API FOutputDeviceRedirector : public FOutputDevice
{
public:
	static FOutputDeviceRedirector* Get();

	void AddOutputDevice(FOutputDevice* Device);
	void RemoveOutputDevice(FOutputDevice* Device);
	bool IsRedirectingTo(FOutputDevice* Device) const;

	virtual void Serialize(const TCHAR* Text, ELogVerbosity::Type Verbosity, const FName& Category) override;
	virtual void Flush() override;
};

/* GLog calls Get each time it is used; it is not a stored pointer. */
#define GLog (FOutputDeviceRedirector::Get())

/** Collects output in a string (the engine's FStringOutputDevice). */
class CORE_API FStringOutputDevice : public FOutputDevice, public FString
{
public:
	virtual void Serialize(const TCHAR* Text, ELogVerbosity::Type Verbosity, const FName& Category) override;
};
