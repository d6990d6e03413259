#pragma once

#include "CoreMinimal.h"
#include "UObject/Object.h"

#include "Factory.generated.h"

class FFeedbackContext;

/** Makes new assets of one class for the editor's "Create New" and import paths. */
UCLASS(Abstract, Transient)
class UNREALED_API UFactory : public UObject
{
	GENERATED_BODY()

public:
	/** The class of asset this factory makes; classes live for the whole process. */
	UClass* SupportedClass = nullptr;
	/** Offered to "Create New". */
	uint32 bCreateNew : 1 = 0;
	/** The asset editor opens on a newly made asset. */
	uint32 bEditAfterNew : 1 = 1;
	uint32 bEditorImport : 1 = 0;
	uint32 bText : 1 = 0;

	virtual bool CanCreateNew() const { return bCreateNew; }
	UClass* GetSupportedClass() const { return SupportedClass; }
	/** A new asset of InClass in InParent; null when the factory makes none. */
	virtual UObject* FactoryCreateNew(UClass* InClass, UObject* InParent, FName InName, EObjectFlags Flags, UObject* Context, FFeedbackContext* Warn);
	/** The name "Create New" proposes: "New" followed by the supported class's name. */
	virtual FString GetDefaultNewAssetName() const;
};
