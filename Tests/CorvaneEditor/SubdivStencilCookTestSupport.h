#pragma once

#include "CoreMinimal.h"
#include "Cook/SubdivStencilCook.h"
#include "SubdivTestShapes.h"

#include <opensubdiv/far/topologyRefiner.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>

inline std::string ToUtf8(const FString& Text)
{
	return TCHAR_TO_UTF8(*Text);
}

/** Cooks Cage to MaxLevel; a refusal fails with the cook's own message. */
::testing::AssertionResult CookCage(const FSubdivCage& Cage, int32 MaxLevel, TArray<SubdivCookedLevel>& OutLevels);

/**
 * The cage refined uniformly to MaxLevel by OpenSubdiv directly, with the scheme options the cook
 * is meant to use; the independent reference the cooked levels are compared against.
 */
std::unique_ptr<OpenSubdiv::Far::TopologyRefiner> MakeReferenceRefiner(const FSubdivCage& Cage, int32 MaxLevel);

/** Welded triangles, three points each; the unwelded ones mapped through RenderVertToPoint compare with them. */
struct FTrianglePoints
{
	int32 A = 0;
	int32 B = 0;
	int32 C = 0;
	bool operator==(const FTrianglePoints& Other) const = default;
};
