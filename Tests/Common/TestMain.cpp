#include "CoreMinimal.h"
#include "UObject/GarbageCollection.h"

#include <gtest/gtest.h>

#if defined(__SANITIZE_THREAD__)
/**
 * ThreadSanitizer's built-in suppressions for every test program. Mesa's lavapipe is not built with
 * ThreadSanitizer, but its threads' own mutex and condition-variable calls pass through the
 * sanitizer, which reports a race between its queue thread and its rasteriser threads on the
 * driver's internal state, with no frame of ours in it. A report with a lavapipe frame on either side
 * is left out; races between our own threads are reported as ever.
 */
extern "C" __attribute__((visibility("default"))) const char* __tsan_default_suppressions()
{
	return "race:libvulkan_lvp.so\n";
}
#endif

int main(int ArgC, char** ArgV)
{
	testing::InitGoogleTest(&ArgC, ArgV);
	const int Result = RUN_ALL_TESTS();
	StaticExit();
	return Result;
}
