/*
 * Defines log categories as global objects that hold a name and a runtime verbosity threshold, and
 * a UE_LOG macro that checks the category before it formats anything. A category declared with
 * DECLARE_LOG_CATEGORY_EXTERN must be defined once with DEFINE_LOG_CATEGORY, while the static
 * variant declares and defines it in one translation unit. UE_LOG calls IsSuppressed first, so the
 * Printf arguments are evaluated only for messages that pass, and then hands the formatted line to
 * FMsg::LogString.
 */
#pragma once

#include "CoreTypes.h"
#include "Containers/UnrealString.h"
#include "Logging/LogVerbosity.h"
#include "UObject/NameTypes.h"

/** A log category: its name and the most verbose level it lets through. */
class CORE_API FLogCategoryBase
{
public:
	FLogCategoryBase(const TCHAR* InCategoryName, ELogVerbosity::Type InDefaultVerbosity);

	const FName& GetCategoryName() const { return CategoryName; }
	ELogVerbosity::Type GetVerbosity() const { return Verbosity; }
	void SetVerbosity(ELogVerbosity::Type NewVerbosity) { Verbosity = NewVerbosity; }
	/* Lower enum values are more severe, so a message is dropped when its level is above the
	   threshold; a threshold of Log lets Warning through but suppresses Verbose. */
	bool IsSuppressed(ELogVerbosity::Type MessageVerbosity) const { return MessageVerbosity > Verbosity; }

private:
	FName CategoryName;
	ELogVerbosity::Type Verbosity;
};

template <ELogVerbosity::Type DefaultVerbosity, ELogVerbosity::Type CompileTimeVerbosity>
class FLogCategory : public FLogCategoryBase
{
public:
	explicit FLogCategory(const TCHAR* InCategoryName)
		: FLogCategoryBase(InCategoryName, DefaultVerbosity) {}
};

struct CORE_API FMsg
{
	/** Sends one formatted line to GLog; Fatal aborts after it is written. */
	static void LogString(const FName& Category, ELogVerbosity::Type Verbosity, const FString& Message);
};

#define DECLARE_LOG_CATEGORY_EXTERN(CategoryName, DefaultVerbosity, CompileTimeVerbosity) \
	extern struct FLogCategory##CategoryName : public FLogCategory<ELogVerbosity::DefaultVerbosity, ELogVerbosity::CompileTimeVerbosity> \
	{ \
		FLogCategory##CategoryName() : FLogCategory(TEXT(#CategoryName)) {} \
	} CategoryName;

#define DEFINE_LOG_CATEGORY(CategoryName) FLogCategory##CategoryName CategoryName;

#define DEFINE_LOG_CATEGORY_STATIC(CategoryName, DefaultVerbosity, CompileTimeVerbosity) \
	static struct FLogCategory##CategoryName : public FLogCategory<ELogVerbosity::DefaultVerbosity, ELogVerbosity::CompileTimeVerbosity> \
	{ \
		FLogCategory##CategoryName() : FLogCategory(TEXT(#CategoryName)) {} \
	} CategoryName;

/* The do/while(false) wrapper makes the macro a single statement, so it can follow an if without
   braces. */
#define UE_LOG(CategoryName, Verbosity, Format, ...) \
	do \
	{ \
		if (!(CategoryName).IsSuppressed(ELogVerbosity::Verbosity)) \
		{ \
			FMsg::LogString((CategoryName).GetCategoryName(), ELogVerbosity::Verbosity, FString::Printf(Format, ##__VA_ARGS__)); \
		} \
	} while (false)

CORE_API DECLARE_LOG_CATEGORY_EXTERN(LogTemp, Log, All)
CORE_API DECLARE_LOG_CATEGORY_EXTERN(LogCore, Log, All)
