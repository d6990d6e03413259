#pragma once

#include "CoreMinimal.h"
#include "Misc/EnumClassFlags.h"

/** How a buffer may be used; the Vulkan back end turns these into usage bits and view kinds. */
enum class EBufferUsageFlags : uint32
{
	None = 0,
	Static = 1 << 0,
	Dynamic = 1 << 1,
	Volatile = 1 << 2,
	UnorderedAccess = 1 << 3,
	ByteAddressBuffer = 1 << 4,
	SourceCopy = 1 << 5,
	DrawIndirect = 1 << 7,
	ShaderResource = 1 << 8,
	KeepCPUAccessible = 1 << 9,
	VertexBuffer = 1 << 14,
	IndexBuffer = 1 << 15,
	StructuredBuffer = 1 << 16,
};
ENUM_CLASS_FLAGS(EBufferUsageFlags)

#define BUF_None EBufferUsageFlags::None
#define BUF_Static EBufferUsageFlags::Static
#define BUF_Dynamic EBufferUsageFlags::Dynamic
#define BUF_Volatile EBufferUsageFlags::Volatile
#define BUF_UnorderedAccess EBufferUsageFlags::UnorderedAccess
#define BUF_ByteAddressBuffer EBufferUsageFlags::ByteAddressBuffer
#define BUF_SourceCopy EBufferUsageFlags::SourceCopy
#define BUF_DrawIndirect EBufferUsageFlags::DrawIndirect
#define BUF_ShaderResource EBufferUsageFlags::ShaderResource
#define BUF_KeepCPUAccessible EBufferUsageFlags::KeepCPUAccessible
#define BUF_VertexBuffer EBufferUsageFlags::VertexBuffer
#define BUF_IndexBuffer EBufferUsageFlags::IndexBuffer
#define BUF_StructuredBuffer EBufferUsageFlags::StructuredBuffer

/**
 * The state a resource is in, as far as the GPU pipeline is concerned. Read states may be combined;
 * a writable state stands alone (the depth target's DSVWrite may go with nothing else either).
 */
enum class ERHIAccess : uint32
{
	Unknown = 0,
	CPURead = 1 << 0,
	Present = 1 << 1,
	IndirectArgs = 1 << 2,
	VertexOrIndexBuffer = 1 << 3,
	SRVCompute = 1 << 4,
	SRVGraphicsPixel = 1 << 5,
	SRVGraphicsNonPixel = 1 << 6,
	CopySrc = 1 << 7,
	ResolveSrc = 1 << 8,
	/** A depth target that a render pass tests against without writing. */
	DSVRead = 1 << 9,
	UAVCompute = 1 << 10,
	UAVGraphics = 1 << 11,
	/** A colour target of a render pass. */
	RTV = 1 << 12,
	CopyDest = 1 << 13,
	ResolveDst = 1 << 14,
	/** A depth target that a render pass writes. */
	DSVWrite = 1 << 15,

	None = Unknown,
	SRVGraphics = SRVGraphicsPixel | SRVGraphicsNonPixel,
	SRVMask = SRVCompute | SRVGraphics,
	UAVMask = UAVCompute | UAVGraphics,
	ReadOnlyExclusiveMask = CPURead | Present | IndirectArgs | VertexOrIndexBuffer | SRVGraphics | SRVCompute | CopySrc | ResolveSrc,
	ReadOnlyMask = ReadOnlyExclusiveMask | DSVRead,
	WriteOnlyExclusiveMask = RTV | CopyDest | ResolveDst,
	WriteOnlyMask = WriteOnlyExclusiveMask | DSVWrite,
	WritableMask = WriteOnlyMask | UAVMask,
};
ENUM_CLASS_FLAGS(ERHIAccess)

/** The stage of a shader; each stage's shaders are compiled and bound on their own. */
enum EShaderFrequency : uint8
{
	SF_Vertex = 0,
	SF_Mesh = 1,
	SF_Amplification = 2,
	SF_Pixel = 3,
	SF_Geometry = 4,
	SF_Compute = 5,
	SF_NumFrequencies = 6,
};

/** The stages that read one binding of a pipeline. */
enum class ERHIShaderStages : uint8
{
	None = 0,
	Vertex = 1 << 0,
	Pixel = 1 << 1,
	Compute = 1 << 2,
	Graphics = Vertex | Pixel,
};
ENUM_CLASS_FLAGS(ERHIShaderStages)

/** The stage bit of a frequency; None for the stages this host does not run. */
RHI_API ERHIShaderStages GetShaderStages(EShaderFrequency Frequency);

enum EPixelFormat : uint8
{
	PF_Unknown = 0,
	PF_R32_FLOAT,
	PF_R32_UINT,
	PF_R32_SINT,
	PF_G32R32F,
	PF_R32G32B32A32_UINT,
	PF_A32B32G32R32F,
	PF_R8G8B8A8_SNORM,
	/** Four 8-bit unsigned normalised channels in R, G, B, A order: the colour target format. */
	PF_R8G8B8A8,
	PF_B8G8R8A8,
	/** Depth with stencil, for depth targets (32-bit float depth where the device has it, else 24-bit). */
	PF_DepthStencil,
	PF_MAX,
};

/** How a texture may be used; the Vulkan back end turns these into image usage bits. */
enum class ETextureCreateFlags : uint64
{
	None = 0,
	/** A colour target of render passes (the RTV state). */
	RenderTargetable = 1ull << 0,
	ResolveTargetable = 1ull << 1,
	/** A depth target of render passes (the DSVRead and DSVWrite states). */
	DepthStencilTargetable = 1ull << 2,
	/** Read by shaders (the SRV states). */
	ShaderResource = 1ull << 3,
	SRGB = 1ull << 4,
	CPUWritable = 1ull << 5,
	NoTiling = 1ull << 6,
	Dynamic = 1ull << 8,
	UAV = 1ull << 23,
};
ENUM_CLASS_FLAGS(ETextureCreateFlags)

#define TexCreate_None ETextureCreateFlags::None
#define TexCreate_RenderTargetable ETextureCreateFlags::RenderTargetable
#define TexCreate_ResolveTargetable ETextureCreateFlags::ResolveTargetable
#define TexCreate_DepthStencilTargetable ETextureCreateFlags::DepthStencilTargetable
#define TexCreate_ShaderResource ETextureCreateFlags::ShaderResource
#define TexCreate_SRGB ETextureCreateFlags::SRGB
#define TexCreate_UAV ETextureCreateFlags::UAV

enum class ETextureDimension : uint8
{
	Texture2D,
	Texture2DArray,
	Texture3D,
	TextureCube,
	TextureCubeArray,
};

/**
 * The engine's depth convention: depth is inverted, the near plane at 1 and the far plane at 0, so
 * nearer surfaces pass a CF_DepthNearOrEqual (greater or equal) test.
 */
namespace ERHIZBuffer
{
	enum Type
	{
		FarPlane = 0,
		NearPlane = 1,
		IsInverted = 1,
	};
}

enum EResourceLockMode
{
	RLM_ReadOnly,
	RLM_WriteOnly,
	RLM_WriteOnly_NoOverwrite,
	RLM_Num,
};

namespace ERHIFeatureLevel
{
	enum Type
	{
		ES3_1 = 1,
		SM5 = 3,
		SM6 = 4,
		Num = 5,
	};
}

/** How vertices make primitives. */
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

enum ERasterizerFillMode
{
	FM_Point,
	FM_Wireframe,
	FM_Solid,
};

/** Which triangles are not drawn, by their winding as they appear in the target (rows counted from the top). */
enum ERasterizerCullMode
{
	CM_None,
	/** Culls triangles whose vertices run clockwise on screen. */
	CM_CW,
	/** Culls triangles whose vertices run counter-clockwise on screen. */
	CM_CCW,
};

enum ECompareFunction
{
	CF_Less,
	CF_LessEqual,
	CF_Greater,
	CF_GreaterEqual,
	CF_Equal,
	CF_NotEqual,
	CF_Never,
	CF_Always,

	// With inverted depth (ERHIZBuffer) nearer is greater.
	CF_DepthNearOrEqual = CF_GreaterEqual,
	CF_DepthNear = CF_Greater,
	CF_DepthFartherOrEqual = CF_LessEqual,
	CF_DepthFarther = CF_Less,
};

/** The type of one vertex attribute in its stream. */
enum EVertexElementType : uint8
{
	VET_None,
	VET_Float1,
	VET_Float2,
	VET_Float3,
	VET_Float4,
	/** Four signed bytes, normalised to -1..1: the engine's packed normal and tangent. */
	VET_PackedNormal,
	VET_UByte4,
	VET_UByte4N,
	/** Four unsigned bytes in B, G, R, A order, normalised: FColor. */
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
	case VET_PackedNormal:
	case VET_UByte4:
	case VET_UByte4N:
	case VET_Color:
	case VET_Short2:
	case VET_Short2N:
	case VET_Half2:
	case VET_UShort2:
	case VET_UShort2N:
	case VET_URGB10A2N:
	case VET_UInt: return 4;
	case VET_Short4:
	case VET_Half4:
	case VET_Short4N:
	case VET_UShort4:
	case VET_UShort4N: return 8;
	default: return 0;
	}
}

/** The engine's limit on elements of one vertex declaration. */
constexpr uint32 MaxVertexElementCount = 16;

enum EColorWriteMask
{
	CW_RED = 1 << 0,
	CW_GREEN = 1 << 1,
	CW_BLUE = 1 << 2,
	CW_ALPHA = 1 << 3,
	CW_NONE = 0,
	CW_RGB = CW_RED | CW_GREEN | CW_BLUE,
	CW_RGBA = CW_RED | CW_GREEN | CW_BLUE | CW_ALPHA,
};

enum EBlendOperation
{
	BO_Add,
	BO_Subtract,
	BO_Min,
	BO_Max,
	BO_ReverseSubtract,
};

enum EBlendFactor
{
	BF_Zero,
	BF_One,
	BF_SourceColor,
	BF_InverseSourceColor,
	BF_SourceAlpha,
	BF_InverseSourceAlpha,
	BF_DestAlpha,
	BF_InverseDestAlpha,
	BF_DestColor,
	BF_InverseDestColor,
	BF_ConstantBlendFactor,
	BF_InverseConstantBlendFactor,
};

/** The engine's limit on thread groups per dimension of one dispatch; callers split larger work. */
constexpr uint32 GRHIMaxDispatchThreadGroupsPerDimensionValue = 65535;

/** Bytes per element of a typed view's format; 0 for PF_Unknown and unsupported formats. */
RHI_API uint32 GetPixelFormatBytes(EPixelFormat Format);
/** Whether the format holds depth (and stencil) rather than colour. */
RHI_API bool IsDepthOrStencilFormat(EPixelFormat Format);
RHI_API const TCHAR* GetPixelFormatName(EPixelFormat Format);
/** The access state as text, e.g. "SRVCompute|CopySrc", for error messages. */
RHI_API FString GetRHIAccessName(ERHIAccess Access);
