#pragma once

#include "CoreMinimal.h"
#include "UObject/Object.h"

#include <new>
#include <type_traits>

class FProperty;
class UClass;
class UFunction;
class UScriptStruct;

/** Metadata of a type or property: Category, ToolTip, DisplayName... */
using FMetaDataMap = TMap<FName, FString>;

/** A reflected aggregate: its properties (base fields first) and its super struct. */
class COREUOBJECT_API UStruct : public UObject
{
	DECLARE_CLASS_INTRINSIC(UStruct, UObject, COREUOBJECT_API)

public:
	UStruct() = default;
	virtual ~UStruct() override;

	UStruct* GetSuperStruct() const { return SuperStruct; }
	void SetSuperStruct(UStruct* InSuperStruct);
	bool IsChildOf(const UStruct* SomeBase) const;
	template <typename T>
	bool IsChildOf() const { return IsChildOf(T::StaticClass()); }

	int32 GetPropertiesSize() const { return PropertiesSize; }
	int32 GetStructureSize() const { return PropertiesSize; }
	int32 GetMinAlignment() const { return MinAlignment; }
	void SetPropertiesSize(int32 Size, int32 Alignment)
	{
		PropertiesSize = Size;
		MinAlignment = Alignment;
	}

	/** Takes ownership of a property declared by this struct (not by a super). */
	void AddOwnedProperty(FProperty* Property);
	const TArray<FProperty*>& GetOwnProperties() const { return OwnProperties; }
	/** Every property, those of the super structs first, each in declaration order. */
	TArray<FProperty*> GetAllProperties() const;
	FProperty* FindPropertyByName(FName Name) const;

	/**
	 * Makes ArrayDim values of this struct in Dest, which holds GetStructureSize() bytes per value:
	 * zeroed, then every property given its default. DestroyStruct destroys what this made.
	 */
	virtual void InitializeStruct(void* Dest, int32 ArrayDim = 1) const;
	virtual void DestroyStruct(void* Dest, int32 ArrayDim = 1) const;

	/** Writes every property that is not skipped for this archive as a tagged value; reads tags back by name. */
	virtual void SerializeTaggedProperties(FArchive& Ar, uint8* Data, const UStruct* DefaultsStruct, const uint8* Defaults) const;
	/** Reports every object reference held in Data's reflected properties. */
	void AddStructReferencedObjects(void* Data, FReferenceCollector& Collector) const;

	// Metadata (editor builds)

	bool HasMetaData(const TCHAR* Key) const { return MetaData.Contains(FName(Key)); }
	const FString& GetMetaData(const TCHAR* Key) const;
	void SetMetaData(const TCHAR* Key, const FString& Value) { MetaData.Add(FName(Key), Value); }
	const FMetaDataMap& GetMetaDataMap() const { return MetaData; }

	/** The reflected name with the C++ prefix: "USubdivInfo", "FSubdivLevel". */
	virtual FString GetPrefixCPP() const { return FString(); }
	FString GetNameCPP() const { return GetPrefixCPP() + GetName(); }

private:
	UStruct* SuperStruct = nullptr;
	TArray<FProperty*> OwnProperties;
	int32 PropertiesSize = 0;
	int32 MinAlignment = 1;
	FMetaDataMap MetaData;
};

/** What the object system needs to make, copy and destroy a native struct. */
class COREUOBJECT_API ICppStructOps
{
public:
	ICppStructOps(int32 InSize, int32 InAlignment)
		: Size(InSize), Alignment(InAlignment) {}
	virtual ~ICppStructOps() = default;

	virtual void Construct(void* Dest) = 0;
	virtual void Destruct(void* Dest) = 0;
	virtual bool Copy(void* Dest, const void* Src, int32 ArrayDim) = 0;
	virtual bool IsPlainOldData() const = 0;
	/** Writes the struct's own text form; false when the struct has none. */
	virtual bool ExportTextItem(FString& ValueStr, const void* PropertyValue) const = 0;
	/**
	 * Reads the struct's own text form from Buffer, advancing it past the value. False when the
	 * struct has none (bOutHasNativeForm false) or the text is not one (bOutHasNativeForm true).
	 */
	virtual bool ImportTextItem(const TCHAR*& Buffer, void* Data, bool& bOutHasNativeForm) const = 0;

	int32 GetSize() const { return Size; }
	int32 GetAlignment() const { return Alignment; }

private:
	int32 Size;
	int32 Alignment;
};

namespace UE::CoreUObject
{
	/** Customisation point: a struct with its own text form overloads this (FGuid: 32 hex digits). */
	template <typename T>
	constexpr bool HasNativeExportText = requires(const T& Value, FString& Out) { ExportNativeText(Value, Out); };
	/** Its counterpart: ImportNativeText(Value, Buffer) reads the same form, advancing Buffer, and says whether it could. */
	template <typename T>
	constexpr bool HasNativeImportText = requires(T& Value, const TCHAR*& Buffer) { ImportNativeText(Value, Buffer); };
}

/** A reflected struct (USTRUCT). */
class COREUOBJECT_API UScriptStruct : public UStruct
{
	DECLARE_CLASS_INTRINSIC(UScriptStruct, UStruct, COREUOBJECT_API)

public:
	template <typename CppStruct>
	class TCppStructOps final : public ICppStructOps
	{
	public:
		TCppStructOps()
			: ICppStructOps(sizeof(CppStruct), alignof(CppStruct)) {}
		virtual void Construct(void* Dest) override { new (Dest) CppStruct(); }
		virtual void Destruct(void* Dest) override { static_cast<CppStruct*>(Dest)->~CppStruct(); }
		virtual bool Copy(void* Dest, const void* Src, int32 ArrayDim) override
		{
			for (int32 Index = 0; Index < ArrayDim; ++Index)
			{
				static_cast<CppStruct*>(Dest)[Index] = static_cast<const CppStruct*>(Src)[Index];
			}
			return true;
		}
		virtual bool IsPlainOldData() const override { return std::is_trivially_copyable_v<CppStruct>; }
		virtual bool ExportTextItem(FString& ValueStr, const void* PropertyValue) const override
		{
			if constexpr (UE::CoreUObject::HasNativeExportText<CppStruct>)
			{
				ExportNativeText(*static_cast<const CppStruct*>(PropertyValue), ValueStr);
				return true;
			}
			return false;
		}
		virtual bool ImportTextItem(const TCHAR*& Buffer, void* Data, bool& bOutHasNativeForm) const override
		{
			bOutHasNativeForm = UE::CoreUObject::HasNativeImportText<CppStruct>;
			if constexpr (UE::CoreUObject::HasNativeImportText<CppStruct>)
			{
				return ImportNativeText(*static_cast<CppStruct*>(Data), Buffer);
			}
			return false;
		}
	};

	UScriptStruct() = default;
	virtual ~UScriptStruct() override;

	void SetCppStructOps(ICppStructOps* InOps) { CppStructOps = InOps; }
	ICppStructOps* GetCppStructOps() const { return CppStructOps; }
	EStructFlags StructFlags = STRUCT_NoFlags;

	virtual void InitializeStruct(void* Dest, int32 ArrayDim = 1) const override;
	virtual void DestroyStruct(void* Dest, int32 ArrayDim = 1) const override;
	void CopyScriptStruct(void* Dest, const void* Src, int32 ArrayDim = 1) const;
	bool CompareScriptStruct(const void* A, const void* B, uint32 PortFlags) const;
	/** Trivially copyable structs flagged immutable go to disk as their raw bytes. */
	bool UsesBinarySerialization() const;

	virtual FString GetPrefixCPP() const override { return FString(TEXT("F")); }

private:
	ICppStructOps* CppStructOps = nullptr;
};

/**
 * A reflected function (UFUNCTION). Its properties are its parameters in declaration order, the
 * return value last as "ReturnValue"; their offsets lay out the parameter block a caller fills and
 * passes to UObject::ProcessEvent. Its outer is the class that declares it.
 */
class COREUOBJECT_API UFunction : public UStruct
{
	DECLARE_CLASS_INTRINSIC(UFunction, UStruct, COREUOBJECT_API)

public:
	UFunction() = default;

	bool HasAnyFunctionFlags(EFunctionFlags Flags) const { return (FunctionFlags & Flags) != 0; }
	bool HasAllFunctionFlags(EFunctionFlags Flags) const { return (FunctionFlags & Flags) == Flags; }
	UClass* GetOuterUClass() const;
	/** The return value's property, or null for a function that returns nothing. */
	FProperty* GetReturnProperty() const;

	FNativeFuncPtr GetNativeFunc() const { return Func; }
	void SetNativeFunc(FNativeFuncPtr InFunc) { Func = InFunc; }
	/** Runs the native function on Obj with the parameters Stack reads; the result goes to RESULT_PARAM. */
	void Invoke(UObject* Obj, FFrame& Stack, RESULT_DECL);

	EFunctionFlags FunctionFlags = FUNC_None;
	/** Parameters, the return value included. */
	uint8 NumParms = 0;
	/** Bytes of the parameter block. */
	uint16 ParmsSize = 0;
	/** Where the return value lies in the parameter block; 0xFFFF for a function that returns nothing. */
	uint16 ReturnValueOffset = 0xFFFF;

private:
	FNativeFuncPtr Func = nullptr;
};

namespace EIncludeSuperFlag
{
	enum Type
	{
		ExcludeSuper,
		IncludeSuper,
	};
}

/** Builds an object of a class in place; the class records one per native C++ type. */
using FClassConstructorType = void (*)(const FObjectInitializer&);
using FClassAddReferencedObjectsType = void (*)(UObject*, FReferenceCollector&);

/** A reflected class (UCLASS). */
class COREUOBJECT_API UClass : public UStruct
{
	DECLARE_CLASS_INTRINSIC(UClass, UStruct, COREUOBJECT_API)

public:
	UClass() = default;

	UClass* GetSuperClass() const { return static_cast<UClass*>(GetSuperStruct()); }
	bool HasAnyClassFlags(EClassFlags Flags) const { return (ClassFlags & Flags) != 0; }
	bool HasAllClassFlags(EClassFlags Flags) const { return (ClassFlags & Flags) == Flags; }

	/** The class default object ("Default__<Name>"), made on first use unless told not to. */
	UObject* GetDefaultObject(bool bCreateIfNeeded = true);
	template <typename T>
	T* GetDefaultObject() { return static_cast<T*>(GetDefaultObject(true)); }

	virtual FString GetPrefixCPP() const override { return FString(PrefixCPP); }

	/** Records a function this class declares; FindFunctionByName finds it under FuncName. */
	void AddFunctionToFunctionMap(UFunction* Function, FName FuncName);
	/** The function named InName, looked up in this class and then, unless told not to, in its supers; null when none. */
	UFunction* FindFunctionByName(FName InName, EIncludeSuperFlag::Type IncludeSuper = EIncludeSuperFlag::IncludeSuper) const;
	/** The functions this class declares, in declaration order. */
	const TArray<UFunction*>& GetOwnFunctions() const { return OwnFunctions; }

	/** Whether this class or a super class implements the UINTERFACE InterfaceClass (or an interface derived from it). */
	bool ImplementsInterface(const UClass* InterfaceClass) const;

	/** An interface this class implements, and where its I-class sits inside an object of the class. */
	struct FImplementedInterface
	{
		UClass* Class = nullptr;
		int32 PointerOffset = 0;
	};
	/** The interfaces this class itself declares, from reflection; the super classes keep their own. */
	TArray<FImplementedInterface> Interfaces;

	FClassConstructorType ClassConstructor = nullptr;
	FClassAddReferencedObjectsType ClassAddReferencedObjects = nullptr;
	EClassFlags ClassFlags = CLASS_None;
	/** The configuration file of a Config class, declared or taken from the super class; none otherwise. */
	FName ClassConfigName;
	const TCHAR* PrefixCPP = TEXT("U");

private:
	UObject* ClassDefaultObject = nullptr;
	TMap<FName, UFunction*> FuncMap;
	TArray<UFunction*> OwnFunctions;
};

/** Parameters of the object being built, visible to its constructors. */
class COREUOBJECT_API FObjectInitializer
{
public:
	FObjectInitializer(UObject* InObj, UClass* InClass, UObject* InOuter, FName InName, EObjectFlags InFlags);
	~FObjectInitializer();
	FObjectInitializer(const FObjectInitializer&) = delete;
	FObjectInitializer& operator=(const FObjectInitializer&) = delete;

	/** The initializer of the innermost object under construction on this thread. */
	static const FObjectInitializer& Get();
	static bool IsConstructing();

	UObject* GetObj() const { return Obj; }
	UClass* GetClass() const { return Class; }
	UObject* GetOuter() const { return Outer; }
	FName GetName() const { return Name; }
	EObjectFlags GetFlags() const { return Flags; }

	template <typename T>
	T* CreateDefaultSubobject(UObject* InOuter, FName SubobjectName) const;

private:
	UObject* Obj;
	UClass* Class;
	UObject* Outer;
	FName Name;
	EObjectFlags Flags;
	const FObjectInitializer* Previous;
};

/** Builds an object of native type T in memory that the object system allocated. */
template <typename T>
void InternalConstructor(const FObjectInitializer& X)
{
	if constexpr (std::is_constructible_v<T, const FObjectInitializer&>)
	{
		new (static_cast<void*>(X.GetObj())) T(X);
	}
	else
	{
		new (static_cast<void*>(X.GetObj())) T();
	}
}

/** The class of T, for generic code. */
template <typename T>
UClass* StaticClass()
{
	return T::StaticClass();
}

#define IMPLEMENT_INTRINSIC_CLASS_BODY(TClass) \
	void TClass::__DefaultConstructor(const FObjectInitializer& X) { InternalConstructor<TClass>(X); }
