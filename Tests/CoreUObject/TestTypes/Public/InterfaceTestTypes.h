#pragma once

#include "CoreMinimal.h"
#include "UObject/Interface.h"
#include "UObject/Object.h"

#include "InterfaceTestTypes.generated.h"

UINTERFACE(MinimalAPI)
class UInterfaceTestNamed : public UInterface
{
	GENERATED_BODY()
};

/** Something that answers with a name of its own. */
class COREUOBJECTTESTTYPES_API IInterfaceTestNamed
{
	GENERATED_BODY()

public:
	virtual ~IInterfaceTestNamed() = default;
	virtual FString GetTestName() const = 0;
};

/** Implements the interface after its object base, so the interface does not start the object. */
UCLASS()
class COREUOBJECTTESTTYPES_API UInterfaceTestImplementer : public UObject, public IInterfaceTestNamed
{
	GENERATED_BODY()

public:
	virtual FString GetTestName() const override { return TEXT("Implementer"); }
};

/** Inherits the interface from its super class without naming it. */
UCLASS()
class COREUOBJECTTESTTYPES_API UInterfaceTestDerived : public UInterfaceTestImplementer
{
	GENERATED_BODY()

public:
	virtual FString GetTestName() const override { return TEXT("Derived"); }
};

/** Implements nothing. */
UCLASS()
class COREUOBJECTTESTTYPES_API UInterfaceTestPlain : public UObject
{
	GENERATED_BODY()
};
