#pragma once

#include "CoreMinimal.h"
#include "RenderResource.h"

/**
 * A render vertex buffer of positions: tightly packed FVector3f, one per render vertex. The CPU copy
 * is kept; initialising the resource uploads it to a GPU buffer that shaders read through a typed
 * float view (three floats per vertex).
 */
class ENGINE_API FPositionVertexBuffer : public FVertexBuffer
{
public:
	/** Replaces the buffer's contents with the given positions; the GPU copy follows at the next initialisation. */
	void Init(const TArray<FVector3f>& InPositions) { Positions = InPositions; }

	uint32 GetNumVertices() const { return static_cast<uint32>(Positions.Num()); }

	/** Bytes from one vertex to the next. */
	uint32 GetStride() const { return sizeof(FVector3f); }

	/** The first vertex; GetNumVertices() entries GetStride() bytes apart, or null when empty. */
	const void* GetVertexData() const { return Positions.IsEmpty() ? nullptr : Positions.GetData(); }

	FVector3f& VertexPosition(uint32 VertexIndex)
	{
		check(VertexIndex < GetNumVertices());
		return Positions[static_cast<int32>(VertexIndex)];
	}

	const FVector3f& VertexPosition(uint32 VertexIndex) const
	{
		check(VertexIndex < GetNumVertices());
		return Positions[static_cast<int32>(VertexIndex)];
	}

	/** The GPU positions as a float view, while initialised; null otherwise. */
	FRHIShaderResourceView* GetSRV() const { return PositionComponentSRV.GetReference(); }

	//~ Begin FRenderResource Interface
	virtual void InitRHI(FRHICommandListBase& RHICmdList) override;
	virtual void ReleaseRHI() override;
	virtual FString GetFriendlyName() const override { return TEXT("PositionOnly Static-mesh vertices"); }
	//~ End FRenderResource Interface

private:
	TArray<FVector3f> Positions;
	FShaderResourceViewRHIRef PositionComponentSRV;
};

/** The vertex streams of a mesh LOD; only the position stream is held here. */
struct FStaticMeshVertexBuffers
{
	FPositionVertexBuffer PositionVertexBuffer;
};
