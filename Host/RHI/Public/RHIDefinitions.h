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

/** The state a resource is in, as far as the GPU pipeline is concerned. Read states may be combined. */
enum class ERHIAccess : uint32
{
	Unknown = 0,
	CPURead = 1 << 0,
	IndirectArgs = 1 << 2,
	VertexOrIndexBuffer = 1 << 3,
	SRVCompute = 1 << 4,
	SRVGraphics = 1 << 5,
	CopySrc = 1 << 6,
	UAVCompute = 1 << 9,
	UAVGraphics = 1 << 10,
	CopyDest = 1 << 12,

	SRVMask = SRVCompute | SRVGraphics,
	UAVMask = UAVCompute | UAVGraphics,
	ReadOnlyMask = CPURead | IndirectArgs | VertexOrIndexBuffer | SRVMask | CopySrc,
	WritableMask = UAVMask | CopyDest,
};
ENUM_CLASS_FLAGS(ERHIAccess)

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
	PF_MAX,
};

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

/** The engine's limit on thread groups per dimension of one dispatch; callers split larger work. */
constexpr uint32 GRHIMaxDispatchThreadGroupsPerDimensionValue = 65535;

/** Bytes per element of a typed view's format; 0 for PF_Unknown and unsupported formats. */
RHI_API uint32 GetPixelFormatBytes(EPixelFormat Format);
RHI_API const TCHAR* GetPixelFormatName(EPixelFormat Format);
/** The access state as text, e.g. "SRVCompute|CopySrc", for error messages. */
RHI_API FString GetRHIAccessName(ERHIAccess Access);
