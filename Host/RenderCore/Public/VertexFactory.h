#pragma once

#include "CoreMinimal.h"
#include "Misc/EnumClassFlags.h"
#include "RHIDefinitions.h"
#include "RHIGraphicsDefinitions.h"
#include "RenderResource.h"

/** How the vertex shader reaches a stream. */
enum class EVertexStreamUsage : uint8
{
	Default = 0 << 0,
	Instancing = 1 << 0,
	Overridden = 1 << 1,
	/** Read through the buffer's view by vertex index rather than bound as a vertex stream. */
	ManualFetch = 1 << 2,
};
ENUM_CLASS_FLAGS(EVertexStreamUsage)

/** One attribute of a vertex factory: the buffer it comes from and how it is laid out there. */
struct FVertexStreamComponent
{
	/** Not owned; must outlive the vertex factory's use of it. */
	const FVertexBuffer* VertexBuffer = nullptr;
	/** Bytes from the buffer's start to the stream's first element. */
	uint32 StreamOffset = 0;
	/** Bytes from a vertex's start to this attribute. */
	uint8 Offset = 0;
	/** Bytes from one vertex to the next; 0 repeats the first element for every vertex. */
	uint8 Stride = 0;
	EVertexElementType Type = VET_None;
	EVertexStreamUsage VertexStreamUsage = EVertexStreamUsage::Default;

	FVertexStreamComponent() = default;

	FVertexStreamComponent(const FVertexBuffer* InVertexBuffer, uint32 InOffset, uint32 InStride, EVertexElementType InType,
		EVertexStreamUsage Usage = EVertexStreamUsage::Default)
		: VertexBuffer(InVertexBuffer)
		, StreamOffset(0)
		, Offset(uint8(InOffset))
		, Stride(uint8(InStride))
		, Type(InType)
		, VertexStreamUsage(Usage)
	{
		check(InOffset <= 0xFF && InStride <= 0xFF);
	}

	FVertexStreamComponent(const FVertexBuffer* InVertexBuffer, uint32 InStreamOffset, uint32 InOffset, uint32 InStride,
		EVertexElementType InType, EVertexStreamUsage Usage = EVertexStreamUsage::Default)
		: FVertexStreamComponent(InVertexBuffer, InOffset, InStride, InType, Usage)
	{
		StreamOffset = InStreamOffset;
	}
};

/**
 * The source of a mesh's vertex attributes for the vertex shader. A render resource: the owner fills
 * its description, then initialises it on the render thread before any mesh batch names it.
 */
class RENDERCORE_API FVertexFactory : public FRenderResource
{
public:
	explicit FVertexFactory(ERHIFeatureLevel::Type InFeatureLevel)
		: FeatureLevel(InFeatureLevel)
	{
	}
	virtual ~FVertexFactory() override = default;

	virtual FString GetFriendlyName() const override { return TEXT("FVertexFactory"); }

	ERHIFeatureLevel::Type GetFeatureLevel() const { return FeatureLevel; }

	/** Whether the factory's shaders read streams by vertex index (every SM5 platform here). */
	static bool SupportsManualVertexFetch(ERHIFeatureLevel::Type InFeatureLevel) { return InFeatureLevel >= ERHIFeatureLevel::SM5; }

private:
	ERHIFeatureLevel::Type FeatureLevel;
};
