#pragma once

#include "CoreMinimal.h"
#include "RayTracingGeometry.h"

/** Test control: ray tracing on or off, and the acceleration-structure builds that reached the RHI. */
struct RENDERCORE_API FRayTracingTestControl
{
	/** One accepted build or refit. */
	struct FBuildRecord
	{
		/** Identity only: the structure may be gone by the time a test reads the record. */
		const FRHIRayTracingGeometry* Geometry = nullptr;
		FName DebugName;
		EAccelerationStructureBuildMode BuildMode = EAccelerationStructureBuildMode::Build;
		/** The segments the build used: the entry's own, or the geometry's when the entry had none. */
		TArray<FRayTracingGeometrySegment> Segments;
	};

	static void SetRayTracingEnabled(bool bEnabled);
	/** Builds accepted since the last Reset, in order. */
	static TArray<FBuildRecord> GetBuildLog();
	/** Builds and structures refused since the last Reset. */
	static int32 GetNumRefused();
	static void Reset();
};
