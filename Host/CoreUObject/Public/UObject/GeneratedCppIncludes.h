#pragma once

// Included by the header tool's .gen.cpp files: what they need to describe types to the object
// system. Registration runs when the module's library loads.
#include "CoreUObject.h"
#include "UObject/ScriptMacros.h"

#include <cstddef>

namespace UECodeGen_Private
{
	enum class EPropertyGenFlags : uint8
	{
		Int8,
		Int16,
		Int,
		Int64,
		Byte,
		UInt16,
		UInt32,
		UInt64,
		Float,
		Double,
		Bool,
		Str,
		Name,
		Text,
		Object,
		WeakObject,
		SoftObject,
		Struct,
		Array,
	};

	struct FMetaDataPairParam
	{
		const char* NameUTF8;
		const char* ValueUTF8;
	};

	struct FPropertyParams
	{
		const char* NameUTF8;
		EPropertyGenFlags Type;
		EPropertyFlags Flags;
		int32 Offset;
		int32 ElementSize;
		UClass* (*ClassFunc)();
		UScriptStruct* (*StructFunc)();
		const FScriptArrayOps* (*ArrayOpsFunc)();
		const FPropertyParams* Inner;
		const FMetaDataPairParam* MetaData;
		int32 NumMetaData;
	};

	/** A function and the native thunk that runs it; its properties are its parameters. */
	struct FFunctionParams
	{
		UClass* (*OuterFunc)();
		const char* NameUTF8;
		const FPropertyParams* const* Properties;
		int32 NumProperties;
		int32 ParmsSize;
		int32 ParmsAlignment;
		EFunctionFlags FunctionFlags;
		FNativeFuncPtr NativeFunc;
		const FMetaDataPairParam* MetaData;
		int32 NumMetaData;
	};

	/** A function of a class: made when the class is. */
	struct FClassFunctionLinkInfo
	{
		UFunction* (*CreateFuncPtr)();
		const char* FuncNameUTF8;
	};

	/** An interface a class implements: its UINTERFACE class and the offset of its I-class in an object. */
	struct FImplementedInterfaceParams
	{
		UClass* (*ClassFunc)();
		int32 (*PointerOffsetFunc)();
	};

	struct FClassParams
	{
		const char* NameUTF8;
		const char* PrefixUTF8;
		const char* PackageUTF8;
		UClass* (*SuperFunc)();
		FClassConstructorType Constructor;
		FClassAddReferencedObjectsType AddReferencedObjects;
		int32 Size;
		int32 Alignment;
		EClassFlags ClassFlags;
		/** The configuration file a Config class reads ("Engine", "Editor"...); null to take the super class's. */
		const char* ClassConfigNameUTF8;
		const FPropertyParams* const* Properties;
		int32 NumProperties;
		const FClassFunctionLinkInfo* Functions;
		int32 NumFunctions;
		const FMetaDataPairParam* MetaData;
		int32 NumMetaData;
		const FImplementedInterfaceParams* Interfaces = nullptr;
		int32 NumInterfaces = 0;
	};

	struct FStructParams
	{
		const char* NameUTF8;
		const char* PackageUTF8;
		UScriptStruct* (*SuperFunc)();
		ICppStructOps* (*StructOpsFunc)();
		int32 Size;
		int32 Alignment;
		EStructFlags StructFlags;
		const FPropertyParams* const* Properties;
		int32 NumProperties;
		const FMetaDataPairParam* MetaData;
		int32 NumMetaData;
	};

	/** Makes the class object on first call; OutClass is set before properties are built. */
	COREUOBJECT_API void ConstructUClass(UClass*& OutClass, const FClassParams& Params);
	COREUOBJECT_API void ConstructUScriptStruct(UScriptStruct*& OutStruct, const FStructParams& Params);
	/** Makes the function object, inside its class, on first call. */
	COREUOBJECT_API void ConstructUFunction(UFunction*& OutFunction, const FFunctionParams& Params);

	template <typename T>
	ICppStructOps* MakeStructOps()
	{
		static UScriptStruct::TCppStructOps<T> Ops;
		return &Ops;
	}
}

/** Registers a reflected type when the module's library loads. */
struct FRegisterCompiledInInfo
{
	template <typename TypeFunc>
	explicit FRegisterCompiledInInfo(TypeFunc Register)
	{
		Register();
	}
};
