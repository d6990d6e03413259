/*
 * Implements the per-type behaviour of reflected properties. An FProperty knows one field's
 * Offset, ElementSize and ArrayDim inside a container. The _InContainer helpers loop over ArrayDim
 * and delegate each element to virtual per-value methods, which subclasses override for
 * serialization, comparison, text export and reference collection. Object, weak and soft
 * references share class lookup and the None text form through FObjectPropertyBase. Struct and
 * array properties recurse into their members or inner property and pass PPF_Delimited, so nested
 * strings and paths are quoted.
 */
#include "UObject/UnrealType.h"

#include "UObject/Linker.h"
#include "UObject/Package.h"
#include "UObject/UObjectGlobals.h"

#include <cstring>

DEFINE_LOG_CATEGORY_STATIC(LogProperty, Log, All)

namespace
{
	FString EscapeQuoted(const FString& Text)
	{
		// Wraps text in double quotes and escapes quotes and backslashes with a backslash, so a"b
		// becomes "a\"b".
		FString Result(TEXT("\""));
		for (int32 Index = 0; Index < Text.Len(); ++Index)
		{
			const TCHAR Char = Text[Index];
			if (Char == TEXT('"') || Char == TEXT('\\'))
			{
				Result.AppendChar(TEXT('\\'));
			}
			Result.AppendChar(Char);
		}
		Result.AppendChar(TEXT('"'));
		return Result;
	}

	const FString& EmptyString()
	{
		// A static empty string lets GetMetaData return a reference even when the key is missing.
		static const FString Empty;
		return Empty;
	}
}

// FProperty

FProperty::FProperty(FName InName, EPropertyFlags InFlags, int32 InOffset, int32 InElementSize)
	: PropertyFlags(InFlags), ElementSize(InElementSize), NamePrivate(InName), Offset(InOffset)
{
}

UClass* FProperty::GetOwnerClass() const
{
	// Walks from the owning struct up its super chain and returns the first class found, or null
	// if there is none.
	for (UStruct* Struct = Owner; Struct; Struct = Struct->GetSuperStruct())
	{
		if (Struct->IsA(UClass::StaticClass()))
		{
			return static_cast<UClass*>(Struct);
		}
	}
	return nullptr;
}

const FString& FProperty::GetMetaData(const TCHAR* Key) const
{
	const FString* Found = MetaData.Find(FName(Key));
	return Found ? *Found : EmptyString();
}

void FProperty::InitializeValue(void* Dest) const
{
	// Zeroes one element only; types that need construction, such as structs, override this.
	std::memset(Dest, 0, static_cast<SIZE_T>(ElementSize));
}

void FProperty::ExportText_InContainer(int32 Index, FString& ValueStr, const void* Container, const void* DefaultContainer, UObject* Parent, int32 PortFlags) const
{
	ExportTextItem_Direct(ValueStr, ContainerPtrToValuePtr<void>(Container, Index),
		DefaultContainer ? ContainerPtrToValuePtr<void>(DefaultContainer, Index) : nullptr, Parent, PortFlags);
}

void FProperty::CopyCompleteValue_InContainer(void* Dest, const void* Src) const
{
	// Each of the ArrayDim elements goes through CopyValue, so types with their own copy rule keep
	// it.
	for (int32 Index = 0; Index < ArrayDim; ++Index)
	{
		CopyValue(ContainerPtrToValuePtr<void>(Dest, Index), ContainerPtrToValuePtr<void>(Src, Index));
	}
}

bool FProperty::Identical_InContainer(const void* A, const void* B, uint32 PortFlags) const
{
	for (int32 Index = 0; Index < ArrayDim; ++Index)
	{
		// A null B is passed on for each element, and each type decides what it matches; strings,
		// for example, treat it as the empty value.
		if (!Identical(ContainerPtrToValuePtr<void>(A, Index), B ? ContainerPtrToValuePtr<void>(B, Index) : nullptr, PortFlags))
		{
			return false;
		}
	}
	return true;
}

bool FProperty::ShouldSerializeValue(FArchive& Ar) const
{
	if (HasAnyPropertyFlags(CPF_SkipSerialization))
	{
		return false;
	}
	// Transient values are left out of persistent archives and out of duplication.
	// Duplicate-transient values are left out of duplication only. A non-persistent archive that
	// is not duplicating still carries both.
	const bool bDuplicating = (Ar.GetPortFlags() & PPF_Duplicate) != 0;
	if (HasAnyPropertyFlags(CPF_Transient) && (Ar.IsPersistent() || bDuplicating))
	{
		return false;
	}
	return !(HasAnyPropertyFlags(CPF_DuplicateTransient) && bDuplicating);
}

// Simple values

void FBoolProperty::SerializeItem(FArchive& Ar, void* Value) const
{
	// The value is stored as one byte, 0 or 1, and any non-zero byte reads back as true.
	uint8 Byte = *static_cast<bool*>(Value) ? 1 : 0;
	Ar << Byte;
	if (Ar.IsLoading())
	{
		*static_cast<bool*>(Value) = Byte != 0;
	}
}

bool FStrProperty::Identical(const void* A, const void* B, uint32) const
{
	const FString& Left = *static_cast<const FString*>(A);
	// Without B the string matches only when empty; the comparison is case-sensitive.
	return B ? Left.Equals(*static_cast<const FString*>(B), ESearchCase::CaseSensitive) : Left.IsEmpty();
}

void FStrProperty::ExportTextItem_Direct(FString& ValueStr, const void* PropertyValue, const void*, UObject*, int32 PortFlags, UObject*) const
{
	const FString& Value = *static_cast<const FString*>(PropertyValue);
	// PPF_Delimited quotes and escapes the value, so it can sit inside a struct or array list.
	ValueStr += (PortFlags & PPF_Delimited) ? EscapeQuoted(Value) : Value;
}

void FNameProperty::ExportTextItem_Direct(FString& ValueStr, const void* PropertyValue, const void*, UObject*, int32 PortFlags, UObject*) const
{
	const FString Value = static_cast<const FName*>(PropertyValue)->ToString();
	ValueStr += (PortFlags & PPF_Delimited) ? EscapeQuoted(Value) : Value;
}

bool FTextProperty::Identical(const void* A, const void* B, uint32) const
{
	const FText& Left = *static_cast<const FText*>(A);
	return B ? Left.EqualTo(*static_cast<const FText*>(B)) : Left.IsEmpty();
}

void FTextProperty::SerializeItem(FArchive& Ar, void* Value) const
{
	FText& Text = *static_cast<FText*>(Value);
	FString Namespace = Text.GetNamespace();
	FString Key = Text.GetKey();
	FString Source = Text.ToString();
	// Namespace, key and source are written in this order and read back in the same order.
	Ar << Namespace << Key << Source;
	if (Ar.IsLoading())
	{
		// An empty key reads back as plain, non-localized text. Otherwise the localized identity
		// is rebuilt from namespace and key.
		Text = Key.IsEmpty() ? FText::FromString(Source) : FText::AsLocalizable(Namespace, Key, Source);
	}
}

void FTextProperty::ExportTextItem_Direct(FString& ValueStr, const void* PropertyValue, const void*, UObject*, int32, UObject*) const
{
	const FText& Text = *static_cast<const FText*>(PropertyValue);
	// Text without a key exports as INVTEXT("..."). Keyed text exports as NSLOCTEXT with
	// namespace, key and source, each quoted.
	ValueStr += Text.GetKey().IsEmpty()
		? FString::Printf(TEXT("INVTEXT(%s)"), *EscapeQuoted(Text.ToString()))
		: FString::Printf(TEXT("NSLOCTEXT(%s, %s, %s)"), *EscapeQuoted(Text.GetNamespace()), *EscapeQuoted(Text.GetKey()), *EscapeQuoted(Text.ToString()));
}

// Object references

UClass* FObjectPropertyBase::GetPropertyClass() const
{
	// The class comes from ClassFunc on first use and is kept, so later calls skip the lookup.
	if (!PropertyClass && ClassFunc)
	{
		PropertyClass = ClassFunc();
	}
	return PropertyClass;
}

FString FObjectPropertyBase::GetTypeSignature() const
{
	return FString::Printf(TEXT("%s(%s)"), GetTypeName(), *GetPropertyClass()->GetName());
}

void FObjectPropertyBase::ExportObjectPath(FString& ValueStr, const UObject* Object, int32 PortFlags) const
{
	if (!Object)
	{
		ValueStr += TEXT("None");
		return;
	}
	// The reference exports as Class'Path', for example Thing'/Game/A.A', and is quoted as a whole
	// when delimited.
	const FString Reference = FString::Printf(TEXT("%s'%s'"), *Object->GetClass()->GetName(), *Object->GetPathName());
	ValueStr += (PortFlags & PPF_Delimited) ? EscapeQuoted(Reference) : Reference;
}

void FObjectPropertyBase::ClearReferenceOfOtherClass(FArchive& Ar, UObject*& Object) const
{
	const UClass* Expected = GetPropertyClass();
	// Only a loaded, non-null reference to an object outside the expected class is cleared.
	// Saving, null references and matching objects pass through untouched.
	if (!Ar.IsLoading() || !Object || !Expected || Object->IsA(Expected))
	{
		return;
	}
	const FLinker* Linker = Ar.GetLinker();
	// The warning names the package being loaded when a linker root is known, and the archive's
	// name otherwise.
	const FString Package = Linker && Linker->GetLinkerRoot() ? Linker->GetLinkerRoot()->GetName() : Ar.GetArchiveName();
	const UStruct* Owner = GetOwnerStruct();
	const FString Property = Owner ? FString::Printf(TEXT("%s.%s"), *Owner->GetName(), *GetName()) : GetName();
	UE_LOG(LogProperty, Warning, TEXT("%s: %s refers to %s, a %s where a %s is expected; the reference is left empty"), *Package, *Property,
		*Object->GetPathName(), *Object->GetClass()->GetName(), *Expected->GetName());
	Object = nullptr;
}

void FObjectProperty::SerializeItem(FArchive& Ar, void* Value) const
{
	UObject*& Object = *static_cast<UObject**>(Value);
	Ar << Object;
	// The check runs after reading, so a loaded reference of the wrong class ends up null.
	ClearReferenceOfOtherClass(Ar, Object);
}

FString FObjectProperty::GetCPPType() const
{
	// Function parameters are raw pointers (the header tool allows no other); members are TObjectPtr.
	if (HasAnyPropertyFlags(CPF_Parm))
	{
		return GetPropertyClass()->GetNameCPP() + TEXT("*");
	}
	return FString::Printf(TEXT("TObjectPtr<%s>"), *GetPropertyClass()->GetNameCPP());
}

void FObjectProperty::ExportTextItem_Direct(FString& ValueStr, const void* PropertyValue, const void*, UObject*, int32 PortFlags, UObject*) const
{
	ExportObjectPath(ValueStr, GetObjectPropertyValue(PropertyValue), PortFlags);
}

void FObjectProperty::AddReferencedObjects(void* Value, FReferenceCollector& Collector) const
{
	Collector.HandleObjectReference(*static_cast<UObject**>(Value), nullptr);
}

FString FWeakObjectProperty::GetCPPType() const
{
	return FString::Printf(TEXT("TWeakObjectPtr<%s>"), *GetPropertyClass()->GetNameCPP());
}

void FWeakObjectProperty::SerializeItem(FArchive& Ar, void* Value) const
{
	FWeakObjectPtr& Weak = *static_cast<FWeakObjectPtr*>(Value);
	Ar << Weak;
	if (Ar.IsLoading())
	{
		// The weak pointer is resolved, checked against the class and stored back, so a mismatched
		// object leaves it empty.
		UObject* Object = Weak.Get();
		ClearReferenceOfOtherClass(Ar, Object);
		Weak = Object;
	}
}

bool FWeakObjectProperty::Identical(const void* A, const void* B, uint32) const
{
	const FWeakObjectPtr& Left = *static_cast<const FWeakObjectPtr*>(A);
	// Without B, a weak pointer matches when it resolves to no object.
	return B ? Left == *static_cast<const FWeakObjectPtr*>(B) : Left.Get() == nullptr;
}

void FWeakObjectProperty::ExportTextItem_Direct(FString& ValueStr, const void* PropertyValue, const void*, UObject*, int32 PortFlags, UObject*) const
{
	ExportObjectPath(ValueStr, static_cast<const FWeakObjectPtr*>(PropertyValue)->Get(), PortFlags);
}

FString FSoftObjectProperty::GetCPPType() const
{
	return FString::Printf(TEXT("TSoftObjectPtr<%s>"), *GetPropertyClass()->GetNameCPP());
}

bool FSoftObjectProperty::Identical(const void* A, const void* B, uint32) const
{
	const FSoftObjectPtr& Left = *static_cast<const FSoftObjectPtr*>(A);
	return B ? Left == *static_cast<const FSoftObjectPtr*>(B) : Left.IsNull();
}

void FSoftObjectProperty::SerializeItem(FArchive& Ar, void* Value) const
{
	FSoftObjectPtr& Soft = *static_cast<FSoftObjectPtr*>(Value);
	// Only the path is archived, and on load the pointer is rebuilt from it.
	FSoftObjectPath Path = Soft.ToSoftObjectPath();
	Ar << Path;
	if (Ar.IsLoading())
	{
		Soft = FSoftObjectPtr(Path);
	}
}

void FSoftObjectProperty::ExportTextItem_Direct(FString& ValueStr, const void* PropertyValue, const void*, UObject*, int32 PortFlags, UObject*) const
{
	const FSoftObjectPtr& Soft = *static_cast<const FSoftObjectPtr*>(PropertyValue);
	if (Soft.IsNull())
	{
		ValueStr += TEXT("None");
		return;
	}
	// Exports the bare path string, not the Class'Path' form used by hard and weak references.
	const FString Path = Soft.ToSoftObjectPath().ToString();
	ValueStr += (PortFlags & PPF_Delimited) ? EscapeQuoted(Path) : Path;
}

// Structs

UScriptStruct* FStructProperty::GetStruct() const
{
	if (!Struct)
	{
		// The struct comes from StructFunc on first use and is kept.
		Struct = StructFunc();
	}
	return Struct;
}

FString FStructProperty::GetCPPType() const
{
	return GetStruct()->GetNameCPP();
}

FString FStructProperty::GetTypeSignature() const
{
	return FString::Printf(TEXT("StructProperty(%s)"), *GetStruct()->GetName());
}

void FStructProperty::InitializeValue(void* Dest) const
{
	GetStruct()->InitializeStruct(Dest);
}

void FStructProperty::DestroyValue(void* Dest) const
{
	GetStruct()->DestroyStruct(Dest);
}

void FStructProperty::CopyValue(void* Dest, const void* Src) const
{
	GetStruct()->CopyScriptStruct(Dest, Src);
}

bool FStructProperty::Identical(const void* A, const void* B, uint32 PortFlags) const
{
	return GetStruct()->CompareScriptStruct(A, B, PortFlags);
}

void FStructProperty::SerializeItem(FArchive& Ar, void* Value) const
{
	UScriptStruct* ScriptStruct = GetStruct();
	// Structs flagged for binary serialization are written as their raw bytes, structure size in
	// one block. All others go through tagged properties.
	if (ScriptStruct->UsesBinarySerialization())
	{
		Ar.Serialize(Value, ScriptStruct->GetStructureSize());
		return;
	}
	ScriptStruct->SerializeTaggedProperties(Ar, static_cast<uint8*>(Value), ScriptStruct, nullptr);
}

void FStructProperty::ExportTextItem_Direct(FString& ValueStr, const void* PropertyValue, const void* DefaultValue, UObject* Parent, int32 PortFlags, UObject* ExportRootScope) const
{
	UScriptStruct* ScriptStruct = GetStruct();
	// A native text exporter that reports success takes over. Otherwise members are written as
	// (Name=Value,Name=Value), for example (X=1,Label="a").
	if (ScriptStruct->GetCppStructOps() && ScriptStruct->GetCppStructOps()->ExportTextItem(ValueStr, PropertyValue))
	{
		return;
	}
	ValueStr += TEXT("(");
	bool bFirst = true;
	for (FProperty* Member : ScriptStruct->GetAllProperties())
	{
		if (!bFirst)
		{
			ValueStr += TEXT(",");
		}
		bFirst = false;
		ValueStr += Member->GetName();
		ValueStr += TEXT("=");
		// Each member is exported delimited, so its strings and paths are quoted and a comma
		// inside them cannot split the list.
		Member->ExportTextItem_Direct(ValueStr, Member->ContainerPtrToValuePtr<void>(PropertyValue),
			DefaultValue ? Member->ContainerPtrToValuePtr<void>(DefaultValue) : nullptr, Parent, PortFlags | PPF_Delimited, ExportRootScope);
	}
	ValueStr += TEXT(")");
}

void FStructProperty::AddReferencedObjects(void* Value, FReferenceCollector& Collector) const
{
	GetStruct()->AddStructReferencedObjects(Value, Collector);
}

bool FStructProperty::ContainsObjectReference() const
{
	// Returns true when any member reports a reference; nested struct members answer the same way.
	for (FProperty* Member : GetStruct()->GetAllProperties())
	{
		if (Member->ContainsObjectReference())
		{
			return true;
		}
	}
	return false;
}

bool FStructProperty::IsArchivedAsBytes() const
{
	return GetStruct()->UsesBinarySerialization();
}

SIZE_T FStructProperty::GetValueAllocatedSize(const void* Value) const
{
	// Adds up what each member reports; the struct's inline size is not included here.
	SIZE_T Bytes = 0;
	for (FProperty* Member : GetStruct()->GetAllProperties())
	{
		Bytes += Member->GetValueAllocatedSize(Member->ContainerPtrToValuePtr<void>(Value));
	}
	return Bytes;
}

// Arrays

FArrayProperty::FArrayProperty(FName InName, EPropertyFlags InFlags, int32 InOffset, const FScriptArrayOps* InOps, FProperty* InInner)
	: FProperty(InName, InFlags, InOffset, sizeof(TArray<uint8>)), Inner(InInner), Ops(InOps)
{
}

FArrayProperty::~FArrayProperty()
{
	// The array property owns its inner property and deletes it along with itself.
	delete Inner;
}

bool FArrayProperty::Identical(const void* A, const void* B, uint32 PortFlags) const
{
	const int32 NumA = Num(A);
	// Without B, the value matches only an empty array. B is read per element only when both
	// counts are equal and non-zero.
	const int32 NumB = B ? Num(B) : 0;
	if (NumA != NumB)
	{
		return false;
	}
	for (int32 Index = 0; Index < NumA; ++Index)
	{
		if (!Inner->Identical(GetElement(A, Index), GetElement(B, Index), PortFlags))
		{
			return false;
		}
	}
	return true;
}

void FArrayProperty::SerializeItem(FArchive& Ar, void* Value) const
{
	const bool bBinary = Inner->IsArchivedAsBytes();
	int32 Count = Num(Value);
	Ar << Count;
	if (Ar.IsLoading())
	{
		// Never size an array from a count the stream cannot hold.
		if (!Ar.CanHoldElements(Count, bBinary ? Inner->ElementSize : 1))
		{
			// An oversized count empties the array and stops reading. The per-element size checked
			// is the inner ElementSize for byte-archived types and 1 otherwise, so 1000 elements
			// of a 4-byte binary type are checked as 1000 elements of 4 bytes.
			SetNum(Value, 0);
			return;
		}
		SetNum(Value, Count);
	}
	if (bBinary)
	{
		// The byte count is widened to int64 before multiplying so a large count cannot overflow
		// int32. An empty array passes a null buffer with zero length.
		Ar.Serialize(Count > 0 ? GetElement(Value, 0) : nullptr, static_cast<int64>(Count) * Inner->ElementSize);
		return;
	}
	// Element-by-element reading stops at the first archive error instead of filling the rest from
	// a broken stream.
	for (int32 Index = 0; Index < Count && !Ar.IsError(); ++Index)
	{
		Inner->SerializeItem(Ar, GetElement(Value, Index));
	}
}

void FArrayProperty::ExportTextItem_Direct(FString& ValueStr, const void* PropertyValue, const void*, UObject* Parent, int32 PortFlags, UObject* ExportRootScope) const
{
	ValueStr += TEXT("(");
	const int32 Count = Num(PropertyValue);
	for (int32 Index = 0; Index < Count; ++Index)
	{
		if (Index > 0)
		{
			ValueStr += TEXT(",");
		}
		// Elements are exported delimited and without defaults, giving for example ("a","b") for a
		// string array.
		Inner->ExportTextItem_Direct(ValueStr, GetElement(PropertyValue, Index), nullptr, Parent, PortFlags | PPF_Delimited, ExportRootScope);
	}
	ValueStr += TEXT(")");
}

void FArrayProperty::AddReferencedObjects(void* Value, FReferenceCollector& Collector) const
{
	const int32 Count = Num(Value);
	for (int32 Index = 0; Index < Count; ++Index)
	{
		// Every element is visited, so references inside arrays of structs or objects are
		// reported.
		Inner->AddReferencedObjects(GetElement(Value, Index), Collector);
	}
}

SIZE_T FArrayProperty::GetValueAllocatedSize(const void* Value) const
{
	// The total is the array's own buffer, as reported by Ops, plus whatever each element reports.
	SIZE_T Bytes = Ops->GetAllocatedSize(Value);
	const int32 Count = Num(Value);
	for (int32 Index = 0; Index < Count; ++Index)
	{
		Bytes += Inner->GetValueAllocatedSize(GetElement(Value, Index));
	}
	return Bytes;
}
