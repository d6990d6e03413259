#pragma once

#include "CoreTypes.h"
#include "Containers/UnrealString.h"

class FArchive;

/**
 * A moment as 100-nanosecond ticks since midnight, January 1 of year 1, in the proleptic Gregorian
 * calendar, from year 1 to 9999. It carries no time zone: file times and UtcNow are UTC.
 */
struct CORE_API FDateTime
{
public:
	static constexpr int64 TicksPerMillisecond = 10000;
	static constexpr int64 TicksPerSecond = 10000000;
	static constexpr int64 TicksPerDay = 864000000000;
	/** Ticks at 1970-01-01 00:00:00, the Unix epoch. */
	static constexpr int64 UnixEpochTicks = 621355968000000000;

	FDateTime() = default;
	explicit FDateTime(int64 InTicks)
		: Ticks(InTicks) {}
	/** The fields must name a valid date and time (see Validate). */
	FDateTime(int32 Year, int32 Month, int32 Day, int32 Hour = 0, int32 Minute = 0, int32 Second = 0, int32 Millisecond = 0);

	static FDateTime UtcNow();
	/** Local time of this machine. */
	static FDateTime Now();
	static FDateTime MinValue() { return FDateTime(0); }
	/** 9999-12-31 23:59:59.9999999. */
	static FDateTime MaxValue() { return FDateTime(3155378975999999999); }
	static FDateTime FromUnixTimestamp(int64 UnixTime) { return FDateTime(UnixEpochTicks + UnixTime * TicksPerSecond); }
	static bool Validate(int32 Year, int32 Month, int32 Day, int32 Hour, int32 Minute, int32 Second, int32 Millisecond);
	static bool IsLeapYear(int32 Year);
	static int32 DaysInMonth(int32 Year, int32 Month);

	int64 GetTicks() const { return Ticks; }
	int32 GetYear() const;
	/** 1 to 12. */
	int32 GetMonth() const;
	/** 1 to 31. */
	int32 GetDay() const;
	int32 GetHour() const { return static_cast<int32>((Ticks / (TicksPerSecond * 3600)) % 24); }
	int32 GetMinute() const { return static_cast<int32>((Ticks / (TicksPerSecond * 60)) % 60); }
	int32 GetSecond() const { return static_cast<int32>((Ticks / TicksPerSecond) % 60); }
	int32 GetMillisecond() const { return static_cast<int32>((Ticks / TicksPerMillisecond) % 1000); }
	/** Midnight of the same day. */
	FDateTime GetDate() const { return FDateTime(Ticks - Ticks % TicksPerDay); }
	/** Whole seconds since the Unix epoch, rounded towards minus infinity. */
	int64 ToUnixTimestamp() const;

	/** "yyyy.mm.dd-hh.mm.ss", as the engine writes dates into file names and logs. */
	FString ToString() const;
	/** The time written by a format of %Y (year), %m, %d, %H, %M, %S (two digits each) and %%; other characters as they are. */
	FString ToString(const TCHAR* Format) const;
	/** ISO 8601 in UTC: "yyyy-mm-ddThh:mm:ss.sssZ". */
	FString ToIso8601() const;

	friend bool operator==(const FDateTime& A, const FDateTime& B) { return A.Ticks == B.Ticks; }
	friend bool operator!=(const FDateTime& A, const FDateTime& B) { return A.Ticks != B.Ticks; }
	friend bool operator<(const FDateTime& A, const FDateTime& B) { return A.Ticks < B.Ticks; }
	friend bool operator>(const FDateTime& A, const FDateTime& B) { return A.Ticks > B.Ticks; }
	friend bool operator<=(const FDateTime& A, const FDateTime& B) { return A.Ticks <= B.Ticks; }
	friend bool operator>=(const FDateTime& A, const FDateTime& B) { return A.Ticks >= B.Ticks; }
	friend uint32 GetTypeHash(const FDateTime& Value) { return static_cast<uint32>(Value.Ticks ^ (Value.Ticks >> 32)); }
	friend CORE_API FArchive& operator<<(FArchive& Ar, FDateTime& Value);

private:
	void GetDate(int32& OutYear, int32& OutMonth, int32& OutDay) const;

	int64 Ticks = 0;
};

CORE_API FArchive& operator<<(FArchive& Ar, FDateTime& Value);
