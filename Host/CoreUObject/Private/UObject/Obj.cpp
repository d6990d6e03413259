/*
 * Implements UObject's core behaviour. Names and paths are built by walking the outer chain, and
 * root, garbage and unreachable states are flags in each object's GUObjectArray slot. Renames go
 * through the object hash, Modify handles undo and dirty tracking, and properties are serialized
 * against the class default object. The Conditional wrappers make load and destroy callbacks run
 * once and check that overrides reached the base.
 */
#include "UObject/Object.h"

#include "Misc/ITransaction.h"
#include "ObjectHash.h"
#include "UObject/Class.h"
#include "UObject/GarbageCollection.h"
#include "UObject/Package.h"
#include "UObject/UObjectArray.h"
#include "UObject/UObjectGlobals.h"
#include "UObject/UnrealType.h"

namespace
{
	FUObjectItem& GetItem(const UObject* Object)
	{
		// Every lifetime-flag query goes through here; the check fails if the object's ID slot
		// holds a different object.
		FUObjectItem* Item = GUObjectArray.IndexToObjectItem(Object->GetUniqueID());
		check(Item && Item->Object == Object);
		return *Item;
	}

	// Objects directly inside a package are separated by '.', deeper subobjects by ':'.
	void AppendPathName(const UObject* Object, const UObject* StopOuter, FString& Out)
	{
		const UObject* Outer = Object->GetOuter();
		if (Outer && Outer != StopOuter)
		{
			// Outers are printed first. For Pkg holding Level holding Actor holding Comp, the
			// result is "Pkg.Level:Actor.Comp": ':' appears only before an object whose outer sits
			// directly in a package. With StopOuter set to Level, Comp gives "Actor.Comp".
			AppendPathName(Outer, StopOuter, Out);
			auto IsPackage = [](const UObject* Candidate) { return Candidate->IsA(UPackage::StaticClass()); };
			const bool bSubobjectOfAsset = !IsPackage(Outer) && Outer->GetOuter() && IsPackage(Outer->GetOuter());
			Out += bSubobjectOfAsset ? TEXT(":") : TEXT(".");
		}
		Out += Object->GetName();
	}
}

UObject::UObject() = default;

UObject::UObject(const FObjectInitializer&)
{
}

UObject::~UObject() = default;

FString UObject::GetPathName(const UObject* StopOuter) const
{
	FString Result;
	AppendPathName(this, StopOuter, Result);
	return Result;
}

FString UObject::GetFullName(const UObject* StopOuter) const
{
	// Gives, for example, "ClassName Pkg.Level"; an object without a class shows None.
	return (GetClass() ? GetClass()->GetName() : FString(TEXT("None"))) + TEXT(" ") + GetPathName(StopOuter);
}

UPackage* UObject::GetPackage() const
{
	const UObject* Top = this;
	while (Top->GetOuter())
	{
		Top = Top->GetOuter();
	}
	// Null when the topmost outer is not a package.
	return Top->IsA(UPackage::StaticClass()) ? static_cast<UPackage*>(const_cast<UObject*>(Top)) : nullptr;
}

bool UObject::IsA(const UClass* SomeBase) const
{
	return GetClass() && GetClass()->IsChildOf(SomeBase);
}

void* UObject::GetInterfaceAddress(UClass* InterfaceClass)
{
	for (const UClass* Class = GetClass(); Class; Class = Class->GetSuperClass())
	{
		for (const UClass::FImplementedInterface& Implemented : Class->Interfaces)
		{
			// The first match, starting from the most derived class, wins. The result is this plus
			// the stored offset, or null when no class in the chain implements InterfaceClass.
			if (Implemented.Class && Implemented.Class->IsChildOf(InterfaceClass))
			{
				return reinterpret_cast<uint8*>(this) + Implemented.PointerOffset;
			}
		}
	}
	return nullptr;
}

bool UObject::IsIn(const UObject* SomeOuter) const
{
	// Starts at the outer, so an object is never inside itself.
	for (const UObject* Outer = GetOuter(); Outer; Outer = Outer->GetOuter())
	{
		if (Outer == SomeOuter)
		{
			return true;
		}
	}
	return false;
}

UObject* UObject::GetArchetype() const
{
	// The class default object serves as the archetype for every other object; the default object
	// itself has none.
	return HasAnyFlags(RF_ClassDefaultObject) ? nullptr : GetClass()->GetDefaultObject();
}

void UObject::AddToRoot()
{
	GetItem(this).Flags |= EInternalObjectFlags::RootSet;
}

void UObject::RemoveFromRoot()
{
	GetItem(this).Flags &= ~EInternalObjectFlags::RootSet;
}

bool UObject::IsRooted() const
{
	return EnumHasAnyFlags(GetItem(this).Flags, EInternalObjectFlags::RootSet);
}

void UObject::MarkAsGarbage()
{
	check(!IsRooted());
	GetItem(this).Flags |= EInternalObjectFlags::Garbage;
}

void UObject::ClearGarbage()
{
	GetItem(this).Flags &= ~EInternalObjectFlags::Garbage;
}

bool UObject::IsGarbage() const
{
	return EnumHasAnyFlags(GetItem(this).Flags, EInternalObjectFlags::Garbage);
}

bool UObject::IsUnreachable() const
{
	return EnumHasAnyFlags(GetItem(this).Flags, EInternalObjectFlags::Unreachable);
}

bool UObject::IsValidLowLevel() const
{
	const FUObjectItem* Item = GUObjectArray.IndexToObjectItem(GetUniqueID());
	return Item && Item->Object == this && GetClass() != nullptr;
}

bool UObject::Rename(const TCHAR* NewName, UObject* NewOuter, uint32 Flags)
{
	UObject* TargetOuter = NewOuter ? NewOuter : GetOuter();
	// A null NewName asks for a unique name in the target outer.
	const FName TargetName = NewName ? FName(NewName) : MakeUniqueObjectName(TargetOuter, GetClass());
	UObject* Existing = UE::CoreUObject::Private::FindObjectInOuter(TargetOuter, TargetName);
	if (Existing && Existing != this)
	{
		return false;
	}
	// REN_Test only reports whether the name is free; nothing is changed.
	if (Flags & REN_Test)
	{
		return true;
	}
	if (!IsA(UPackage::StaticClass()))
	{
		UE::CoreUObject::Private::WarnOfNameNoPathFinds(TEXT("Rename"), TargetOuter, TargetName);
	}
	if (!(Flags & REN_DoNotDirty))
	{
		Modify();
	}
	UObject* OldOuter = GetOuter();
	const FName OldName = GetFName();
	// Unhashing before the outer and name change, and rehashing after it, keeps lookups by outer
	// and name pointing at the new key.
	UE::CoreUObject::Private::UnhashObject(this);
	SetOuterPrivate(TargetOuter);
	SetNamePrivate(TargetName);
	UE::CoreUObject::Private::HashObject(this);
	PostRename(OldOuter, OldName);
	return true;
}

ITransaction* GUndo = nullptr;

bool UObject::Modify(bool bAlwaysMarkDirty)
{
	// Only transactional objects take part in undo; the rest just mark their package.
	const bool bSaved = GUndo && HasAnyFlags(RF_Transactional);
	if (bSaved)
	{
		GUndo->SaveObject(this);
	}
	if (bAlwaysMarkDirty)
	{
		MarkPackageDirty();
	}
	// True only when the object was saved to the undo buffer; marking the package dirty does not
	// affect the result.
	return bSaved;
}

bool UObject::MarkPackageDirty() const
{
	UPackage* Package = GetPackage();
	// Transient objects, and objects in transient packages, never dirty a package.
	if (!Package || HasAnyFlags(RF_Transient) || Package->HasAnyFlags(RF_Transient))
	{
		return false;
	}
	Package->SetDirtyFlag(true);
	return true;
}

void UObject::PreSave(FObjectPreSaveContext)
{
}

void UObject::PostLoad()
{
	ClearFlags(RF_NeedPostLoad);
}

void UObject::Serialize(FStructuredArchive::FRecord Record)
{
	Serialize(Record.GetUnderlyingArchive());
}

void UObject::Serialize(FArchive& Ar)
{
	UObject* Defaults = GetArchetype();
	// Properties are serialized relative to the archetype's values; Defaults is null for a default
	// object.
	GetClass()->SerializeTaggedProperties(Ar, reinterpret_cast<uint8*>(this), GetClass(), reinterpret_cast<const uint8*>(Defaults));
}

void UObject::GetResourceSizeEx(FResourceSizeEx& CumulativeResourceSize)
{
	// Any other mode leaves the size unchanged.
	if (CumulativeResourceSize.GetResourceSizeMode() != EResourceSizeMode::EstimatedTotal)
	{
		return;
	}
	SIZE_T Bytes = static_cast<SIZE_T>(GetClass()->GetPropertiesSize());
	for (FProperty* Property : GetClass()->GetAllProperties())
	{
		// Adds each property's separate allocations, such as an array's heap buffer, to the
		// class's fixed property size.
		Bytes += Property->GetValueAllocatedSize(Property->ContainerPtrToValuePtr<void>(this));
	}
	CumulativeResourceSize.AddDedicatedSystemMemoryBytes(Bytes);
}

SIZE_T UObject::GetResourceSizeBytes(EResourceSizeMode::Type Mode)
{
	FResourceSizeEx ResourceSize(Mode);
	GetResourceSizeEx(ResourceSize);
	return ResourceSize.GetTotalMemoryBytes();
}

void UObject::PostInitProperties()
{
}

void UObject::PostDuplicate(bool)
{
}

void UObject::BeginDestroy()
{
	SetFlags(RF_BeginDestroyed);
}

void UObject::FinishDestroy()
{
	SetFlags(RF_FinishDestroyed);
}

void UObject::PostRename(UObject*, const FName)
{
}

void UObject::PreEditChange(FProperty*)
{
	Modify();
}

void UObject::PostEditUndo()
{
	PostEditChange();
}

void UObject::PostEditChange()
{
	FPropertyChangedEvent Event(nullptr);
	PostEditChangeProperty(Event);
}

void UObject::PostEditChangeProperty(FPropertyChangedEvent& PropertyChangedEvent)
{
	FCoreUObjectDelegates::OnObjectPropertyChanged.Broadcast(this, PropertyChangedEvent);
}

bool UObject::IsAsset() const
{
	// Public objects directly inside a saved package are assets.
	const UObject* Outer = GetOuter();
	return Outer && Outer->GetOuter() == nullptr && HasAnyFlags(RF_Public) && !HasAnyFlags(RF_Transient | RF_ClassDefaultObject)
		&& !static_cast<const UPackage*>(Outer)->IsScriptPackage() && Outer != GetTransientPackage();
}

void UObject::AddReferencedObjects(UObject*, FReferenceCollector&)
{
}

void UObject::ConditionalPostLoad()
{
	if (HasAnyFlags(RF_NeedPostLoad))
	{
		// The flag is cleared before PostLoad, so a re-entrant call during PostLoad does not run
		// it again.
		ClearFlags(RF_NeedPostLoad);
		PostLoad();
		SetFlags(RF_LoadCompleted);
	}
}

bool UObject::ConditionalBeginDestroy()
{
	if (HasAnyFlags(RF_BeginDestroyed))
	{
		return false;
	}
	BeginDestroy();
	// The base BeginDestroy sets the flag, so this check catches an override that did not call it.
	checkf(HasAnyFlags(RF_BeginDestroyed), TEXT("%s did not call Super::BeginDestroy"), *GetFullName());
	return true;
}

bool UObject::ConditionalFinishDestroy()
{
	if (HasAnyFlags(RF_FinishDestroyed))
	{
		return false;
	}
	FinishDestroy();
	checkf(HasAnyFlags(RF_FinishDestroyed), TEXT("%s did not call Super::FinishDestroy"), *GetFullName());
	return true;
}

bool IsValid(const UObject* Test)
{
	// Objects marked as garbage, or flagged unreachable by a collection in progress, count as
	// invalid even though their memory still exists.
	return Test && !Test->IsGarbage() && !Test->IsUnreachable();
}
