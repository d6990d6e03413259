/*
 * Tests logging and assertions through FLogCapture, which gathers each emitted line with its
 * category, verbosity and text, including lines from other threads. Lines more verbose than a
 * category's current level never reach it. Ensure failures are counted and logged at Error without
 * stopping, while check ends the process.
 */
#include "CoreMinimal.h"
#include "Tests/LogCapture.h"

#include <gtest/gtest.h>

#include <thread>

// Starts at Warning, so Display lines are hidden until the test lowers the threshold.
DEFINE_LOG_CATEGORY_STATIC(LogQuietTest, Warning, All)

TEST(Logging, CaptureSeesCategoryVerbosityAndTextFromAnyThread)
{
	FLogCapture Capture;
	UE_LOG(LogTemp, Error, TEXT("Cook: BuildAllLevels failed: %s"), TEXT("invalid cage"));
	std::thread Worker([] { UE_LOG(LogTemp, Warning, TEXT("Corvane: from a worker %d"), 7); });
	Worker.join();
	UE_LOG(LogTemp, Verbose, TEXT("below the category's level"));

	const TArray<FLogCapture::FEntry> Entries = Capture.GetEntries();
	// Two entries: the Verbose line is filtered out by LogTemp's level.
	ASSERT_EQ(Entries.Num(), 2);
	EXPECT_EQ(Entries[0].Category, FName(TEXT("LogTemp")));
	EXPECT_EQ(Entries[0].Verbosity, ELogVerbosity::Error);
	EXPECT_TRUE(Entries[0].Message.Equals(TEXT("Cook: BuildAllLevels failed: invalid cage"), ESearchCase::CaseSensitive));
	EXPECT_TRUE(Capture.Contains(ELogVerbosity::Warning, TEXT("Corvane: from a worker 7")));
}

TEST(Logging, CategoryVerbositySuppressesMoreVerboseLines)
{
	FLogCapture Capture;
	LogQuietTest.SetVerbosity(ELogVerbosity::Warning);
	UE_LOG(LogQuietTest, Display, TEXT("hidden"));
	UE_LOG(LogQuietTest, Warning, TEXT("shown"));
	LogQuietTest.SetVerbosity(ELogVerbosity::Log);
	UE_LOG(LogQuietTest, Display, TEXT("now shown"));
	EXPECT_EQ(Capture.Messages(ELogVerbosity::Display), FString(TEXT("now shown\n")));
	// Only the Warning line counts, though the Display line also contains the text.
	EXPECT_EQ(Capture.Count(ELogVerbosity::Warning, TEXT("shown")), 1);
}

TEST(Assertions, EnsureReportsAndCarriesOnWhileCheckStops)
{
	FLogCapture Capture;
	const int32 Before = FDebug::GetEnsureFailureCount();
	const bool bHeld = ensureMsgf(1 + 1 == 3, TEXT("arithmetic is %s"), TEXT("broken"));
	EXPECT_FALSE(bHeld);
	EXPECT_EQ(FDebug::GetEnsureFailureCount(), Before + 1);
	EXPECT_TRUE(Capture.Contains(ELogVerbosity::Error, TEXT("arithmetic is broken")));
	// EXPECT_DEATH runs the failing check in a child process and matches its output against the
	// pattern.
	EXPECT_DEATH(check(Before < 0), "Assertion failed: Before < 0");
}
