#pragma once

#include "CoreMinimal.h"
#include "UObject/Object.h"
#include "UObject/ObjectPtr.h"

#include "ClassDeclarationTestTypes.generated.h"

/** An abstract, transient base read from the Game configuration, as the engine's factories and settings are declared. */
UCLASS(Abstract, Transient, config = Game, hidecategories = Object, ClassGroup = (Testing, Tools))
class COREUOBJECTTESTTYPES_API UClassDeclarationTestBase : public UObject
{
	GENERATED_BODY()
};

/** A concrete class that declares only what is its own and inherits the rest. */
UCLASS(hidecategories = (Input, Physics), ConversionRoot, meta = (IgnoreCategoryKeywordsInSubclasses = "true"))
class COREUOBJECTTESTTYPES_API UClassDeclarationTestObject : public UClassDeclarationTestBase
{
	GENERATED_BODY()

public:
	UPROPERTY(EditAnywhere, Instanced, Category = Links)
	TObjectPtr<UObject> Inline;

	UPROPERTY(EditAnywhere, Category = Links)
	TObjectPtr<UObject> Referenced;
};

/** Its own configuration file replaces the inherited one. */
UCLASS(config = Editor)
class COREUOBJECTTESTTYPES_API UClassDeclarationTestEditorObject : public UClassDeclarationTestObject
{
	GENERATED_BODY()
};
