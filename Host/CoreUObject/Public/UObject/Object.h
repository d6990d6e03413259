#pragma once

#include "CoreMinimal.h"
#include "Serialization/StructuredArchive.h"
#include "UObject/ObjectMacros.h"
#include "UObject/ObjectSaveContext.h"
#include "UObject/ResourceSize.h"
#include "UObject/UObjectBase.h"

class FReferenceCollector;
class FObjectInitializer;
class UFunction;
class UPackage;
struct FPropertyChangedEvent;

/**
 * Declares the reflection body of a class whose UClass is made by hand rather than by the header
 * tool (the object system's own classes).
 */
#define DECLARE_CLASS_INTRINSIC(TClass, TSuperClass, TApi) \
public: \
	using Super = TSuperClass; \
	using ThisClass = TClass; \
	TApi static UClass* StaticClass(); \
	static const TCHAR* StaticPackage() { return TEXT("/Script/CoreUObject"); } \
	static constexpr EClassFlags StaticClassFlags = CLASS_Native; \
	static void __DefaultConstructor(const FObjectInitializer& X);

/** The engine object: named, owned by an outer, reflected through its class. */
class COREUOBJECT_API UObject : public UObjectBase
{
	DECLARE_CLASS_INTRINSIC(UObject, UObject, COREUOBJECT_API)

public:
	UObject();
	explicit UObject(const FObjectInitializer& ObjectInitializer);
	virtual ~UObject() override;

	// Identity and paths

	FString GetName() const { return GetFName().ToString(); }
	/** Outer names joined: "/Package/Path.Object" and ":" before subobjects of a subobject. */
	FString GetPathName(const UObject* StopOuter = nullptr) const;
	/** Class name, a space and the path name. */
	FString GetFullName(const UObject* StopOuter = nullptr) const;
	UPackage* GetPackage() const;
	UPackage* GetOutermost() const { return GetPackage(); }
	bool IsA(const UClass* SomeBase) const;
	/** This object's I-class of the UINTERFACE InterfaceClass, or null when its class does not implement it. */
	void* GetInterfaceAddress(UClass* InterfaceClass);
	template <typename T>
	bool IsA() const { return IsA(T::StaticClass()); }
	bool IsIn(const UObject* SomeOuter) const;
	template <typename T>
	T* GetTypedOuter() const
	{
		for (UObject* Outer = GetOuter(); Outer; Outer = Outer->GetOuter())
		{
			if (Outer->IsA(T::StaticClass()))
			{
				return static_cast<T*>(Outer);
			}
		}
		return nullptr;
	}
	bool IsTemplate() const { return HasAnyFlags(RF_ClassDefaultObject | RF_ArchetypeObject); }
	UObject* GetArchetype() const;

	// Lifetime

	void AddToRoot();
	void RemoveFromRoot();
	bool IsRooted() const;
	void MarkAsGarbage();
	void ClearGarbage();
	bool IsGarbage() const;
	bool IsUnreachable() const;
	bool IsValidLowLevel() const;

	/** Renames and/or moves the object to another outer; fails if the name is taken there. */
	virtual bool Rename(const TCHAR* NewName = nullptr, UObject* NewOuter = nullptr, uint32 Flags = 0);

	// Editing

	/** Records the object for undo and marks its package dirty; returns whether it was recorded. */
	virtual bool Modify(bool bAlwaysMarkDirty = true);
	bool MarkPackageDirty() const;
#if WITH_EDITOR
	/** Tells the object that an edit of unspecified properties finished: PostEditChangeProperty with no property. */
	void PostEditChange();
#endif

	//~ Begin UObject Interface
	virtual void PreSave(FObjectPreSaveContext SaveContext);
	virtual void PostLoad();
	virtual void Serialize(FStructuredArchive::FRecord Record);
	virtual void Serialize(FArchive& Ar);
	virtual void GetResourceSizeEx(FResourceSizeEx& CumulativeResourceSize);
	virtual void PostInitProperties();
	virtual void PostDuplicate(bool bDuplicateForPIE);
	virtual void BeginDestroy();
	virtual void FinishDestroy();
	virtual bool IsReadyForFinishDestroy() { return true; }
	virtual void PostRename(UObject* OldOuter, const FName OldName);
#if WITH_EDITOR
	virtual void PreEditChange(class FProperty* PropertyAboutToChange);
	virtual void PostEditChangeProperty(FPropertyChangedEvent& PropertyChangedEvent);
	/** Called after undo or redo restored the object's state (and whether it is garbage): PostEditChange. */
	virtual void PostEditUndo();
#endif
	virtual bool IsAsset() const;
	//~ End UObject Interface

	SIZE_T GetResourceSizeBytes(EResourceSizeMode::Type Mode);

	// Reflected functions

	/** The function of this object's class named InName, or null. */
	UFunction* FindFunction(FName InName) const;
	/** As FindFunction; a name the class does not have is a fatal error. */
	UFunction* FindFunctionChecked(FName InName) const;
	/**
	 * Calls Function on this object with Parms, a parameter block laid out by the function's
	 * parameter properties and made by the caller (FStructOnScope); the function reads its inputs
	 * from it and writes its outputs and return value back into it. A static function is called on
	 * its class's default object. Game thread.
	 */
	virtual void ProcessEvent(UFunction* Function, void* Parms);

	/** Adds references the reflected properties do not show to the collector. */
	static void AddReferencedObjects(UObject* InThis, FReferenceCollector& Collector);

	/** Runs PostLoad once for an object that was just loaded. */
	void ConditionalPostLoad();
	bool ConditionalBeginDestroy();
	bool ConditionalFinishDestroy();
};

/** Flags of Rename (the engine's REN_*). */
enum ERenameFlags : uint32
{
	REN_None = 0,
	REN_ForceNoResetLoaders = 1 << 0,
	REN_Test = 1 << 1,
	REN_DoNotDirty = 1 << 2,
	REN_DontCreateRedirectors = 1 << 4,
	REN_NonTransactional = 1 << 5,
};

/** Whether an object pointer points at a live object that is not being destroyed. */
COREUOBJECT_API bool IsValid(const UObject* Test);
