/*
 * Turns a SPIR-V module into an FShaderReflection using spirv-cross's C API: the single entry
 * point and its stage, the ATTRIBUTEn vertex inputs, the buffer resources with their set, binding
 * and kind, and the layout of the $Global loose-parameter block. ReflectShader checks the module
 * size, then parses it inside a scoped context whose destruction frees every spirv-cross object
 * made from it. It gathers spirv-cross's own error text through a callback and lists only the
 * variables the entry point uses. For vertex shaders the inputs are read first, then each resource
 * class in turn. The first failure ends the call with a message, falling back to the collected
 * spirv-cross text when a helper gave none.
 */
#include "ShaderReflectionReader.h"

#include <spirv_cross/spirv_cross_c.h>

#include <string>

namespace
{
	// Appends without a separator, so several spirv-cross errors read as one run of text; a null
	// message adds nothing.
	void CollectError(void* UserData, const char* Error)
	{
		FString& Errors = *static_cast<FString*>(UserData);
		Errors += FromUTF8(Error ? Error : "");
	}

	/** Owns one spirv-cross context for the duration of a reflection. */
	struct FScopedSpvcContext
	{
		spvc_context Context = nullptr;
		FScopedSpvcContext() { spvc_context_create(&Context); }
		// Destroying the context also frees the parsed IR, the compiler and the resource lists
		// made from it, so nothing else here releases them.
		~FScopedSpvcContext()
		{
			if (Context)
			{
				spvc_context_destroy(Context);
			}
		}
	};

	/** The format a typed buffer reads, from the image format glslang records or the sampled type. */
	EPixelFormat GetTexelFormat(spvc_compiler Compiler, spvc_type ImageType)
	{
		// Formats listed here map directly; any other recorded format gives PF_Unknown, and only
		// an unrecorded one falls through to the component type.
		switch (spvc_type_get_image_storage_format(ImageType))
		{
		case SpvImageFormatR32f: return PF_R32_FLOAT;
		case SpvImageFormatR32i: return PF_R32_SINT;
		case SpvImageFormatR32ui: return PF_R32_UINT;
		case SpvImageFormatRg32f: return PF_G32R32F;
		case SpvImageFormatRgba32f: return PF_A32B32G32R32F;
		case SpvImageFormatRgba32ui: return PF_R32G32B32A32_UINT;
		case SpvImageFormatRgba8Snorm: return PF_R8G8B8A8_SNORM;
		case SpvImageFormatUnknown: break;
		default: return PF_Unknown;
		}
		// Without a recorded format only the component type is known; one component is the common case.
		switch (spvc_type_get_basetype(spvc_compiler_get_type_handle(Compiler, spvc_type_get_image_sampled_type(ImageType))))
		{
		// E.g. a Buffer<float4> with no recorded format still reports PF_R32_FLOAT, since only the
		// FP32 component type is known.
		case SPVC_BASETYPE_FP32: return PF_R32_FLOAT;
		case SPVC_BASETYPE_INT32: return PF_R32_SINT;
		case SPVC_BASETYPE_UINT32: return PF_R32_UINT;
		default: return PF_Unknown;
		}
	}

	FShaderResourceReflection MakeResource(spvc_compiler Compiler, const spvc_reflected_resource& Resource, ERHIBindingKind Kind)
	{
		FShaderResourceReflection Result;
		Result.Name = FromUTF8(Resource.name ? Resource.name : "");
		Result.Set = spvc_compiler_get_decoration(Compiler, Resource.id, SpvDecorationDescriptorSet);
		Result.Binding = spvc_compiler_get_decoration(Compiler, Resource.id, SpvDecorationBinding);
		Result.Kind = Kind;
		return Result;
	}

	bool IsReadOnlyBuffer(spvc_compiler Compiler, const spvc_reflected_resource& Resource)
	{
		// The variable's own NonWritable decoration decides first; otherwise the block's
		// decorations are checked below.
		if (spvc_compiler_has_decoration(Compiler, Resource.id, SpvDecorationNonWritable))
		{
			return true;
		}
		// glslang marks the members of a StructuredBuffer NonWritable; spirv-cross intersects them.
		const SpvDecoration* Decorations = nullptr;
		size_t NumDecorations = 0;
		// If the block decorations cannot be read, the buffer counts as writable and so becomes a
		// StorageUAV.
		if (spvc_compiler_get_buffer_block_decorations(Compiler, Resource.id, &Decorations, &NumDecorations) != SPVC_SUCCESS)
		{
			return false;
		}
		for (size_t Index = 0; Index < NumDecorations; ++Index)
		{
			if (Decorations[Index] == SpvDecorationNonWritable)
			{
				return true;
			}
		}
		return false;
	}

	bool ReflectGlobalBlock(spvc_compiler Compiler, const spvc_reflected_resource& Resource, FShaderReflection& Out)
	{
		spvc_type BlockType = spvc_compiler_get_type_handle(Compiler, Resource.base_type_id);
		size_t BlockSize = 0;
		if (spvc_compiler_get_declared_struct_size(Compiler, BlockType, &BlockSize) != SPVC_SUCCESS)
		{
			return false;
		}
		// These fields are set before the ranges are read; a later failure still returns false,
		// which ReflectShader turns into an error.
		Out.bHasGlobalUniformBuffer = true;
		Out.GlobalUniformSet = spvc_compiler_get_decoration(Compiler, Resource.id, SpvDecorationDescriptorSet);
		Out.GlobalUniformBinding = spvc_compiler_get_decoration(Compiler, Resource.id, SpvDecorationBinding);
		Out.GlobalUniformSize = uint32(BlockSize);
		// Only the members the entry point reads, as the engine's compilers strip unused loose parameters.
		const spvc_buffer_range* Ranges = nullptr;
		size_t NumRanges = 0;
		if (spvc_compiler_get_active_buffer_ranges(Compiler, Resource.id, &Ranges, &NumRanges) != SPVC_SUCCESS)
		{
			return false;
		}
		// A member counts as active when any range carries its index. E.g. of members A, B and C
		// where the entry point reads only C, one entry is recorded with C's declared offset and
		// size.
		const unsigned NumMembers = spvc_type_get_num_member_types(BlockType);
		for (unsigned Index = 0; Index < NumMembers; ++Index)
		{
			bool bActive = false;
			for (size_t Range = 0; Range < NumRanges; ++Range)
			{
				bActive |= Ranges[Range].index == Index;
			}
			if (!bActive)
			{
				continue;
			}
			unsigned Offset = 0;
			size_t Size = 0;
			if (spvc_compiler_type_struct_member_offset(Compiler, BlockType, Index, &Offset) != SPVC_SUCCESS
				|| spvc_compiler_get_declared_struct_member_size(Compiler, BlockType, Index, &Size) != SPVC_SUCCESS)
			{
				return false;
			}
			// Member names live on the block's type, hence base_type_id; an unnamed member is
			// recorded with an empty name.
			const char* MemberName = spvc_compiler_get_member_name(Compiler, Resource.base_type_id, Index);
			Out.GlobalUniformMembers.Add(FShaderUniformMemberReflection{FromUTF8(MemberName ? MemberName : ""), Offset, uint32(Size)});
		}
		return true;
	}

	/** The n of an "ATTRIBUTEn" semantic; false for any other semantic. */
	bool ParseAttributeSemantic(const FString& Semantic, uint32& OutIndex)
	{
		// The prefix matches in any case and needs at least one digit after it: "ATTRIBUTE12"
		// gives 12, "attribute007" gives 7, while "ATTRIBUTE" and "ATTRIBUTE1a" give false.
		const FString Prefix = TEXT("ATTRIBUTE");
		if (!Semantic.StartsWith(Prefix, ESearchCase::IgnoreCase) || Semantic.Len() == Prefix.Len())
		{
			return false;
		}
		uint32 Index = 0;
		for (int32 Char = Prefix.Len(); Char < Semantic.Len(); ++Char)
		{
			// A further digit is refused once the value passes 1000, so the largest accepted index
			// is 10009 and the uint32 cannot overflow.
			if (Semantic[Char] < TEXT('0') || Semantic[Char] > TEXT('9') || Index > 1000)
			{
				return false;
			}
			Index = Index * 10 + uint32(Semantic[Char] - TEXT('0'));
		}
		OutIndex = Index;
		return true;
	}

	/** The vertex shader's inputs: each must carry an ATTRIBUTEn semantic, which says which vertex element feeds it. */
	bool ReflectVertexInputs(spvc_compiler Compiler, spvc_resources Resources, FShaderReflection& Out, FString& OutError)
	{
		const spvc_reflected_resource* List = nullptr;
		size_t Count = 0;
		if (spvc_resources_get_resource_list_for_type(Resources, SPVC_RESOURCE_TYPE_STAGE_INPUT, &List, &Count) != SPVC_SUCCESS)
		{
			return false;
		}
		for (size_t Index = 0; Index < Count; ++Index)
		{
			const spvc_reflected_resource& Input = List[Index];
			// Built-in inputs, such as the vertex index, are not fed from a vertex element and
			// need no ATTRIBUTEn semantic.
			if (spvc_compiler_has_decoration(Compiler, Input.id, SpvDecorationBuiltIn))
			{
				continue;
			}
			const char* Semantic = spvc_compiler_get_decoration_string(Compiler, Input.id, SpvDecorationUserSemantic);
			FRHIVertexShaderInput Reflected;
			if (!ParseAttributeSemantic(FromUTF8(Semantic ? Semantic : ""), Reflected.AttributeIndex))
			{
				OutError = FString::Printf(TEXT("vertex input '%s' has the semantic '%s'; vertex inputs are ATTRIBUTE0, ATTRIBUTE1, ..."), *FromUTF8(Input.name ? Input.name : ""),
					*FromUTF8(Semantic ? Semantic : ""));
				return false;
			}
			Reflected.Location = spvc_compiler_get_decoration(Compiler, Input.id, SpvDecorationLocation);
			// A vector's base type is its component type, so float4 counts as float, while ints,
			// uints and bools are flagged integer.
			switch (spvc_type_get_basetype(spvc_compiler_get_type_handle(Compiler, Input.type_id)))
			{
			case SPVC_BASETYPE_FP16:
			case SPVC_BASETYPE_FP32:
			case SPVC_BASETYPE_FP64: Reflected.bInteger = false; break;
			default: Reflected.bInteger = true; break;
			}
			Out.VertexInputs.Add(Reflected);
		}
		return true;
	}

	/** Buffers of one spirv-cross resource class. */
	bool ReflectResourceList(spvc_compiler Compiler, spvc_resources Resources, spvc_resource_type Type, FShaderReflection& Out, FString& OutError)
	{
		const spvc_reflected_resource* List = nullptr;
		size_t Count = 0;
		if (spvc_resources_get_resource_list_for_type(Resources, Type, &List, &Count) != SPVC_SUCCESS)
		{
			return false;
		}
		for (size_t Index = 0; Index < Count; ++Index)
		{
			const spvc_reflected_resource& Resource = List[Index];
			const FString Name = FromUTF8(Resource.name ? Resource.name : "");
			switch (Type)
			{
			case SPVC_RESOURCE_TYPE_UNIFORM_BUFFER:
			{
				const char* BlockName = spvc_compiler_get_name(Compiler, Resource.base_type_id);
				// Only the $Global block, which holds the loose parameters, is accepted; any other
				// uniform block, such as a declared cbuffer, is refused.
				if (!BlockName || std::string(BlockName) != "$Global")
				{
					OutError = FString::Printf(TEXT("uniform block '%s' is not supported; declare loose parameters instead"), *FromUTF8(BlockName ? BlockName : ""));
					return false;
				}
				if (!ReflectGlobalBlock(Compiler, Resource, Out))
				{
					OutError = TEXT("cannot read the layout of $Global");
					return false;
				}
				break;
			}
			case SPVC_RESOURCE_TYPE_STORAGE_BUFFER:
				// A read-only storage buffer binds as an SRV, a writable one as a UAV.
				Out.Resources.Add(MakeResource(Compiler, Resource, IsReadOnlyBuffer(Compiler, Resource) ? ERHIBindingKind::StorageSRV : ERHIBindingKind::StorageUAV));
				break;
			case SPVC_RESOURCE_TYPE_SEPARATE_IMAGE:
			case SPVC_RESOURCE_TYPE_STORAGE_IMAGE:
			{
				spvc_type ImageType = spvc_compiler_get_type_handle(Compiler, Resource.type_id);
				// Typed buffers arrive as buffer-dimension images; any texture dimension is
				// refused.
				if (spvc_type_get_image_dimension(ImageType) != SpvDimBuffer)
				{
					OutError = FString::Printf(TEXT("'%s' is a texture; only buffers are supported"), *Name);
					return false;
				}
				FShaderResourceReflection Reflected = MakeResource(Compiler, Resource,
					Type == SPVC_RESOURCE_TYPE_STORAGE_IMAGE ? ERHIBindingKind::TypedUAV : ERHIBindingKind::TypedSRV);
				Reflected.Format = GetTexelFormat(Compiler, ImageType);
				Out.Resources.Add(Reflected);
				break;
			}
			default:
				// Classes this switch does not handle are refused as soon as one is present,
				// naming the first of them; an empty list never enters the loop.
				if (Count > 0)
				{
					OutError = FString::Printf(TEXT("'%s' is of a resource class this host does not bind"), *Name);
					return false;
				}
			}
		}
		return true;
	}
} // namespace

bool ReflectShader(const TArray<uint8>& SpirV, FShaderReflection& OutReflection, FString& OutError)
{
	OutReflection = FShaderReflection{};
	// SPIR-V is a stream of 32-bit words, so e.g. an empty module or one of 10 bytes is refused
	// before parsing.
	if (SpirV.Num() == 0 || SpirV.Num() % 4 != 0)
	{
		OutError = TEXT("the module is not a whole number of 32-bit words");
		return false;
	}
	FScopedSpvcContext Scoped;
	FString CrossErrors;
	spvc_context_set_error_callback(Scoped.Context, &CollectError, &CrossErrors);
	spvc_parsed_ir Ir = nullptr;
	spvc_compiler Compiler = nullptr;
	// No backend is needed for reflection alone, and the compiler takes the parsed IR over, with
	// the context freeing both.
	if (spvc_context_parse_spirv(Scoped.Context, reinterpret_cast<const SpvId*>(SpirV.GetData()), size_t(SpirV.Num() / 4), &Ir) != SPVC_SUCCESS
		|| spvc_context_create_compiler(Scoped.Context, SPVC_BACKEND_NONE, Ir, SPVC_CAPTURE_MODE_TAKE_OWNERSHIP, &Compiler) != SPVC_SUCCESS)
	{
		OutError = FString::Printf(TEXT("spirv-cross cannot parse the module: %s"), *CrossErrors);
		return false;
	}
	const spvc_entry_point* EntryPoints = nullptr;
	size_t NumEntryPoints = 0;
	// Exactly one entry point is required, so which one to reflect is never ambiguous.
	if (spvc_compiler_get_entry_points(Compiler, &EntryPoints, &NumEntryPoints) != SPVC_SUCCESS || NumEntryPoints != 1)
	{
		OutError = FString::Printf(TEXT("the module has %d entry points, not one"), int32(NumEntryPoints));
		return false;
	}
	OutReflection.EntryPoint = FromUTF8(EntryPoints[0].name);
	// Vertex, fragment and GLCompute map to the three frequencies the host runs; geometry and
	// every other stage are refused.
	switch (EntryPoints[0].execution_model)
	{
	case SpvExecutionModelVertex: OutReflection.Frequency = SF_Vertex; break;
	case SpvExecutionModelFragment: OutReflection.Frequency = SF_Pixel; break;
	case SpvExecutionModelGLCompute: OutReflection.Frequency = SF_Compute; break;
	default:
		OutError = TEXT("the entry point is of a stage this host does not run");
		return false;
	}

	// Only what the entry point uses: a resource the compiler found unused needs no binding.
	spvc_set Active = nullptr;
	spvc_resources Resources = nullptr;
	if (spvc_compiler_get_active_interface_variables(Compiler, &Active) != SPVC_SUCCESS
		|| spvc_compiler_create_shader_resources_for_active_variables(Compiler, &Resources, Active) != SPVC_SUCCESS)
	{
		OutError = FString::Printf(TEXT("spirv-cross cannot list the resources: %s"), *CrossErrors);
		return false;
	}
	// Only the first four classes are reflected; the rest are listed so that any use of them fails
	// with its name.
	const spvc_resource_type Types[] = {
		SPVC_RESOURCE_TYPE_UNIFORM_BUFFER,
		SPVC_RESOURCE_TYPE_STORAGE_BUFFER,
		SPVC_RESOURCE_TYPE_SEPARATE_IMAGE,
		SPVC_RESOURCE_TYPE_STORAGE_IMAGE,
		SPVC_RESOURCE_TYPE_SAMPLED_IMAGE,
		SPVC_RESOURCE_TYPE_SEPARATE_SAMPLERS,
		SPVC_RESOURCE_TYPE_PUSH_CONSTANT,
		SPVC_RESOURCE_TYPE_ATOMIC_COUNTER,
		SPVC_RESOURCE_TYPE_ACCELERATION_STRUCTURE,
	};
	// Vertex inputs are read before resources. A helper that fails inside spirv-cross leaves
	// OutError empty, so the collected spirv-cross text stands in.
	if (OutReflection.Frequency == SF_Vertex && !ReflectVertexInputs(Compiler, Resources, OutReflection, OutError))
	{
		if (OutError.IsEmpty())
		{
			OutError = FString::Printf(TEXT("spirv-cross cannot list the vertex inputs: %s"), *CrossErrors);
		}
		return false;
	}
	for (spvc_resource_type Type : Types)
	{
		if (!ReflectResourceList(Compiler, Resources, Type, OutReflection, OutError))
		{
			if (OutError.IsEmpty())
			{
				OutError = FString::Printf(TEXT("spirv-cross failed: %s"), *CrossErrors);
			}
			return false;
		}
	}
	return true;
}
