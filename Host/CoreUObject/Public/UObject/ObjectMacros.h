/*
 * Lets the compiler read reflected headers as plain C++, while the header tool reads them for
 * reflection. The specifier macros expand to nothing. GENERATED_BODY pastes a per-line macro name
 * that the generated header defines. The DECLARE_GENERATED_* macros supply the StaticClass or
 * StaticStruct declarations and aliases that those generated bodies rely on. The flag enums are
 * bit sets for objects, classes, structs, properties and text export, which the construction
 * parameters in GeneratedCppIncludes.h carry.
 */
#pragma once

#include "CoreMinimal.h"
#include "Misc/EnumClassFlags.h"
#include "UObject/Script.h"

// Compiling as C++ (the header tool reads what is inside #if !CPP blocks).
#define CPP 1

// Reflection specifiers: read by the header tool, nothing to the compiler.
#define UCLASS(...)
// Each specifier, including its arguments, expands to nothing, so the compiler sees an ordinary
// declaration. Only the header tool acts on these arguments.
#define USTRUCT(...)
#define UENUM(...)
#define UPROPERTY(...)
#define UFUNCTION(...)
#define UMETA(...)
#define UPARAM(...)
#define UINTERFACE(...)

// The two-level combine makes CURRENT_FILE_ID and __LINE__ expand before ## pastes them. Pasting
// directly would join the literal tokens instead.
#define BODY_MACRO_COMBINE_INNER(A, B, C, D) A##B##C##D
#define BODY_MACRO_COMBINE(A, B, C, D) BODY_MACRO_COMBINE_INNER(A, B, C, D)
#define GENERATED_BODY(...) BODY_MACRO_COMBINE(CURRENT_FILE_ID, _, __LINE__, _GENERATED_BODY)
// The older spellings paste the same per-line name, so they must also stay on the line the
// generated header was made for.
#define GENERATED_USTRUCT_BODY(...) GENERATED_BODY()
#define GENERATED_UCLASS_BODY(...) GENERATED_BODY()

// Forward declarations are enough here, because the body macros only name these types in return
// and parameter types.
class UClass;
class UScriptStruct;
class FObjectInitializer;

// What the header tool's generated body macros expand to.
#define DECLARE_GENERATED_CLASS_BODY(TClass, TSuperClass, TApi, TPackage) \
private: \
	friend struct Z_Construct_UClass_##TClass##_Statics; \
public: \
	using Super = TSuperClass; \
	using ThisClass = TClass; \
	TApi static UClass* StaticClass(); \
	static const TCHAR* StaticPackage() { return TEXT(TPackage); } \
	static void __DefaultConstructor(const FObjectInitializer& X);

/** The body of an interface's I-class: names its UINTERFACE class, which Cast<> looks for. */
#define DECLARE_GENERATED_INTERFACE_BODY(TInterface, TUClass) \
public: \
	using UClassType = TUClass; \
	using ThisClass = TInterface;

/** Where the I-class TInterface sits inside an object of TClass, which implements it. */
#define VTABLE_OFFSET(TClass, TInterface) \
	(int32)(reinterpret_cast<PTRINT>(static_cast<TInterface*>(reinterpret_cast<TClass*>(sizeof(void*)))) - PTRINT(sizeof(void*)))

// The friend lets the generated Z_Construct statics reach the struct's private members, for
// example to take the Offset of a private property for FPropertyParams.
#define DECLARE_GENERATED_STRUCT_BODY(TStruct, TApi) \
private: \
	friend struct Z_Construct_UScriptStruct_##TStruct##_Statics; \
public: \
	TApi static UScriptStruct* StaticStruct();

// Forwards the initializer to the super class, for classes whose generated body expects the
// FObjectInitializer constructor.
#define RELAY_CONSTRUCTOR(TClass, TSuperClass) \
	TClass(const FObjectInitializer& ObjectInitializer) : TSuperClass(ObjectInitializer) {}

// Each value is one bit and is combined with |. RF_AllFlags masks bits 0 to 27 and leaves the top
// four bits clear.
enum EObjectFlags : uint32
{
	RF_NoFlags = 0x00000000,
	RF_Public = 0x00000001,
	RF_Standalone = 0x00000002,
	RF_MarkAsNative = 0x00000004,
	RF_Transactional = 0x00000008,
	RF_ClassDefaultObject = 0x00000010,
	RF_ArchetypeObject = 0x00000020,
	RF_Transient = 0x00000040,
	RF_MarkAsRootSet = 0x00000080,
	RF_TagGarbageTemp = 0x00000100,
	RF_NeedInitialization = 0x00000200,
	RF_NeedLoad = 0x00000400,
	RF_NeedPostLoad = 0x00001000,
	RF_BeginDestroyed = 0x00008000,
	RF_FinishDestroyed = 0x00010000,
	RF_BeingRegenerated = 0x00020000,
	RF_WasLoaded = 0x00080000,
	RF_LoadCompleted = 0x00200000,
	RF_AllFlags = 0x0fffffff,
};
// Defines the bitwise operators for EObjectFlags, so RF_ClassDefaultObject | RF_ArchetypeObject
// keeps the enum type, as IsTemplate needs.
ENUM_CLASS_FLAGS(EObjectFlags)

enum class EInternalObjectFlags : uint32
{
	// These flags are kept apart from EObjectFlags, so RF_AllFlags does not cover them.
	None = 0,
	Garbage = 1 << 0,
	Unreachable = 1 << 1,
	RootSet = 1 << 2,
	Native = 1 << 3,
	Async = 1 << 4,
};
ENUM_CLASS_FLAGS(EInternalObjectFlags)

enum EClassFlags : uint32
{
	CLASS_None = 0x00000000u,
	CLASS_Abstract = 0x00000001u,
	CLASS_DefaultConfig = 0x00000002u,
	CLASS_Config = 0x00000004u,
	CLASS_Transient = 0x00000008u,
	CLASS_Optional = 0x00000010u,
	CLASS_MatchedSerializers = 0x00000020u,
	CLASS_ProjectUserConfig = 0x00000040u,
	CLASS_Native = 0x00000080u,
	CLASS_NotPlaceable = 0x00000200u,
	CLASS_PerObjectConfig = 0x00000400u,
	CLASS_EditInlineNew = 0x00001000u,
	CLASS_CollapseCategories = 0x00002000u,
	// Marks a UINTERFACE class. FImplementedInterfaceParams points at a class carrying it.
	CLASS_Interface = 0x00004000u,
	CLASS_Const = 0x00010000u,
	CLASS_MinimalAPI = 0x00080000u,
	CLASS_RequiredAPI = 0x00100000u,
	CLASS_DefaultToInstanced = 0x00200000u,
	CLASS_HasInstancedReference = 0x00800000u,
	CLASS_Hidden = 0x01000000u,
	CLASS_Deprecated = 0x02000000u,
	CLASS_HideDropDown = 0x04000000u,
	CLASS_Intrinsic = 0x10000000u,
};
// Without these operators, the | chain in CLASS_Inherit would yield uint32, and a constexpr
// EClassFlags cannot be initialized from that without a cast.
ENUM_CLASS_FLAGS(EClassFlags)

/** The flags a class takes from its super class whatever its own declaration says. */
constexpr EClassFlags CLASS_Inherit = CLASS_Transient | CLASS_Optional | CLASS_DefaultConfig | CLASS_Config | CLASS_PerObjectConfig | CLASS_NotPlaceable
	| CLASS_Const | CLASS_HasInstancedReference | CLASS_Deprecated | CLASS_DefaultToInstanced | CLASS_ProjectUserConfig;

// These flags go in FStructParams::StructFlags, which ConstructUScriptStruct reads.
enum EStructFlags : uint32
{
	STRUCT_NoFlags = 0x00000000,
	STRUCT_Native = 0x00000001,
	STRUCT_IdenticalNative = 0x00000002,
	STRUCT_HasInstancedReference = 0x00000004,
	STRUCT_NoExport = 0x00000008,
	STRUCT_Atomic = 0x00000010,
	STRUCT_Immutable = 0x00000020,
	STRUCT_AddStructReferencedObjects = 0x00000040,
	STRUCT_RequiredAPI = 0x00000200,
	STRUCT_NetSerializeNative = 0x00000400,
	STRUCT_SerializeNative = 0x00000800,
	STRUCT_CopyNative = 0x00001000,
	STRUCT_IsPlainOldData = 0x00002000,
	STRUCT_NoDestructor = 0x00004000,
	STRUCT_ExportTextItemNative = 0x00010000,
};
ENUM_CLASS_FLAGS(EStructFlags)

/** Property flags, as the engine names them. */
enum EPropertyFlags : uint64
{
	// The underlying type must be uint64, because the flags from CPF_RepNotify (bit 32) upward do
	// not fit in 32 bits. For example, CPF_SkipSerialization is bit 55.
	CPF_None = 0,
	CPF_Edit = 0x0000000000000001ull,
	CPF_ConstParm = 0x0000000000000002ull,
	CPF_BlueprintVisible = 0x0000000000000004ull,
	CPF_ExportObject = 0x0000000000000008ull,
	CPF_BlueprintReadOnly = 0x0000000000000010ull,
	CPF_Net = 0x0000000000000020ull,
	CPF_EditFixedSize = 0x0000000000000040ull,
	CPF_Parm = 0x0000000000000080ull,
	CPF_OutParm = 0x0000000000000100ull,
	CPF_ZeroConstructor = 0x0000000000000200ull,
	CPF_ReturnParm = 0x0000000000000400ull,
	CPF_DisableEditOnTemplate = 0x0000000000000800ull,
	CPF_NonNullable = 0x0000000000001000ull,
	CPF_Transient = 0x0000000000002000ull,
	CPF_Config = 0x0000000000004000ull,
	CPF_RequiredParm = 0x0000000000008000ull,
	CPF_DisableEditOnInstance = 0x0000000000010000ull,
	CPF_EditConst = 0x0000000000020000ull,
	CPF_GlobalConfig = 0x0000000000040000ull,
	CPF_InstancedReference = 0x0000000000080000ull,
	CPF_DuplicateTransient = 0x0000000000200000ull,
	CPF_SaveGame = 0x0000000001000000ull,
	CPF_NoClear = 0x0000000002000000ull,
	CPF_ReferenceParm = 0x0000000008000000ull,
	CPF_BlueprintAssignable = 0x0000000010000000ull,
	CPF_Deprecated = 0x0000000020000000ull,
	CPF_IsPlainOldData = 0x0000000040000000ull,
	CPF_RepSkip = 0x0000000080000000ull,
	CPF_RepNotify = 0x0000000100000000ull,
	CPF_Interp = 0x0000000200000000ull,
	CPF_NonTransactional = 0x0000000400000000ull,
	CPF_EditorOnly = 0x0000000800000000ull,
	CPF_NoDestructor = 0x0000001000000000ull,
	CPF_AutoWeak = 0x0000004000000000ull,
	CPF_ContainsInstancedReference = 0x0000008000000000ull,
	CPF_AssetRegistrySearchable = 0x0000010000000000ull,
	CPF_SimpleDisplay = 0x0000020000000000ull,
	CPF_AdvancedDisplay = 0x0000040000000000ull,
	CPF_Protected = 0x0000080000000000ull,
	CPF_BlueprintCallable = 0x0000100000000000ull,
	CPF_BlueprintAuthorityOnly = 0x0000200000000000ull,
	CPF_TextExportTransient = 0x0000400000000000ull,
	CPF_NonPIEDuplicateTransient = 0x0000800000000000ull,
	CPF_ExposeOnSpawn = 0x0001000000000000ull,
	CPF_PersistentInstance = 0x0002000000000000ull,
	CPF_UObjectWrapper = 0x0004000000000000ull,
	CPF_HasGetValueTypeHash = 0x0008000000000000ull,
	CPF_NativeAccessSpecifierPublic = 0x0010000000000000ull,
	CPF_NativeAccessSpecifierProtected = 0x0020000000000000ull,
	CPF_NativeAccessSpecifierPrivate = 0x0040000000000000ull,
	CPF_SkipSerialization = 0x0080000000000000ull,
};
// Gives EPropertyFlags its bitwise operators, so FPropertyParams::Flags can hold a combination
// such as CPF_Parm | CPF_OutParm.
ENUM_CLASS_FLAGS(EPropertyFlags)

/** Flags of text export and import (the engine's PPF_*). */
enum EPropertyPortFlags : uint32
{
	// Each value is a single bit. No ENUM_CLASS_FLAGS follows, so combining them with | yields an
	// integer rather than EPropertyPortFlags.
	PPF_None = 0x00000000,
	PPF_Localized = 0x00000001,
	PPF_Delimited = 0x00000002,
	PPF_CheckReferences = 0x00000004,
	PPF_ExportsNotFullyQualified = 0x00000008,
	PPF_AttemptNonQualifiedSearch = 0x00000010,
	PPF_RestrictImportTypes = 0x00000020,
	PPF_Copy = 0x00000200,
	PPF_Duplicate = 0x00000400,
	PPF_SimpleObjectText = 0x00000800,
	PPF_ParsingDefaultProperties = 0x00008000,
	PPF_IncludeTransient = 0x00020000,
	PPF_PropertyWindow = 0x00080000,
	PPF_NoInternalArcheType = 0x00100000,
	PPF_DebugDump = 0x00200000,
	PPF_DuplicateForPIE = 0x00400000,
	PPF_SeparateDeclare = 0x00800000,
	PPF_SeparateDefine = 0x01000000,
	PPF_BlueprintDebugView = 0x02000000,
	PPF_ConsoleVariable = 0x04000000,
	PPF_UseDeprecatedProperties = 0x08000000,
	PPF_ExportLocalized = 0x10000000,
	PPF_Delta = 0x20000000,
};
