#pragma once

#include "CoreTypes.h"

struct CORE_API FDebug
{
	/** Logs a failed check with its location and aborts the process. */
	[[noreturn]] static void AssertFailed(const char* Expression, const char* File, int32 Line, const TCHAR* Message = nullptr);

	/** Logs a failed ensure with its location; the caller carries on. */
	static void EnsureFailed(const char* Expression, const char* File, int32 Line, const TCHAR* Message = nullptr);

	/** Number of ensures that failed since start-up (tests read it to see that one fired). */
	static int32 GetEnsureFailureCount();
};

#define check(Expr) \
	do { \
		if (!(Expr)) [[unlikely]] \
		{ \
			FDebug::AssertFailed(#Expr, __FILE__, __LINE__); \
		} \
	} while (false)
#define checkf(Expr, Format, ...) \
	do { \
		if (!(Expr)) [[unlikely]] \
		{ \
			FDebug::AssertFailed(#Expr, __FILE__, __LINE__, *FString::Printf(Format, ##__VA_ARGS__)); \
		} \
	} while (false)
#define checkSlow(Expr) check(Expr)
#define checkNoEntry() FDebug::AssertFailed("Enclosing block should never be called", __FILE__, __LINE__)
#define unimplemented() FDebug::AssertFailed("Unimplemented function called", __FILE__, __LINE__)
#define verify(Expr) check(Expr)
#define verifyf(Expr, Format, ...) checkf(Expr, Format, ##__VA_ARGS__)

#define ensure(Expr) \
	([&]() -> bool { if ((Expr)) [[likely]] { return true; } FDebug::EnsureFailed(#Expr, __FILE__, __LINE__); return false; }())
#define ensureMsgf(Expr, Format, ...) \
	([&]() -> bool { if ((Expr)) [[likely]] { return true; } FDebug::EnsureFailed(#Expr, __FILE__, __LINE__, *FString::Printf(Format, ##__VA_ARGS__)); return false; }())
#define ensureAlways(Expr) ensure(Expr)
#define ensureAlwaysMsgf(Expr, Format, ...) ensureMsgf(Expr, Format, ##__VA_ARGS__)
