/*
 * Creates, names and finds engine objects. StaticConstructObject_Internal picks an outer and a
 * unique name and refuses a name already taken in that outer. It then allocates aligned memory,
 * zeroes it and runs the class constructor with an FObjectInitializer in scope, followed by
 * PostInitProperties. Lookups go through the outer-and-name hash: StaticFindObject splits a path
 * into a package and nested names, and the outer walkers collect inners level by level.
 * ReconstructInPlace rebuilds an object in its own memory and slot.
 */
#include "UObject/UObjectGlobals.h"

#include "Misc/PackageName.h"
#include "ObjectHash.h"
#include "Misc/ITransaction.h"
#include "ObjectReplace.h"
#include "UObject/Package.h"
#include "UObject/UObjectArray.h"

#include <cstring>
#include <new>

DEFINE_LOG_CATEGORY(LogUObjectGlobals)

FCoreUObjectDelegates::FOnObjectPropertyChanged FCoreUObjectDelegates::OnObjectPropertyChanged;

namespace
{
	FString ClassNameForUniqueNames(const UClass* Class)
	{
		return Class->GetName();
	}

	UObject* ConstructInto(void* Memory, const UClass* Class, UObject* Outer, FName Name, EObjectFlags Flags)
	{
		// Zeroing first means every property the constructor does not set starts at zero.
		std::memset(Memory, 0, static_cast<SIZE_T>(Class->GetPropertiesSize()));
		UObject* Object = static_cast<UObject*>(Memory);
		{
			// The initializer exists only for this block, while the constructor runs and the base
			// constructor reads the object's identity from it.
			FObjectInitializer Initializer(Object, const_cast<UClass*>(Class), Outer, Name, Flags);
			Class->ClassConstructor(Initializer);
		}
		return Object;
	}

	UObject* AllocateAndConstruct(const UClass* Class, UObject* Outer, FName Name, EObjectFlags Flags)
	{
		const SIZE_T Size = static_cast<SIZE_T>(Class->GetPropertiesSize());
		const SIZE_T Alignment = static_cast<SIZE_T>(Class->GetMinAlignment());
		return ConstructInto(::operator new(Size, std::align_val_t(Alignment)), Class, Outer, Name, Flags);
	}

}

UObject* UE::CoreUObject::Private::ReconstructInPlace(UObject* Existing, EObjectFlags Flags)
{
	// Holding the table's lock across destruction and rebuild keeps other threads from taking the
	// freed slot. The mutex is recursive, so FreeIndex and AllocateIndex can lock it again inside.
	std::lock_guard<std::recursive_mutex> Lock(GUObjectArray.GetMutex());
	const UClass* Class = Existing->GetClass();
	UObject* Outer = Existing->GetOuter();
	const FName Name = Existing->GetFName();
	const int32 Index = Existing->GetUniqueID();
	// The item is copied before destruction, because freeing the slot resets its serial number and
	// flags.
	const FUObjectItem Item = *GUObjectArray.IndexToObjectItem(Index);
	Existing->ConditionalBeginDestroy();
	Existing->ConditionalFinishDestroy();
	Existing->~UObject();
	// The slot just freed is the one handed out next, and nothing else can take it under the lock.
	UObject* Object = ConstructInto(Existing, Class, Outer, Name, Flags);
	checkf(Object->GetUniqueID() == Index, TEXT("%s did not get its own slot back"), *Name.ToString());
	FUObjectItem* NewItem = GUObjectArray.IndexToObjectItem(Index);
	// Restoring the old serial keeps index-and-serial references to the old object resolving to
	// the rebuilt one.
	NewItem->SerialNumber = Item.SerialNumber;
	NewItem->Flags = Item.Flags;
	Object->PostInitProperties();
	return Object;
}

UObject* StaticConstructObject_Internal(const FStaticConstructObjectParameters& Params)
{
	const UClass* Class = Params.Class;
	check(Class && Class->ClassConstructor);
	// An abstract class can be made only as its class default object.
	checkf(!Class->HasAnyClassFlags(CLASS_Abstract) || (Params.SetFlags & RF_ClassDefaultObject),
		TEXT("Cannot make an object of abstract class %s"), *Class->GetName());
	UObject* Outer = Params.Outer;
	const bool bIsPackage = Class->IsChildOf(UPackage::StaticClass());
	// Every object except a package needs an outer; without one it goes into the transient
	// package.
	if (!Outer && !bIsPackage)
	{
		Outer = GetTransientPackage();
	}
	checkf(Outer || bIsPackage, TEXT("Only packages have no outer"));
	const FName Name = Params.Name.IsNone() ? MakeUniqueObjectName(Outer, Class) : Params.Name;
	if (!bIsPackage)
	{
		UE::CoreUObject::Private::WarnOfNameNoPathFinds(TEXT("NewObject"), Outer, Name);
	}
	UObject* Existing = UE::CoreUObject::Private::FindObjectInOuter(Outer, Name);
	checkf(!Existing, TEXT("An object named %s already exists in %s"), *Name.ToString(), Outer ? *Outer->GetPathName() : TEXT("(none)"));

	UObject* Object = AllocateAndConstruct(Class, Outer, Name, Params.SetFlags);
	Object->PostInitProperties();
	if (GUndo && (Params.SetFlags & RF_Transactional))
	{
		// Recorded as garbage, so undoing the step that made the object takes it away again.
		Object->MarkAsGarbage();
		GUndo->SaveObject(Object);
		Object->ClearGarbage();
	}
	return Object;
}

FName MakeUniqueObjectName(UObject* Outer, const UClass* Class, FName BaseName)
{
	// Numbers for each base name live in one static map shared by all outers and never go back.
	// After Foo_0 and Foo_1 have been handed out, the next request starts at Foo_2, even in an
	// empty outer.
	const FString Base = BaseName.IsNone() ? ClassNameForUniqueNames(Class) : BaseName.ToString();
	static TMap<FString, int32> NextNumbers;
	std::lock_guard<std::recursive_mutex> Lock(GUObjectArray.GetMutex());
	int32& Next = NextNumbers.FindOrAdd(Base);
	while (true)
	{
		const FName Candidate(*FString::Printf(TEXT("%s_%d"), *Base, Next++));
		if (!UE::CoreUObject::Private::FindObjectInOuter(Outer, Candidate))
		{
			return Candidate;
		}
	}
}

UObject* StaticFindObjectFast(UClass* Class, UObject* InOuter, FName InName, bool bExactClass)
{
	UObject* Found = UE::CoreUObject::Private::FindObjectInOuter(InOuter, InName);
	// A null Class accepts any object. Otherwise the found object must be exactly Class, or any
	// subclass when bExactClass is false.
	if (!Found || (Class && (bExactClass ? Found->GetClass() != Class : !Found->IsA(Class))))
	{
		return nullptr;
	}
	return Found;
}

UObject* StaticFindObject(UClass* Class, UObject* InOuter, const TCHAR* Name, bool bExactClass)
{
	// A path is the package name, then each object name after a '.' or ':'.
	FString Path(Name);
	UObject* Outer = InOuter;
	if (!Outer)
	{
		int32 PackageEnd = Path.Len();
		for (int32 Index = 0; Index < Path.Len(); ++Index)
		{
			if (Path[Index] == TEXT('.') || Path[Index] == TEXT(':'))
			{
				PackageEnd = Index;
				break;
			}
		}
		// For "/Game/Map.Map:Level" the package is "/Game/Map"; Map is then found in it and Level
		// in Map. A path with no '.' or ':' names a package as a whole.
		UObject* Package = UE::CoreUObject::Private::FindObjectInOuter(nullptr, FName(*Path.Left(PackageEnd)));
		if (PackageEnd == Path.Len())
		{
			return Package && (!Class || Package->IsA(Class)) ? Package : nullptr;
		}
		if (!Package)
		{
			return nullptr;
		}
		Outer = Package;
		Path.RightChopInline(PackageEnd + 1);
	}
	TArray<FString> Parts;
	// Empty parts are dropped, so doubled separators are skipped, and an empty remainder finds
	// nothing.
	Path.Replace(TEXT(":"), TEXT(".")).ParseIntoArray(Parts, TEXT("."), true);
	for (int32 Index = 0; Index + 1 < Parts.Num() && Outer; ++Index)
	{
		Outer = UE::CoreUObject::Private::FindObjectInOuter(Outer, FName(*Parts[Index]));
	}
	return Outer && Parts.Num() > 0 ? StaticFindObjectFast(Class, Outer, FName(*Parts.Last()), bExactClass) : nullptr;
}

UPackage* GetTransientPackage()
{
	static UPackage* TransientPackage = nullptr;
	if (!TransientPackage)
	{
		// A package needs no outer, so this call does not come back here through the default
		// outer.
		TransientPackage = NewObject<UPackage>(nullptr, FName(TEXT("/Engine/Transient")), RF_Transient | RF_Public);
		TransientPackage->AddToRoot();
	}
	return TransientPackage;
}

UPackage* CreatePackage(const TCHAR* PackageName)
{
	// The package class may itself be made while this runs: ask for it before looking.
	UClass* PackageClass = UPackage::StaticClass();
	if (UPackage* Existing = FindPackage(nullptr, PackageName))
	{
		return Existing;
	}
	FStaticConstructObjectParameters Params(PackageClass);
	Params.Name = FName(PackageName);
	Params.SetFlags = RF_Public;
	UPackage* Package = static_cast<UPackage*>(StaticConstructObject_Internal(Params));
	if (Package->IsScriptPackage())
	{
		// Script packages are rooted; other packages are not.
		Package->AddToRoot();
	}
	return Package;
}

UPackage* FindPackage(UObject* InOuter, const TCHAR* PackageName)
{
	return static_cast<UPackage*>(StaticFindObjectFast(UPackage::StaticClass(), InOuter, FName(PackageName), false));
}

void GetObjectsWithOuter(const UObject* Outer, TArray<UObject*>& Results, bool bIncludeNestedObjects)
{
	ForEachObjectWithOuter(
		Outer, [&Results](UObject* Object) { Results.Add(Object); }, bIncludeNestedObjects);
}

void ForEachObjectWithOuter(const UObject* Outer, TFunctionRef<void(UObject*)> Operation, bool bIncludeNestedObjects)
{
	TArray<UObject*> Pending;
	UE::CoreUObject::Private::GetDirectInners(Outer, Pending);
	// Nested inners are appended to Pending while it is walked. The index loop therefore visits
	// outers level by level and reaches every new entry.
	for (int32 Index = 0; Index < Pending.Num(); ++Index)
	{
		UObject* Object = Pending[Index];
		Operation(Object);
		if (bIncludeNestedObjects)
		{
			UE::CoreUObject::Private::GetDirectInners(Object, Pending);
		}
	}
}

void GetObjectsOfClass(const UClass* ClassToLookFor, TArray<UObject*>& Results, bool bIncludeDerivedClasses)
{
	GUObjectArray.ForEachObject([&](UObject* Object) {
		if (Object->GetClass() && (bIncludeDerivedClasses ? Object->IsA(ClassToLookFor) : Object->GetClass() == ClassToLookFor))
		{
			Results.Add(Object);
		}
		return true;
	});
}

void UPackage::SetDirtyFlag(bool bIsDirty)
{
	bDirty = bIsDirty;
}

UObject* UPackage::FindAssetInPackage(EObjectFlags RequiredTopLevelFlags) const
{
	const FString ShortName = FPackageName::GetShortName(GetName());
	UObject* OnlyAsset = nullptr;
	int32 NumAssets = 0;
	UObject* NamedAsset = nullptr;
	ForEachObjectWithOuter(
		this,
		[&](UObject* Object) {
			// Garbage objects are skipped. When flags are given, objects with none of them are
			// skipped too. Only direct inners are examined.
			if (!Object->IsAsset() || Object->IsGarbage() || (RequiredTopLevelFlags != RF_NoFlags && !Object->HasAnyFlags(RequiredTopLevelFlags)))
			{
				return;
			}
			++NumAssets;
			OnlyAsset = Object;
			if (!NamedAsset && Object->GetName().Equals(ShortName, ESearchCase::IgnoreCase))
			{
				NamedAsset = Object;
			}
		},
		false);
	if (NamedAsset)
	{
		return NamedAsset;
	}
	// An asset named like the package, compared without case, wins. Otherwise the single asset is
	// returned, and two or more unnamed matches give null. For package "/Game/Hero", an asset
	// "hero" is chosen over the others.
	return NumAssets == 1 ? OnlyAsset : nullptr;
}
