/*
 * Builds the core of the reflection system: class objects for the object-system classes, a
 * per-thread chain of object initializers, and UStruct, UScriptStruct, UFunction and UClass
 * helpers. A class object is created lazily on the first StaticClass call. Structs walk their
 * super chain to find properties, functions and interfaces, and handle struct memory property by
 * property, with inherited properties first. Tagged serialization writes a name, a type signature
 * and a back-patched 32-bit size for each property, and ends the list with a None name. This lets
 * loading skip fields it cannot match.
 */
#include "UObject/Class.h"

#include "ObjectHash.h"
#include "UObject/Interface.h"
#include "UObject/Package.h"
#include "UObject/Stack.h"
#include "UObject/UObjectGlobals.h"
#include "UObject/UnrealType.h"

#include <cstring>
#include <limits>
#include <new>

DEFINE_LOG_CATEGORY_STATIC(LogClass, Log, All)

namespace
{
	// Top of a per-thread stack of initializers. Each FObjectInitializer keeps the previous top
	// and restores it when destroyed, so nested constructions unwind in order.
	thread_local const FObjectInitializer* GCurrentInitializer = nullptr;

	/** What the tagged properties at Data belong to, for messages: the object when Struct is its class, else the struct. */
	FString DescribeTaggedContainer(const UStruct& Struct, const uint8* Data)
	{
		// For a class, Data is the object itself, so its full name is used.
		if (Struct.IsA(UClass::StaticClass()))
		{
			return reinterpret_cast<const UObject*>(Data)->GetFullName();
		}
		return FString::Printf(TEXT("struct %s"), *Struct.GetName());
	}

	/**
	 * Makes the class object of an object-system class. The cached pointer is set before the
	 * super class and the package are asked for, so classes that need each other resolve.
	 */
	void ConstructIntrinsicClass(UClass*& Cached, const TCHAR* Name, UClass* (*SuperFunc)(), FClassConstructorType Constructor,
		int32 Size, int32 Alignment, EClassFlags Flags)
	{
		// Raw aligned memory is taken first so that an initializer can point at the object before
		// the UClass constructor runs.
		void* Memory = ::operator new(sizeof(UClass), std::align_val_t(alignof(UClass)));
		{
			// Pushed before the placement new, so code run by the UClass constructor sees this
			// memory as the object under construction. Leaving the block pops it.
			FObjectInitializer Initializer(static_cast<UObject*>(Memory), nullptr, nullptr, NAME_None, RF_Public | RF_Standalone | RF_MarkAsNative);
			new (Memory) UClass();
		}
		UClass* Class = static_cast<UClass*>(Memory);
		// Set before SuperFunc and DeferredRegister run. For example, while building UClass, the
		// UClass::StaticClass call in DeferredRegister returns this object instead of recursing.
		Cached = Class;
		Class->ClassConstructor = Constructor;
		Class->ClassAddReferencedObjects = &UObject::AddReferencedObjects;
		Class->ClassFlags = Flags | CLASS_Native | CLASS_Intrinsic;
		Class->SetPropertiesSize(Size, Alignment);
		UClass* Super = SuperFunc();
		// A class whose super function returns the class itself gets no super struct. This keeps
		// the IsChildOf walks from looping.
		Class->SetSuperStruct(Super == Class ? nullptr : Super);
		Class->DeferredRegister(UClass::StaticClass(), CreatePackage(TEXT("/Script/CoreUObject")), FName(Name));
		Class->AddToRoot();
	}
}

// Each expansion defines a StaticClass that builds its class object once and then returns the
// function-local cache. The _NoRegister function only forwards to it.
#define IMPLEMENT_INTRINSIC_CLASS(TClass, TName, TFlags) \
	IMPLEMENT_INTRINSIC_CLASS_BODY(TClass) \
	COREUOBJECT_API UClass* Z_Construct_UClass_##TClass##_NoRegister() \
	{ \
		return TClass::StaticClass(); \
	} \
	UClass* TClass::StaticClass() \
	{ \
		static UClass* Cached = nullptr; \
		if (!Cached) \
		{ \
			ConstructIntrinsicClass(Cached, TEXT(TName), &Super::StaticClass, &TClass::__DefaultConstructor, sizeof(TClass), alignof(TClass), TFlags); \
		} \
		return Cached; \
	}

IMPLEMENT_INTRINSIC_CLASS(UObject, "Object", CLASS_Abstract)
IMPLEMENT_INTRINSIC_CLASS(UStruct, "Struct", CLASS_None)
IMPLEMENT_INTRINSIC_CLASS(UScriptStruct, "ScriptStruct", CLASS_None)
IMPLEMENT_INTRINSIC_CLASS(UClass, "Class", CLASS_None)
IMPLEMENT_INTRINSIC_CLASS(UFunction, "Function", CLASS_None)
IMPLEMENT_INTRINSIC_CLASS(UPackage, "Package", CLASS_None)
IMPLEMENT_INTRINSIC_CLASS(UInterface, "Interface", CLASS_Abstract | CLASS_Interface)

// FObjectInitializer

FObjectInitializer::FObjectInitializer(UObject* InObj, UClass* InClass, UObject* InOuter, FName InName, EObjectFlags InFlags)
	: Obj(InObj), Class(InClass), Outer(InOuter), Name(InName), Flags(InFlags), Previous(GCurrentInitializer)
{
	GCurrentInitializer = this;
}

FObjectInitializer::~FObjectInitializer()
{
	GCurrentInitializer = Previous;
}

const FObjectInitializer& FObjectInitializer::Get()
{
	// Fails outside construction. IsConstructing is the query that does not fail.
	checkf(GCurrentInitializer, TEXT("No object is being constructed"));
	return *GCurrentInitializer;
}

bool FObjectInitializer::IsConstructing()
{
	return GCurrentInitializer != nullptr;
}

// UStruct

UStruct::~UStruct()
{
	// Deletes only the properties added here through AddOwnedProperty. Inherited properties belong
	// to the super struct.
	for (FProperty* Property : OwnProperties)
	{
		delete Property;
	}
}

void UStruct::SetSuperStruct(UStruct* InSuperStruct)
{
	SuperStruct = InSuperStruct;
}

bool UStruct::IsChildOf(const UStruct* SomeBase) const
{
	// The walk starts at this struct, so a struct counts as a child of itself. A null SomeBase
	// never matches.
	for (const UStruct* Struct = this; Struct; Struct = Struct->GetSuperStruct())
	{
		if (Struct == SomeBase)
		{
			return true;
		}
	}
	return false;
}

bool UClass::ImplementsInterface(const UClass* InterfaceClass) const
{
	for (const UClass* Class = this; Class; Class = Class->GetSuperClass())
	{
		for (const FImplementedInterface& Implemented : Class->Interfaces)
		{
			// An entry counts when its class is InterfaceClass or derives from it. Entries with a
			// null class are skipped.
			if (Implemented.Class && Implemented.Class->IsChildOf(InterfaceClass))
			{
				return true;
			}
		}
	}
	return false;
}

void UStruct::AddOwnedProperty(FProperty* Property)
{
	Property->SetOwner(this);
	OwnProperties.Add(Property);
}

TArray<FProperty*> UStruct::GetAllProperties() const
{
	// The recursion puts the root's properties first and this struct's own properties last. A new
	// array is built on each call.
	TArray<FProperty*> Result = SuperStruct ? SuperStruct->GetAllProperties() : TArray<FProperty*>();
	Result.Append(OwnProperties);
	return Result;
}

FProperty* UStruct::FindPropertyByName(FName Name) const
{
	// Own properties are searched before the super's, so a same-named property in a subclass hides
	// the base one.
	for (const UStruct* Struct = this; Struct; Struct = Struct->GetSuperStruct())
	{
		for (FProperty* Property : Struct->OwnProperties)
		{
			if (Property->GetFName() == Name)
			{
				return Property;
			}
		}
	}
	return nullptr;
}

void UStruct::InitializeStruct(void* Dest, int32 ArrayDim) const
{
	// The whole block is zeroed before any InitializeValue call. For example, with a structure
	// size of 16 and ArrayDim 2, 32 bytes are cleared and element 1 starts at offset 16.
	std::memset(Dest, 0, static_cast<SIZE_T>(GetStructureSize()) * static_cast<SIZE_T>(ArrayDim));
	for (int32 Element = 0; Element < ArrayDim; ++Element)
	{
		uint8* Data = static_cast<uint8*>(Dest) + static_cast<SIZE_T>(Element) * static_cast<SIZE_T>(GetStructureSize());
		for (FProperty* Property : GetAllProperties())
		{
			for (int32 Index = 0; Index < Property->ArrayDim; ++Index)
			{
				Property->InitializeValue(Property->ContainerPtrToValuePtr<void>(Data, Index));
			}
		}
	}
}

void UStruct::DestroyStruct(void* Dest, int32 ArrayDim) const
{
	for (int32 Element = 0; Element < ArrayDim; ++Element)
	{
		uint8* Data = static_cast<uint8*>(Dest) + static_cast<SIZE_T>(Element) * static_cast<SIZE_T>(GetStructureSize());
		for (FProperty* Property : GetAllProperties())
		{
			for (int32 Index = 0; Index < Property->ArrayDim; ++Index)
			{
				Property->DestroyValue(Property->ContainerPtrToValuePtr<void>(Data, Index));
			}
		}
	}
}

const FString& UStruct::GetMetaData(const TCHAR* Key) const
{
	// The static empty string keeps the returned reference valid when the key is missing.
	static const FString Empty;
	const FString* Found = MetaData.Find(FName(Key));
	return Found ? *Found : Empty;
}

void UStruct::SerializeTaggedProperties(FArchive& Ar, uint8* Data, const UStruct* DefaultsStruct, const uint8* Defaults) const
{
	(void)DefaultsStruct;
	(void)Defaults;
	if (Ar.IsSaving())
	{
		for (FProperty* Property : GetAllProperties())
		{
			if (!Property->ShouldSerializeValue(Ar))
			{
				continue;
			}
			FName Name = Property->GetFName();
			FString Signature = Property->GetTypeSignature();
			int32 Size = 0;
			Ar << Name << Signature;
			// A zero size is written as a placeholder. Once the values are out, the code seeks
			// back, writes the real length and returns to the end, so the archive must support
			// Seek. For example, SizePosition 96, ValueStart 100 and ValueEnd 112 give a size of
			// 12.
			const int64 SizePosition = Ar.Tell();
			Ar << Size;
			const int64 ValueStart = Ar.Tell();
			for (int32 Index = 0; Index < Property->ArrayDim; ++Index)
			{
				Property->SerializeItem(Ar, Property->ContainerPtrToValuePtr<void>(Data, Index));
			}
			const int64 ValueEnd = Ar.Tell();
			// A tag holds its size in 32 bits, as every package does: a larger value is refused, never stored cut short.
			if (ValueEnd - ValueStart > std::numeric_limits<int32>::max())
			{
				UE_LOG(LogClass, Error, TEXT("Cannot store property %s of %s: its value is %lld bytes, more than the %d a tagged property holds"),
					*Name.ToString(), *DescribeTaggedContainer(*this, Data), ValueEnd - ValueStart, std::numeric_limits<int32>::max());
				Ar.SetError();
				return;
			}
			Size = static_cast<int32>(ValueEnd - ValueStart);
			Ar.Seek(SizePosition);
			Ar << Size;
			Ar.Seek(ValueEnd);
		}
		// A None name ends the tag list; the loading loop stops when it reads one.
		FName End;
		Ar << End;
		return;
	}

	// Loading: a tag names its property; a field this build no longer has, or whose type changed,
	// is skipped and the member keeps its default.
	while (!Ar.IsError())
	{
		FName Name;
		Ar << Name;
		if (Name.IsNone() || Ar.IsError())
		{
			break;
		}
		FString Signature;
		int32 Size = 0;
		Ar << Signature << Size;
		// A size larger than the archive can still hold fails the load before any value is read.
		if (Ar.IsError() || !Ar.CanHoldElements(Size, 1))
		{
			Ar.SetError();
			break;
		}
		const int64 ValueStart = Ar.Tell();
		FProperty* Property = FindPropertyByName(Name);
		// A value is read only when the name resolves, the signature matches exactly and the
		// property agrees to be serialized. Otherwise the seek below skips it, and the member
		// keeps what it held.
		if (Property && Property->GetTypeSignature() == Signature && Property->ShouldSerializeValue(Ar))
		{
			for (int32 Index = 0; Index < Property->ArrayDim; ++Index)
			{
				Property->SerializeItem(Ar, Property->ContainerPtrToValuePtr<void>(Data, Index));
			}
			// A property that reads more or fewer bytes than its tag declares marks the archive as
			// failed.
			if (Ar.Tell() != ValueStart + Size)
			{
				Ar.SetError();
			}
		}
		// Every tag ends at ValueStart + Size, whether its value was read or skipped.
		Ar.Seek(ValueStart + Size);
	}
}

void UStruct::AddStructReferencedObjects(void* Data, FReferenceCollector& Collector) const
{
	for (FProperty* Property : GetAllProperties())
	{
		if (!Property->ContainsObjectReference())
		{
			continue;
		}
		for (int32 Index = 0; Index < Property->ArrayDim; ++Index)
		{
			Property->AddReferencedObjects(Property->ContainerPtrToValuePtr<void>(Data, Index), Collector);
		}
	}
}

// UScriptStruct

UScriptStruct::~UScriptStruct() = default;

void UScriptStruct::InitializeStruct(void* Dest, int32 ArrayDim) const
{
	// Construction, destruction and copying go through CppStructOps rather than per property, so
	// these calls need it to be set.
	check(CppStructOps);
	for (int32 Index = 0; Index < ArrayDim; ++Index)
	{
		CppStructOps->Construct(static_cast<uint8*>(Dest) + Index * GetStructureSize());
	}
}

void UScriptStruct::DestroyStruct(void* Dest, int32 ArrayDim) const
{
	check(CppStructOps);
	for (int32 Index = 0; Index < ArrayDim; ++Index)
	{
		CppStructOps->Destruct(static_cast<uint8*>(Dest) + Index * GetStructureSize());
	}
}

void UScriptStruct::CopyScriptStruct(void* Dest, const void* Src, int32 ArrayDim) const
{
	check(CppStructOps);
	CppStructOps->Copy(Dest, Src, ArrayDim);
}

bool UScriptStruct::CompareScriptStruct(const void* A, const void* B, uint32 PortFlags) const
{
	for (FProperty* Property : GetAllProperties())
	{
		for (int32 Index = 0; Index < Property->ArrayDim; ++Index)
		{
			// B may be null. Identical then gets a null second value for every property and
			// decides the outcome itself.
			if (!Property->Identical(Property->ContainerPtrToValuePtr<void>(A, Index), B ? Property->ContainerPtrToValuePtr<void>(B, Index) : nullptr, PortFlags))
			{
				return false;
			}
		}
	}
	return true;
}

bool UScriptStruct::UsesBinarySerialization() const
{
	// A struct is treated as raw bytes only when it is flagged immutable and its C++ type is plain
	// old data.
	return (StructFlags & STRUCT_Immutable) != 0 && CppStructOps && CppStructOps->IsPlainOldData();
}

// UFunction

UClass* UFunction::GetOuterUClass() const
{
	UObject* Outer = GetOuter();
	// Returns null when the function's outer is not a class.
	return Outer && Outer->IsA(UClass::StaticClass()) ? static_cast<UClass*>(Outer) : nullptr;
}

FProperty* UFunction::GetReturnProperty() const
{
	// Searches only the function's own properties and returns the first one flagged
	// CPF_ReturnParm.
	for (FProperty* Property : GetOwnProperties())
	{
		if (Property->HasAnyPropertyFlags(CPF_ReturnParm))
		{
			return Property;
		}
	}
	return nullptr;
}

void UFunction::Invoke(UObject* Obj, FFrame& Stack, RESULT_DECL)
{
	checkf(Func, TEXT("%s has no native function"), *GetPathName());
	(*Func)(Obj, Stack, RESULT_PARAM);
}

// UClass

void UClass::AddFunctionToFunctionMap(UFunction* Function, FName FuncName)
{
	check(Function);
	// Registering the same name twice on one class fails a check. The map key is FuncName, which
	// may differ from the function's own name.
	checkf(!FuncMap.Contains(FuncName), TEXT("%s declares %s twice"), *GetName(), *FuncName.ToString());
	FuncMap.Add(FuncName, Function);
	OwnFunctions.Add(Function);
}

UFunction* UClass::FindFunctionByName(FName InName, EIncludeSuperFlag::Type IncludeSuper) const
{
	// Without IncludeSuper the loop runs once. With it, the first class up the chain that has the
	// name wins, so a subclass entry hides the base one.
	for (const UClass* Class = this; Class; Class = IncludeSuper == EIncludeSuperFlag::IncludeSuper ? Class->GetSuperClass() : nullptr)
	{
		if (UFunction* const* Found = Class->FuncMap.Find(InName))
		{
			return *Found;
		}
	}
	return nullptr;
}

UObject* UClass::GetDefaultObject(bool bCreateIfNeeded)
{
	// The default object is made once, on demand, as "Default__" plus the class name (for example
	// "Default__Actor") in the class's outer, and is rooted. With bCreateIfNeeded false, null is
	// returned until then.
	if (!ClassDefaultObject && bCreateIfNeeded)
	{
		FStaticConstructObjectParameters Params(this);
		Params.Outer = GetOuter();
		Params.Name = FName(*(FString(TEXT("Default__")) + GetName()));
		Params.SetFlags = RF_Public | RF_ClassDefaultObject | RF_ArchetypeObject;
		ClassDefaultObject = StaticConstructObject_Internal(Params);
		ClassDefaultObject->AddToRoot();
	}
	return ClassDefaultObject;
}
