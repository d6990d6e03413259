#pragma once

#include "CoreMinimal.h"

/**
 * The RHI's draw-side vocabulary that vertex factories and mesh batches name: how a vertex stream
 * is laid out, what a draw's primitives are, and how long a uniform buffer's contents live.
 */

/** The format of one vertex-stream element. */
enum EVertexElementType : uint8
{
	VET_None,
	VET_Float1,
	VET_Float2,
	VET_Float3,
	VET_Float4,
	/** Four signed bytes, each read as a value in [-1, 1]. */
	VET_PackedNormal,
	VET_UByte4,
	VET_UByte4N,
	VET_Color,
	VET_Short2,
	VET_Short4,
	VET_Short2N,
	VET_Half2,
	VET_Half4,
	VET_Short4N,
	VET_UShort2,
	VET_UShort4,
	VET_UShort2N,
	VET_UShort4N,
	VET_URGB10A2N,
	VET_UInt,
	VET_MAX,
};

/** Bytes of one element of Type; 0 for VET_None. */
inline uint32 GetVertexElementTypeSize(EVertexElementType Type)
{
	switch (Type)
	{
	case VET_Float1: return 4;
	case VET_Float2: return 8;
	case VET_Float3: return 12;
	case VET_Float4: return 16;
	case VET_PackedNormal: return 4;
	case VET_UByte4: return 4;
	case VET_UByte4N: return 4;
	case VET_Color: return 4;
	case VET_Short2: return 4;
	case VET_Short4: return 8;
	case VET_Short2N: return 4;
	case VET_Half2: return 4;
	case VET_Half4: return 8;
	case VET_Short4N: return 8;
	case VET_UShort2: return 4;
	case VET_UShort4: return 8;
	case VET_UShort2N: return 4;
	case VET_UShort4N: return 8;
	case VET_URGB10A2N: return 4;
	case VET_UInt: return 4;
	default: return 0;
	}
}

/** What a draw's vertices make. */
enum EPrimitiveType : uint8
{
	PT_TriangleList,
	PT_TriangleStrip,
	PT_LineList,
	PT_QuadList,
	PT_PointList,
	PT_RectList,
	PT_Num,
};

/** Vertices used by NumPrimitives primitives of Type; strips share all but the first. */
inline uint32 GetVertexCountForPrimitiveCount(uint32 NumPrimitives, EPrimitiveType Type)
{
	switch (Type)
	{
	case PT_TriangleList: return NumPrimitives * 3;
	case PT_TriangleStrip: return NumPrimitives + 2;
	case PT_LineList: return NumPrimitives * 2;
	case PT_QuadList: return NumPrimitives * 4;
	case PT_PointList: return NumPrimitives;
	case PT_RectList: return NumPrimitives * 3;
	default: return 0;
	}
}

/** How long a uniform buffer's contents stay valid. */
enum EUniformBufferUsage
{
	UniformBuffer_SingleDraw = 0,
	UniformBuffer_SingleFrame,
	UniformBuffer_MultiFrame,
};
