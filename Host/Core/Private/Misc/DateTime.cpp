/*
 * FDateTime counts 100-nanosecond ticks from 0001-01-01, with UnixEpochTicks marking 1970-01-01.
 * Calendar work converts ticks to a day count relative to the Unix epoch and hands it to
 * std::chrono's proleptic Gregorian calendar. FloorDivide makes moments before the epoch round
 * down. Now shifts UtcNow by the local UTC offset. Serialisation stores only the tick count.
 */
#include "Misc/DateTime.h"

#include "Serialization/Archive.h"

#include <chrono>
#include <ctime>

namespace
{
	using namespace std::chrono;

	/** Days from 0001-01-01 to 1970-01-01, the epoch of sys_days. */
	constexpr int64 UnixEpochDays = FDateTime::UnixEpochTicks / FDateTime::TicksPerDay;

	int64 FloorDivide(int64 Value, int64 Divisor)
	{
		// Rounds toward negative infinity: FloorDivide(-1, 10) is 0 - 1 = -1, where plain division
		// gives 0, so one tick before 1970 has Unix timestamp -1.
		return Value / Divisor - ((Value % Divisor) < 0 ? 1 : 0);
	}
}

FDateTime::FDateTime(int32 Year, int32 Month, int32 Day, int32 Hour, int32 Minute, int32 Second, int32 Millisecond)
{
	// Fields are not checked here; Validate tests their ranges. For 1970-01-01, sys_days is 0, so
	// Ticks starts at exactly UnixEpochTicks.
	const year_month_day Date{year(Year), month(static_cast<unsigned>(Month)), day(static_cast<unsigned>(Day))};
	const int64 Days = static_cast<int64>(sys_days(Date).time_since_epoch().count()) + UnixEpochDays;
	Ticks = Days * TicksPerDay + ((static_cast<int64>(Hour) * 60 + Minute) * 60 + Second) * TicksPerSecond + static_cast<int64>(Millisecond) * TicksPerMillisecond;
}

FDateTime FDateTime::UtcNow()
{
	// Nanoseconds divided by 100 give ticks.
	const int64 SinceEpoch = duration_cast<nanoseconds>(system_clock::now().time_since_epoch()).count() / 100;
	return FDateTime(UnixEpochTicks + SinceEpoch);
}

FDateTime FDateTime::Now()
{
	const FDateTime Utc = UtcNow();
	const time_t Seconds = static_cast<time_t>(Utc.ToUnixTimestamp());
	struct tm Local;
	localtime_r(&Seconds, &Local);
	// tm_gmtoff is seconds east of UTC, so an offset of +3600 adds one hour of ticks.
	return FDateTime(Utc.Ticks + static_cast<int64>(Local.tm_gmtoff) * TicksPerSecond);
}

bool FDateTime::IsLeapYear(int32 Year)
{
	return year(Year).is_leap();
}

int32 FDateTime::DaysInMonth(int32 Year, int32 Month)
{
	// The last day of the month: February 2024 gives 29 and February 2023 gives 28.
	const year_month_day_last Last{year(Year), month_day_last(month(static_cast<unsigned>(Month)))};
	return static_cast<int32>(static_cast<unsigned>(Last.day()));
}

bool FDateTime::Validate(int32 Year, int32 Month, int32 Day, int32 Hour, int32 Minute, int32 Second, int32 Millisecond)
{
	// The && chain tests Month before DaysInMonth runs, so DaysInMonth only ever sees months 1 to
	// 12.
	return Year >= 1 && Year <= 9999 && Month >= 1 && Month <= 12 && Day >= 1 && Day <= DaysInMonth(Year, Month)
		&& Hour >= 0 && Hour <= 23 && Minute >= 0 && Minute <= 59 && Second >= 0 && Second <= 59
		&& Millisecond >= 0 && Millisecond <= 999;
}

void FDateTime::GetDate(int32& OutYear, int32& OutMonth, int32& OutDay) const
{
	// Floor division maps every tick within a day, the last one included, to that day.
	const sys_days Days{days(FloorDivide(Ticks, TicksPerDay) - UnixEpochDays)};
	const year_month_day Date(Days);
	OutYear = static_cast<int32>(Date.year());
	OutMonth = static_cast<int32>(static_cast<unsigned>(Date.month()));
	OutDay = static_cast<int32>(static_cast<unsigned>(Date.day()));
}

int32 FDateTime::GetYear() const
{
	// Each single-field accessor computes the whole date again.
	int32 Year, Month, Day;
	GetDate(Year, Month, Day);
	return Year;
}

int32 FDateTime::GetMonth() const
{
	int32 Year, Month, Day;
	GetDate(Year, Month, Day);
	return Month;
}

int32 FDateTime::GetDay() const
{
	int32 Year, Month, Day;
	GetDate(Year, Month, Day);
	return Day;
}

int64 FDateTime::ToUnixTimestamp() const
{
	return FloorDivide(Ticks - UnixEpochTicks, TicksPerSecond);
}

FString FDateTime::ToString() const
{
	int32 Year, Month, Day;
	GetDate(Year, Month, Day);
	return FString::Printf(TEXT("%04d.%02d.%02d-%02d.%02d.%02d"), Year, Month, Day, GetHour(), GetMinute(), GetSecond());
}

FString FDateTime::ToString(const TCHAR* Format) const
{
	int32 Year, Month, Day;
	GetDate(Year, Month, Day);
	FString Result;
	for (const TCHAR* Char = Format; Char && *Char; ++Char)
	{
		// A lone '%' at the end is copied as is; a null Format gives an empty string.
		if (*Char != TEXT('%') || !Char[1])
		{
			Result.AppendChar(*Char);
			continue;
		}
		++Char;
		switch (*Char)
		{
		case TEXT('Y'): Result += FString::Printf(TEXT("%04d"), Year); break;
		case TEXT('m'): Result += FString::Printf(TEXT("%02d"), Month); break;
		case TEXT('d'): Result += FString::Printf(TEXT("%02d"), Day); break;
		case TEXT('H'): Result += FString::Printf(TEXT("%02d"), GetHour()); break;
		case TEXT('M'): Result += FString::Printf(TEXT("%02d"), GetMinute()); break;
		case TEXT('S'): Result += FString::Printf(TEXT("%02d"), GetSecond()); break;
		// Unknown letters are emitted without the '%': "%%" gives "%" and "%x" gives "x".
		default: Result.AppendChar(*Char); break;
		}
	}
	return Result;
}

FString FDateTime::ToIso8601() const
{
	int32 Year, Month, Day;
	GetDate(Year, Month, Day);
	// Always ends in "Z", whether the value came from UtcNow or from Now.
	return FString::Printf(TEXT("%04d-%02d-%02dT%02d:%02d:%02d.%03dZ"), Year, Month, Day, GetHour(), GetMinute(), GetSecond(), GetMillisecond());
}

FArchive& operator<<(FArchive& Ar, FDateTime& Value)
{
	// Only Ticks is written, so a round trip restores the value exactly.
	return Ar << Value.Ticks;
}
