#pragma once

#include "CoreMinimal.h"

#include <cstddef>

class FRHIShaderResourceView;
class FRHIUnorderedAccessView;

/** What one member of a shader parameter struct is. */
enum EUniformBufferBaseType : uint8
{
	UBMT_INVALID,
	UBMT_INT32,
	UBMT_UINT32,
	UBMT_FLOAT32,
	UBMT_SRV,
	UBMT_UAV,
};

/** The static description of a shader parameter struct: its members in declaration order. */
class RENDERCORE_API FShaderParametersMetadata
{
public:
	class FMember
	{
	public:
		FMember(const TCHAR* InName, const TCHAR* InShaderType, EUniformBufferBaseType InBaseType, uint32 InOffset, uint32 InNumBytes)
			: Name(InName), ShaderType(InShaderType), BaseType(InBaseType), Offset(InOffset), NumBytes(InNumBytes) {}

		const TCHAR* GetName() const { return Name; }
		/** The HLSL type text ("uint", "float3", "Buffer<float>"). */
		const TCHAR* GetShaderType() const { return ShaderType; }
		EUniformBufferBaseType GetBaseType() const { return BaseType; }
		/** Byte offset of the member in the C++ struct (not in any GPU layout). */
		uint32 GetOffset() const { return Offset; }
		/** Bytes the member occupies in the C++ struct. */
		uint32 GetNumBytes() const { return NumBytes; }
		bool IsResource() const { return BaseType == UBMT_SRV || BaseType == UBMT_UAV; }

	private:
		const TCHAR* Name;
		const TCHAR* ShaderType;
		EUniformBufferBaseType BaseType;
		uint32 Offset;
		uint32 NumBytes;
	};

	FShaderParametersMetadata(const TCHAR* InStructTypeName, uint32 InSize, TArray<FMember>&& InMembers)
		: StructTypeName(InStructTypeName), Size(InSize), Members(MoveTemp(InMembers)) {}

	const TCHAR* GetStructTypeName() const { return StructTypeName; }
	uint32 GetSize() const { return Size; }
	const TArray<FMember>& GetMembers() const { return Members; }
	/** The member called Name (case-sensitive, as HLSL is), or null. */
	const FMember* FindMember(const TCHAR* Name) const;

private:
	const TCHAR* StructTypeName;
	uint32 Size;
	TArray<FMember> Members;
};

/** How a C++ scalar or vector type appears to HLSL. */
template <typename T>
struct TShaderParameterTypeInfo;

template <>
struct TShaderParameterTypeInfo<int32>
{
	static constexpr EUniformBufferBaseType BaseType = UBMT_INT32;
	static const TCHAR* GetShaderType() { return TEXT("int"); }
};
template <>
struct TShaderParameterTypeInfo<uint32>
{
	static constexpr EUniformBufferBaseType BaseType = UBMT_UINT32;
	static const TCHAR* GetShaderType() { return TEXT("uint"); }
};
template <>
struct TShaderParameterTypeInfo<float>
{
	static constexpr EUniformBufferBaseType BaseType = UBMT_FLOAT32;
	static const TCHAR* GetShaderType() { return TEXT("float"); }
};
template <>
struct TShaderParameterTypeInfo<FVector2f>
{
	static constexpr EUniformBufferBaseType BaseType = UBMT_FLOAT32;
	static const TCHAR* GetShaderType() { return TEXT("float2"); }
};
template <>
struct TShaderParameterTypeInfo<FVector3f>
{
	static constexpr EUniformBufferBaseType BaseType = UBMT_FLOAT32;
	static const TCHAR* GetShaderType() { return TEXT("float3"); }
};
template <>
struct TShaderParameterTypeInfo<FVector4f>
{
	static constexpr EUniformBufferBaseType BaseType = UBMT_FLOAT32;
	static const TCHAR* GetShaderType() { return TEXT("float4"); }
};

/** A matrix; shaders pack matrices by rows, so it reads as the engine's FMatrix44f is laid out. */
template <>
struct TShaderParameterTypeInfo<FMatrix44f>
{
	static constexpr EUniformBufferBaseType BaseType = UBMT_FLOAT32;
	static const TCHAR* GetShaderType() { return TEXT("float4x4"); }
};

/*
 * The members are chained at compile time: each member macro ends with an unfinished typedef that
 * the next macro completes with its own name, so every member knows its predecessor's id type and
 * the struct's member list is built by one recursive walk from the last member to the first.
 */
#define BEGIN_SHADER_PARAMETER_STRUCT(StructTypeName, PrefixKeywords) \
	struct PrefixKeywords StructTypeName \
	{ \
	private: \
		using zzThisStruct = StructTypeName; \
		static const TCHAR* zzGetStructTypeName() { return TEXT(#StructTypeName); } \
		struct zzFirstMemberId \
		{ \
		}; \
		static void zzAppendMember(zzFirstMemberId, TArray<FShaderParametersMetadata::FMember>&) {} \
		typedef zzFirstMemberId

#define INTERNAL_SHADER_PARAMETER_MEMBER(BaseTypeValue, ShaderTypeText, MemberType, MemberName, DefaultValue) \
	zzMemberId##MemberName; \
\
public: \
	MemberType MemberName = DefaultValue; \
\
private: \
	struct zzNextMemberId##MemberName \
	{ \
	}; \
	static void zzAppendMember(zzNextMemberId##MemberName, TArray<FShaderParametersMetadata::FMember>& Members) \
	{ \
		zzAppendMember(zzMemberId##MemberName{}, Members); \
		Members.Add(FShaderParametersMetadata::FMember(TEXT(#MemberName), ShaderTypeText, BaseTypeValue, \
			uint32(offsetof(zzThisStruct, MemberName)), uint32(sizeof(MemberType)))); \
	} \
	typedef zzNextMemberId##MemberName

/** A loose scalar, vector or matrix: int32, uint32, float, FVector2f, FVector3f, FVector4f, FMatrix44f. */
#define SHADER_PARAMETER(MemberType, MemberName) \
	INTERNAL_SHADER_PARAMETER_MEMBER(TShaderParameterTypeInfo<MemberType>::BaseType, \
		TShaderParameterTypeInfo<MemberType>::GetShaderType(), MemberType, MemberName, MemberType{})

/** A read-only buffer view; ShaderType is its HLSL type, e.g. Buffer<float> or StructuredBuffer<uint>. */
#define SHADER_PARAMETER_SRV(ShaderType, MemberName) \
	INTERNAL_SHADER_PARAMETER_MEMBER(UBMT_SRV, TEXT(#ShaderType), FRHIShaderResourceView*, MemberName, nullptr)

/** A writable buffer view; ShaderType is its HLSL type, e.g. RWBuffer<float>. */
#define SHADER_PARAMETER_UAV(ShaderType, MemberName) \
	INTERNAL_SHADER_PARAMETER_MEMBER(UBMT_UAV, TEXT(#ShaderType), FRHIUnorderedAccessView*, MemberName, nullptr)

#define END_SHADER_PARAMETER_STRUCT() \
	zzLastMemberId; \
	static TArray<FShaderParametersMetadata::FMember> zzGetMembers() \
	{ \
		TArray<FShaderParametersMetadata::FMember> Members; \
		zzAppendMember(zzLastMemberId{}, Members); \
		return Members; \
	} \
\
public: \
	struct FTypeInfo \
	{ \
		static const FShaderParametersMetadata* GetStructMetadata() \
		{ \
			static const FShaderParametersMetadata Metadata(zzThisStruct::zzGetStructTypeName(), uint32(sizeof(zzThisStruct)), zzThisStruct::zzGetMembers()); \
			return &Metadata; \
		} \
	}; \
	} \
	;

/** The parameters of a pass or shader that binds nothing. */
BEGIN_SHADER_PARAMETER_STRUCT(FEmptyShaderParameters, RENDERCORE_API)
END_SHADER_PARAMETER_STRUCT()
