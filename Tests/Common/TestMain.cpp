#include "CoreMinimal.h"
#include "UObject/GarbageCollection.h"

#include <gtest/gtest.h>

int main(int ArgC, char** ArgV)
{
	testing::InitGoogleTest(&ArgC, ArgV);
	const int Result = RUN_ALL_TESTS();
	StaticExit();
	return Result;
}
