#pragma once

#include "CoreMinimal.h"
#include "UObject/ObjectMacros.h"

class UClass;
class UObject;
class UPackage;

/**
 * Identity of an engine object: name, outer, class, flags and its slot in the object array.
 * Filled from the FObjectInitializer that NewObject pushes while the C++ constructor runs.
 */
class COREUOBJECT_API UObjectBase
{
public:
	UObjectBase();
	virtual ~UObjectBase();

	UObjectBase(const UObjectBase&) = delete;
	UObjectBase& operator=(const UObjectBase&) = delete;

	UClass* GetClass() const { return ClassPrivate; }
	UObject* GetOuter() const { return OuterPrivate; }
	FName GetFName() const { return NamePrivate; }
	int32 GetUniqueID() const { return InternalIndex; }
	EObjectFlags GetFlags() const { return ObjectFlags; }
	void SetFlags(EObjectFlags Flags) { ObjectFlags |= Flags; }
	void ClearFlags(EObjectFlags Flags) { ObjectFlags &= ~Flags; }
	bool HasAnyFlags(EObjectFlags Flags) const { return (ObjectFlags & Flags) != 0; }
	bool HasAllFlags(EObjectFlags Flags) const { return (ObjectFlags & Flags) == Flags; }

	/** Gives a class object made before the object system could name it its class, name and outer. */
	void DeferredRegister(UClass* InClass, UObject* InOuter, FName InName);

protected:
	void SetClassPrivate(UClass* InClass) { ClassPrivate = InClass; }
	void SetNamePrivate(FName InName) { NamePrivate = InName; }
	void SetOuterPrivate(UObject* InOuter) { OuterPrivate = InOuter; }

private:
	friend class FObjectHashAccess;

	EObjectFlags ObjectFlags = RF_NoFlags;
	int32 InternalIndex = INDEX_NONE;
	UClass* ClassPrivate = nullptr;
	FName NamePrivate;
	UObject* OuterPrivate = nullptr;
};
