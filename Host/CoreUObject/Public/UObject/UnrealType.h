/*
 * Reflected properties: FProperty describes one member by name, flags, offset and element size,
 * and subclasses supply the value operations (build, copy, compare, archive, text export and
 * import) for numbers, bools, strings, names, text, object references, structs and arrays.
 * CastField tests the cast-flag bits each property class declares instead of using C++ RTTI.
 * TFieldIterator gathers a struct's properties or a class's functions into a list up front. Array
 * properties reach their TArray only through the function table TScriptArrayOps builds for the
 * concrete array type, and FPropertyChangedEvent reports an edit.
 */
#pragma once

#include "CoreMinimal.h"
#include "UObject/Class.h"
#include "UObject/GarbageCollection.h"
#include "UObject/SoftObjectPtr.h"
#include "UObject/WeakObjectPtr.h"

#include <limits>
#include <type_traits>

class FReferenceCollector;

/** What kind of property a field is, one bit per class: CastField asks this instead of the C++ type system. */
enum EClassCastFlags : uint64
{
	// Each property class has one bit, and DECLARE_FIELD_CAST_FLAGS pastes the class name onto
	// CASTCLASS_, so every property class declared with it needs its enumerator here; a class's
	// flags are its bit ORed with all of its supers' bits.
	CASTCLASS_None = 0,
	CASTCLASS_FProperty = 1ull << 0,
	CASTCLASS_FInt8Property = 1ull << 1,
	CASTCLASS_FInt16Property = 1ull << 2,
	CASTCLASS_FIntProperty = 1ull << 3,
	CASTCLASS_FInt64Property = 1ull << 4,
	CASTCLASS_FByteProperty = 1ull << 5,
	CASTCLASS_FUInt16Property = 1ull << 6,
	CASTCLASS_FUInt32Property = 1ull << 7,
	CASTCLASS_FUInt64Property = 1ull << 8,
	CASTCLASS_FFloatProperty = 1ull << 9,
	CASTCLASS_FDoubleProperty = 1ull << 10,
	CASTCLASS_FBoolProperty = 1ull << 11,
	CASTCLASS_FStrProperty = 1ull << 12,
	CASTCLASS_FNameProperty = 1ull << 13,
	CASTCLASS_FTextProperty = 1ull << 14,
	CASTCLASS_FObjectPropertyBase = 1ull << 15,
	CASTCLASS_FObjectProperty = 1ull << 16,
	CASTCLASS_FWeakObjectProperty = 1ull << 17,
	CASTCLASS_FSoftObjectProperty = 1ull << 18,
	CASTCLASS_FStructProperty = 1ull << 19,
	CASTCLASS_FArrayProperty = 1ull << 20,
};

/** A property class's own cast bit, and its supers' too, for CastField. */
#define DECLARE_FIELD_CAST_FLAGS(TClass, TSuperClass) \
public: \
	static constexpr EClassCastFlags StaticClassCastFlagsPrivate() { return CASTCLASS_##TClass; } \
	static constexpr EClassCastFlags StaticClassCastFlags() { return EClassCastFlags(CASTCLASS_##TClass | TSuperClass::StaticClassCastFlags()); } \
	virtual EClassCastFlags GetCastFlags() const override { return StaticClassCastFlags(); }

/**
 * One reflected member of a class or struct: where it lives, its flags and metadata, and how its
 * value is built, copied, compared, stored and written as text. Value functions take a pointer to
 * the value itself; *_InContainer functions take the object or struct that holds it.
 */
class COREUOBJECT_API FProperty
{
public:
	// FProperty's flags hold only its own bit, which every subclass chain ends with; e.g.
	// FObjectProperty yields bit 16 | bit 15 | bit 0.
	static constexpr EClassCastFlags StaticClassCastFlagsPrivate() { return CASTCLASS_FProperty; }
	static constexpr EClassCastFlags StaticClassCastFlags() { return CASTCLASS_FProperty; }
	/** This property's class's cast bits and those of its supers. */
	virtual EClassCastFlags GetCastFlags() const { return StaticClassCastFlags(); }
	// Any overlap counts; CastField passes a single class bit, which makes this an is-a test.
	bool HasAnyCastFlags(EClassCastFlags Flags) const { return (GetCastFlags() & Flags) != 0; }

	FProperty(FName InName, EPropertyFlags InFlags, int32 InOffset, int32 InElementSize);
	virtual ~FProperty() = default;
	FProperty(const FProperty&) = delete;
	FProperty& operator=(const FProperty&) = delete;

	FName GetFName() const { return NamePrivate; }
	FString GetName() const { return NamePrivate.ToString(); }
	// Returns the FName as text; no separate authored name is stored.
	FString GetAuthoredName() const { return GetName(); }
	UStruct* GetOwnerStruct() const { return Owner; }
	UClass* GetOwnerClass() const;
	void SetOwner(UStruct* InOwner) { Owner = InOwner; }

	EPropertyFlags PropertyFlags;
	int32 ArrayDim = 1;
	int32 ElementSize;

	bool HasAnyPropertyFlags(EPropertyFlags Flags) const { return (PropertyFlags & Flags) != 0; }
	bool HasAllPropertyFlags(EPropertyFlags Flags) const { return (PropertyFlags & Flags) == Flags; }
	int32 GetOffset_ForInternal() const { return Offset; }
	// Size of the whole member; for a C-array member ArrayDim is its length, e.g. int32 Values[4]
	// gives 4 * 4 = 16 bytes.
	int32 GetSize() const { return ElementSize * ArrayDim; }

	// Keys are turned into FNames, so lookups follow FName comparison, which ignores case.
	bool HasMetaData(const TCHAR* Key) const { return MetaData.Contains(FName(Key)); }
	const FString& GetMetaData(const TCHAR* Key) const;
	void SetMetaData(const TCHAR* Key, const FString& Value) { MetaData.Add(FName(Key), Value); }
	const TMap<FName, FString>& GetMetaDataMap() const { return MetaData; }
	/** Tool-tip text shown in the editor (the ToolTip metadata). */
	FText GetToolTipText() const { return FText::FromString(GetMetaData(TEXT("ToolTip"))); }

	// Offset counts from the container's start and ArrayIndex steps by ElementSize within a
	// C-array member, e.g. offset 8, element size 4, index 2 gives Container + 16; ArrayIndex is
	// not checked against ArrayDim.
	template <typename ValueType = void>
	ValueType* ContainerPtrToValuePtr(void* Container, int32 ArrayIndex = 0) const
	{
		return reinterpret_cast<ValueType*>(static_cast<uint8*>(Container) + Offset + ArrayIndex * ElementSize);
	}
	template <typename ValueType = void>
	const ValueType* ContainerPtrToValuePtr(const void* Container, int32 ArrayIndex = 0) const
	{
		return reinterpret_cast<const ValueType*>(static_cast<const uint8*>(Container) + Offset + ArrayIndex * ElementSize);
	}

	/** The type as it is written in C++: "int32", "TArray<FSubdivLevel>". */
	virtual FString GetCPPType() const = 0;
	/** The property class name: "IntProperty", "ArrayProperty". */
	virtual const TCHAR* GetTypeName() const = 0;
	/** Names the type fully, inner types included; stored in each tag to recognise the same property. */
	virtual FString GetTypeSignature() const { return FString(GetTypeName()); }

	virtual void InitializeValue(void* Dest) const;
	// The default does nothing, which fits values with trivial destructors; types that own memory
	// override it.
	virtual void DestroyValue(void* Dest) const { (void)Dest; }
	virtual void CopyValue(void* Dest, const void* Src) const = 0;
	// B may be null; the subclasses shown then compare A with the type's default (zero, false,
	// null or a default-built value).
	virtual bool Identical(const void* A, const void* B, uint32 PortFlags = 0) const = 0;
	virtual void SerializeItem(FArchive& Ar, void* Value) const = 0;
	/** Appends the engine's text form of the value. */
	virtual void ExportTextItem_Direct(FString& ValueStr, const void* PropertyValue, const void* DefaultValue, UObject* Parent, int32 PortFlags, UObject* ExportRootScope = nullptr) const = 0;
	/**
	 * Reads a value in the engine's text form, the form ExportTextItem_Direct writes, from Buffer
	 * into PropertyPtr. With PPF_Delimited (inside an array or a struct) a value ends at ',' or ')'
	 * unless quoted; without it a string takes the whole text. An object path names an object in
	 * memory or in a saved package, which is then loaded. Returns the first character after the
	 * value, or null with the reason written to ErrorText; PropertyPtr may then hold part of a value.
	 */
	const TCHAR* ImportText_Direct(const TCHAR* Buffer, void* PropertyPtr, UObject* OwnerObject, int32 PortFlags, FOutputDevice* ErrorText = GLog) const;
	virtual void AddReferencedObjects(void* Value, FReferenceCollector& Collector) const
	{
		(void)Value;
		(void)Collector;
	}
	// Only properties that hold or contain object references say true; an array passes on its
	// Inner's answer.
	virtual bool ContainsObjectReference() const { return false; }
	/** Whether an array of these values can go to an archive as one block of bytes. */
	virtual bool IsArchivedAsBytes() const { return false; }
	/** Heap bytes the value owns (array and string buffers). */
	virtual SIZE_T GetValueAllocatedSize(const void* Value) const
	{
		(void)Value;
		return 0;
	}

	void ExportText_InContainer(int32 Index, FString& ValueStr, const void* Container, const void* DefaultContainer, UObject* Parent, int32 PortFlags) const;
	void CopyCompleteValue_InContainer(void* Dest, const void* Src) const;
	bool Identical_InContainer(const void* A, const void* B, uint32 PortFlags = 0) const;
	/** Transient properties stay out of persistent and duplicating archives. */
	bool ShouldSerializeValue(FArchive& Ar) const;

protected:
	// Each subclass implements text import here; being protected, outside code reaches it through
	// ImportText_Direct.
	virtual const TCHAR* ImportText_Internal(const TCHAR* Buffer, void* PropertyPtr, UObject* OwnerObject, int32 PortFlags, FOutputDevice* ErrorText) const = 0;

private:
	FName NamePrivate;
	// Byte offset of the value inside its owning container, fixed at construction.
	int32 Offset;
	UStruct* Owner = nullptr;
	TMap<FName, FString> MetaData;
};

/** Numbers of one C++ type, stored as their bytes and written as text by the engine's rules. */
namespace UE::CoreUObject::Private
{
	/** Reads a whole number in [Min, Max] written in decimal or as 0x and hex digits; null with the reason when it is none. */
	COREUOBJECT_API const TCHAR* ImportSignedText(const TCHAR* Buffer, int64 Min, int64 Max, const TCHAR* TypeName, int32 PortFlags, int64& OutValue, FOutputDevice* ErrorText);
	// Unsigned counterpart of ImportSignedText, bounded above by Max.
	COREUOBJECT_API const TCHAR* ImportUnsignedText(const TCHAR* Buffer, uint64 Max, const TCHAR* TypeName, int32 PortFlags, uint64& OutValue, FOutputDevice* ErrorText);
	/** Reads a decimal number with an optional fraction and exponent, finite and within +-Max. */
	COREUOBJECT_API const TCHAR* ImportRealText(const TCHAR* Buffer, double Max, const TCHAR* TypeName, int32 PortFlags, double& OutValue, FOutputDevice* ErrorText);
}

// Shared implementation of every numeric property: the value is one NumericType of
// sizeof(NumericType) bytes with no construction or destruction; DECLARE_NUMERIC_PROPERTY
// subclasses add only names and cast flags.
template <typename NumericType>
class TProperty_Numeric : public FProperty
{
public:
	using TCppType = NumericType;

	TProperty_Numeric(FName InName, EPropertyFlags InFlags, int32 InOffset)
		: FProperty(InName, InFlags, InOffset, sizeof(NumericType))
	{
	}
	// Plain assignment suffices because a number has no constructor or destructor to run.
	virtual void CopyValue(void* Dest, const void* Src) const override { *static_cast<NumericType*>(Dest) = *static_cast<const NumericType*>(Src); }
	virtual bool Identical(const void* A, const void* B, uint32) const override
	{
		// A null B stands for the default, so only a zero value is identical to it.
		return B ? *static_cast<const NumericType*>(A) == *static_cast<const NumericType*>(B) : *static_cast<const NumericType*>(A) == NumericType(0);
	}
	// The same call loads or saves, depending on the archive's direction, through the type's
	// operator<<.
	virtual void SerializeItem(FArchive& Ar, void* Value) const override { Ar << *static_cast<NumericType*>(Value); }
	// True lets an array of these numbers go to an archive as one block of bytes instead of
	// element by element.
	virtual bool IsArchivedAsBytes() const override { return true; }
	virtual void ExportTextItem_Direct(FString& ValueStr, const void* PropertyValue, const void*, UObject*, int32, UObject*) const override
	{
		const NumericType Value = *static_cast<const NumericType*>(PropertyValue);
		// Floats are printed with %f through double, six decimals, so 1.5f exports as 1.500000.
		if constexpr (std::is_floating_point_v<NumericType>)
		{
			ValueStr += FString::Printf(TEXT("%f"), static_cast<double>(Value));
		}
		else if constexpr (std::is_signed_v<NumericType>)
		{
			// Integers go through the 64-bit formats so one format string covers every width;
			// signedness picks %lld or %llu.
			ValueStr += FString::Printf(TEXT("%lld"), static_cast<int64>(Value));
		}
		else
		{
			ValueStr += FString::Printf(TEXT("%llu"), static_cast<uint64>(Value));
		}
	}
	NumericType GetPropertyValue(const void* Value) const { return *static_cast<const NumericType*>(Value); }
	void SetPropertyValue(void* Value, NumericType NewValue) const { *static_cast<NumericType*>(Value) = NewValue; }

protected:
	virtual const TCHAR* ImportText_Internal(const TCHAR* Buffer, void* PropertyPtr, UObject*, int32 PortFlags, FOutputDevice* ErrorText) const override
	{
		using namespace UE::CoreUObject::Private;
		using FLimits = std::numeric_limits<NumericType>;
		const FString TypeName = GetCPPType();
		if constexpr (std::is_floating_point_v<NumericType>)
		{
			double Value = 0.0;
			// The bound is the type's own largest value, so a float rejects text beyond about
			// 3.4e38 rather than becoming infinity; a failed parse stores 0.
			const TCHAR* End = ImportRealText(Buffer, static_cast<double>(FLimits::max()), *TypeName, PortFlags, Value, ErrorText);
			*static_cast<NumericType*>(PropertyPtr) = End ? static_cast<NumericType>(Value) : NumericType(0);
			return End;
		}
		else if constexpr (std::is_signed_v<NumericType>)
		{
			int64 Value = 0;
			// On success the parser has kept Value within the type's range, e.g. -128..127 for
			// int8, so narrowing leaves it unchanged.
			const TCHAR* End = ImportSignedText(Buffer, static_cast<int64>(FLimits::min()), static_cast<int64>(FLimits::max()), *TypeName, PortFlags, Value, ErrorText);
			*static_cast<NumericType*>(PropertyPtr) = static_cast<NumericType>(Value);
			return End;
		}
		else
		{
			uint64 Value = 0;
			// Unsigned types have only an upper bound, e.g. 255 for uint8.
			const TCHAR* End = ImportUnsignedText(Buffer, static_cast<uint64>(FLimits::max()), *TypeName, PortFlags, Value, ErrorText);
			*static_cast<NumericType*>(PropertyPtr) = static_cast<NumericType>(Value);
			return End;
		}
	}
};

// The cast chain names FProperty as super because TProperty_Numeric has no cast bit of its own;
// TTypeName is the property class name and TCppName the spelling GetCPPType returns.
#define DECLARE_NUMERIC_PROPERTY(TClass, TNumeric, TTypeName, TCppName) \
	class COREUOBJECT_API TClass : public TProperty_Numeric<TNumeric> \
	{ \
		DECLARE_FIELD_CAST_FLAGS(TClass, FProperty) \
		using TProperty_Numeric::TProperty_Numeric; \
		virtual FString GetCPPType() const override { return FString(TEXT(TCppName)); } \
		virtual const TCHAR* GetTypeName() const override { return TEXT(TTypeName); } \
	};

DECLARE_NUMERIC_PROPERTY(FInt8Property, int8, "Int8Property", "int8")
DECLARE_NUMERIC_PROPERTY(FInt16Property, int16, "Int16Property", "int16")
DECLARE_NUMERIC_PROPERTY(FIntProperty, int32, "IntProperty", "int32")
DECLARE_NUMERIC_PROPERTY(FInt64Property, int64, "Int64Property", "int64")
DECLARE_NUMERIC_PROPERTY(FByteProperty, uint8, "ByteProperty", "uint8")
DECLARE_NUMERIC_PROPERTY(FUInt16Property, uint16, "UInt16Property", "uint16")
DECLARE_NUMERIC_PROPERTY(FUInt32Property, uint32, "UInt32Property", "uint32")
DECLARE_NUMERIC_PROPERTY(FUInt64Property, uint64, "UInt64Property", "uint64")
DECLARE_NUMERIC_PROPERTY(FFloatProperty, float, "FloatProperty", "float")
DECLARE_NUMERIC_PROPERTY(FDoubleProperty, double, "DoubleProperty", "double")

class COREUOBJECT_API FBoolProperty : public FProperty
{
	DECLARE_FIELD_CAST_FLAGS(FBoolProperty, FProperty)

public:
	using TCppType = bool;

	// Stored as a whole C++ bool, so ElementSize is sizeof(bool) and values are read and written
	// directly.
	FBoolProperty(FName InName, EPropertyFlags InFlags, int32 InOffset)
		: FProperty(InName, InFlags, InOffset, sizeof(bool)) {}
	virtual FString GetCPPType() const override { return FString(TEXT("bool")); }
	virtual const TCHAR* GetTypeName() const override { return TEXT("BoolProperty"); }
	virtual void CopyValue(void* Dest, const void* Src) const override { *static_cast<bool*>(Dest) = *static_cast<const bool*>(Src); }
	// A null B counts as false.
	virtual bool Identical(const void* A, const void* B, uint32) const override { return *static_cast<const bool*>(A) == (B ? *static_cast<const bool*>(B) : false); }
	virtual void SerializeItem(FArchive& Ar, void* Value) const override;
	virtual void ExportTextItem_Direct(FString& ValueStr, const void* PropertyValue, const void*, UObject*, int32, UObject*) const override
	{
		// Exports "True" or "False" with a capital first letter.
		ValueStr += *static_cast<const bool*>(PropertyValue) ? TEXT("True") : TEXT("False");
	}
	bool GetPropertyValue(const void* Value) const { return *static_cast<const bool*>(Value); }
	void SetPropertyValue(void* Value, bool bNewValue) const { *static_cast<bool*>(Value) = bNewValue; }

protected:
	virtual const TCHAR* ImportText_Internal(const TCHAR* Buffer, void* PropertyPtr, UObject* OwnerObject, int32 PortFlags, FOutputDevice* ErrorText) const override;
};

/** Base of properties whose value is a C++ object with its own constructor and destructor. */
template <typename ValueType>
class TProperty_WithValue : public FProperty
{
public:
	using TCppType = ValueType;

	// InitializeValue constructs into raw memory and DestroyValue runs the destructor, so each
	// value is built before use and destroyed once; CopyValue assigns, so Dest must already hold a
	// built value.
	TProperty_WithValue(FName InName, EPropertyFlags InFlags, int32 InOffset)
		: FProperty(InName, InFlags, InOffset, sizeof(ValueType)) {}
	virtual void InitializeValue(void* Dest) const override { new (Dest) ValueType(); }
	virtual void DestroyValue(void* Dest) const override { static_cast<ValueType*>(Dest)->~ValueType(); }
	virtual void CopyValue(void* Dest, const void* Src) const override { *static_cast<ValueType*>(Dest) = *static_cast<const ValueType*>(Src); }
	virtual bool Identical(const void* A, const void* B, uint32) const override
	{
		// A null B compares against a default-built value, e.g. an empty FString or NAME_None.
		return B ? *static_cast<const ValueType*>(A) == *static_cast<const ValueType*>(B) : *static_cast<const ValueType*>(A) == ValueType();
	}
	const ValueType& GetPropertyValue(const void* Value) const { return *static_cast<const ValueType*>(Value); }
	void SetPropertyValue(void* Value, const ValueType& NewValue) const { *static_cast<ValueType*>(Value) = NewValue; }
};

class COREUOBJECT_API FStrProperty : public TProperty_WithValue<FString>
{
	DECLARE_FIELD_CAST_FLAGS(FStrProperty, FProperty)

public:
	using TProperty_WithValue::TProperty_WithValue;
	virtual FString GetCPPType() const override { return FString(TEXT("FString")); }
	virtual const TCHAR* GetTypeName() const override { return TEXT("StrProperty"); }
	virtual bool Identical(const void* A, const void* B, uint32) const override;
	virtual void SerializeItem(FArchive& Ar, void* Value) const override { Ar << *static_cast<FString*>(Value); }
	virtual void ExportTextItem_Direct(FString& ValueStr, const void* PropertyValue, const void*, UObject*, int32 PortFlags, UObject*) const override;
	// Counts only the string's heap buffer; the FString itself lies inside the container.
	virtual SIZE_T GetValueAllocatedSize(const void* Value) const override { return static_cast<const FString*>(Value)->GetAllocatedSize(); }

protected:
	virtual const TCHAR* ImportText_Internal(const TCHAR* Buffer, void* PropertyPtr, UObject* OwnerObject, int32 PortFlags, FOutputDevice* ErrorText) const override;
};

// Keeps the base Identical, which compares the FNames with ==.
class COREUOBJECT_API FNameProperty : public TProperty_WithValue<FName>
{
	DECLARE_FIELD_CAST_FLAGS(FNameProperty, FProperty)

public:
	using TProperty_WithValue::TProperty_WithValue;
	virtual FString GetCPPType() const override { return FString(TEXT("FName")); }
	virtual const TCHAR* GetTypeName() const override { return TEXT("NameProperty"); }
	virtual void SerializeItem(FArchive& Ar, void* Value) const override { Ar << *static_cast<FName*>(Value); }
	virtual void ExportTextItem_Direct(FString& ValueStr, const void* PropertyValue, const void*, UObject*, int32 PortFlags, UObject*) const override;

protected:
	virtual const TCHAR* ImportText_Internal(const TCHAR* Buffer, void* PropertyPtr, UObject* OwnerObject, int32 PortFlags, FOutputDevice* ErrorText) const override;
};

class COREUOBJECT_API FTextProperty : public FProperty
{
	DECLARE_FIELD_CAST_FLAGS(FTextProperty, FProperty)

public:
	using TCppType = FText;

	// Manages FText lifetime the way TProperty_WithValue does, but derives from FProperty directly
	// and supplies its own Identical.
	FTextProperty(FName InName, EPropertyFlags InFlags, int32 InOffset)
		: FProperty(InName, InFlags, InOffset, sizeof(FText)) {}
	virtual void InitializeValue(void* Dest) const override { new (Dest) FText(); }
	virtual void DestroyValue(void* Dest) const override { static_cast<FText*>(Dest)->~FText(); }
	virtual void CopyValue(void* Dest, const void* Src) const override { *static_cast<FText*>(Dest) = *static_cast<const FText*>(Src); }
	virtual FString GetCPPType() const override { return FString(TEXT("FText")); }
	virtual const TCHAR* GetTypeName() const override { return TEXT("TextProperty"); }
	virtual bool Identical(const void* A, const void* B, uint32) const override;
	virtual void SerializeItem(FArchive& Ar, void* Value) const override;
	virtual void ExportTextItem_Direct(FString& ValueStr, const void* PropertyValue, const void*, UObject*, int32 PortFlags, UObject*) const override;

protected:
	virtual const TCHAR* ImportText_Internal(const TCHAR* Buffer, void* PropertyPtr, UObject* OwnerObject, int32 PortFlags, FOutputDevice* ErrorText) const override;
};

/** Base of the object reference properties; the referenced class is looked up on first use. */
class COREUOBJECT_API FObjectPropertyBase : public FProperty
{
	DECLARE_FIELD_CAST_FLAGS(FObjectPropertyBase, FProperty)

public:
	// Takes a function rather than the class, so the property can be built before the referenced
	// class exists.
	FObjectPropertyBase(FName InName, EPropertyFlags InFlags, int32 InOffset, int32 InElementSize, UClass* (*InClassFunc)())
		: FProperty(InName, InFlags, InOffset, InElementSize), ClassFunc(InClassFunc)
	{
	}
	UClass* GetPropertyClass() const;
	virtual FString GetTypeSignature() const override;

protected:
	void ExportObjectPath(FString& ValueStr, const UObject* Object, int32 PortFlags) const;
	/**
	 * Reads "None" or a path, bare, quoted or as Class'Path', and finds the object, loading its
	 * package when it is saved but not in memory; it must be of the property's class.
	 */
	const TCHAR* ImportObjectReference(const TCHAR* Buffer, UObject*& OutObject, int32 PortFlags, FOutputDevice* ErrorText) const;
	/** Reads "None" or a path, bare or quoted, without looking for the object. */
	const TCHAR* ImportObjectPath(const TCHAR* Buffer, FString& OutPath, int32 PortFlags, FOutputDevice* ErrorText) const;
	/**
	 * While loading: clears Object, with a warning naming the package, this property and the object,
	 * when it is not of the property's class. A saved file may name any object.
	 */
	void ClearReferenceOfOtherClass(FArchive& Ar, UObject*& Object) const;

private:
	// PropertyClass is mutable so the const GetPropertyClass can cache what ClassFunc returns.
	UClass* (*ClassFunc)();
	mutable UClass* PropertyClass = nullptr;
};

class COREUOBJECT_API FObjectProperty : public FObjectPropertyBase
{
	DECLARE_FIELD_CAST_FLAGS(FObjectProperty, FObjectPropertyBase)

public:
	using TCppType = UObject*;

	// The value is a raw UObject* of sizeof(UObject*) bytes; TObjectPtr members fit because
	// TObjectPtr is asserted to have that size.
	FObjectProperty(FName InName, EPropertyFlags InFlags, int32 InOffset, UClass* (*InClassFunc)())
		: FObjectPropertyBase(InName, InFlags, InOffset, sizeof(UObject*), InClassFunc)
	{
	}
	virtual FString GetCPPType() const override;
	virtual const TCHAR* GetTypeName() const override { return TEXT("ObjectProperty"); }
	virtual void CopyValue(void* Dest, const void* Src) const override { *static_cast<UObject**>(Dest) = *static_cast<UObject* const*>(Src); }
	// Pointer identity only: two distinct objects with equal contents are not identical; a null B
	// stands for a null reference.
	virtual bool Identical(const void* A, const void* B, uint32) const override { return *static_cast<UObject* const*>(A) == (B ? *static_cast<UObject* const*>(B) : nullptr); }
	virtual void SerializeItem(FArchive& Ar, void* Value) const override;
	virtual void ExportTextItem_Direct(FString& ValueStr, const void* PropertyValue, const void*, UObject*, int32 PortFlags, UObject*) const override;
	virtual void AddReferencedObjects(void* Value, FReferenceCollector& Collector) const override;
	// True here, while the weak and soft properties keep the base answer false, so only these
	// references are visited by AddReferencedObjects.
	virtual bool ContainsObjectReference() const override { return true; }
	UObject* GetObjectPropertyValue(const void* Value) const { return *static_cast<UObject* const*>(Value); }
	void SetObjectPropertyValue(void* Value, UObject* Object) const { *static_cast<UObject**>(Value) = Object; }

protected:
	virtual const TCHAR* ImportText_Internal(const TCHAR* Buffer, void* PropertyPtr, UObject* OwnerObject, int32 PortFlags, FOutputDevice* ErrorText) const override;
};

class COREUOBJECT_API FWeakObjectProperty : public FObjectPropertyBase
{
	DECLARE_FIELD_CAST_FLAGS(FWeakObjectProperty, FObjectPropertyBase)

public:
	// The value is an FWeakObjectPtr built in place by InitializeValue and copied by assignment.
	FWeakObjectProperty(FName InName, EPropertyFlags InFlags, int32 InOffset, UClass* (*InClassFunc)())
		: FObjectPropertyBase(InName, InFlags, InOffset, sizeof(FWeakObjectPtr), InClassFunc)
	{
	}
	virtual FString GetCPPType() const override;
	virtual const TCHAR* GetTypeName() const override { return TEXT("WeakObjectProperty"); }
	virtual void InitializeValue(void* Dest) const override { new (Dest) FWeakObjectPtr(); }
	virtual void CopyValue(void* Dest, const void* Src) const override { *static_cast<FWeakObjectPtr*>(Dest) = *static_cast<const FWeakObjectPtr*>(Src); }
	virtual bool Identical(const void* A, const void* B, uint32) const override;
	virtual void SerializeItem(FArchive& Ar, void* Value) const override;
	virtual void ExportTextItem_Direct(FString& ValueStr, const void* PropertyValue, const void*, UObject*, int32 PortFlags, UObject*) const override;

protected:
	virtual const TCHAR* ImportText_Internal(const TCHAR* Buffer, void* PropertyPtr, UObject* OwnerObject, int32 PortFlags, FOutputDevice* ErrorText) const override;
};

class COREUOBJECT_API FSoftObjectProperty : public FObjectPropertyBase
{
	DECLARE_FIELD_CAST_FLAGS(FSoftObjectProperty, FObjectPropertyBase)

public:
	// The value is an FSoftObjectPtr, whose path string needs construction and destruction, both
	// overridden here.
	FSoftObjectProperty(FName InName, EPropertyFlags InFlags, int32 InOffset, UClass* (*InClassFunc)())
		: FObjectPropertyBase(InName, InFlags, InOffset, sizeof(FSoftObjectPtr), InClassFunc)
	{
	}
	virtual FString GetCPPType() const override;
	virtual const TCHAR* GetTypeName() const override { return TEXT("SoftObjectProperty"); }
	virtual void InitializeValue(void* Dest) const override { new (Dest) FSoftObjectPtr(); }
	virtual void DestroyValue(void* Dest) const override { static_cast<FSoftObjectPtr*>(Dest)->~FSoftObjectPtr(); }
	virtual void CopyValue(void* Dest, const void* Src) const override { *static_cast<FSoftObjectPtr*>(Dest) = *static_cast<const FSoftObjectPtr*>(Src); }
	virtual bool Identical(const void* A, const void* B, uint32) const override;
	virtual void SerializeItem(FArchive& Ar, void* Value) const override;
	virtual void ExportTextItem_Direct(FString& ValueStr, const void* PropertyValue, const void*, UObject*, int32 PortFlags, UObject*) const override;

protected:
	virtual const TCHAR* ImportText_Internal(const TCHAR* Buffer, void* PropertyPtr, UObject* OwnerObject, int32 PortFlags, FOutputDevice* ErrorText) const override;
};

class COREUOBJECT_API FStructProperty : public FProperty
{
	DECLARE_FIELD_CAST_FLAGS(FStructProperty, FProperty)

public:
	// The element size is given at construction because the UScriptStruct is reached later through
	// StructFunc and cached in Struct.
	FStructProperty(FName InName, EPropertyFlags InFlags, int32 InOffset, int32 InElementSize, UScriptStruct* (*InStructFunc)())
		: FProperty(InName, InFlags, InOffset, InElementSize), StructFunc(InStructFunc)
	{
	}
	UScriptStruct* GetStruct() const;
	virtual FString GetCPPType() const override;
	virtual const TCHAR* GetTypeName() const override { return TEXT("StructProperty"); }
	virtual FString GetTypeSignature() const override;
	virtual void InitializeValue(void* Dest) const override;
	virtual void DestroyValue(void* Dest) const override;
	virtual void CopyValue(void* Dest, const void* Src) const override;
	virtual bool Identical(const void* A, const void* B, uint32 PortFlags) const override;
	virtual void SerializeItem(FArchive& Ar, void* Value) const override;
	virtual void ExportTextItem_Direct(FString& ValueStr, const void* PropertyValue, const void* DefaultValue, UObject* Parent, int32 PortFlags, UObject* ExportRootScope) const override;
	virtual void AddReferencedObjects(void* Value, FReferenceCollector& Collector) const override;
	virtual bool ContainsObjectReference() const override;
	virtual bool IsArchivedAsBytes() const override;
	virtual SIZE_T GetValueAllocatedSize(const void* Value) const override;

protected:
	virtual const TCHAR* ImportText_Internal(const TCHAR* Buffer, void* PropertyPtr, UObject* OwnerObject, int32 PortFlags, FOutputDevice* ErrorText) const override;

private:
	UScriptStruct* (*StructFunc)();
	mutable UScriptStruct* Struct = nullptr;
};

/** How reflected code reaches a TArray of a type it knows only through its inner property. */
struct FScriptArrayOps
{
	// One table per concrete TArray type; each entry casts the void pointer back to that type
	// before calling it.
	int32 (*Num)(const void* Array);
	void (*SetNum)(void* Array, int32 NewNum);
	uint8* (*GetData)(void* Array);
	// clang-format 14 reads an all-caps return type in front of (* as a macro call and splits the line.
	// clang-format off
	SIZE_T (*GetAllocatedSize)(const void* Array);
	// clang-format on
	void (*Construct)(void* Array);
	void (*Destruct)(void* Array);
	void (*Copy)(void* Dest, const void* Src);
};

template <typename ArrayType>
struct TScriptArrayOps
{
	// A function-local static, so the table is built once on first call, lives for the program,
	// and every caller with the same ArrayType gets the same pointer.
	static const FScriptArrayOps* Get()
	{
		// Captureless lambdas convert to the plain function pointers the fields expect and must
		// follow field order: Num, SetNum, GetData, GetAllocatedSize, Construct, Destruct, Copy.
		static const FScriptArrayOps Ops = {
			[](const void* Array) { return static_cast<const ArrayType*>(Array)->Num(); },
			[](void* Array, int32 NewNum) { static_cast<ArrayType*>(Array)->SetNum(NewNum); },
			[](void* Array) { return reinterpret_cast<uint8*>(static_cast<ArrayType*>(Array)->GetData()); },
			[](const void* Array) { return static_cast<const ArrayType*>(Array)->GetAllocatedSize(); },
			[](void* Array) { new (Array) ArrayType(); },
			[](void* Array) { static_cast<ArrayType*>(Array)->~ArrayType(); },
			[](void* Dest, const void* Src) { *static_cast<ArrayType*>(Dest) = *static_cast<const ArrayType*>(Src); },
		};
		return &Ops;
	}
};

class COREUOBJECT_API FArrayProperty : public FProperty
{
	DECLARE_FIELD_CAST_FLAGS(FArrayProperty, FProperty)

public:
	// Ops and Inner must describe the same element type, since GetElement steps the table's data
	// pointer by Inner->ElementSize.
	FArrayProperty(FName InName, EPropertyFlags InFlags, int32 InOffset, const FScriptArrayOps* InOps, FProperty* InInner);
	virtual ~FArrayProperty() override;

	// Describes one element; GetElement addresses elements from the array's data, not through
	// Inner's offset.
	FProperty* Inner;

	virtual FString GetCPPType() const override { return FString::Printf(TEXT("TArray<%s>"), *Inner->GetCPPType()); }
	virtual const TCHAR* GetTypeName() const override { return TEXT("ArrayProperty"); }
	virtual FString GetTypeSignature() const override { return FString::Printf(TEXT("ArrayProperty(%s)"), *Inner->GetTypeSignature()); }
	// Construction, destruction and copying all run through Ops, so the TArray's own constructor,
	// destructor and assignment do the work.
	virtual void InitializeValue(void* Dest) const override { Ops->Construct(Dest); }
	virtual void DestroyValue(void* Dest) const override { Ops->Destruct(Dest); }
	virtual void CopyValue(void* Dest, const void* Src) const override { Ops->Copy(Dest, Src); }
	virtual bool Identical(const void* A, const void* B, uint32 PortFlags) const override;
	virtual void SerializeItem(FArchive& Ar, void* Value) const override;
	virtual void ExportTextItem_Direct(FString& ValueStr, const void* PropertyValue, const void* DefaultValue, UObject* Parent, int32 PortFlags, UObject* ExportRootScope) const override;
	virtual void AddReferencedObjects(void* Value, FReferenceCollector& Collector) const override;
	// An array holds references exactly when its elements do, e.g. TArray<UObject*>.
	virtual bool ContainsObjectReference() const override { return Inner->ContainsObjectReference(); }
	virtual SIZE_T GetValueAllocatedSize(const void* Value) const override;

	int32 Num(const void* Value) const { return Ops->Num(Value); }
	// The element address is the data start plus Index * ElementSize, widened to SIZE_T before
	// multiplying; e.g. 12-byte elements, index 3 is 36 bytes in; callers keep Index below Num.
	uint8* GetElement(void* Value, int32 Index) const { return Ops->GetData(Value) + static_cast<SIZE_T>(Index) * Inner->ElementSize; }
	// Const is cast away only to call GetData, which the table declares non-const; the element
	// comes back const.
	const uint8* GetElement(const void* Value, int32 Index) const { return Ops->GetData(const_cast<void*>(Value)) + static_cast<SIZE_T>(Index) * Inner->ElementSize; }
	// Goes through TArray::SetNum, which constructs added elements and destroys removed ones.
	void SetNum(void* Value, int32 NewNum) const { Ops->SetNum(Value, NewNum); }

protected:
	virtual const TCHAR* ImportText_Internal(const TCHAR* Buffer, void* PropertyPtr, UObject* OwnerObject, int32 PortFlags, FOutputDevice* ErrorText) const override;

private:
	const FScriptArrayOps* Ops;
};

/** The property as a T if it is one (the engine's CastField). */
template <typename T>
T* CastField(FProperty* Property)
{
	// Null in gives null out; a subclass's flags contain its supers' bits, so
	// CastField<FObjectPropertyBase> on an FSoftObjectProperty succeeds while
	// CastField<FObjectProperty> on it fails.
	return Property && Property->HasAnyCastFlags(T::StaticClassCastFlagsPrivate()) ? static_cast<T*>(Property) : nullptr;
}

template <typename T>
const T* CastField(const FProperty* Property)
{
	return Property && Property->HasAnyCastFlags(T::StaticClassCastFlagsPrivate()) ? static_cast<const T*>(Property) : nullptr;
}

namespace EFieldIteratorFlags
{
	enum SuperClassFlags
	{
		ExcludeSuper = 0,
		IncludeSuper,
	};
}

/** Walks the properties of a struct, those of its supers first unless told otherwise. */
template <typename T>
class TFieldIterator
{
public:
	explicit TFieldIterator(const UStruct* Struct, EFieldIteratorFlags::SuperClassFlags SuperFlags = EFieldIteratorFlags::IncludeSuper)
	{
		// Chosen at compile time because UFunction is not an FProperty, so the property branch
		// could not compile for it.
		if constexpr (std::is_same_v<T, UFunction>)
		{
			// Functions belong to classes; those of the supers come first, as properties do.
			TArray<const UClass*> Classes;
			// With ExcludeSuper the loop runs once, for Struct itself; inserting each class at the
			// front orders them root first, e.g. for C derived from B from A the list is A, B, C.
			for (const UStruct* Current = Struct; Current; Current = SuperFlags == EFieldIteratorFlags::IncludeSuper ? Current->GetSuperStruct() : nullptr)
			{
				// Structs that are not classes are skipped.
				if (Current->IsA(UClass::StaticClass()))
				{
					Classes.Insert(static_cast<const UClass*>(Current), 0);
				}
			}
			for (const UClass* Class : Classes)
			{
				Fields.Append(Class->GetOwnFunctions());
			}
		}
		else
		{
			// The candidate list is copied and filtered through CastField, so
			// TFieldIterator<FObjectPropertyBase> yields object, weak and soft properties and
			// skips the rest.
			const TArray<FProperty*> Candidates = SuperFlags == EFieldIteratorFlags::IncludeSuper ? Struct->GetAllProperties() : Struct->GetOwnProperties();
			for (FProperty* Property : Candidates)
			{
				if (T* Typed = CastField<T>(Property))
				{
					Fields.Add(Typed);
				}
			}
		}
	}
	// The list is fixed at construction; properties or functions added to the struct later are not
	// seen.
	explicit operator bool() const { return Index < Fields.Num(); }
	TFieldIterator& operator++()
	{
		++Index;
		return *this;
	}
	T* operator*() const { return Fields[Index]; }
	T* operator->() const { return Fields[Index]; }

private:
	TArray<T*> Fields;
	int32 Index = 0;
};

/** Sent to PostEditChangeProperty: which property changed and how. */
struct FPropertyChangedEvent
{
	// Each change type is one bit, so ChangeType can combine them, e.g. ValueSet | Interactive =
	// 0x50.
	enum EPropertyChangeType
	{
		Unspecified = 1 << 0,
		ArrayAdd = 1 << 1,
		ArrayRemove = 1 << 2,
		ArrayClear = 1 << 3,
		ValueSet = 1 << 4,
		Duplicate = 1 << 5,
		Interactive = 1 << 6,
		Redirected = 1 << 7,
	};

	// Property and MemberProperty start as the same property, so both names agree until a caller
	// sets MemberProperty apart.
	explicit FPropertyChangedEvent(FProperty* InProperty, uint32 InChangeType = Unspecified)
		: Property(InProperty), MemberProperty(InProperty), ChangeType(InChangeType)
	{
	}

	// A null property gives NAME_None, so handlers can compare names without checking the pointer.
	FName GetPropertyName() const { return Property ? Property->GetFName() : NAME_None; }
	FName GetMemberPropertyName() const { return MemberProperty ? MemberProperty->GetFName() : NAME_None; }

	FProperty* Property;
	FProperty* MemberProperty;
	uint32 ChangeType;
};
