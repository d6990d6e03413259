#pragma once

#include "CoreMinimal.h"

/** A render vertex buffer of positions: tightly packed FVector3f, one per render vertex. */
class FPositionVertexBuffer
{
public:
	/** Replaces the buffer's contents with the given positions. */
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

private:
	TArray<FVector3f> Positions;
};

/** The vertex streams of a mesh LOD; only the position stream is held here. */
struct FStaticMeshVertexBuffers
{
	FPositionVertexBuffer PositionVertexBuffer;
};
