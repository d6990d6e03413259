/*
 * Binds a shader's parameters from a parameter struct, driven by the shader's reflection rather
 * than by the struct. Each reflected resource is matched by name to a member whose view pointer is
 * read at its offset and set on the command list. The loose parameters of $Global are copied into
 * a zeroed buffer at their reflected offsets and uploaded in one call. The result is false when
 * anything could not be bound, yet every resource slot is still set.
 */
#include "ShaderParameterStruct.h"

#include "RHICommandList.h"

#include <cstring>

DEFINE_LOG_CATEGORY_STATIC(LogShaders, Log, All)

namespace
{
	template <typename ViewType>
	ViewType* ReadView(const void* Parameters, const FShaderParametersMetadata::FMember& Member)
	{
		ViewType* View = nullptr;
		// Copies the pointer bytes rather than casting, so the member's alignment inside the
		// struct does not matter; Parameters must be the struct that Metadata describes.
		std::memcpy(&View, static_cast<const uint8*>(Parameters) + Member.GetOffset(), sizeof(View));
		return View;
	}

	bool IsUAVKind(ERHIBindingKind Kind)
	{
		return Kind == ERHIBindingKind::TypedUAV || Kind == ERHIBindingKind::StorageUAV;
	}

	/** Binds one reflected resource; a missing member or null view leaves the slot empty so the dispatch is refused. */
	bool BindResource(FRHICommandListImmediate& RHICmdList, const FShader& Shader, const FShaderResourceReflection& Resource,
		const FShaderParametersMetadata& Metadata, const void* Parameters)
	{
		const TCHAR* ShaderName = Shader.GetType() ? Shader.GetType()->GetName() : TEXT("(unknown shader)");
		const FShaderParametersMetadata::FMember* Member = Metadata.FindMember(*Resource.Name);
		FRHIShaderResourceView* SRV = nullptr;
		FRHIUnorderedAccessView* UAV = nullptr;
		if (!Member || !Member->IsResource())
		{
			UE_LOG(LogShaders, Error, TEXT("%s: shader resource '%s' (set %u binding %u) has no resource member in %s"), ShaderName, *Resource.Name,
				Resource.Set, Resource.Binding, Metadata.GetStructTypeName());
		}
		else if (Member->GetBaseType() == UBMT_SRV)
		{
			SRV = ReadView<FRHIShaderResourceView>(Parameters, *Member);
		}
		else
		{
			UAV = ReadView<FRHIUnorderedAccessView>(Parameters, *Member);
		}
		if (Member && Member->IsResource() && !SRV && !UAV)
		{
			UE_LOG(LogShaders, Error, TEXT("%s: shader resource '%s' of %s is null"), ShaderName, *Resource.Name, Metadata.GetStructTypeName());
		}
		// A wrong view kind is bound as given: the RHI reports it at dispatch with the binding's needs.
		if (UAV || (!SRV && IsUAVKind(Resource.Kind)))
		{
			// Reached by a non-null UAV, or by a null view on a UAV-kind binding; every other
			// case, a null included, sets an SRV below.
			RHICmdList.SetUnorderedAccessView(Resource.Set, Resource.Binding, UAV);
		}
		else
		{
			RHICmdList.SetShaderResourceView(Resource.Set, Resource.Binding, SRV);
		}
		return SRV || UAV;
	}

	/** Packs the loose parameters at their reflected offsets; false (nothing bound) when one is missing or mis-sized. */
	bool BindLooseParameters(FRHICommandListImmediate& RHICmdList, const FShader& Shader, const FShaderReflection& Reflection,
		const FShaderParametersMetadata& Metadata, const void* Parameters)
	{
		const TCHAR* ShaderName = Shader.GetType() ? Shader.GetType()->GetName() : TEXT("(unknown shader)");
		TArray<uint8> Constants;
		// Zeroed so that padding and any members the shader does not read upload as zero.
		Constants.SetNumZeroed(int32(Reflection.GlobalUniformSize));
		bool bOk = true;
		for (const FShaderUniformMemberReflection& Uniform : Reflection.GlobalUniformMembers)
		{
			const FShaderParametersMetadata::FMember* Member = Metadata.FindMember(*Uniform.Name);
			if (!Member || Member->IsResource())
			{
				UE_LOG(LogShaders, Error, TEXT("%s: loose parameter '%s' has no scalar member in %s"), ShaderName, *Uniform.Name, Metadata.GetStructTypeName());
				bOk = false;
				continue;
			}
			// E.g. a 12-byte float3 member against a 16-byte shader member is rejected, as is a
			// member that would run past the block's end.
			if (Member->GetNumBytes() != Uniform.NumBytes || Uniform.Offset + Uniform.NumBytes > Reflection.GlobalUniformSize)
			{
				UE_LOG(LogShaders, Error, TEXT("%s: parameter '%s' is %u bytes in %s but %u bytes in the shader"), ShaderName, *Uniform.Name,
					Member->GetNumBytes(), Metadata.GetStructTypeName(), Uniform.NumBytes);
				bOk = false;
				continue;
			}
			std::memcpy(Constants.GetData() + Uniform.Offset, static_cast<const uint8*>(Parameters) + Member->GetOffset(), Uniform.NumBytes);
		}
		// One bad member withholds the whole upload, even though the good ones were already
		// copied.
		if (bOk)
		{
			RHICmdList.SetShaderUniformData(Reflection.GlobalUniformSet, Reflection.GlobalUniformBinding, Constants.GetData(), uint32(Constants.Num()));
		}
		return bOk;
	}
} // namespace

bool SetShaderParametersByMetadata(FRHICommandListImmediate& RHICmdList, const FShader& Shader, FRHIShader* ShaderRHI,
	const FShaderParametersMetadata& Metadata, const void* Parameters)
{
	check(Parameters);
	ensureMsgf(ShaderRHI == Shader.GetRHIShader(), TEXT("SetShaderParameters: the RHI shader is not the shader's own"));
	const FShaderReflection& Reflection = Shader.GetReflection();
	bool bOk = true;
	for (const FShaderResourceReflection& Resource : Reflection.Resources)
	{
		// &= still calls BindResource after a failure, so every reflected slot is written.
		bOk &= BindResource(RHICmdList, Shader, Resource, Metadata, Parameters);
	}
	if (Reflection.bHasGlobalUniformBuffer)
	{
		bOk &= BindLooseParameters(RHICmdList, Shader, Reflection, Metadata, Parameters);
	}
	return bOk;
}
