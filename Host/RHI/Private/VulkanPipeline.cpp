/*
 * Validates the RHI's vertex declarations and graphics pipeline descriptions and translates them
 * into Vulkan objects. RHICreateVertexDeclaration checks each element's type, stride fit, device
 * support and duplicates before wrapping the list. RHICreateGraphicsPipelineState matches every
 * vertex shader input to the declaration element with the same attribute index and merges the two
 * stages' descriptor bindings. It then builds a render pass key from the target formats and fills
 * the fixed-function state from the rasterizer, depth-stencil and blend initializers, leaving
 * viewport and scissor dynamic. Every refusal goes through ReportUsageError and yields a null
 * reference.
 */
#include "RHI.h"
#include "VulkanBindings.h"
#include "VulkanRenderPass.h"
#include "VulkanResources.h"

#include <string>
#include <vector>

namespace
{
	// A vertex element type as Vulkan sees it: the attribute format, its size in bytes and whether
	// the shader must read it as an integer.
	struct FVertexFormat
	{
		VkFormat Format;
		// Size of one element, checked against the stream stride; 0 marks an unknown type.
		uint32 Bytes;
		// True for UINT and SINT formats, which a shader reads unconverted. Normalized and float
		// formats arrive as floats, and RHICreateGraphicsPipelineState refuses an input whose
		// integer-ness differs from its element's.
		bool bInteger;
	};

	/** The Vulkan format of a vertex element type; VK_FORMAT_UNDEFINED for VET_None and unknown types. */
	FVertexFormat ToVertexFormat(EVertexElementType Type)
	{
		switch (Type)
		{
		case VET_Float1: return {VK_FORMAT_R32_SFLOAT, 4, false};
		case VET_Float2: return {VK_FORMAT_R32G32_SFLOAT, 8, false};
		case VET_Float3: return {VK_FORMAT_R32G32B32_SFLOAT, 12, false};
		case VET_Float4: return {VK_FORMAT_R32G32B32A32_SFLOAT, 16, false};
		case VET_PackedNormal: return {VK_FORMAT_R8G8B8A8_SNORM, 4, false};
		case VET_UByte4: return {VK_FORMAT_R8G8B8A8_UINT, 4, true};
		case VET_UByte4N: return {VK_FORMAT_R8G8B8A8_UNORM, 4, false};
		// Memory holds blue in byte 0 and red in byte 2; the shader still receives red in x.
		case VET_Color: return {VK_FORMAT_B8G8R8A8_UNORM, 4, false};
		case VET_Short2: return {VK_FORMAT_R16G16_SINT, 4, true};
		case VET_Short4: return {VK_FORMAT_R16G16B16A16_SINT, 8, true};
		case VET_Short2N: return {VK_FORMAT_R16G16_SNORM, 4, false};
		case VET_Half2: return {VK_FORMAT_R16G16_SFLOAT, 4, false};
		case VET_Half4: return {VK_FORMAT_R16G16B16A16_SFLOAT, 8, false};
		case VET_Short4N: return {VK_FORMAT_R16G16B16A16_SNORM, 8, false};
		case VET_UShort2: return {VK_FORMAT_R16G16_UINT, 4, true};
		case VET_UShort4: return {VK_FORMAT_R16G16B16A16_UINT, 8, true};
		case VET_UShort2N: return {VK_FORMAT_R16G16_UNORM, 4, false};
		case VET_UShort4N: return {VK_FORMAT_R16G16B16A16_UNORM, 8, false};
		case VET_URGB10A2N: return {VK_FORMAT_A2B10G10R10_UNORM_PACK32, 4, false};
		case VET_UInt: return {VK_FORMAT_R32_UINT, 4, true};
		// Callers test Format against VK_FORMAT_UNDEFINED to detect this case; Bytes is 0 as well.
		default: return {VK_FORMAT_UNDEFINED, 0, false};
		}
	}

	// CF_Always and any function not listed map to VK_COMPARE_OP_ALWAYS.
	VkCompareOp ToVkCompareOp(ECompareFunction Function)
	{
		switch (Function)
		{
		case CF_Less: return VK_COMPARE_OP_LESS;
		case CF_LessEqual: return VK_COMPARE_OP_LESS_OR_EQUAL;
		case CF_Greater: return VK_COMPARE_OP_GREATER;
		case CF_GreaterEqual: return VK_COMPARE_OP_GREATER_OR_EQUAL;
		case CF_Equal: return VK_COMPARE_OP_EQUAL;
		case CF_NotEqual: return VK_COMPARE_OP_NOT_EQUAL;
		case CF_Never: return VK_COMPARE_OP_NEVER;
		default: return VK_COMPARE_OP_ALWAYS;
		}
	}

	// BO_Add and any operation not listed map to VK_BLEND_OP_ADD.
	VkBlendOp ToVkBlendOp(EBlendOperation Operation)
	{
		switch (Operation)
		{
		case BO_Subtract: return VK_BLEND_OP_SUBTRACT;
		case BO_Min: return VK_BLEND_OP_MIN;
		case BO_Max: return VK_BLEND_OP_MAX;
		case BO_ReverseSubtract: return VK_BLEND_OP_REVERSE_SUBTRACT;
		default: return VK_BLEND_OP_ADD;
		}
	}

	// BF_One and any factor not listed map to VK_BLEND_FACTOR_ONE.
	VkBlendFactor ToVkBlendFactor(EBlendFactor Factor)
	{
		switch (Factor)
		{
		case BF_Zero: return VK_BLEND_FACTOR_ZERO;
		case BF_SourceColor: return VK_BLEND_FACTOR_SRC_COLOR;
		case BF_InverseSourceColor: return VK_BLEND_FACTOR_ONE_MINUS_SRC_COLOR;
		case BF_SourceAlpha: return VK_BLEND_FACTOR_SRC_ALPHA;
		case BF_InverseSourceAlpha: return VK_BLEND_FACTOR_ONE_MINUS_SRC_ALPHA;
		case BF_DestAlpha: return VK_BLEND_FACTOR_DST_ALPHA;
		case BF_InverseDestAlpha: return VK_BLEND_FACTOR_ONE_MINUS_DST_ALPHA;
		case BF_DestColor: return VK_BLEND_FACTOR_DST_COLOR;
		case BF_InverseDestColor: return VK_BLEND_FACTOR_ONE_MINUS_DST_COLOR;
		case BF_ConstantBlendFactor: return VK_BLEND_FACTOR_CONSTANT_COLOR;
		case BF_InverseConstantBlendFactor: return VK_BLEND_FACTOR_ONE_MINUS_CONSTANT_COLOR;
		default: return VK_BLEND_FACTOR_ONE;
		}
	}

	/** Both stages' bindings, one entry per set and binding; false, with the clash in OutError, when the stages disagree on one. */
	bool MergeBindings(const FRHIShader* Vertex, const FRHIShader* Pixel, TArray<FRHIShaderBinding>& OutBindings, FString& OutError)
	{
		// The result starts as the vertex stage's list, so a vertex-only pipeline gets exactly
		// those bindings.
		OutBindings = Vertex->GetBindings();
		if (!Pixel)
		{
			return true;
		}
		for (const FRHIShaderBinding& Binding : Pixel->GetBindings())
		{
			FRHIShaderBinding* Shared = nullptr;
			// The search does not stop at the first hit, so if the vertex list repeats a set and
			// binding, the last such entry is the one merged.
			for (FRHIShaderBinding& Existing : OutBindings)
			{
				if (Existing.Set == Binding.Set && Existing.Binding == Binding.Binding)
				{
					Shared = &Existing;
				}
			}
			if (!Shared)
			{
				OutBindings.Add(Binding);
				continue;
			}
			// Kind, format and uniform size must agree. The stage masks may differ and are
			// combined below.
			if (Shared->Kind != Binding.Kind || Shared->Format != Binding.Format || Shared->UniformBufferSize != Binding.UniformBufferSize)
			{
				OutError = FString::Printf(TEXT("the vertex and pixel shaders declare set %u binding %u differently (%s and %s)"), Binding.Set, Binding.Binding,
					GetBindingKindName(Shared->Kind), GetBindingKindName(Binding.Kind));
				return false;
			}
			// A binding both stages read keeps a single entry, visible to both stages.
			Shared->Stages |= Binding.Stages;
		}
		return true;
	}
} // namespace

// Checks the element list and, when every element passes, wraps it in a FVulkanVertexDeclaration.
// The first failure reports one usage error and returns null.
FVertexDeclarationRHIRef RHICreateVertexDeclaration(const FVertexDeclarationElementList& Elements)
{
	if (uint32(Elements.Num()) > MaxVertexElementCount)
	{
		ReportUsageError(FString::Printf(TEXT("Vertex declaration: %d elements, more than %u"), Elements.Num(), MaxVertexElementCount));
		return nullptr;
	}
	for (int32 Index = 0; Index < Elements.Num(); ++Index)
	{
		const FVertexElement& Element = Elements[Index];
		const FVertexFormat Format = ToVertexFormat(Element.Type);
		if (Format.Format == VK_FORMAT_UNDEFINED)
		{
			ReportUsageError(FString::Printf(TEXT("Vertex declaration: ATTRIBUTE%u has no type"), uint32(Element.AttributeIndex)));
			return nullptr;
		}
		// A stride of 0 skips the fit test. With a positive stride an element must end inside it:
		// a VET_Float2 at offset 8 needs 16 bytes, so stride 12 is refused and stride 16 accepted.
		if (Element.StreamIndex >= MaxVertexElementCount || (Element.Stride > 0 && uint32(Element.Offset) + Format.Bytes > Element.Stride))
		{
			ReportUsageError(FString::Printf(TEXT("Vertex declaration: ATTRIBUTE%u of stream %u at offset %u does not fit its stride %u"), uint32(Element.AttributeIndex),
				uint32(Element.StreamIndex), uint32(Element.Offset), uint32(Element.Stride)));
			return nullptr;
		}
		// Without an initialized device the hardware format check is skipped and only the
		// structural checks apply.
		if (GVulkanRHI)
		{
			VkFormatProperties Properties;
			vkGetPhysicalDeviceFormatProperties(GVulkanRHI->PhysicalDevice, Format.Format, &Properties);
			if (!(Properties.bufferFeatures & VK_FORMAT_FEATURE_VERTEX_BUFFER_BIT))
			{
				ReportUsageError(FString::Printf(TEXT("Vertex declaration: the device cannot read ATTRIBUTE%u's type from a vertex buffer"), uint32(Element.AttributeIndex)));
				return nullptr;
			}
		}
		// Each element is compared with every earlier one, so N elements make N(N-1)/2
		// comparisons. All elements of a stream must share one stride and one step rate, because
		// Vulkan describes a stream with a single binding.
		for (int32 Other = 0; Other < Index; ++Other)
		{
			if (Elements[Other].AttributeIndex == Element.AttributeIndex)
			{
				ReportUsageError(FString::Printf(TEXT("Vertex declaration: ATTRIBUTE%u appears twice"), uint32(Element.AttributeIndex)));
				return nullptr;
			}
			if (Elements[Other].StreamIndex == Element.StreamIndex && (Elements[Other].Stride != Element.Stride || Elements[Other].bUseInstanceIndex != Element.bUseInstanceIndex))
			{
				ReportUsageError(FString::Printf(TEXT("Vertex declaration: stream %u is given two strides or step rates"), uint32(Element.StreamIndex)));
				return nullptr;
			}
		}
	}
	return new FVulkanVertexDeclaration(Elements);
}

// The three state objects only store their initializers; nothing is created on the Vulkan side
// until a graphics pipeline reads them.
FRasterizerStateRHIRef RHICreateRasterizerState(const FRasterizerStateInitializerRHI& Initializer)
{
	return new FRHIRasterizerState(Initializer);
}

FDepthStencilStateRHIRef RHICreateDepthStencilState(const FDepthStencilStateInitializerRHI& Initializer)
{
	return new FRHIDepthStencilState(Initializer);
}

FBlendStateRHIRef RHICreateBlendState(const FBlendStateInitializerRHI& Initializer)
{
	return new FRHIBlendState(Initializer);
}

// Builds a pipeline usable in any render pass compatible with the target formats of Initializer.
// The checks on shaders, topology, sample count, bindings, vertex inputs and target formats all
// run before any Vulkan object is made. The descriptor set layouts and pipeline layout are created
// before the pipeline itself.
FGraphicsPipelineStateRHIRef RHICreateGraphicsPipelineState(const FGraphicsPipelineStateInitializer& Initializer)
{
	check(GVulkanRHI);
	const FBoundShaderStateInput& Shaders = Initializer.BoundShaderState;
	FVulkanVertexShader* VertexShader = static_cast<FVulkanVertexShader*>(Shaders.VertexShaderRHI);
	FVulkanPixelShader* PixelShader = static_cast<FVulkanPixelShader*>(Shaders.PixelShaderRHI);
	// Used only in messages: the vertex and pixel entry points joined by "+", the vertex entry
	// alone, or a placeholder when no vertex shader is bound.
	const FString Name = VertexShader ? (PixelShader ? VertexShader->GetEntryPoint() + TEXT("+") + PixelShader->GetEntryPoint() : VertexShader->GetEntryPoint()) : FString(TEXT("(no vertex shader)"));
	// Every refusal logs through ReportUsageError, prefixed with the pipeline name, and returns a
	// null reference.
	auto Refuse = [&Name](const FString& Reason) {
		ReportUsageError(FString::Printf(TEXT("Graphics pipeline '%s': %s"), *Name, *Reason));
		return FGraphicsPipelineStateRHIRef();
	};
	if (!VertexShader || !Shaders.VertexDeclarationRHI)
	{
		return Refuse(TEXT("a vertex shader and a vertex declaration are needed"));
	}
	// A missing state object falls back to a default-constructed initializer of its kind.
	const FRasterizerStateInitializerRHI Rasterizer = Initializer.RasterizerState ? Initializer.RasterizerState->GetInitializer() : FRasterizerStateInitializerRHI();
	const FDepthStencilStateInitializerRHI DepthStencil = Initializer.DepthStencilState ? Initializer.DepthStencilState->GetInitializer() : FDepthStencilStateInitializerRHI();
	const FBlendStateInitializerRHI Blend = Initializer.BlendState ? Initializer.BlendState->GetInitializer() : FBlendStateInitializerRHI();
	// Wireframe and point fill need the fillModeNonSolid device feature.
	if (Rasterizer.FillMode != FM_Solid && !GVulkanRHI->bFillModeNonSolid)
	{
		return Refuse(TEXT("the device draws no wireframe or points (fillModeNonSolid)"));
	}
	VkPrimitiveTopology Topology;
	switch (Initializer.PrimitiveType)
	{
	case PT_TriangleList: Topology = VK_PRIMITIVE_TOPOLOGY_TRIANGLE_LIST; break;
	case PT_TriangleStrip: Topology = VK_PRIMITIVE_TOPOLOGY_TRIANGLE_STRIP; break;
	case PT_LineList: Topology = VK_PRIMITIVE_TOPOLOGY_LINE_LIST; break;
	case PT_PointList: Topology = VK_PRIMITIVE_TOPOLOGY_POINT_LIST; break;
	// Primitive types other than the four above have no Vulkan topology and are refused.
	default: return Refuse(TEXT("quad and rect lists are not drawn by Vulkan"));
	}
	// Only one sample per pixel is supported. RenderTargetsEnabled bounds both the ColorFormats
	// loop and the blend attachment array below.
	if (Initializer.NumSamples != 1 || Initializer.RenderTargetsEnabled > uint32(MaxSimultaneousRenderTargets))
	{
		return Refuse(TEXT("one sample and at most eight colour targets are supported"));
	}

	// Held by reference, so returning through Refuse releases the partly built pipeline.
	TRefCountPtr<FVulkanGraphicsPipelineState> Pipeline = new FVulkanGraphicsPipelineState(Initializer);
	Pipeline->Name = Name;
	FString Error;
	if (!MergeBindings(VertexShader, PixelShader, Pipeline->Bindings, Error))
	{
		return Refuse(Error);
	}

	// Each shader input reads the declaration's element of the same attribute index.
	const FVertexDeclarationElementList& Elements = Shaders.VertexDeclarationRHI->GetElements();
	std::vector<VkVertexInputAttributeDescription> Attributes;
	std::vector<VkVertexInputBindingDescription> Streams;
	for (const FRHIVertexShaderInput& Input : VertexShader->GetInputs())
	{
		// The declaration checks forbid repeated attribute indices, so the first match is the only
		// one.
		const FVertexElement* Element = Elements.FindByPredicate([&Input](const FVertexElement& Candidate) { return Candidate.AttributeIndex == Input.AttributeIndex; });
		if (!Element)
		{
			return Refuse(FString::Printf(TEXT("the vertex shader reads ATTRIBUTE%u, which the vertex declaration lacks"), Input.AttributeIndex));
		}
		const FVertexFormat Format = ToVertexFormat(Element->Type);
		if (Format.bInteger != Input.bInteger)
		{
			return Refuse(FString::Printf(TEXT("ATTRIBUTE%u is %s in the declaration but %s in the vertex shader"), Input.AttributeIndex,
				Format.bInteger ? TEXT("integer") : TEXT("float"), Input.bInteger ? TEXT("integer") : TEXT("float")));
		}
		// The shader location receives the element's format at its offset in its stream; for
		// example, location 1 reads a VET_Float3 at offset 12 of stream 0.
		Attributes.push_back(VkVertexInputAttributeDescription{Input.Location, Element->StreamIndex, Format.Format, Element->Offset});
		// Each distinct stream gets one binding description, in the order inputs first reach it;
		// streams that no input reads get none. Pipeline->Streams and Pipeline->StreamStrides stay
		// parallel.
		if (!Pipeline->Streams.Contains(Element->StreamIndex))
		{
			Pipeline->Streams.Add(Element->StreamIndex);
			Pipeline->StreamStrides.Add(Element->Stride);
			Streams.push_back(VkVertexInputBindingDescription{Element->StreamIndex, Element->Stride,
				Element->bUseInstanceIndex ? VK_VERTEX_INPUT_RATE_INSTANCE : VK_VERTEX_INPUT_RATE_VERTEX});
		}
	}

	FVulkanRenderPassKey PassKey;
	PassKey.NumColor = Initializer.RenderTargetsEnabled;
	for (uint32 Index = 0; Index < Initializer.RenderTargetsEnabled; ++Index)
	{
		PassKey.ColorFormats[Index] = ToVkFormat(Initializer.RenderTargetFormats[Index]);
		// Vulkan render pass compatibility ignores load and store operations, so this choice does
		// not limit which passes the pipeline can be used in.
		PassKey.ColorLoad[Index] = VK_ATTACHMENT_LOAD_OP_LOAD;
		// A depth or stencil format in a colour slot is refused, just as an unmapped format is.
		if (PassKey.ColorFormats[Index] == VK_FORMAT_UNDEFINED || IsDepthOrStencilFormat(Initializer.RenderTargetFormats[Index]))
		{
			return Refuse(FString::Printf(TEXT("colour target %u has format %s"), Index, GetPixelFormatName(Initializer.RenderTargetFormats[Index])));
		}
	}
	// PF_Unknown means no depth attachment; DepthFormat then stays unset and the pipeline gets no
	// depth-stencil state.
	if (Initializer.DepthStencilTargetFormat != PF_Unknown)
	{
		PassKey.DepthFormat = ToVkFormat(Initializer.DepthStencilTargetFormat);
		if (!IsDepthOrStencilFormat(Initializer.DepthStencilTargetFormat) || PassKey.DepthFormat == VK_FORMAT_UNDEFINED)
		{
			return Refuse(FString::Printf(TEXT("the depth target has format %s"), GetPixelFormatName(Initializer.DepthStencilTargetFormat)));
		}
	}
	// The pass serves only as a compatibility template for vkCreateGraphicsPipelines. The set
	// layouts come from the merged bindings.
	const VkRenderPass CompatiblePass = GetVulkanRenderPass(PassKey);
	if (!CompatiblePass || !CreateSetLayouts(Pipeline->Bindings, Pipeline->SetLayouts))
	{
		return Refuse(TEXT("Vulkan refused its render pass or descriptor layouts"));
	}
	VkPipelineLayoutCreateInfo LayoutInfo{};
	LayoutInfo.sType = VK_STRUCTURE_TYPE_PIPELINE_LAYOUT_CREATE_INFO;
	LayoutInfo.setLayoutCount = uint32(Pipeline->SetLayouts.size());
	LayoutInfo.pSetLayouts = Pipeline->SetLayouts.data();
	if (VulkanFailed(vkCreatePipelineLayout(GVulkanRHI->Device, &LayoutInfo, nullptr, &Pipeline->PipelineLayout), "vkCreatePipelineLayout"))
	{
		return Refuse(TEXT("Vulkan refused its pipeline layout"));
	}

	// The entry-point strings must outlive vkCreateGraphicsPipelines, since pName only points into
	// them.
	const std::string VertexEntry = ToUTF8(VertexShader->GetEntryPoint());
	const std::string PixelEntry = PixelShader ? ToUTF8(PixelShader->GetEntryPoint()) : std::string();
	VkPipelineShaderStageCreateInfo Stages[2]{};
	Stages[0].sType = VK_STRUCTURE_TYPE_PIPELINE_SHADER_STAGE_CREATE_INFO;
	Stages[0].stage = VK_SHADER_STAGE_VERTEX_BIT;
	Stages[0].module = VertexShader->Module;
	Stages[0].pName = VertexEntry.c_str();
	if (PixelShader)
	{
		Stages[1].sType = VK_STRUCTURE_TYPE_PIPELINE_SHADER_STAGE_CREATE_INFO;
		Stages[1].stage = VK_SHADER_STAGE_FRAGMENT_BIT;
		Stages[1].module = PixelShader->Module;
		Stages[1].pName = PixelEntry.c_str();
	}
	VkPipelineVertexInputStateCreateInfo VertexInput{};
	VertexInput.sType = VK_STRUCTURE_TYPE_PIPELINE_VERTEX_INPUT_STATE_CREATE_INFO;
	VertexInput.vertexBindingDescriptionCount = uint32(Streams.size());
	VertexInput.pVertexBindingDescriptions = Streams.data();
	VertexInput.vertexAttributeDescriptionCount = uint32(Attributes.size());
	VertexInput.pVertexAttributeDescriptions = Attributes.data();
	VkPipelineInputAssemblyStateCreateInfo InputAssembly{};
	InputAssembly.sType = VK_STRUCTURE_TYPE_PIPELINE_INPUT_ASSEMBLY_STATE_CREATE_INFO;
	InputAssembly.topology = Topology;
	VkPipelineViewportStateCreateInfo ViewportState{};
	ViewportState.sType = VK_STRUCTURE_TYPE_PIPELINE_VIEWPORT_STATE_CREATE_INFO;
	// One viewport and one scissor; their values are dynamic state supplied when drawing.
	ViewportState.viewportCount = 1;
	ViewportState.scissorCount = 1;
	VkPipelineRasterizationStateCreateInfo Rasterization{};
	Rasterization.sType = VK_STRUCTURE_TYPE_PIPELINE_RASTERIZATION_STATE_CREATE_INFO;
	// FM_Solid fills, FM_Wireframe draws edges, and any other mode draws points.
	Rasterization.polygonMode = Rasterizer.FillMode == FM_Solid ? VK_POLYGON_MODE_FILL : Rasterizer.FillMode == FM_Wireframe ? VK_POLYGON_MODE_LINE
																															 : VK_POLYGON_MODE_POINT;
	// Windings are judged in the target as stored (rows from the top), where Vulkan's clockwise is what a viewer sees.
	Rasterization.frontFace = VK_FRONT_FACE_COUNTER_CLOCKWISE;
	// CM_CW culls what Vulkan counts as clockwise, which with counter-clockwise front faces is the
	// back. CM_CCW culls the front, and any other mode culls nothing.
	Rasterization.cullMode = Rasterizer.CullMode == CM_CW ? VK_CULL_MODE_BACK_BIT : Rasterizer.CullMode == CM_CCW ? VK_CULL_MODE_FRONT_BIT
																												  : VK_CULL_MODE_NONE;
	// Bias is switched on only when either factor is non-zero, so a default rasterizer state draws
	// without it.
	Rasterization.depthBiasEnable = Rasterizer.DepthBias != 0.0f || Rasterizer.SlopeScaleDepthBias != 0.0f;
	Rasterization.depthBiasConstantFactor = Rasterizer.DepthBias;
	Rasterization.depthBiasSlopeFactor = Rasterizer.SlopeScaleDepthBias;
	// A width of 1 is the only one allowed without the wideLines feature.
	Rasterization.lineWidth = 1.0f;
	VkPipelineMultisampleStateCreateInfo Multisample{};
	Multisample.sType = VK_STRUCTURE_TYPE_PIPELINE_MULTISAMPLE_STATE_CREATE_INFO;
	Multisample.rasterizationSamples = VK_SAMPLE_COUNT_1_BIT;
	Multisample.alphaToCoverageEnable = Blend.bUseAlphaToCoverage;
	VkPipelineDepthStencilStateCreateInfo DepthState{};
	DepthState.sType = VK_STRUCTURE_TYPE_PIPELINE_DEPTH_STENCIL_STATE_CREATE_INFO;
	// Vulkan writes depth only while the depth test is on, so a state that writes with CF_Always
	// still enables the test. Its ALWAYS compare then passes every fragment.
	DepthState.depthTestEnable = DepthStencil.DepthTest != CF_Always || DepthStencil.bEnableDepthWrite;
	DepthState.depthWriteEnable = DepthStencil.bEnableDepthWrite;
	DepthState.depthCompareOp = ToVkCompareOp(DepthStencil.DepthTest);
	std::vector<VkPipelineColorBlendAttachmentState> BlendTargets(Initializer.RenderTargetsEnabled);
	for (uint32 Index = 0; Index < Initializer.RenderTargetsEnabled; ++Index)
	{
		// Without independent blend states, every target uses RenderTargets[0].
		const FBlendStateInitializerRHI::FRenderTarget& Target = Blend.RenderTargets[Blend.bUseIndependentRenderTargetBlendStates ? Index : 0];
		VkPipelineColorBlendAttachmentState& State = BlendTargets[Index];
		// Blending stays off when both colour and alpha compute src*1 + dst*0, which is just the
		// source. Any other combination enables it.
		State.blendEnable = !(Target.ColorBlendOp == BO_Add && Target.ColorSrcBlend == BF_One && Target.ColorDestBlend == BF_Zero && Target.AlphaBlendOp == BO_Add
			&& Target.AlphaSrcBlend == BF_One && Target.AlphaDestBlend == BF_Zero);
		State.colorBlendOp = ToVkBlendOp(Target.ColorBlendOp);
		State.srcColorBlendFactor = ToVkBlendFactor(Target.ColorSrcBlend);
		State.dstColorBlendFactor = ToVkBlendFactor(Target.ColorDestBlend);
		State.alphaBlendOp = ToVkBlendOp(Target.AlphaBlendOp);
		State.srcAlphaBlendFactor = ToVkBlendFactor(Target.AlphaSrcBlend);
		State.dstAlphaBlendFactor = ToVkBlendFactor(Target.AlphaDestBlend);
		State.colorWriteMask = VkColorComponentFlags(Target.ColorWriteMask);
	}
	VkPipelineColorBlendStateCreateInfo BlendState{};
	BlendState.sType = VK_STRUCTURE_TYPE_PIPELINE_COLOR_BLEND_STATE_CREATE_INFO;
	BlendState.attachmentCount = uint32(BlendTargets.size());
	BlendState.pAttachments = BlendTargets.data();
	// Viewport and scissor are dynamic, so one pipeline serves any target size.
	const VkDynamicState DynamicStates[] = {VK_DYNAMIC_STATE_VIEWPORT, VK_DYNAMIC_STATE_SCISSOR};
	VkPipelineDynamicStateCreateInfo Dynamic{};
	Dynamic.sType = VK_STRUCTURE_TYPE_PIPELINE_DYNAMIC_STATE_CREATE_INFO;
	Dynamic.dynamicStateCount = uint32(UE_ARRAY_COUNT(DynamicStates));
	Dynamic.pDynamicStates = DynamicStates;

	VkGraphicsPipelineCreateInfo PipelineInfo{};
	PipelineInfo.sType = VK_STRUCTURE_TYPE_GRAPHICS_PIPELINE_CREATE_INFO;
	// Without a pixel shader only the vertex stage is passed; Stages[1] stays zeroed and is never
	// read.
	PipelineInfo.stageCount = PixelShader ? 2 : 1;
	PipelineInfo.pStages = Stages;
	PipelineInfo.pVertexInputState = &VertexInput;
	PipelineInfo.pInputAssemblyState = &InputAssembly;
	PipelineInfo.pViewportState = &ViewportState;
	PipelineInfo.pRasterizationState = &Rasterization;
	PipelineInfo.pMultisampleState = &Multisample;
	// VK_FORMAT_UNDEFINED is 0, so a pass without a depth attachment gets no depth-stencil state.
	PipelineInfo.pDepthStencilState = PassKey.DepthFormat ? &DepthState : nullptr;
	PipelineInfo.pColorBlendState = &BlendState;
	PipelineInfo.pDynamicState = &Dynamic;
	PipelineInfo.layout = Pipeline->PipelineLayout;
	PipelineInfo.renderPass = CompatiblePass;
	PipelineInfo.subpass = 0;
	if (VulkanFailed(vkCreateGraphicsPipelines(GVulkanRHI->Device, VK_NULL_HANDLE, 1, &PipelineInfo, nullptr, &Pipeline->Pipeline), "vkCreateGraphicsPipelines"))
	{
		return Refuse(TEXT("Vulkan refused the pipeline"));
	}
	// The returned reference keeps the pipeline alive after the local pointer is released.
	return FGraphicsPipelineStateRHIRef(Pipeline.GetReference());
}
