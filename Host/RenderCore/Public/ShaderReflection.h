#pragma once

#include "CoreMinimal.h"
#include "RHIResources.h"

/** A buffer the compiled shader reads or writes, as reflection found it. */
struct FShaderResourceReflection
{
	FString Name;
	uint32 Set = 0;
	uint32 Binding = 0;
	ERHIBindingKind Kind = ERHIBindingKind::TypedSRV;
	/** For typed kinds, the format the shader reads; PF_Unknown otherwise. */
	EPixelFormat Format = PF_Unknown;
};

/** One loose parameter inside the "$Global" uniform block. */
struct FShaderUniformMemberReflection
{
	FString Name;
	/** Byte offset in the block, in the block's own (std140) layout. */
	uint32 Offset = 0;
	uint32 NumBytes = 0;
};

/** What a compiled shader declares, read from its SPIR-V. Resources the compiler stripped are absent. */
struct FShaderReflection
{
	FString EntryPoint;
	/** The stage of the entry point. */
	EShaderFrequency Frequency = SF_Compute;
	/** For vertex shaders: each ATTRIBUTEn input and its location, which a vertex declaration feeds. */
	TArray<FRHIVertexShaderInput> VertexInputs;
	TArray<FShaderResourceReflection> Resources;
	/** The "$Global" block of loose parameters, when the shader uses any. */
	bool bHasGlobalUniformBuffer = false;
	uint32 GlobalUniformSet = 0;
	uint32 GlobalUniformBinding = 0;
	uint32 GlobalUniformSize = 0;
	TArray<FShaderUniformMemberReflection> GlobalUniformMembers;

	const FShaderResourceReflection* FindResource(const FString& Name) const
	{
		for (const FShaderResourceReflection& Resource : Resources)
		{
			if (Resource.Name.Equals(Name, ESearchCase::CaseSensitive))
			{
				return &Resource;
			}
		}
		return nullptr;
	}
	const FShaderUniformMemberReflection* FindGlobalUniformMember(const FString& Name) const
	{
		for (const FShaderUniformMemberReflection& Member : GlobalUniformMembers)
		{
			if (Member.Name.Equals(Name, ESearchCase::CaseSensitive))
			{
				return &Member;
			}
		}
		return nullptr;
	}
	/** The descriptor bindings the RHI needs to build the pipeline: resources plus the uniform block. */
	TArray<FRHIShaderBinding> MakeRHIBindings() const
	{
		TArray<FRHIShaderBinding> Bindings;
		for (const FShaderResourceReflection& Resource : Resources)
		{
			Bindings.Add(FRHIShaderBinding{Resource.Set, Resource.Binding, Resource.Kind, Resource.Format});
		}
		if (bHasGlobalUniformBuffer)
		{
			Bindings.Add(FRHIShaderBinding{GlobalUniformSet, GlobalUniformBinding, ERHIBindingKind::UniformBuffer, PF_Unknown, GlobalUniformSize});
		}
		return Bindings;
	}
};
