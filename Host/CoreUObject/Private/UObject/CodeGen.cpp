/*
 * Builds reflection objects at startup from static parameter tables. ConstructUClass,
 * ConstructUScriptStruct and ConstructUFunction each allocate a rooted, public, native type
 * object, then copy flags, sizes and the super link from the params. NewProperty turns each
 * FPropertyParams entry into a property the type owns. Each constructor takes its output by
 * reference and returns at once when it is already set, so repeated calls build each type once.
 * The output is set right after allocation, before supers, functions or interfaces are resolved,
 * so a callback that reaches back to the same type gets the partly built object instead of
 * recursing.
 */
#include "UObject/GeneratedCppIncludes.h"

#include <new>

namespace UECodeGen_Private
{
	namespace
	{
		// Converts the UTF-8 text from the parameter tables to TCHAR before making the FName.
		FName NameFromUTF8(const char* Text)
		{
			return FName(UTF8_TO_TCHAR(Text));
		}

		template <typename TargetType>
		void ApplyMetaData(TargetType& Target, const FMetaDataPairParam* MetaData, int32 NumMetaData)
		{
			// A count of zero or less applies nothing, and MetaData is read only while the count
			// is positive.
			for (int32 Index = 0; Index < NumMetaData; ++Index)
			{
				Target.SetMetaData(*FString(UTF8_TO_TCHAR(MetaData[Index].NameUTF8)), FString(UTF8_TO_TCHAR(MetaData[Index].ValueUTF8)));
			}
		}

		FProperty* NewNumericProperty(const FPropertyParams& Params, FName Name)
		{
			// Returns nullptr for every non-numeric kind, so NewProperty can fall through to its
			// own switch. Numeric kinds need only a name, flags and an offset.
			switch (Params.Type)
			{
			case EPropertyGenFlags::Int8: return new FInt8Property(Name, Params.Flags, Params.Offset);
			case EPropertyGenFlags::Int16: return new FInt16Property(Name, Params.Flags, Params.Offset);
			case EPropertyGenFlags::Int: return new FIntProperty(Name, Params.Flags, Params.Offset);
			case EPropertyGenFlags::Int64: return new FInt64Property(Name, Params.Flags, Params.Offset);
			case EPropertyGenFlags::Byte: return new FByteProperty(Name, Params.Flags, Params.Offset);
			case EPropertyGenFlags::UInt16: return new FUInt16Property(Name, Params.Flags, Params.Offset);
			case EPropertyGenFlags::UInt32: return new FUInt32Property(Name, Params.Flags, Params.Offset);
			case EPropertyGenFlags::UInt64: return new FUInt64Property(Name, Params.Flags, Params.Offset);
			case EPropertyGenFlags::Float: return new FFloatProperty(Name, Params.Flags, Params.Offset);
			case EPropertyGenFlags::Double: return new FDoubleProperty(Name, Params.Flags, Params.Offset);
			default: return nullptr;
			}
		}

		FProperty* NewProperty(const FPropertyParams& Params)
		{
			const FName Name = NameFromUTF8(Params.NameUTF8);
			// Numeric kinds are tried first; a null result means Params.Type is one of the kinds
			// handled below.
			FProperty* Property = NewNumericProperty(Params, Name);
			if (!Property)
			{
				switch (Params.Type)
				{
				case EPropertyGenFlags::Bool: Property = new FBoolProperty(Name, Params.Flags, Params.Offset); break;
				case EPropertyGenFlags::Str: Property = new FStrProperty(Name, Params.Flags, Params.Offset); break;
				case EPropertyGenFlags::Name: Property = new FNameProperty(Name, Params.Flags, Params.Offset); break;
				case EPropertyGenFlags::Text: Property = new FTextProperty(Name, Params.Flags, Params.Offset); break;
				case EPropertyGenFlags::Object: Property = new FObjectProperty(Name, Params.Flags, Params.Offset, Params.ClassFunc); break;
				case EPropertyGenFlags::WeakObject: Property = new FWeakObjectProperty(Name, Params.Flags, Params.Offset, Params.ClassFunc); break;
				case EPropertyGenFlags::SoftObject: Property = new FSoftObjectProperty(Name, Params.Flags, Params.Offset, Params.ClassFunc); break;
				case EPropertyGenFlags::Struct: Property = new FStructProperty(Name, Params.Flags, Params.Offset, Params.ElementSize, Params.StructFunc); break;
				// The element property is built first and recursively from Params.Inner, with its
				// own metadata, and then handed to the array property. For example, an array of
				// structs builds its FStructProperty before the FArrayProperty.
				case EPropertyGenFlags::Array: Property = new FArrayProperty(Name, Params.Flags, Params.Offset, Params.ArrayOpsFunc(), NewProperty(*Params.Inner)); break;
				default: checkNoEntry();
				}
			}
			// Metadata is applied after the concrete property exists, whichever branch made it.
			ApplyMetaData(*Property, Params.MetaData, Params.NumMetaData);
			return Property;
		}

		void AddProperties(UStruct& Owner, const FPropertyParams* const* Properties, int32 NumProperties)
		{
			for (int32 Index = 0; Index < NumProperties; ++Index)
			{
				// Properties are built fresh and added in table order.
				Owner.AddOwnedProperty(NewProperty(*Properties[Index]));
			}
		}

		template <typename ObjectType>
		ObjectType* AllocateTypeObject(UClass* TypeClass, UObject* Outer, const char* NameUTF8)
		{
			FStaticConstructObjectParameters Params(TypeClass);
			Params.Outer = Outer;
			Params.Name = NameFromUTF8(NameUTF8);
			// RF_Standalone together with the root set (AddToRoot below) keeps type objects alive
			// through garbage collection even when nothing references them.
			Params.SetFlags = RF_Public | RF_Standalone | RF_MarkAsNative;
			ObjectType* Object = static_cast<ObjectType*>(StaticConstructObject_Internal(Params));
			Object->AddToRoot();
			return Object;
		}
	}

	void ConstructUClass(UClass*& OutClass, const FClassParams& Params)
	{
		if (OutClass)
		{
			return;
		}
		// The package named by PackageUTF8 is created if needed and becomes the class's outer.
		UClass* Class = AllocateTypeObject<UClass>(UClass::StaticClass(), CreatePackage(UTF8_TO_TCHAR(Params.PackageUTF8)), Params.NameUTF8);
		// Published before any field is filled, so a SuperFunc, function or interface callback
		// that asks for this class gets it back instead of constructing it again.
		OutClass = Class;
		Class->ClassConstructor = Params.Constructor;
		Class->ClassAddReferencedObjects = Params.AddReferencedObjects;
		Class->ClassFlags = Params.ClassFlags | CLASS_Native;
		// Only the first character of PrefixUTF8 is read: "A" gives prefix A, and "U" or any other
		// letter gives U.
		Class->PrefixCPP = Params.PrefixUTF8[0] == 'A' ? TEXT("A") : TEXT("U");
		Class->SetPropertiesSize(Params.Size, Params.Alignment);
		// A null SuperFunc leaves the class with no super.
		Class->SetSuperStruct(Params.SuperFunc ? Params.SuperFunc() : nullptr);
		if (Params.ClassConfigNameUTF8)
		{
			Class->ClassConfigName = NameFromUTF8(Params.ClassConfigNameUTF8);
		}
		// A super class in another module is unknown to the header tool: what a class inherits is added here.
		if (const UClass* Super = Class->GetSuperClass())
		{
			// Only the bits in CLASS_Inherit are copied from the super; all other flags come from
			// Params.
			Class->ClassFlags |= Super->ClassFlags & CLASS_Inherit;
			// A config name set by the params wins; an unset (None) name falls back to the
			// super's.
			if (Class->ClassConfigName.IsNone())
			{
				Class->ClassConfigName = Super->ClassConfigName;
			}
		}
		ApplyMetaData(*Class, Params.MetaData, Params.NumMetaData);
		AddProperties(*Class, Params.Properties, Params.NumProperties);
		for (int32 Index = 0; Index < Params.NumFunctions; ++Index)
		{
			// Each function object is made by its own callback and mapped under its name, so the
			// class can find it by FName.
			Class->AddFunctionToFunctionMap(Params.Functions[Index].CreateFuncPtr(), NameFromUTF8(Params.Functions[Index].FuncNameUTF8));
		}
		for (int32 Index = 0; Index < Params.NumInterfaces; ++Index)
		{
			// Each entry pairs the interface class with the byte offset that GetInterfaceAddress
			// adds to an object's address.
			Class->Interfaces.Add({Params.Interfaces[Index].ClassFunc(), Params.Interfaces[Index].PointerOffsetFunc()});
		}
	}

	void ConstructUScriptStruct(UScriptStruct*& OutStruct, const FStructParams& Params)
	{
		if (OutStruct)
		{
			return;
		}
		UScriptStruct* Struct = AllocateTypeObject<UScriptStruct>(UScriptStruct::StaticClass(), CreatePackage(UTF8_TO_TCHAR(Params.PackageUTF8)), Params.NameUTF8);
		OutStruct = Struct;
		// STRUCT_Native is set whatever StructFlags holds.
		Struct->StructFlags = Params.StructFlags | STRUCT_Native;
		// StructOpsFunc is called unconditionally, so every struct's params must supply it.
		Struct->SetCppStructOps(Params.StructOpsFunc());
		Struct->SetPropertiesSize(Params.Size, Params.Alignment);
		Struct->SetSuperStruct(Params.SuperFunc ? Params.SuperFunc() : nullptr);
		ApplyMetaData(*Struct, Params.MetaData, Params.NumMetaData);
		AddProperties(*Struct, Params.Properties, Params.NumProperties);
	}

	void ConstructUFunction(UFunction*& OutFunction, const FFunctionParams& Params)
	{
		if (OutFunction)
		{
			return;
		}
		// ParmsSize must fit the 16-bit field it is cast to below, and the property count must fit
		// 8 bits. For example, 70000 bytes of parameters fails here instead of being silently
		// truncated.
		checkf(Params.ParmsSize <= 0xFFFF && Params.NumProperties <= 0xFF, TEXT("%hs has more parameters than a function may"), Params.NameUTF8);
		// Unlike classes and structs, a function gets its outer from OuterFunc, not from a package
		// name.
		UFunction* Function = AllocateTypeObject<UFunction>(UFunction::StaticClass(), Params.OuterFunc(), Params.NameUTF8);
		OutFunction = Function;
		Function->FunctionFlags = Params.FunctionFlags;
		Function->SetNativeFunc(Params.NativeFunc);
		Function->SetPropertiesSize(Params.ParmsSize, Params.ParmsAlignment);
		Function->ParmsSize = static_cast<uint16>(Params.ParmsSize);
		ApplyMetaData(*Function, Params.MetaData, Params.NumMetaData);
		AddProperties(*Function, Params.Properties, Params.NumProperties);
		// Every property of a function must be a parameter. NumParms counts them, and the one
		// flagged CPF_ReturnParm sets ReturnValueOffset.
		for (FProperty* Parameter : Function->GetOwnProperties())
		{
			checkf(Parameter->HasAnyPropertyFlags(CPF_Parm), TEXT("%hs: %s is not a parameter"), Params.NameUTF8, *Parameter->GetName());
			++Function->NumParms;
			if (Parameter->HasAnyPropertyFlags(CPF_ReturnParm))
			{
				Function->ReturnValueOffset = static_cast<uint16>(Parameter->GetOffset_ForInternal());
			}
		}
	}
}
