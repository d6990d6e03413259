#pragma once

#include "CoreMinimal.h"
#include "RHIGraphicsDefinitions.h"
#include "RHIResources.h"
#include "RenderResource.h"
#include "RenderUtils.h"

class FRHICommandListBase;

RENDERCORE_API DECLARE_LOG_CATEGORY_EXTERN(LogRayTracingGeometry, Log, All)

/** A run of triangles of a bottom-level structure, with the vertices it reads. */
struct FRayTracingGeometrySegment
{
	/** Positions, VertexBufferElementType each, VertexBufferStride bytes apart from VertexBufferOffset. */
	FBufferRHIRef VertexBuffer;
	EVertexElementType VertexBufferElementType = VET_Float3;
	uint32 VertexBufferOffset = 0;
	uint32 VertexBufferStride = 12;
	/** Vertices the segment's indices may address, counted from VertexBufferOffset. */
	uint32 MaxVertices = 0;
	/** First triangle in the geometry's index buffer, and how many follow. */
	uint32 FirstPrimitive = 0;
	uint32 NumPrimitives = 0;
	bool bForceOpaque = false;
	bool bAllowDuplicateAnyHitShaderInvocation = true;
	bool bEnabled = true;
};

enum ERayTracingGeometryType : uint8
{
	RTGT_Triangles,
	RTGT_Procedural,
};

enum class ERayTracingGeometryInitializerType : uint8
{
	Rendering,
	StreamingDestination,
	StreamingSource,
};

/** Everything a bottom-level structure is made from. */
struct FRayTracingGeometryInitializer
{
	/** Triangle indices (16 or 32 bits, by the buffer's stride); null for unindexed triangles. */
	FBufferRHIRef IndexBuffer;
	uint32 IndexBufferOffset = 0;
	ERayTracingGeometryType GeometryType = RTGT_Triangles;
	/** The sum of the segments' primitive counts. */
	uint32 TotalPrimitiveCount = 0;
	TArray<FRayTracingGeometrySegment> Segments;
	bool bFastBuild = false;
	bool bAllowUpdate = false;
	bool bAllowCompaction = true;
	ERayTracingGeometryInitializerType Type = ERayTracingGeometryInitializerType::Rendering;
	FName DebugName;
};

/** The RHI's bottom-level structure: a copy of its initialiser and how often it was built. */
class RENDERCORE_API FRHIRayTracingGeometry : public FRHIResource
{
public:
	explicit FRHIRayTracingGeometry(const FRayTracingGeometryInitializer& InInitializer)
		: Initializer(InInitializer)
	{
	}
	/** A build still requested for this structure is dropped with it. */
	virtual ~FRHIRayTracingGeometry() override;

	const FRayTracingGeometryInitializer& GetInitializer() const { return Initializer; }
	uint32 GetNumSegments() const { return uint32(Initializer.Segments.Num()); }
	/** Full builds and refits that reached this structure. Render thread. */
	uint32 GetNumBuilds() const { return NumBuilds; }
	uint32 GetNumUpdates() const { return NumUpdates; }

private:
	friend class FRHICommandListImmediate;
	friend class FRayTracingGeometry;

	FRayTracingGeometryInitializer Initializer;
	uint32 NumBuilds = 0;
	uint32 NumUpdates = 0;
};

using FRayTracingGeometryRHIRef = TRefCountPtr<FRHIRayTracingGeometry>;

enum class EAccelerationStructureBuildMode
{
	/** From scratch. */
	Build,
	/** A refit of a structure built before with bAllowUpdate: same triangles, moved vertices. */
	Update,
};

/** One entry of a build: the structure, how, and optionally the segments to use instead of its own. */
struct FRayTracingGeometryBuildParams
{
	FRayTracingGeometryRHIRef Geometry;
	EAccelerationStructureBuildMode BuildMode = EAccelerationStructureBuildMode::Build;
	/** Empty: the geometry's own segments. Otherwise one per segment, typically with new vertex buffers. */
	TArray<FRayTracingGeometrySegment> Segments;
};

enum class ERTAccelerationStructureBuildPriority
{
	Immediate,
	High,
	Normal,
	Low,
	/** Made but not built: the owner builds it itself. */
	Skip,
};

/**
 * Runs the full builds that structures requested when they were made, in the order they were made;
 * a structure replaced or destroyed before this is not built. The renderer calls it once a frame.
 * Render thread.
 */
RENDERCORE_API void ProcessRayTracingGeometryBuildRequests(FRHICommandListBase& RHICmdList);

/**
 * Why Initializer cannot describe a structure (a segment reading outside its vertex buffer or the
 * index buffer, segments that do not add up to TotalPrimitiveCount), or empty when it can.
 */
RENDERCORE_API FString ValidateRayTracingGeometryInitializer(const FRayTracingGeometryInitializer& Initializer);

/**
 * A bottom-level ray-tracing structure as a render resource: the owner sets the initialiser, then
 * initialises the resource, which creates the RHI structure when ray tracing is on and the
 * initialiser is valid. The engine may evict the RHI structure to save memory; the owner checks
 * IsEvicted and initialises again.
 */
class RENDERCORE_API FRayTracingGeometry : public FRenderResource
{
public:
	FRayTracingGeometry() = default;
	virtual ~FRayTracingGeometry() override = default;

	/** Replaces the initialiser; the RHI structure keeps the one it was made from. */
	void SetInitializer(FRayTracingGeometryInitializer InInitializer) { Initializer = MoveTemp(InInitializer); }

	/**
	 * Makes the RHI structure from Initializer, replacing any. Refused, with the reason logged and no
	 * structure, when ray tracing is off or the initialiser fails validation. Any priority but Skip
	 * requests a build, which the renderer runs with the frame's other requests; with Skip the owner
	 * builds it itself. Render thread.
	 */
	void CreateRayTracingGeometry(FRHICommandListBase& RHICmdList, ERTAccelerationStructureBuildPriority InBuildPriority);

	/** Drops the RHI structure to save memory; IsEvicted until the next initialisation. Render thread. */
	void Evict();
	bool IsEvicted() const { return bEvicted; }

	/** An RHI structure exists and holds triangles. */
	bool IsValid() const { return RayTracingGeometryRHI.IsValid() && Initializer.TotalPrimitiveCount > 0; }
	FRHIRayTracingGeometry* GetRHI() const { return RayTracingGeometryRHI.GetReference(); }

	//~ Begin FRenderResource Interface
	virtual void InitRHI(FRHICommandListBase& RHICmdList) override;
	virtual void ReleaseRHI() override;
	virtual FString GetFriendlyName() const override { return TEXT("FRayTracingGeometry"); }
	//~ End FRenderResource Interface

	FRayTracingGeometryInitializer Initializer;

protected:
	FRayTracingGeometryRHIRef RayTracingGeometryRHI;
	bool bEvicted = false;
};
