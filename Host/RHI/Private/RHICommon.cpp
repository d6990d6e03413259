/*
 * Shared RHI helpers. They check a feature level against a global maximum, give byte sizes and
 * names for a small set of pixel formats, and define the standard clear-value bindings. They also
 * build 2D texture descriptors, spell out an access-flag set as text and map a shader frequency to
 * its stage flag.
 */
#include "RHI.h"

DEFINE_LOG_CATEGORY(LogRHI)

ERHIFeatureLevel::Type GMaxRHIFeatureLevel = ERHIFeatureLevel::SM5;

bool IsFeatureLevelSupported(ERHIFeatureLevel::Type FeatureLevel)
{
	// The check relies on enum order: every level at or below GMaxRHIFeatureLevel counts as
	// supported.
	return FeatureLevel <= GMaxRHIFeatureLevel;
}

// Returns bytes per pixel. Any format not listed gives 0, so a size computed from it, such as
// width × height × bytes, also comes out as 0.
uint32 GetPixelFormatBytes(EPixelFormat Format)
{
	switch (Format)
	{
	case PF_R32_FLOAT:
	case PF_R32_UINT:
	case PF_R32_SINT:
	case PF_R8G8B8A8_SNORM:
	case PF_R8G8B8A8:
	case PF_B8G8R8A8:
	// The depth-stencil format is counted as 4 bytes.
	case PF_DepthStencil:
		return 4;
	// Two 32-bit floats make 8 bytes, so a 256×256 texture in this format is 524288 bytes.
	case PF_G32R32F:
		return 8;
	case PF_R32G32B32A32_UINT:
	case PF_A32B32G32R32F:
		return 16;
	default:
		return 0;
	}
}

// Gives names for messages, for example the format-mismatch error in VulkanBindings. Unlisted
// formats are named "PF_Unknown".
const TCHAR* GetPixelFormatName(EPixelFormat Format)
{
	switch (Format)
	{
	case PF_R32_FLOAT: return TEXT("PF_R32_FLOAT");
	case PF_R32_UINT: return TEXT("PF_R32_UINT");
	case PF_R32_SINT: return TEXT("PF_R32_SINT");
	case PF_G32R32F: return TEXT("PF_G32R32F");
	case PF_R32G32B32A32_UINT: return TEXT("PF_R32G32B32A32_UINT");
	case PF_A32B32G32R32F: return TEXT("PF_A32B32G32R32F");
	case PF_R8G8B8A8_SNORM: return TEXT("PF_R8G8B8A8_SNORM");
	case PF_R8G8B8A8: return TEXT("PF_R8G8B8A8");
	case PF_B8G8R8A8: return TEXT("PF_B8G8R8A8");
	case PF_DepthStencil: return TEXT("PF_DepthStencil");
	default: return TEXT("PF_Unknown");
	}
}

bool IsDepthOrStencilFormat(EPixelFormat Format)
{
	return Format == PF_DepthStencil;
}

const FClearValueBinding FClearValueBinding::None(EClearBinding::ENoneBound);
const FClearValueBinding FClearValueBinding::Black(FLinearColor(0.0f, 0.0f, 0.0f, 1.0f));
const FClearValueBinding FClearValueBinding::White(FLinearColor(1.0f, 1.0f, 1.0f, 1.0f));
const FClearValueBinding FClearValueBinding::Transparent(FLinearColor(0.0f, 0.0f, 0.0f, 0.0f));
const FClearValueBinding FClearValueBinding::DepthOne(1.0f, 0);
const FClearValueBinding FClearValueBinding::DepthZero(0.0f, 0);
// Near and far depth take their values from ERHIZBuffer, so these bindings follow whichever depth
// convention that enum defines.
const FClearValueBinding FClearValueBinding::DepthNear(float(ERHIZBuffer::NearPlane), 0);
const FClearValueBinding FClearValueBinding::DepthFar(float(ERHIZBuffer::FarPlane), 0);

FRHITextureCreateDesc FRHITextureCreateDesc::Create2D(const TCHAR* InDebugName)
{
	// Only the name and the 2D dimension are set here. Every other field keeps
	// FRHITextureCreateDesc's default.
	FRHITextureCreateDesc Desc;
	Desc.DebugName = InDebugName;
	Desc.Dimension = ETextureDimension::Texture2D;
	return Desc;
}

FRHITextureCreateDesc FRHITextureCreateDesc::Create2D(const TCHAR* InDebugName, FIntPoint InExtent, EPixelFormat InFormat)
{
	// The setters are chained on the returned descriptor.
	return Create2D(InDebugName).SetExtent(InExtent).SetFormat(InFormat);
}

FRHITextureCreateDesc FRHITextureCreateDesc::Create2D(const TCHAR* InDebugName, int32 SizeX, int32 SizeY, EPixelFormat InFormat)
{
	// For example (Name, 64, 32, PF_R8G8B8A8) gives an extent of (64, 32).
	return Create2D(InDebugName, FIntPoint(SizeX, SizeY), InFormat);
}

FString GetRHIAccessName(ERHIAccess Access)
{
	// Unknown has no bits, so the loop below would return an empty string. It is named explicitly
	// instead.
	if (Access == ERHIAccess::Unknown)
	{
		return TEXT("Unknown");
	}
	static const struct
	{
		ERHIAccess Bits;
		const TCHAR* Name;
	} Names[] = {
		{ERHIAccess::CPURead, TEXT("CPURead")},
		{ERHIAccess::Present, TEXT("Present")},
		{ERHIAccess::IndirectArgs, TEXT("IndirectArgs")},
		{ERHIAccess::VertexOrIndexBuffer, TEXT("VertexOrIndexBuffer")},
		{ERHIAccess::SRVCompute, TEXT("SRVCompute")},
		// Both graphics read states together read as the engine's name for the pair.
		{ERHIAccess::SRVGraphics, TEXT("SRVGraphics")},
		{ERHIAccess::SRVGraphicsPixel, TEXT("SRVGraphicsPixel")},
		{ERHIAccess::SRVGraphicsNonPixel, TEXT("SRVGraphicsNonPixel")},
		{ERHIAccess::CopySrc, TEXT("CopySrc")},
		{ERHIAccess::ResolveSrc, TEXT("ResolveSrc")},
		{ERHIAccess::DSVRead, TEXT("DSVRead")},
		{ERHIAccess::UAVCompute, TEXT("UAVCompute")},
		{ERHIAccess::UAVGraphics, TEXT("UAVGraphics")},
		{ERHIAccess::RTV, TEXT("RTV")},
		{ERHIAccess::CopyDest, TEXT("CopyDest")},
		{ERHIAccess::ResolveDst, TEXT("ResolveDst")},
		{ERHIAccess::DSVWrite, TEXT("DSVWrite")},
	};
	FString Result;
	ERHIAccess Named = ERHIAccess::Unknown;
	for (const auto& Entry : Names)
	{
		// An entry is written when all of its bits are in Access and not all of them are already
		// in Named. Because SRVGraphics comes before its two halves, SRVGraphics|CopySrc gives
		// "SRVGraphics|CopySrc" rather than listing Pixel and NonPixel as well. Bits that match no
		// entry are left out of the text.
		if (EnumHasAllFlags(Access, Entry.Bits) && !EnumHasAllFlags(Named, Entry.Bits))
		{
			Named |= Entry.Bits;
			if (!Result.IsEmpty())
			{
				Result += TEXT("|");
			}
			Result += Entry.Name;
		}
	}
	return Result;
}

ERHIShaderStages GetShaderStages(EShaderFrequency Frequency)
{
	// Only vertex, pixel and compute map to a stage. Any other frequency gives None.
	switch (Frequency)
	{
	case SF_Vertex: return ERHIShaderStages::Vertex;
	case SF_Pixel: return ERHIShaderStages::Pixel;
	case SF_Compute: return ERHIShaderStages::Compute;
	default: return ERHIShaderStages::None;
	}
}
