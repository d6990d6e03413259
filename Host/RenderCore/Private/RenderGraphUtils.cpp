#include "RenderGraphUtils.h"

FIntVector FComputeShaderUtils::GetGroupCount(int32 ElementCount, int32 GroupSize)
{
	check(GroupSize > 0 && ElementCount >= 0);
	return FIntVector((ElementCount + GroupSize - 1) / GroupSize, 1, 1);
}

FIntVector FComputeShaderUtils::GetGroupCountWrapped(int32 TargetGroupCount)
{
	check(TargetGroupCount >= 0);
	const int32 MaxGroups = int32(GRHIMaxDispatchThreadGroupsPerDimensionValue);
	if (TargetGroupCount <= MaxGroups)
	{
		return FIntVector(TargetGroupCount, 1, 1);
	}
	// The last row of groups is partly beyond the target; kernels bound-check their unwrapped index.
	return FIntVector(MaxGroups, (TargetGroupCount + MaxGroups - 1) / MaxGroups, 1);
}
